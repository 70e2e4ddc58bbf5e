/*
 * Draws the SAMPLE page from the top down: title, bank name, waveform frame, then the pad's name
 * and note. A missing bank replaces the waveform with a notice, and a pad outside the bank ends
 * the drawing early with EMPTY. The waveform is reduced to one low and high value per column and
 * kept in ondeMinMax; ondeSource records which sample it came from, so later redraws reuse it
 * until that sample changes.
 */
#include "editor/LcdPageParts.h"
#include "editor/LcdTexts.h"
#include "editor/PlaqueEditor.h"

#include "engine/Banque.h"
#include "processor/ZantoAudioProcessor.h"

#include <cmath>

// The SAMPLE page: the drum track's bank, the chosen pad's waveform, name
// and note.
namespace zanto::ui::plaque
{
namespace
{
constexpr int kColonnesOnde = 122;   // waveform columns, x 3..124

juce::String deuxChiffres (int n) { return juce::String (n).paddedLeft ('0', 2); }

// Compares ownership rather than addresses, without locking the weak pointer. A new bank allocated
// where a freed one stood still counts as different.
bool memeBanque (const std::weak_ptr<const Banque>& a, const std::shared_ptr<Banque>& b)
{
    return ! a.owner_before (b) && ! b.owner_before (a);
}

/** Per column the lowest and highest frame, relative to the loudest one.
    Frame indexes are computed in 64 bits: column x length overflows 32 bits
    for samples of a few minutes. */
void calculeOnde (const Echantillon& s, float (&minMax)[kColonnesOnde][2])
{
    const juce::int64 longueur = s.length;
    // The small floor keeps the divisions below defined for a silent sample, whose columns then
    // come out as 0.
    float crete = 1.0e-6f;
    for (juce::int64 i = 0; i < longueur; ++i)
        crete = juce::jmax (crete, std::abs (s.data[i]));

    for (int i = 0; i < kColonnesOnde; ++i)
    {
        // With 1000 frames, column 0 covers frames 0..7 and column 1 frames 8..15. With fewer
        // frames than columns, the debut + 1 bound still gives each column one frame, so
        // neighbours repeat it.
        const juce::int64 debut = (juce::int64) i * longueur / kColonnesOnde;
        const juce::int64 fin = juce::jmax (debut + 1, (juce::int64) (i + 1) * longueur / kColonnesOnde);
        // Starting both at 0 makes every column's span include the centre line, even where all its
        // frames lie on one side.
        float bas = 0.0f, haut = 0.0f;
        for (juce::int64 k = debut; k < fin && k < longueur; ++k)
        {
            bas = juce::jmin (bas, s.data[k]);
            haut = juce::jmax (haut, s.data[k]);
        }
        minMax[i][0] = bas / crete;
        minMax[i][1] = haut / crete;
    }
}
} // namespace

void PlaqueEditor::dessinePageSample (EcranLcd& e)
{
    const int t = juce::jlimit (0, kTracksPerMotif - 1, processeur.uiTrack.load());
    const auto banque = processeur.getTrackBank (t);
    const bool manquante = processeur.isTrackBankMissing (t);
    const int n = banque != nullptr ? (int) banque->samples.size() : 0;

    juce::String titre ("SAMPLE T" + juce::String (t + 1));
    if (pasOuvert >= 0)
    {
        // With step 5 open the title ends in " S5"; with three steps edited it ends in " 3S".
        const int choisis = nombrePasEdites();
        titre << (choisis < 2 ? " S" + juce::String (pasOuvert + 1) : " " + juce::String (choisis) + "S");
    }
    titrePage (e, titre);

    const auto& nomStocke = processeur.trackBankNames[(size_t) t];
    const juce::String nomBanque = manquante
        ? texteAfficheable (nomStocke).substring (0, 8) + " ?"
        : texteAfficheable (juce::String::fromUTF8 (banque->name.c_str())).substring (0, 8) + " "
              + juce::String (processeur.findBank (nomStocke) + 1) + "/" + juce::String ((int) processeur.bankList.size());
    texteADroite (e, 126, 2, nomBanque, 0);

    cadre (e, 1, 9, 126, 32, 1);
    if (manquante)
    {
        texteCentre (e, 41, 18, "MISSING BANK", 2);
        texteCentre (e, 47, 27, "PLAYS ROM", 1);
    }

    // Besides showing EMPTY, this return protects the samples index below from a null bank or an
    // out-of-range pad.
    if (n <= 0 || padSelectionne < 0 || padSelectionne >= n)
    {
        texteCentre (e, 55, 46, "EMPTY", 2);
        return;
    }

    const auto& s = banque->samples[(size_t) padSelectionne];
    if (! manquante && s.data != nullptr && s.length > 0)
    {
        // Computing the columns reads the whole sample twice, so it is done only when the bank,
        // pad, data pointer or length differs from the last one drawn.
        if (! memeBanque (ondeSource.banque, banque) || ondeSource.pad != padSelectionne
            || ondeSource.donnees != s.data || ondeSource.longueur != s.length)
        {
            calculeOnde (s, ondeMinMax);
            ondeSource = { banque, padSelectionne, s.data, s.length };
            ++calculsOnde;
        }
        for (int i = 0; i < kColonnesOnde; ++i)
        {
            // Peaks scale to 14 pixels around y 25, so the wave stays within y 11..39, inside the
            // frame. A high of 1.0 reaches y 11 and a low of -0.5 reaches y 32.
            const int a = juce::roundToInt (14.0f * ondeMinMax[i][1]);
            const int b = juce::roundToInt (14.0f * ondeMinMax[i][0]);
            // A column with nothing above or below the centre leaves the dim
            // centre line alone, so a silent sample shows only that line.
            if (a != b)
                for (int y = 25 - juce::jmax (a, b); y <= 25 - juce::jmin (a, b); ++y)
                    e.ecrit (i + 3, y, 2);
            // The dim centre pixel goes only where the wave left the background, so it never
            // overwrites a solid one.
            if (e.teinteEn (i + 3, 25) == 0)
                e.ecrit (i + 3, 25, 1);
        }
    }

    texteLcd (e, 3, 44, "<", 2, 2);
    texteLcd (e, 119, 44, ">", 2, 2);

    const auto nom = texteAfficheable (juce::String::fromUTF8 (s.name.c_str())).substring (0, 25);
    const int lettres = nom.length();
    // Up to nine letters fit the large size at 8 pixels each, less the trailing gap: 9 letters
    // take 70 pixels and start at x 29. Longer names use the small size, where 25 letters take 99
    // pixels and start at x 14.
    if (lettres < 10)
        texteCentre (e, (128 - (8 * lettres - 2)) / 2, 44, nom, 2, 2);
    else
        texteCentre (e, (128 - (4 * lettres - 1)) / 2, 47, nom, 2);

    // An open step shows its own note; otherwise pads count up from note 48. The clamp below makes
    // pad indexes above 79 all show note 127.
    const int note = pasOuvert >= 0 ? (int) motifAffiche->tracks[t].steps[juce::jlimit (0, kStepsPerPiste - 1, pasOuvert)].note
                                    : padSelectionne + 48;
    texteLcd (e, 3, 57, nomNote (juce::jlimit (0, 127, note)), 1);
    texteCentre (e, 49, 57, "<> SOUND", 1);
    texteADroite (e, 125, 57, deuxChiffres (padSelectionne + 1) + "/" + deuxChiffres (n), 1);
}
} // namespace zanto::ui::plaque

/*
 * Answers questions about the LCD without drawing: what lies under a point, whether a track plays
 * the drum machine, and which tempo, page or note name applies. The hit tests share one path:
 * pixelEcranSous turns a panel point into fractional LCD pixels, and the callers cut those into
 * cells with fixed offsets, which must match where the pages draw.
 */
#include "editor/LcdTexts.h"
#include "editor/PlaqueEditor.h"

#include "engine/machines/MachineRegistry.h"
#include "processor/ZantoAudioProcessor.h"

#include <cmath>

namespace zanto::ui::plaque
{
juce::Rectangle<float> PlaqueEditor::zoneEcran() const noexcept
{
    // Looked up at the first call and kept. It is dereferenced without a test, so the control
    // table must hold this row.
    static const Control* const ecran = trouveControle ("display");
    return juce::Rectangle<float> ((float) ecran->x, (float) ecran->y, (float) ecran->w, (float) ecran->h).reduced (4.0f);
}

bool PlaqueEditor::pixelEcranSous (juce::Point<float> p, juce::Point<float>& lcd) const noexcept
{
    const auto zone = zoneEcran();
    // The right and bottom edges count as outside. On false, lcd keeps the value the caller gave
    // it.
    if (zone.isEmpty() || p.x < zone.getX() || p.y < zone.getY() || p.x >= zone.getRight() || p.y >= zone.getBottom())
        return false;
    lcd = { (p.x - zone.getX()) / (zone.getWidth() / 128.0f), (p.y - zone.getY()) / (zone.getHeight() / 64.0f) };
    return true;
}

const Control* PlaqueEditor::potardEcranSous (juce::Point<float> p) const noexcept
{
    if (vueSong || modeSample || navigateurSons || menuGlobal || modeLongueur || modeTempo || choixMachine)
        return nullptr;
    juce::Point<float> lcd;
    if (! pixelEcranSous (p, lcd) || lcd.x < 47.0f || lcd.x >= 127.0f)
        return nullptr;
    // Cells are 20 columns wide from column 47, in two rows split at y = 32. The point (90, 40)
    // gives column 2, then 4 + 2 + 1, so data7.
    const int colonne = juce::jlimit (0, 3, (int) ((lcd.x - 47.0f) / 20.0f));
    const int potard = (lcd.y >= 32.0f ? 4 : 0) + colonne + 1;
    return trouveControle ("data" + juce::String (potard));
}

bool PlaqueEditor::celluleSongSous (juce::Point<float> p, int& ligne, int& colonne) const noexcept
{
    // The result says whether the point is on the LCD, not whether it hit a cell; ligne and
    // colonne stay -1 for what was missed.
    ligne = colonne = -1;
    juce::Point<float> lcd;
    if (! pixelEcranSous (p, lcd))
        return false;

    // Seven rows of 7 pixels start at y = 12, so y = 30 is row 2, added to the first visible line.
    const int r = (int) std::floor ((lcd.y - 12.0f) / 7.0f);
    if (r < 0 || r > 6 || premiereLigneVue + r >= processeur.song.songLength)
        return true;
    ligne = premiereLigneVue + r;

    // The row text's fields by character: pattern, repeats, transposition, start, length, tempo.
    const int c = (int) std::floor ((lcd.x - 6.0f) / 4.0f);
    // At x = 52, c is 11 and the column is 2, the transposition.
    colonne = c > 20 ? 5 : c >= 18 ? 4 : c >= 15 ? 3 : c >= 11 ? 2 : c >= 7 ? 1 : c >= 3 ? 0 : -1;
    return true;
}

int PlaqueEditor::zoneSongExtraSous (juce::Point<float> p) const noexcept
{
    juce::Point<float> lcd;
    if (! pixelEcranSous (p, lcd))
        return -1;
    if (lcd.y < 11.0f)
        return 20;
    if (lcd.y >= 18.0f && lcd.y < 27.0f)
    {
        // Track cells start at character 5, so x = 26 gives track 0. The other results are 20 for
        // the top band, 10 for the lower line and -1 elsewhere.
        const int piste = (int) std::floor ((lcd.x - 6.0f) / 4.0f) - 5;
        return piste >= 0 && piste <= 5 ? piste : -1;
    }
    if (lcd.y >= 28.0f && lcd.y < 37.0f)
        return lcd.x >= 6.0f ? 10 : -1;
    return -1;
}

bool PlaqueEditor::clavierPasLibre() const noexcept
{
    return banqueTenue < 0 && ! (vueSong && songExtra) && processeur.arpPageOn.load() == 0 && ! modeLongueur;
}

bool PlaqueEditor::estPisteDrums (int piste) const
{
    // Searched once. A negative index means no such machine, and then no track counts as drums.
    static const int drums = findMachine ("dp_bbox");
    const int t = juce::jlimit (0, kTracksPerMotif - 1, piste);
    return drums >= 0 && usableMachineIndex (processeur.machineChoice[(size_t) t].load()) == drums;
}

int PlaqueEditor::nombrePasEdites() const noexcept
{
    if (pasOuvert < 0)
        return 0;
    // With a step open the count is at least 1, even if no bit of the held-step mask is set.
    return juce::jmax (1, juce::countNumberOfBits ((juce::uint64) pasTenus));
}

int PlaqueEditor::pageVueBornee() const { return juce::jlimit (0, nombrePages() - 1, pageVue); }

bool PlaqueEditor::arpActifPiste() const
{
    // The editor's copy is the sequencer's newest, taken this tick or right after an edit.
    return motifAffiche->tracks[juce::jlimit (0, kTracksPerMotif - 1, processeur.uiTrack.load())].arpActiveMode != 0;
}

float PlaqueEditor::tempoCourant() const
{
    // The host's tempo wins, then the sequencer's, then the editor's own; zero or less means a
    // source has none.
    if (const float hote = processeur.hostTempo.load(); hote > 0.0f)
        return hote;
    if (const double sequence = processeur.sequencer.tempo.load(); sequence > 0.0)
        return (float) sequence;
    return tempo();
}

juce::String PlaqueEditor::texteNotePiste (int piste, int note) const
{
    if (! estPisteDrums (piste))
        return nomNote (note);
    const auto banque = processeur.getTrackBank (juce::jlimit (0, kTracksPerMotif - 1, piste));
    return texteAfficheable (nomPad (juce::jlimit (0, 127, note), banque.get()));
}
} // namespace zanto::ui::plaque

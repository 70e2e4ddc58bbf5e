#include "editor/LcdPageParts.h"
#include "editor/PlaqueEditor.h"

#include "engine/ParamSlots.h"
#include "engine/TrackSlotValues.h"
#include "engine/machines/MachineRegistry.h"
#include "processor/ZantoAudioProcessor.h"

#include <cmath>

// The LCD's main page: tempo, transport, pattern, the status line, the
// track's machine and level, and the eight knob cells of the page.
namespace zanto::ui::plaque
{
namespace
{
bool verrouMotif (const Motif& m, int slot)
{
    return slot >= 0 && slot < kMotifLockSlots && ((m.lockBits[slot / 64] >> (slot % 64)) & 1u) != 0;
}

juce::String signe (int v) { return (v > 0 ? "+" : "") + juce::String (v); }

float versRadians (float degres) { return degres * juce::MathConstants<float>::pi / 180.0f; }

/** A text centred on a knob cell (the op at x0 + 9). */
void texteCellule (EcranLcd& e, int x0, int y, const juce::String& texte, int teinte)
{
    texteCentreBoite (e, x0 - 1, 20, y, texte, teinte);
}

/** Three bar rows for knobs whose value reads as a level: a dotted track
    with the filled part solid and a marker at the partial end. */
void barres (EcranLcd& e, int x0, int y0, float v)
{
    for (int k = 0; k < 3; ++k)
    {
        const int y = y0 + 14 + 3 * k;
        const float part = juce::jlimit (0.0f, 1.0f, 3.0f * v - (float) k);
        const int n = (int) std::lround (13.0f * part);
        for (int i = 0; i < 14; ++i)
            if (i % 2 == 0 || (part > 0.0f && i <= n))
                e.ecrit (x0 + 2 + i, y, 2);
        if (part > 0.0f && part < 1.0f)
        {
            e.ecrit (x0 + 2 + n, y - 1, 2);
            e.ecrit (x0 + 2 + n, y + 1, 2);
        }
    }
}

/** The fixed icon of knobs whose value only reads as text. */
void icone (EcranLcd& e, int x0, int y0)
{
    cadre (e, x0 + 2, y0 + 12, 14, 10, 2);
    for (const int dx : { 4, 6, 11, 13 })
        ligneV (e, x0 + dx, y0 + 14, 1, 2);
    ligneV (e, x0 + 8, y0 + 14, 4, 2);
}
} // namespace

bool PlaqueEditor::pasOuvertVerrouille (int potard) const
{
    if (pasOuvert < 0 || processeur.pageMode.load() >= 0)
        return false;
    const int t = juce::jlimit (0, kTracksPerMotif - 1, processeur.uiTrack.load());
    const auto& pas = motifAffiche->tracks[t].steps[juce::jlimit (0, kStepsPerPiste - 1, pasOuvert)];
    if (processeur.transpPageOn.load() != 0)
        return potard == 0 && pas.hasTranspose;
    if (processeur.arpPageOn.load() != 0)
        return false;
    const int page = juce::jlimit (0, kNumKnobPages - 1, processeur.uiPage.load());
    return findStepLock (pas, (uint8_t) (page * 8 + potard)) != nullptr;
}

float PlaqueEditor::valeurVerrou (int piste, const Verrou& verrou) const
{
    const int t = juce::jlimit (0, kTracksPerMotif - 1, piste);
    const int cible = verrou.target;
    const auto& chaine = processeur.mixer.chains[(size_t) t];
    if (isSteppedPageKnob (cible / 8, cible % 8, chaine.machineIndex.load()) || ! hasLockReference (verrou.ref))
        return verrou.value;

    // A relative lock keeps its distance from where the knob stood when it was written.
    const auto* brut = cible < kPageSlotsPerTrack ? chaine.params.slots[(size_t) cible] : nullptr;
    const float base = normaliseTrackParam (cible, brut != nullptr ? brut->load() : 0.0f);
    const float v = verrou.value + base - (float) verrou.ref / 127.0f;
    return v == v ? juce::jlimit (0.0f, 1.0f, v) : 0.0f;
}

void PlaqueEditor::dessinePagePrincipale (EcranLcd& e) const
{
    const int t = juce::jlimit (0, kTracksPerMotif - 1, processeur.uiTrack.load());
    const auto& motif = *motifAffiche;

    // The dotted grid of the eight knob cells, and four dim boxes under the tempo.
    for (const int x : { 47, 67, 87, 107 })
        ligneV (e, x, 1, 62, 1, 2);
    ligneH (e, 47, 32, 80, 1, 2);
    for (int k = 0; k < 4; ++k)
        cadre (e, 2 + 6 * k, 15, 5, 3, 1);

    // Tempo: whole BPM large, tenths small.
    float bpm = tempoCourant();
    if (! std::isfinite (bpm))
        bpm = 0.0f;
    const int entier = bpm >= 999.0f ? 999 : bpm <= 0.0f ? 0 : (int) bpm;
    const int dixiemes = (int) std::lround (juce::jlimit (0.0f, 9.0f, (bpm - (float) entier) * 10.0f));
    const int largeur = texteLcd (e, 5, 4, juce::String (entier), 2, 2);
    texteLcd (e, largeur + 4, 9, "." + juce::String (dixiemes), 2);

    // Transport: a play triangle while the sequencer advances, a dim square otherwise.
    if (processeur.sequencer.ranThisBlock.load())
        for (int r = 0; r < 5; ++r)
            ligneH (e, 20, 20 + r, 3 - std::abs (2 - r), 2);
    else
        rectPlein (e, 20, 20, 5, 5, 1);

    // The pattern box; "*" when the pattern carries its own locks or machines.
    rectPlein (e, 1, 32, 46, 14, 2);
    const int p = juce::jlimit (0, kMotifBankSize - 1, processeur.currentPattern.load());
    const juce::String banque = "BANK " + juce::String::charToString ((juce::juce_wchar) ('A' + p / 16));
    const juce::String numero = "PATT " + juce::String (p % 16 + 1) + (hasAnyLock (motif) ? "*" : "");
    for (const auto& [texte, y] : { std::pair<juce::String, int> { banque, 34 }, { numero, 40 } })
        texteAligne (e, 1 + juce::jmax (1, (47 - 4 * texte.length()) / 2), y, texte, 0, 3, 42, 0);

    int teinteStatut = 2;
    const auto statut = texteLigneStatut (teinteStatut);
    texteLcd (e, 2, 48, statut, teinteStatut);

    // The machine the track runs now; an effect names the track it listens to.
    rectPlein (e, 1, 54, 46, 9, 2);
    const auto& machine = machineInfo (processeur.mixer.chains[(size_t) t].machineIndex.load());
    juce::String prefixe = familyName (machine.family);
    if (machine.family == kFamilyFx)
    {
        const int source = processeur.mixer.fxSourceTrack (t);
        prefixe = source >= 0 ? "T" + juce::String (source + 1) : juce::String ("--");
    }
    // The chevron has no LCD glyph: its place stays empty in the dots and
    // the typeface draws it with the rest of the line.
    const juce::String ligneMachine = juce::String (((motif.machineMask >> t) & 1) != 0 ? "*" : "") + prefixe
                                      + juce::String::fromUTF8 (" \xe2\x80\xba ")
                                      + machine.displayName.fromFirstOccurrenceOf ("-", false, false);
    texteAligne (e, 3, 56, ligneMachine, 0, 3, 44, 0);

    // The track level, its label filled when the pattern locks it.
    const auto* niveau = processeur.parameters.getRawParameterValue (paramIdLev (t));
    const float l = (niveau != nullptr ? niveau->load() : 0.0f) / 127.0f;
    ligneV (e, 30, 1, 30, 2);
    if (verrouMotif (motif, trackLevelSlot (t)))
    {
        rectPlein (e, 32, 1, 13, 7, 2);
        texteLcd (e, 33, 2, "LEV", 0);
    }
    else
        texteLcd (e, 33, 2, "LEV", 2);
    ligneH (e, 31, 8, 17, 1, 2);
    for (int y = 11; y <= 29; y += 3)
    {
        rectPlein (e, 33, y, 2, 1, 1);
        rectPlein (e, 43, y, 2, 1, 1);
    }
    if (const int b = (int) std::lround (juce::jlimit (0.0f, 1.0f, l == l ? l : 0.0f) * 19.0f); b > 0)
        rectPlein (e, 37, 30 - b, 4, b, 2);

    // The eight knob cells.
    const bool pageArp = processeur.arpPageOn.load() != 0;
    const bool pageTransp = processeur.transpPageOn.load() != 0;
    const bool pageNormale = processeur.pageMode.load() == -1 && ! pageArp && ! pageTransp;
    const int page = juce::jlimit (0, kNumKnobPages - 1, processeur.uiPage.load());
    const Pas* pas = pasOuvert >= 0 ? &motif.tracks[t].steps[juce::jlimit (0, kStepsPerPiste - 1, pasOuvert)] : nullptr;

    for (int j = 0; j < 8; ++j)
    {
        const int x0 = 48 + 20 * (j % 4), y0 = 32 * (j / 4);
        ligneH (e, x0, y0 + 10, 19, 1, 2);
        const bool appris = processeur.midiLearn.learnedCc[(size_t) j].load() >= 0;

        if (processeur.isKnobUnused (j))
        {
            texteCellule (e, x0, y0 + 3, "--", 1);
            if (appris)
                e.ecrit (x0 + 17, y0 + 11, 1);
            continue;
        }

        const auto etiquette = processeur.getKnobLabel (j).toUpperCase().substring (0, 4);
        const bool enRelief = pageTransp ? processeur.getSpecialKnobText (j) != "0"
                                         : verrouMotif (motif, processeur.getKnobParamSlot (j));
        if (enRelief)
        {
            rectPlein (e, x0, y0 + 2, 19, 7, 2);
            texteCentreBoite (e, x0, 19, y0 + 3, etiquette, 0);
        }
        else
            texteCellule (e, x0, y0 + 3, etiquette, 2);

        // The open step's lock shows instead of the knob's own value.
        auto* parametre = processeur.parameters.getParameter (processeur.getKnobParamId (j));
        const Verrou* verrou = pas != nullptr && pageNormale ? findStepLock (*pas, (uint8_t) (page * 8 + j)) : nullptr;
        float v = parametre != nullptr ? parametre->getValue() : 0.0f, w = -1.0f;
        if (verrou != nullptr)
            v = w = valeurVerrou (t, *verrou);

        const int format = processeur.getKnobFormat (j);
        const bool crante = processeur.isKnobStepped (j);
        if (format == 0 && ! crante)
            cadran (e, x0 + 9, y0 + 21, versRadians ((v - 0.5f) * 270.0f - 90.0f), 2);
        else if (format == 1)
            barres (e, x0, y0, v);
        else if (format >= 2)
            icone (e, x0, y0);

        if (parametre == nullptr && ! pageArp && ! pageTransp)
        {
            e.ecrit (x0 + 4, y0 + 28, 1);
            e.ecrit (x0 + 14, y0 + 28, 1);
        }
        else
        {
            auto texte = processeur.getKnobValueText (j, w);
            if (pageTransp && j == 0 && pas != nullptr && pas->hasTranspose)
                texte = signe (pas->transpose);

            if (pasOuvertVerrouille (j))
            {
                rectPlein (e, x0, y0 + 24, 18, 7, 2);
                texteCentreBoite (e, x0, 18, y0 + 25, texte, 0);
            }
            else if (pageArp && j == 7)
            {
                if (texte == "ON")
                {
                    rectPlein (e, x0, y0 + 13, 18, 15, 2);
                    texteCentreBoite (e, x0, 18, y0 + 18, texte, 0);
                }
                else
                {
                    cadre (e, x0, y0 + 13, 18, 15, 2);
                    texteCellule (e, x0, y0 + 18, texte, 2);
                }
            }
            else
                texteCellule (e, x0, crante ? y0 + 19 : y0 + 25, texte.substring (0, 4), 2);
        }

        if (appris)
            e.ecrit (x0 + 17, y0 + 11, 1);
    }
}
} // namespace zanto::ui::plaque

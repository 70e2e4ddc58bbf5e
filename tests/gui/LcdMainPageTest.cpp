// The LCD's main page: tempo, transport, pattern box, machine line, level
// meter and knob cells, read from the recorded ops and the pixels.
#include "gui/EditorFixture.h"
#include "gui/LcdProbe.h"

#include "editor/InterfaceTypeface.h"
#include "engine/ParamSlots.h"
#include "engine/machines/MachineRegistry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zanto;
using namespace zanto::test;
using namespace zanto::ui::plaque;

namespace
{
void verrouilleMotif (Motif& m, int slot) { m.lockBits[slot / 64] |= 1ull << (slot % 64); }

/** The ops drawn inside an LCD rectangle (by their anchor). */
std::vector<TraceLcd> opsDans (const EcranLcd& e, float x, float y, float w, float h)
{
    std::vector<TraceLcd> ops;
    for (const auto& op : e.traces)
        if (op.x >= x && op.x < x + w && op.y >= y && op.y < y + h)
            ops.push_back (op);
    return ops;
}

int compte (const std::vector<TraceLcd>& ops, uint8_t genre)
{
    return (int) std::count_if (ops.begin(), ops.end(), [genre] (const TraceLcd& op) { return op.genre == genre; });
}
} // namespace

class LcdMainPage : public EditorFixture
{
};

TEST_F (LcdMainPage, TempoReadout)
{
    struct Cas
    {
        float tempo;
        const char *entier, *dixiemes;
        float xDixiemes;   // after the typeface width of the whole part
    };
    const Cas cas[] = {
        { 120.0f, "120", ".0", 22.0f }, { 120.46f, "120", ".5", 22.0f }, { 1000.0f, "999", ".9", 22.0f },
        { 5000.0f, "999", ".9", 22.0f }, { 98.5f, "98", ".5", 16.0f }, { 7.25f, "7", ".3", 10.0f },
        { -40.0f, "120", ".0", 22.0f },   // no reading: the sequencer's tempo
    };
    for (const auto& c : cas)
    {
        rig.processor().hostTempo.store (c.tempo);
        const auto& ecran = construitEcran (e);
        const auto grand = texteEn (ecran, 5, 4);
        EXPECT_EQ (grand.texte, c.entier) << c.tempo;
        EXPECT_EQ (grand.taille, 2) << c.tempo;
        EXPECT_EQ (texteEn (ecran, c.xDixiemes, 9).texte, c.dixiemes) << c.tempo;
    }

    // Without a host tempo the sequencer's, then "seq_bpm".
    rig.processor().hostTempo.store (0.0f);
    rig.processor().sequencer.tempo.store (87.0);
    EXPECT_EQ (texteEn (construitEcran (e), 5, 4).texte, "87");
    rig.processor().sequencer.tempo.store (0.0);
    rig.rig.setParameter ("seq_bpm", 133.0f);
    EXPECT_EQ (texteEn (construitEcran (e), 5, 4).texte, "133");
}

TEST_F (LcdMainPage, TransportAndPatternBox)
{
    // Stopped: a dim square; running: a five-row play triangle in ink.
    auto ecran = construitEcran (e);
    EXPECT_EQ (pixelsAllumes (ecran, 20, 20, 5, 5, 1), 25);
    p.sequencer.ranThisBlock.store (true);
    ecran = construitEcran (e);
    EXPECT_EQ (pixelsAllumes (ecran, 20, 20, 5, 5, 1), 0);
    EXPECT_EQ (pixelsAllumes (ecran, 20, 20, 5, 5, 2), 9);
    EXPECT_EQ (ecran.teinteEn (22, 22), 2);   // the tip, in the middle row
    EXPECT_EQ (ecran.teinteEn (22, 20), 0);

    struct Cas
    {
        int motif;
        bool verrou;
        const char *banque, *numero;
    };
    const Cas cas[] = { { 0, false, "BANK A", "PATT 1" }, { 127, false, "BANK H", "PATT 16" },
                        { 17, true, "BANK B", "PATT 2*" } };
    for (const auto& c : cas)
    {
        p.currentPattern.store (c.motif);
        initMotif (*e.motifAffiche);
        if (c.verrou)
            verrouilleMotif (*e.motifAffiche, 3);
        ecran = construitEcran (e);
        const auto banque = texteEn (ecran, 3, 34), numero = texteEn (ecran, 3, 40);
        EXPECT_EQ (banque.texte, c.banque) << c.motif;
        EXPECT_EQ (numero.texte, c.numero) << c.motif;
        EXPECT_EQ (banque.teinte, 0);
        EXPECT_EQ (banque.alignement, 0);
    }
    // A machine override marks the pattern too.
    initMotif (*e.motifAffiche);
    e.motifAffiche->machineMask = 0b10;
    EXPECT_EQ (texteEn (construitEcran (e), 3, 40).texte, "PATT 2*");

    // The glyphs sit centred in the box (x 1, width 46): "BANK B" from x 12.
    EXPECT_EQ (ecran.teinteEn (11, 34), 2);
    EXPECT_EQ (ecran.teinteEn (12, 34), 0);
}

TEST_F (LcdMainPage, MachineLine)
{
    const int verb = findMachine ("fx_rev");
    const juce::String chevron = juce::String::fromUTF8 (" \xe2\x80\xba ");

    struct Cas
    {
        int piste, machine;
        float source;   // the track's FX input: 0 the previous track, n track n
        bool surcharge;
        juce::String attendu;
    };
    const Cas cas[] = {
        { 0, 0, 0.0f, false, "SW" + chevron + "RAMP" },
        { 0, 0, 0.0f, true, "*SW" + chevron + "RAMP" },
        { 0, findMachine ("dp_bbox"), 0.0f, false, "DP" + chevron + "RUZUR" },
        { 0, verb, 0.0f, false, "--" + chevron + "VERB" },   // track 1 has no previous track
        { 2, verb, 0.0f, false, "T2" + chevron + "VERB" },
        { 2, verb, 5.0f, false, "T5" + chevron + "VERB" },
        { 2, verb, 3.0f, false, "--" + chevron + "VERB" },   // itself
    };
    for (const auto& c : cas)
    {
        p.uiTrack.store (c.piste);
        p.mixer.chains[(size_t) c.piste].machineIndex.store (c.machine);
        rig.rig.setParameter ("t" + juce::String (c.piste + 1) + "_src", c.source);
        e.motifAffiche->machineMask = c.surcharge ? (uint8_t) (1 << c.piste) : 0;
        const auto op = texteEn (construitEcran (e), 3, 56);
        EXPECT_EQ (op.texte, c.attendu) << c.attendu;
        EXPECT_EQ (op.teinte, 0);
    }

    // The chevron has no LCD glyph: its place in the band stays ink, and the
    // typeface that draws the op has it.
    p.uiTrack.store (0);
    p.mixer.chains[0].machineIndex.store (0);
    e.motifAffiche->machineMask = 0;
    const auto& ecran = construitEcran (e);
    EXPECT_EQ (pixelsAllumes (ecran, 3 + 4 * 3, 56, 3, 5, 2), 15);   // "SW › ": place 3
    EXPECT_LT (pixelsAllumes (ecran, 3, 56, 3, 5, 2), 15);           // the S is drawn in background tint
    ASSERT_NE (e.policeLcd->police, nullptr);
    EXPECT_TRUE (ui::aTousLesGlyphes (juce::Font (e.policeLcd->police), chevron.trim()));
}

TEST_F (LcdMainPage, LevelMeter)
{
    for (const auto& [niveau, barre] : { std::pair<float, int> { 127.0f, 19 }, { 63.5f, 10 }, { 0.0f, 0 } })
    {
        rig.rig.setParameter (paramIdLev (0), niveau);
        const auto& ecran = construitEcran (e);
        EXPECT_EQ (pixelsAllumes (ecran, 37, 11, 4, 19, 2), 4 * barre) << niveau;
        EXPECT_EQ (texteEn (ecran, 33, 2).teinte, 2);
        EXPECT_EQ (ecran.teinteEn (32, 4), 0);
    }
    // Locked in the pattern: the label on a filled band.
    verrouilleMotif (*e.motifAffiche, trackLevelSlot (0));
    const auto& ecran = construitEcran (e);
    EXPECT_EQ (texteEn (ecran, 33, 2).teinte, 0);
    EXPECT_EQ (ecran.teinteEn (32, 4), 2);
    EXPECT_EQ (ecran.teinteEn (44, 1), 2);
    EXPECT_EQ (ecran.teinteEn (45, 1), 0);
}

TEST_F (LcdMainPage, KnobCells)
{
    ASSERT_FALSE (p.isKnobUnused (0));

    // A plain knob: label, dial (recorded two rows above its pixel circle) and value.
    auto ecran = construitEcran (e);
    auto cellule = opsDans (ecran, 48, 0, 19, 32);
    EXPECT_EQ (texteEn (ecran, 57, 3).texte, p.getKnobLabel (0).toUpperCase().substring (0, 4));
    EXPECT_EQ (texteEn (ecran, 57, 3).teinte, 2);
    EXPECT_EQ (compte (cellule, TraceLcd::Cercle), 1);
    EXPECT_EQ (compte (cellule, TraceLcd::Aiguille), 1);
    EXPECT_EQ (texteEn (ecran, 57, 25).texte, p.getKnobValueText (0, -1.0f).substring (0, 4));

    // An unused knob: only "--" and its separator.
    int inutilise = -1;
    for (int j = 0; j < 8 && inutilise < 0; ++j)
        if (p.isKnobUnused (j))
            inutilise = j;
    ASSERT_GE (inutilise, 0);
    const float x0 = (float) (48 + 20 * (inutilise % 4)), y0 = (float) (32 * (inutilise / 4));
    cellule = opsDans (ecran, x0, y0, 19, 32);
    ASSERT_EQ (cellule.size(), 2u);
    EXPECT_EQ (cellule[0].genre, TraceLcd::LigneH);
    EXPECT_EQ (cellule[1].texte, "--");
    EXPECT_EQ (cellule[1].teinte, 1);
    EXPECT_EQ (cellule[1].x, x0 + 9.0f);

    // A pattern lock on the knob's slot fills its label.
    verrouilleMotif (*e.motifAffiche, p.getKnobParamSlot (0));
    ecran = construitEcran (e);
    EXPECT_EQ (texteEn (ecran, 57.5f, 3).teinte, 0);
    EXPECT_EQ (ecran.teinteEn (48, 2), 2);

    // An open step's lock: the dial shows it and the value sits in a box.
    auto& pas = e.motifAffiche->tracks[0].steps[3];
    setStepLock (pas, 1, kLockNoRef, 0.25f);
    e.pasOuvert = 3;
    ecran = construitEcran (e);
    cellule = opsDans (ecran, 68, 0, 19, 32);
    const auto aiguille = std::find_if (cellule.begin(), cellule.end(), [] (const TraceLcd& op) { return op.genre == TraceLcd::Aiguille; });
    ASSERT_NE (aiguille, cellule.end());
    EXPECT_NEAR (aiguille->largeur, ((0.25f - 0.5f) * 270.0f - 90.0f) * juce::MathConstants<float>::pi / 180.0f, 1e-4f);
    const auto boite = texteEn (ecran, 77, 25);
    EXPECT_EQ (boite.teinte, 0);
    EXPECT_EQ (boite.texte, p.getKnobValueText (1, 0.25f));
    EXPECT_EQ (ecran.teinteEn (68, 24), 2);
    EXPECT_EQ (ecran.teinteEn (85, 30), 2);
    // The knob row follows the lock too.
    EXPECT_FLOAT_EQ (e.valeurDuControle (trouveControle ("data2")), 0.25f);

    // A learned controller: a dim dot in the cell's corner.
    EXPECT_EQ (ecran.teinteEn (85, 11), 0);
    p.midiLearn.learnedCc[1].store (20);
    EXPECT_EQ (construitEcran (e).teinteEn (85, 11), 1);
}

TEST_F (LcdMainPage, KnobGraphicsByFormat)
{
    // A ratio knob reads as three bar rows of plain pixels (dots, no ops).
    p.mixer.chains[0].machineIndex.store (findMachine ("fm_stat"));
    ASSERT_EQ (p.getKnobFormat (0), 1);
    ASSERT_FALSE (p.isKnobStepped (0));
    auto* parametre = p.parameters.getParameter (p.getKnobParamId (0));
    ASSERT_NE (parametre, nullptr);
    parametre->setValueNotifyingHost (0.5f);   // row 0 full, row 1 half, row 2 empty
    auto ecran = construitEcran (e);
    EXPECT_EQ (compte (opsDans (ecran, 48, 12, 19, 12), TraceLcd::Cercle), 0);
    EXPECT_EQ (pixelsAllumes (ecran, 50, 14, 14, 1, 2), 14);
    EXPECT_EQ (pixelsAllumes (ecran, 50, 20, 14, 1, 2), 7);
    EXPECT_GT (pixelsAllumes (ecran, 50, 17, 14, 1, 2), 7);
    EXPECT_EQ (ecran.couverts[17 * 128 + 50], 0);

    // A flagged value knob shows a fixed icon.
    p.mixer.chains[0].machineIndex.store (findMachine ("fm_dyn"));
    ASSERT_GE (p.getKnobFormat (0), 2);
    ecran = construitEcran (e);
    const auto cellule = opsDans (ecran, 48, 12, 19, 12);
    EXPECT_EQ (compte (cellule, TraceLcd::Cadre), 1);
    EXPECT_EQ (compte (cellule, TraceLcd::LigneV), 5);
}

TEST_F (LcdMainPage, ArpAndTranspPages)
{
    // ARP page: the eighth knob is the switch, framed when off and filled when on.
    p.arpPageOn.store (1);
    auto ecran = construitEcran (e);
    EXPECT_EQ (texteEn (ecran, 117, 50).texte, "OFF");
    EXPECT_EQ (texteEn (ecran, 117, 50).teinte, 2);
    EXPECT_EQ (ecran.teinteEn (109, 50), 0);   // inside the frame, left of the text
    p.toggleArp();
    ecran = construitEcran (e);
    EXPECT_EQ (texteEn (ecran, 117, 50).texte, "ON");
    EXPECT_EQ (texteEn (ecran, 117, 50).teinte, 0);
    EXPECT_EQ (ecran.teinteEn (109, 46), 2);
    p.arpPageOn.store (0);

    // TRANSP page: a transposition other than 0 fills its label; an open
    // step's own transposition shows in a box on the first knob.
    p.transpPageOn.store (1);
    ecran = construitEcran (e);
    EXPECT_EQ (texteEn (ecran, 57, 3).teinte, 2);
    p.editSetTranspose (0, true, 5);
    ecran = construitEcran (e);
    EXPECT_EQ (texteEn (ecran, 57.5f, 3).teinte, 0);
    EXPECT_EQ (texteEn (ecran, 57, 19).texte, "+5");

    auto& pas = e.motifAffiche->tracks[0].steps[0];
    pas.hasTranspose = true;
    pas.transpose = -4;
    e.pasOuvert = 0;
    ecran = construitEcran (e);
    EXPECT_EQ (texteEn (ecran, 57, 25).texte, "-4");
    EXPECT_EQ (texteEn (ecran, 57, 25).teinte, 0);
}

TEST_F (LcdMainPage, LockValues)
{
    rig.rig.setParameter (paramId (0, 2, 0), 100.0f);   // FLTR page knob 1 of track 1 now at 100
    const float base = 100.0f / 127.0f;

    struct Cas
    {
        const char* quoi;
        int cible, ref;
        float valeur, attendu;
    };
    const Cas cas[] = {
        { "absolute", 16, kLockNoRef, 0.3f, 0.3f },
        { "being recorded counts as absolute", 16, kLockRecordingRef, 0.3f, 0.3f },
        { "relative to where the knob stood", 16, 64, 0.6f, 0.6f + base - 64.0f / 127.0f },
        { "relative, clamped up", 16, 0, 0.9f, 1.0f },
        { "relative, clamped down", 16, 127, 0.1f, 0.0f },
        { "a stepped knob is never relative", 32, 0, 0.4f, 0.4f },   // LFO1 PAGE
    };
    ASSERT_TRUE (isSteppedPageKnob (4, 0, p.mixer.chains[0].machineIndex.load()));
    for (const auto& c : cas)
        EXPECT_NEAR (e.valeurVerrou (0, Verrou ((uint8_t) c.cible, (uint8_t) c.ref, c.valeur)), c.attendu, 1e-5f) << c.quoi;
}

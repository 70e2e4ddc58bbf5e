// The main page's status line: its 22 rules in their order, the cut to 11
// characters and the open step's summary.
#include "gui/EditorRig.h"
#include "gui/LcdProbe.h"

#include "engine/ParamSlots.h"
#include "engine/machines/MachineRegistry.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zanto;
using namespace zanto::test;
using namespace zanto::ui::plaque;

namespace
{
juce::String statut (PlaqueEditor& e, int* teinte = nullptr)
{
    int t = -1;
    const auto s = e.texteLigneStatut (t);
    if (teinte != nullptr)
        *teinte = t;
    return s;
}

struct Regle
{
    int numero;
    const char* attendu;
    int teinte;
    std::function<void (EditorRig&)> active;   // makes the rule's condition hold
};

/** One row per rule, in their order. Each rule's set-up also undoes what
    would stop it (a higher rule's set-up runs after the lower ones'). */
std::vector<Regle> regles()
{
    return {
        { 1, "STEP 5 C4", 2, [] (EditorRig& r) { r.editor->pasOuvert = 4; } },
        { 2, "SAVED", 2, [] (EditorRig& r) { r.editor->afficheStatut ("SAVED"); } },
        { 3, "SWING 62%", 2, [] (EditorRig& r) { r.editor->modeEditionPas = 4; r.editor->motifAffiche->swing = 62; } },
        { 4, "LIVE REC", 2, [] (EditorRig& r) { r.processor().lockRecording.store (true); } },
        { 5, "CHAIN 2/3", 2, [] (EditorRig& r) { r.processor().song.liveChain = { 3, 5, 7 }; r.processor().song.chainPosition = 1; } },
        { 6, "BANK C ?", 2, [] (EditorRig& r) { r.editor->banqueTenue = 2; } },
        { 7, "TRANSP T1", 2, [] (EditorRig& r) { r.processor().transpPageOn.store (1); } },
        { 8, "S3 OFS +5", 2, [] (EditorRig& r) {
              r.processor().arpPageOn.store (1);
              r.editor->pasArpChoisi = 2;
              r.editor->motifAffiche->tracks[0].arpOffsets[2] = 5; } },
        { 9, "ARP ON T1", 2, [] (EditorRig& r) {
              r.editor->motifAffiche->tracks[0].arpActiveMode = 1;
              r.editor->menuGlobal = false;
              r.editor->choixMachine = false;
              r.processor().pageMode.store (-1); } },
        { 10, "<ASSIGN>", 2, [] (EditorRig& r) { r.editor->menuGlobal = true; r.editor->choixGlobal = 1; } },
        { 11, "OUT NC 2", 2, [] (EditorRig& r) {
              r.processor().pageMode.store (2);
              r.rig.setParameter (paramIdOut (1), 1.0f);   // track 2 to its own output, which the host left off
              r.processor().trackBusActive[1].store (false); } },
        { 12, "ASG KEY T1", 2, [] (EditorRig& r) { r.processor().pageMode.store (1); } },
        { 13, "FX-VERB", 2, [] (EditorRig& r) { r.editor->choixMachine = true; r.editor->machineCandidate = findMachine ("fx_rev"); } },
        { 14, "MUTE: STEP", 2, [] (EditorRig& r) { r.editor->modeEditionPas = 1; } },
        { 15, "MUTE: TRACK", 2, [] (EditorRig& r) { r.editor->muetPistes = true; } },
        { 16, "TRIG LFO", 2, [] (EditorRig& r) { r.editor->declencheurChoisi = 3; } },
        { 17, "KEY REC ?", 2, [] (EditorRig& r) { r.editor->controleAApprendre = "copy"; } },
        { 18, "LEARN C ?", 2, [] (EditorRig& r) { r.processor().midiLearn.learnArmSlot.store (2); } },
        { 19, "REC NOTE 64", 2, [] (EditorRig& r) { r.processor().mixer.chains[0].currentNote.store (64); } },
        { 20, "SOLO 1 3", 2, [] (EditorRig& r) { r.processor().mixer.soloMask.store (0b101); } },
        { 21, "MUTE 2 6", 2, [] (EditorRig& r) { r.editor->motifAffiche->mutes = 0b100010; } },
        { 22, "REC MIDI CH", 1, [] (EditorRig& r) { r.processor().sequencer.recordFlag.store (true); } },   // cut to 11
    };
}
} // namespace

// Row k turns on rules 22 down to k: the line must show rule k, so moving
// any rule above another one it outranks makes its row fail.
TEST (LcdStatusLine, TheFirstRuleThatHoldsWinsInOrder)
{
    const auto table = regles();
    ASSERT_EQ (table.size(), 22u);
    for (size_t k = 0; k < table.size(); ++k)
    {
        EditorRig rig;
        for (size_t r = table.size(); r-- > k;)
            table[r].active (rig);
        int teinte = -1;
        EXPECT_EQ (statut (*rig.editor, &teinte), table[k].attendu) << "rule " << table[k].numero;
        EXPECT_EQ (teinte, table[k].teinte) << "rule " << table[k].numero;
    }
}

TEST (LcdStatusLine, RuleVariants)
{
    EditorRig rig;
    auto& e = *rig.editor;
    auto& p = rig.processor();
    int teinte = -1;

    // The idle line, dim, names the current track's channel.
    p.uiTrack.store (1);
    EXPECT_EQ (statut (e, &teinte), "MIDI CH 2");
    EXPECT_EQ (teinte, 1);

    // It is drawn at (2, 48) in its tint.
    const auto op = texteEn (construitEcran (e), 2, 48);
    EXPECT_EQ (op.texte, "MIDI CH 2");
    EXPECT_EQ (op.teinte, 1);

    // A status text longer than the line is cut to 11 characters.
    e.afficheStatut ("PATTERN COPIED");
    EXPECT_EQ (statut (e), "PATTERN COP");
    e.decompteStatut = 0;

    // The ARP page without a chosen step: the switch of the track.
    p.arpPageOn.store (1);
    EXPECT_EQ (statut (e), "ARP OFF T2");
    e.pasArpChoisi = 0;
    e.motifAffiche->tracks[1].arpOffsets[0] = -7;
    EXPECT_EQ (statut (e), "S1 OFS -7");
    e.motifAffiche->tracks[1].arpOffsets[0] = 0;
    EXPECT_EQ (statut (e), "S1 OFS 0");
    p.arpPageOn.store (0);

    // Learn slots: the pattern keys, the mutes and named controls.
    struct Cas
    {
        int slot;
        juce::String attendu;
    };
    const int nomme = p.armMidiLearnForControl ("paste");
    ASSERT_GE (nomme, 16);
    const Cas apprentissages[] = { { 0, "LEARN A ?" }, { 7, "LEARN H ?" }, { 8, "LRN PREV" }, { 9, "LRN NEXT" },
                                   { 10, "LRN MUTE1" }, { 15, "LRN MUTE6" }, { nomme, "LRN STOP" } };
    for (const auto& c : apprentissages)
    {
        p.midiLearn.learnArmSlot.store (c.slot);
        EXPECT_EQ (statut (e), c.attendu) << c.slot;
    }
    p.midiLearn.learnArmSlot.store (-1);

    // Outputs: every track sent to its own output is connected.
    p.pageMode.store (2);
    EXPECT_EQ (statut (e), "OUTPUT");
    p.pageMode.store (0);
    EXPECT_EQ (statut (e), "ASG VEL T2");
    p.pageMode.store (-1);

    // A playing note on a drum track names its pad.
    p.machineChoice[1].store (findMachine ("dp_bbox"));
    p.mixer.chains[1].currentNote.store (48);
    EXPECT_EQ (statut (e), ("NOTE " + e.texteNotePiste (1, 48)).substring (0, 11));
    p.mixer.chains[1].currentNote.store (-1);

    // The trigger names.
    for (const auto& [code, attendu] : { std::pair<int, const char*> { 1, "TRIG AMP" }, { 2, "TRIG FILTER" } })
    {
        e.declencheurChoisi = code;
        EXPECT_EQ (statut (e), attendu);
    }
}

TEST (LcdStatusLine, OpenStepSummary)
{
    struct Cas
    {
        const char* quoi;
        int pas;
        uint64_t tenus;   // the held steps (the open one among them), 0 none
        int note, probabilite, micro, ratchet, transposition;   // transposition 99: none
        const char* attendu;
    };
    const Cas cas[] = {
        { "plain", 4, 0, 60, 100, 0, 1, 99, "STEP 5 C4" },
        { "two digits", 11, 0, 61, 100, 0, 1, 99, "STEP 12 C#4" },
        { "several steps", 2, 0b1100, 60, 100, 0, 1, 99, "2 STEPS C4" },
        { "several steps, long", 2, 0xff4, 61, 100, 0, 1, 99, "9 STEPS C#4" },
        { "too long: head and note", 2, 0xffff4, 61, 100, 0, 1, 99, "17S C#4" },
        { "probability", 0, 0, 60, 50, 0, 1, 99, "S1 C4 50%" },
        { "late", 0, 0, 60, 100, 5, 1, 99, "S1 C4 +5" },
        { "early", 0, 0, 60, 100, -3, 1, 99, "S1 C4 -3" },
        { "ratchet", 0, 0, 60, 100, 0, 3, 99, "S1 C4 x3" },
        { "own transposition", 0, 0, 60, 100, 0, 1, 7, "S1 C4 T+7" },
        { "own transposition down", 0, 0, 60, 100, 0, 1, -12, "S1 C4 T-12" },
        { "transposition 0", 0, 0, 60, 100, 0, 1, 0, "S1 C4 T0" },
        { "extras without the note", 0, 0, 60, 50, 5, 1, 99, "S1 50% +5" },
        { "extras dropped from the end", 0, 0, 60, 50, 5, 3, -12, "S1 50% +5" },
        { "one extra stays however long", 9, 0, 1, 100, -23, 1, 99, "S10 -23" },
        { "several steps with extras", 9, 0b111100000000, 61, 5, 0, 1, 99, "4S C#4 5%" },
    };
    for (const auto& c : cas)
    {
        EditorRig rig;
        auto& e = *rig.editor;
        auto& pas = e.motifAffiche->tracks[0].steps[c.pas];
        pas.note = (uint8_t) c.note;
        pas.probability = (uint8_t) c.probabilite;
        pas.micro = (int8_t) c.micro;
        pas.ratchet = (uint8_t) c.ratchet;
        pas.hasTranspose = c.transposition != 99;
        pas.transpose = (int8_t) (c.transposition != 99 ? c.transposition : 0);
        e.pasOuvert = c.pas;
        e.pasTenus = c.tenus;
        EXPECT_EQ (statut (e), c.attendu) << c.quoi;
    }
}

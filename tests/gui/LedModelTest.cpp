// The LED model: one colour per lamp from the editor's and the processor's
// state, with every blink on the editor's injected clock.
#include "gui/EditorRig.h"

#include <gtest/gtest.h>

using namespace zanto;
using namespace zanto::test;
using namespace zanto::ui::plaque;

namespace
{
constexpr juce::uint32 R = kLedRouge, G = kLedVerte, Y = kLedJauneVert, O = 0;

juce::uint32 led (EditorRig& rig, const juce::String& nom)
{
    rig.editor->construitModele();
    return rig.editor->modele.couleursLed[indexOf (trouveControle (nom))];
}

std::vector<juce::uint32> rangee (EditorRig& rig, const juce::String& prefixe, int n)
{
    rig.editor->construitModele();
    std::vector<juce::uint32> c;
    for (int i = 1; i <= n; ++i)
        c.push_back (rig.editor->modele.couleursLed[indexOf (trouveControle (prefixe + juce::String (i)))]);
    return c;
}

/** The clock at the start of a blink half-period of the given length, odd or even. */
juce::uint32 phase (juce::uint32 demiPeriode, bool impaire) { return demiPeriode * (2000 + (impaire ? 1 : 0)) + 1; }
} // namespace

TEST (LedModel, TrackLeds)
{
    struct Cas
    {
        const char* quoi;
        int courante, solo, muets, muetsSong, flash;   // flash: the track whose trigger flash runs, -1 none
        std::vector<juce::uint32> attendu;
    };
    const Cas cas[] = {
        { "nothing silenced", 0, 0, 0, 0, -1, { R, G, G, G, G, G } },
        { "solo 3, track 1 current", 0, 0b100, 0, 0, -1, { Y, O, G, O, O, O } },
        { "solo 1 and 3", 0, 0b101, 0, 0, -1, { R, O, G, O, O, O } },
        { "track 2 muted", 0, 0, 0b10, 0, -1, { R, O, G, G, G, G } },
        { "the current track muted", 1, 0, 0b10, 0, -1, { G, Y, G, G, G, G } },
        { "the song mutes track 5", 0, 0, 0, 0b10000, -1, { R, G, G, G, O, G } },
        { "a trigger flash darkens", 0, 0, 0, 0, 2, { R, G, O, G, G, G } },
        { "also on the current track", 0, 0, 0, 0, 0, { O, G, G, G, G, G } },
        { "a silenced track does not flash", 0, 0b10, 0, 0, 0, { Y, G, O, O, O, O } },
    };
    for (const auto& c : cas)
    {
        EditorRig rig;
        auto& p = rig.processor();
        p.uiTrack.store (c.courante);
        p.mixer.soloMask.store ((uint8_t) c.solo);
        for (int i = 0; i < 6; ++i)
            p.mixer.trackMuted[(size_t) i].store ((c.muets >> i) & 1);
        p.mixer.songMuteMask.store ((uint8_t) c.muetsSong);
        if (c.flash >= 0)
            rig.editor->flashPistes[c.flash] = 2;
        EXPECT_EQ (rangee (rig, "ledTrack", 6), c.attendu) << c.quoi;
    }
}

TEST (LedModel, PageRecTempoBanksSongAndTriggers)
{
    EditorRig rig;
    auto& e = *rig.editor;
    auto& p = rig.processor();

    const char* const pages[] = { "ledSynth", "ledAmp", "ledFltr", "ledFx", "ledLfo1", "ledLfo2", "ledLfo3" };
    for (int page = 0; page < 9; ++page)
    {
        p.uiPage.store (page);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ (led (rig, pages[i]), i == juce::jmin (page, 6) ? R : O) << page << " " << i;
    }

    // REC: steady while armed; blinking every 180 ms while locks record.
    EXPECT_EQ (led (rig, "ledRec"), O);
    p.sequencer.recordFlag.store (true);
    rig.now = phase (180, true);
    EXPECT_EQ (led (rig, "ledRec"), R);
    p.lockRecording.store (true);
    EXPECT_EQ (led (rig, "ledRec"), O);
    rig.now = phase (180, false);
    EXPECT_EQ (led (rig, "ledRec"), R);

    // TEMPO: lit for the first 35 % of each beat, never slower than 20 BPM.
    struct Cas
    {
        float bpm;
        juce::uint32 ms;
        bool allume;
    };
    const Cas tempos[] = {
        { 120.0f, 500 * 3000, true }, { 120.0f, 500 * 3000 + 174, true }, { 120.0f, 500 * 3000 + 175, false },
        { 120.0f, 500 * 3000 + 499, false }, { 10.0f, 3000 * 500 + 1049, true }, { 10.0f, 3000 * 500 + 1050, false },
        { 10.0f, 3000 * 500 + 2500, false }, { 0.0f, 3000 * 500 + 2500, false },
    };
    for (const auto& c : tempos)
    {
        p.hostTempo.store (c.bpm);
        p.sequencer.tempo.store (c.bpm > 0.0f ? c.bpm : 10.0);   // a stopped host: the sequencer's tempo
        rig.now = c.ms;
        EXPECT_EQ (led (rig, "ledTempo"), c.allume ? R : O) << c.bpm << " " << c.ms;
    }

    EXPECT_EQ (led (rig, "ledBankD"), R);
    EXPECT_EQ (led (rig, "ledBankH"), O);
    e.moitieBanques = false;
    EXPECT_EQ (led (rig, "ledBankD"), O);
    EXPECT_EQ (led (rig, "ledBankH"), R);

    EXPECT_EQ (led (rig, "ledPattern"), R);
    EXPECT_EQ (led (rig, "ledSong"), O);
    p.liveMode.store (true);
    EXPECT_EQ (led (rig, "ledPattern"), O);
    EXPECT_EQ (led (rig, "ledSong"), R);

    const std::vector<juce::uint32> declencheurs[] = { { R, R, R }, { R, O, O }, { O, R, O }, { O, O, R } };
    for (int d = 0; d < 4; ++d)
    {
        e.declencheurChoisi = d;
        EXPECT_EQ ((std::vector<juce::uint32> { led (rig, "ledTrigAmp"), led (rig, "ledTrigFilter"), led (rig, "ledTrigLfo") }),
                   declencheurs[d]) << d;
    }
}

TEST (LedModel, StepAndScaleLedsWhileStoppedAndPlaying)
{
    EditorRig rig;
    auto& e = *rig.editor;
    auto& p = rig.processor();

    auto motif = makeMotif();
    auto& piste = motif->tracks[0];
    piste.length = 64;
    for (int s : { 0, 4, 8, 12, 16, 20 })
        piste.steps[s].trig = true;
    piste.steps[4].trigFilter = false;                     // not every trigger on: green
    setStepLock (piste.steps[8], 3, kLockNoRef, 0.5f);     // carries a lock: blinks
    piste.steps[12].hasTranspose = true;                   // its own transposition: blinks too
    p.sequencer.publish (makeMotif (*motif), false, false);
    e.timerCallback();   // the pattern copy follows the sequencer

    // Stopped: four pages, the viewed one yellow; nothing blinks.
    e.pageVue = 0;
    for (auto impaire : { false, true })
    {
        rig.now = phase (220, impaire);
        EXPECT_EQ (rangee (rig, "ledScale", 4), (std::vector<juce::uint32> { Y, R, R, R })) << impaire;
    }
    rig.now = phase (160, true);
    EXPECT_EQ (rangee (rig, "ledStep", 16), (std::vector<juce::uint32> { R, O, O, O, G, O, O, O, R, O, O, O, R, O, O, O }));
    rig.now = phase (160, false);
    EXPECT_EQ (rangee (rig, "ledStep", 16), (std::vector<juce::uint32> { R, O, O, O, G, O, O, O, O, O, O, O, O, O, O, O }));

    // The chosen trigger decides red or green.
    e.declencheurChoisi = 2;
    EXPECT_EQ (rangee (rig, "ledStep", 16)[4], G);
    e.declencheurChoisi = 1;
    EXPECT_EQ (rangee (rig, "ledStep", 16)[4], R);
    e.declencheurChoisi = 0;

    // The open step and the held ones are yellow, with or without a trigger.
    e.pasOuvert = 1;
    e.pasTenus = 0b1000000010;
    EXPECT_EQ (rangee (rig, "ledStep", 16)[1], Y);
    EXPECT_EQ (rangee (rig, "ledStep", 16)[9], Y);
    e.pasOuvert = -1;
    e.pasTenus = 0;

    // The second page shows steps 16..31.
    e.pageVue = 1;
    EXPECT_EQ (rangee (rig, "ledScale", 4), (std::vector<juce::uint32> { R, Y, R, R }));
    EXPECT_EQ (rangee (rig, "ledStep", 16)[0], R);
    EXPECT_EQ (rangee (rig, "ledStep", 16)[4], R);
    e.pageVue = 0;

    // Playing: the step under the play position is yellow and its page blinks (440 ms).
    rig.rig.play (*motif);
    for (int b = 0; b < 3; ++b)
        rig.rig.processBlock();
    const int lecture = p.sequencer.currentStep (0);
    ASSERT_GE (lecture, 0);
    ASSERT_LT (lecture, 16);
    EXPECT_EQ (rangee (rig, "ledStep", 16)[(size_t) lecture], Y);
    rig.now = phase (220, true);
    EXPECT_EQ (rangee (rig, "ledScale", 4), (std::vector<juce::uint32> { Y, R, R, R }));
    rig.now = phase (220, false);
    EXPECT_EQ (rangee (rig, "ledScale", 4), (std::vector<juce::uint32> { O, R, R, R }));
}

TEST (LedModel, StepLedsInTheirModes)
{
    EditorRig rig;
    auto& e = *rig.editor;
    auto& p = rig.processor();
    auto& piste = e.motifAffiche->tracks[0];
    const std::vector<juce::uint32> sombres (16, O);

    // SCALE page: length 20 on its second page lights keys 1..3 green and 4 red.
    e.modeLongueur = true;
    piste.length = 20;
    e.pageVue = 1;
    auto attendu = sombres;
    attendu[0] = attendu[1] = attendu[2] = G;
    attendu[3] = R;
    EXPECT_EQ (rangee (rig, "ledStep", 16), attendu);
    EXPECT_EQ (rangee (rig, "ledScale", 4), (std::vector<juce::uint32> { R, Y, O, O }));
    e.modeLongueur = false;
    e.pageVue = 0;
    piste.length = 16;

    // ARP page: the arpeggiator's steps, gate on green, off red, the chosen one yellow.
    p.arpPageOn.store (1);
    piste.arpLength = 4;
    piste.arpGates[1] = false;
    e.pasArpChoisi = 2;
    attendu = sombres;
    attendu[0] = G;
    attendu[1] = R;
    attendu[2] = Y;
    attendu[3] = G;
    EXPECT_EQ (rangee (rig, "ledStep", 16), attendu);
    p.arpPageOn.store (0);

    // A step flag edit: set green, clear red on a trigger, dark without one.
    e.modeEditionPas = 2;   // ACCENT
    piste.steps[0].trig = piste.steps[0].accent = true;
    piste.steps[1].trig = true;
    piste.steps[3].accent = true;
    attendu = sombres;
    attendu[0] = G;
    attendu[1] = R;
    attendu[3] = G;
    EXPECT_EQ (rangee (rig, "ledStep", 16), attendu);
    e.modeEditionPas = 4;   // SWING: the track's swing steps (odd ones by default)
    attendu = sombres;
    for (int i = 1; i < 16; i += 2)
        attendu[(size_t) i] = G;
    attendu[0] = R;
    EXPECT_EQ (rangee (rig, "ledStep", 16), attendu);
    e.pasOuvert = 0;
    EXPECT_EQ (rangee (rig, "ledStep", 16)[0], Y);
    e.pasOuvert = -1;
    e.modeEditionPas = 0;

    // A held bank: its patterns, the current one yellow, those with content red.
    e.banqueTenue = 1;
    p.currentPattern.store (18);
    p.patternBank[20].tracks[0].steps[0].trig = true;
    attendu = sombres;
    attendu[2] = Y;
    attendu[4] = R;
    EXPECT_EQ (rangee (rig, "ledStep", 16), attendu);
    EXPECT_EQ (rangee (rig, "ledScale", 4), (std::vector<juce::uint32> { O, R, O, O }));
    e.banqueTenue = 6;
    EXPECT_EQ (rangee (rig, "ledScale", 4), (std::vector<juce::uint32> { O, O, R, O }));
    e.banqueTenue = -1;

    // SONG EXTRA: keys 1..6 show the selected row's mutes.
    e.vueSong = e.songExtra = true;
    e.ligneVue = 3;
    p.song.rows[3].mutes = 0b100101;
    attendu = sombres;
    for (int i = 0; i < 6; ++i)
        attendu[(size_t) i] = ((0b100101 >> i) & 1) ? R : G;
    EXPECT_EQ (rangee (rig, "ledStep", 16), attendu);
}

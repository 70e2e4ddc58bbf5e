#include "FacadeRig.h"

#include "support/Analysis.h"
#include "support/ScopedHome.h"

#include "engine/RomBank.h"
#include "engine/UserBanks.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace zanto::test
{
namespace
{
const juce::String dash (juce::CharPointer_UTF8 ("\xe2\x80\x94"));

juce::String text (const char* utf8) { return juce::String (juce::CharPointer_UTF8 (utf8)); }

constexpr const char* kDash = "\xe2\x80\x94";
constexpr int kTrack = 3; // the panel shows track 4: identifiers read t4_

/** A prepared processor whose panel shows track 4 on the sound pages. */
struct KnobRig
{
    KnobRig()
    {
        rig.prepare (256);
        auto& p = *rig.processor;
        p.uiTrack.store (kTrack);
        p.pageMode.store (-1);
    }

    ZantoAudioProcessor& p() { return *rig.processor; }

    void show (int page, int mode = -1, bool arp = false, bool transp = false)
    {
        p().uiPage.store (page);
        p().pageMode.store (mode);
        p().arpPageOn.store (arp ? 1 : 0);
        p().transpPageOn.store (transp ? 1 : 0);
    }

    void machine (int index)
    {
        if (p().mixer.chains[kTrack].machineIndex.load() != index)
            playMachine (rig, kTrack, index);
    }

    float normalised (const juce::String& id, float plain)
    {
        auto* parameter = p().parameters.getParameter (id);
        return parameter != nullptr ? parameter->convertTo0to1 (plain) : -1.0f;
    }

    ProcessorRig rig;
};

/** A pattern whose track 4 holds the given arpeggiator settings. */
std::unique_ptr<Motif> arpPattern()
{
    auto m = makeMotif();
    auto& piste = m->tracks[kTrack];
    piste.arpSpeed = 12;
    piste.arpMode = 2;
    piste.arpActiveMode = 0;
    piste.arpOrder = 0;
    piste.arpRange = 64;
    piste.arpJump = 9;
    piste.arpLength = 0;
    piste.arpTrigAmp = true;
    piste.arpTrigFilter = false;
    piste.arpTrigLfo = true;
    piste.transpose = 5;
    m->transpose = -12;
    return m;
}
} // namespace

//==============================================================================
// The sound pages: label, value text (from the present value and from a
// value passed in), unused and stepped flags and display format of knobs of
// machines of every family, and of the AMP, FLTR, FX and LFO pages.
TEST (KnobFacade, SoundPageLabelsAndValueTextsFollowTheTracksMachine)
{
    struct Case
    {
        int machine, page, knob;
        float raw;
        const char* label;
        const char* valueText;
        bool unused, stepped;
        int format;
    };

    const Case cases[] = {
        { 0, 0, 0, 37.0f, "UNIL", "37", false, false, 0 },       // SW-RAMP
        { 0, 0, 3, 0.0f, kDash, kDash, true, false, 0 },
        { 0, 0, 7, 100.0f, "TUNE", "36", false, false, 0 },
        { 1, 0, 6, 64.0f, "PWRS", "ON", false, true, 0 },        // SW-PWM
        { 1, 0, 6, 63.0f, "PWRS", "OFF", false, true, 0 },
        { 1, 0, 4, 70.0f, "PW", "6", false, false, 0 },
        { 6, 0, 0, 20.0f, "1FRQ", "1", false, false, 1 },        // FM-DUO ratios
        { 6, 0, 4, 61.0f, "2FRQ", "3", false, false, 1 },
        { 8, 0, 0, 12.0f, "1FRQ", "1.5", false, false, 2 },      // FM-SWEEP eighths
        { 8, 0, 4, 80.0f, "2FRQ", "2.0", false, false, 3 },      // and exponential
        { 9, 0, 0, 64.0f, "PTCH", "64", false, false, 0 },       // ZO-RUZUR
        { 9, 0, 7, 40.0f, "DAMP", "40", false, false, 0 },
        { 10, 0, 0, 5.0f, kDash, kDash, true, false, 0 },        // FX-PASS
        { 10, 0, 7, 64.0f, "INP", "64", false, false, 0 },
        { 11, 0, 6, 0.0f, kDash, kDash, true, false, 0 },        // FX-VERB
        { 11, 0, 3, 115.0f, "MIX", "115", false, false, 0 },
        { 17, 0, 7, 0.0f, kDash, kDash, true, false, 0 },        // GND-NONE
        { 20, 0, 3, 63.0f, "WAVE", "PULS", false, true, 0 },     // SID-6581
        { 20, 0, 0, 40.0f, "PW", "-24", false, false, 0 },
        { 20, 0, 4, 127.0f, "MOD", "R+S", false, true, 0 },
        { 22, 0, 5, 127.0f, "MSRC", "PRCH", false, true, 0 },    // SID-2
        { 21, 0, 4, 127.0f, "CONS", "Z", false, true, 0 },       // VO-VOX
        { 21, 0, 2, 0.0f, "V-SW", "OFF", false, true, 0 },
        { 23, 0, 0, 127.0f, "MODL", "SHRD", false, true, 0 },    // DR-METAL
        { 23, 0, 2, 64.0f, "SWEP", "0", false, false, 0 },
        { 24, 0, 1, 127.0f, "MODE", "VOCO", false, true, 0 },    // VO-ROM
        { 24, 0, 3, 44.0f, "VOIC", "2", false, true, 0 },
        { 26, 0, 2, 36.0f, "CHRD", "MIN", false, true, 0 },      // VO-CHORD
        { 0, 1, 0, 10.0f, "ATK", "10", false, false, 0 },        // AMP
        { 0, 1, 1, 0.0f, "HOLD", "OFF", false, false, 0 },
        { 9, 1, 1, 64.0f, "HOLD", "7", false, false, 0 },
        { 9, 1, 1, 100.0f, "HOLD", "32", false, false, 0 },
        { 9, 1, 1, 127.0f, "HOLD", "INF", false, false, 0 },
        { 0, 1, 4, -64.0f, "DIST", "-64", false, false, 0 },
        { 0, 1, 5, 100.0f, "VOL", "100", false, false, 0 },
        { 0, 2, 4, 5.0f, "ATK", "5", false, false, 0 },          // FLTR
        { 0, 2, 1, 127.0f, "WDTH", "127", false, false, 0 },
        { 9, 3, 1, -10.0f, "EQG", "-10", false, false, 0 },      // FX
        { 9, 3, 7, 127.0f, "DWID", "127", false, false, 0 },
        { 0, 4, 0, 30.0f, "PAGE", "FLTR", false, true, 0 },      // LFO1..3
        { 0, 5, 2, 127.0f, "TRIG", "HALF", false, true, 0 },
        { 0, 6, 3, 127.0f, "WAVE", "RND", false, true, 0 },
        { 0, 6, 4, 0.0f, "MULT", "1X", false, true, 0 },
        { 0, 4, 5, 77.0f, "SPD", "77", false, false, 0 },
    };

    KnobRig k;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (machineInfo (c.machine).id + " page " + juce::String (c.page) + " knob " + juce::String (c.knob));
        k.machine (c.machine);
        k.show (c.page);

        const auto id = paramId (kTrack, c.page, c.knob);
        EXPECT_EQ (k.p().getKnobParamId (c.knob), id);
        k.rig.setParameter (id, c.raw);

        EXPECT_EQ (k.p().getKnobLabel (c.knob), text (c.label));
        EXPECT_EQ (k.p().getKnobValueText (c.knob, -1.0f), text (c.valueText));
        EXPECT_EQ (k.p().isKnobUnused (c.knob), c.unused);
        EXPECT_EQ (k.p().isKnobStepped (c.knob), c.stepped);
        EXPECT_EQ (k.p().getKnobFormat (c.knob), c.format);

        // The text of a value the knob is being turned to, not the present one.
        const float wanted = k.normalised (id, c.raw);
        k.rig.setParameter (id, c.raw == 0.0f ? 1.0f : 0.0f);
        EXPECT_EQ (k.p().getKnobValueText (c.knob, wanted), text (c.valueText));
    }

    // Only the SYNTH page has display formats; nothing outside knobs 0..7.
    k.machine (6);
    k.show (1);
    EXPECT_EQ (k.p().getKnobFormat (0), 0);
    k.show (0);
    EXPECT_EQ (k.p().getKnobLabel (8), "");
    EXPECT_EQ (k.p().getKnobParamId (-1), "");
    EXPECT_EQ (k.p().getKnobValueText (8, -1.0f), "");
}

// A destination knob names a knob of the page its page value selects, MIDI,
// or a pitch range, from the present values of the pair, on the LFO pages
// and on both assignment pages alike.
TEST (KnobFacade, DestinationKnobsNameTheKnobTheirPageValueSelects)
{
    struct Case
    {
        int machine;
        float pageRaw, destRaw;
        const char* destination;
    };

    const Case cases[] = {
        { 0, 0.0f, 0.0f, "UNIL" },    // SYNTH of SW-RAMP
        { 9, 0.0f, 0.0f, "PTCH" },    // SYNTH of ZO-RUZUR
        { 0, 0.0f, 60.0f, kDash },    // an unused SW-RAMP knob
        { 0, 15.0f, 127.0f, "PORT" }, // AMP, the last knob
        { 0, 30.0f, 16.0f, "WDTH" },  // FLTR
        { 0, 99.0f, 0.0f, "MIDI" },
        { 0, 113.0f, 127.0f, "16OCT" },
        { 0, 127.0f, 0.0f, "1/8OCT" },
    };

    struct Place
    {
        int page, mode, knob;
        juce::String pageId, destId;
    };

    const Place places[] = {
        { kPageLfo2, -1, 1, lfoParamId (kTrack, 1, 0), lfoParamId (kTrack, 1, 1) },
        { 0, 0, 5, assignParamId (kTrack, 3), assignParamId (kTrack, 4) },  // VEL2 DEST
        { 0, 1, 1, assignParamId (kTrack, 6), assignParamId (kTrack, 7) },  // KEY1 DEST
    };

    KnobRig k;

    for (const auto& place : places)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (place.destId + " page " + juce::String (c.pageRaw) + " dest " + juce::String (c.destRaw));
            k.machine (c.machine);
            k.show (place.page, place.mode);
            k.rig.setParameter (place.pageId, c.pageRaw);
            k.rig.setParameter (place.destId, c.destRaw);

            EXPECT_EQ (k.p().getKnobParamId (place.knob), place.destId);
            EXPECT_EQ (k.p().getKnobLabel (place.knob), "DEST");
            EXPECT_EQ (k.p().getKnobValueText (place.knob, -1.0f), text (c.destination));
            EXPECT_EQ (k.p().getKnobValueText (place.knob, 0.9f), text (c.destination));
        }
}

// The velocity and key assignment pages: which assignment each knob shows,
// its label, and which knobs step.
TEST (KnobFacade, AssignmentPagesShowPageDestinationAmountAndFilterFollow)
{
    struct Case
    {
        int mode, knob;
        const char* suffix; // after t4_asg_, empty for no assignment
        const char* label;
        bool stepped;
    };

    const Case cases[] = {
        { 0, 0, "vel1_page", "PAGE", true }, { 0, 1, "vel1_dest", "DEST", true }, { 0, 2, "vel1_add", "ADD", false },
        { 0, 3, "", "", false },             { 0, 4, "vel2_page", "PAGE", true }, { 0, 5, "vel2_dest", "DEST", true },
        { 0, 6, "vel2_add", "ADD", false },  { 0, 7, "", "", false },
        { 1, 0, "key1_page", "PAGE", true }, { 1, 2, "key1_add", "ADD", false },  { 1, 3, "hpf", "HPF", true },
        { 1, 5, "key2_dest", "DEST", true }, { 1, 7, "lpf", "LPF", true },
    };

    KnobRig k;

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("mode " + juce::String (c.mode) + " knob " + juce::String (c.knob));
        k.show (kPageFx, c.mode); // the sound page does not count here
        const juce::String suffix (c.suffix);
        EXPECT_EQ (k.p().getKnobParamId (c.knob), suffix.isEmpty() ? juce::String() : "t4_asg_" + suffix);
        EXPECT_EQ (k.p().getKnobLabel (c.knob), c.label);
        EXPECT_EQ (k.p().isKnobUnused (c.knob), suffix.isEmpty());
        EXPECT_EQ (k.p().isKnobStepped (c.knob), c.stepped);
        EXPECT_EQ (k.p().getKnobFormat (c.knob), 0);
    }

    // Amounts, pages and the filter switches read their parameter's own text.
    k.show (0, 0);
    k.rig.setParameter ("t4_asg_vel1_add", -20.0f);
    k.rig.setParameter ("t4_asg_vel1_page", 30.0f);
    EXPECT_EQ (k.p().getKnobValueText (2, -1.0f), "-20");
    EXPECT_EQ (k.p().getKnobValueText (2, 1.0f), "63");
    EXPECT_EQ (k.p().getKnobValueText (0, -1.0f), "FLTR");
    EXPECT_EQ (k.p().getKnobValueText (3, -1.0f), "");

    k.show (0, 1);
    k.rig.setParameter ("t4_asg_hpf", 0.0f);
    EXPECT_EQ (k.p().getKnobValueText (3, -1.0f), "OFF");
    EXPECT_EQ (k.p().getKnobValueText (3, 1.0f), "ON");
    EXPECT_TRUE (k.p().isKnobUnused (-1));
}

// The output page: one knob per track, and a text that always shows the
// present routing.
TEST (KnobFacade, OutputPageShowsEachTracksPresentRouting)
{
    KnobRig k;
    k.show (kPageAmp, 2);
    k.p().setTrackOutput (2, 1);

    for (int knob = 0; knob < 8; ++knob)
    {
        SCOPED_TRACE ("knob " + juce::String (knob));
        const bool track = knob < 6;
        EXPECT_EQ (k.p().getKnobParamId (knob), track ? paramIdOut (knob) : juce::String());
        EXPECT_EQ (k.p().getKnobLabel (knob), track ? "T" + juce::String (knob + 1) : juce::String());
        EXPECT_EQ (k.p().isKnobUnused (knob), ! track);
        EXPECT_EQ (k.p().isKnobStepped (knob), track);

        const juce::String routed = knob == 2 ? "OUT3" : "MAIN";
        EXPECT_EQ (k.p().getKnobValueText (knob, -1.0f), track ? routed : juce::String());
        EXPECT_EQ (k.p().getKnobValueText (knob, knob == 2 ? 0.0f : 1.0f), track ? routed : juce::String());
    }

    EXPECT_TRUE (k.p().isKnobUnused (-1));
    EXPECT_FALSE (k.p().isKnobStepped (-1));
}

//==============================================================================
// The ARP page reads and writes the current track's arpeggiator in the
// newest pattern copy.
TEST (KnobFacade, ArpPageShowsAndSetsTheTracksArpeggiator)
{
    KnobRig k;
    k.p().editReplacePattern (*arpPattern());
    k.show (kPageFltr, 2, true); // the ARP flag wins over the page mode

    const char* const labels[] = { "SPD", "MODE", "PLAY", "RNGE", "OJMP", "LEN", "TRIG", "ARP" };
    const char* const texts[] = { "12", "SID", "TRUE", "2OCT", "9", "0", "A-L", "OFF" };
    const float values[] = { 11.0f / 126.0f, 0.5f, 0.0f, 1.0f / 3.0f, 1.0f, 0.0f, 5.0f / 7.0f, 0.0f };

    for (int knob = 0; knob < 8; ++knob)
    {
        SCOPED_TRACE ("knob " + juce::String (knob));
        EXPECT_EQ (k.p().getKnobLabel (knob), labels[knob]);
        EXPECT_EQ (k.p().getKnobValueText (knob, 0.3f), texts[knob]);
        EXPECT_EQ (k.p().getSpecialKnobText (knob), texts[knob]);
        EXPECT_FLOAT_EQ (k.p().getSpecialKnobValue (knob), values[knob]);
        EXPECT_EQ (k.p().getKnobParamId (knob), "");
        EXPECT_FALSE (k.p().isKnobUnused (knob));
        EXPECT_TRUE (k.p().isKnobStepped (knob));
        EXPECT_EQ (k.p().getKnobFormat (knob), 0);
    }

    EXPECT_EQ (k.p().getKnobLabel (9), "ARP");
    EXPECT_EQ (k.p().getKnobLabel (-3), "SPD");
    EXPECT_EQ (k.p().getKnobValueText (8, 0.0f), "");
    EXPECT_EQ (k.p().getArpKnobValue (8), 0.0f);
    EXPECT_TRUE (k.p().isKnobUnused (8));
    EXPECT_TRUE (k.p().isKnobUnused (-1));

    // Halves go to the even choice: PLAY 2.5 is DOWN, 3.5 is RND.
    k.p().setSpecialKnobValue (2, 0.625f);
    EXPECT_EQ (latestPattern (k.p())->tracks[kTrack].arpOrder, 2);
    k.p().setArpKnobValue (2, 0.875f);
    EXPECT_EQ (latestPattern (k.p())->tracks[kTrack].arpOrder, 4);
    EXPECT_EQ (k.p().getArpKnobText (2), "RND");

    // ARP on plays the stored mode; MODE then changes both.
    k.p().setArpKnobValue (7, 1.0f);
    EXPECT_EQ (latestPattern (k.p())->tracks[kTrack].arpActiveMode, 2);
    k.p().setArpKnobValue (1, 0.0f);
    EXPECT_EQ (latestPattern (k.p())->tracks[kTrack].arpMode, 1);
    EXPECT_EQ (latestPattern (k.p())->tracks[kTrack].arpActiveMode, 1);
    EXPECT_EQ (k.p().getArpKnobText (7), "ON");

    k.p().toggleArp();
    EXPECT_EQ (latestPattern (k.p())->tracks[kTrack].arpActiveMode, 0);
    k.p().toggleArp();
    EXPECT_EQ (latestPattern (k.p())->tracks[kTrack].arpActiveMode, 1);

    // A value on the present choice publishes nothing; nor does knob 8.
    k.rig.processBlock();
    ASSERT_EQ (k.p().sequencer.pendingPattern.load(), nullptr);
    k.p().setArpKnobValue (0, 11.4f / 126.0f);
    k.p().setArpKnobValue (8, 1.0f);
    EXPECT_EQ (k.p().sequencer.pendingPattern.load(), nullptr);

    // Every other track and setting is as it was.
    auto expected = arpPattern();
    auto& piste = expected->tracks[kTrack];
    piste.arpOrder = 4;
    piste.arpMode = 1;
    piste.arpActiveMode = 1;
    auto played = latestPattern (k.p());
    clearTransientFields (*played);
    EXPECT_TRUE (*played == *expected);
}

TEST (KnobFacade, ArpModeZeroReadsOffAtTheFirstChoice)
{
    KnobRig k;
    auto m = makeMotif();
    m->tracks[kTrack].arpMode = 0;
    m->tracks[kTrack].arpOrder = 9;
    m->tracks[kTrack].arpRange = 127;
    k.p().editReplacePattern (*m);
    k.show (0, -1, true);

    EXPECT_EQ (k.p().getKnobValueText (1, -1.0f), "OFF");
    EXPECT_EQ (k.p().getArpKnobValue (1), 0.0f);
    EXPECT_EQ (k.p().getArpKnobText (2), "TRUE");
    EXPECT_EQ (k.p().getArpKnobValue (2), 1.0f);
    EXPECT_EQ (k.p().getArpKnobText (3), "4OCT");
    EXPECT_EQ (k.p().getArpKnobValue (3), 1.0f);

    // Mode 0 and mode 1 share the first choice: no edit.
    k.rig.processBlock();
    k.p().setArpKnobValue (1, 0.1f);
    EXPECT_EQ (k.p().sequencer.pendingPattern.load(), nullptr);
}

//==============================================================================
// The TRANSP page: track and pattern transposition; with the ARP flag too,
// it still shows the transpositions.
TEST (KnobFacade, TranspPageShowsAndSetsTheTranspositions)
{
    KnobRig k;
    k.p().editReplacePattern (*arpPattern());
    k.show (kPageLfo1, 1, true, true);

    EXPECT_EQ (k.p().getKnobLabel (0), "TRCK");
    EXPECT_EQ (k.p().getKnobLabel (1), "PAT");
    EXPECT_EQ (k.p().getKnobLabel (2), "");
    EXPECT_EQ (k.p().getKnobLabel (-5), "TRCK");
    EXPECT_EQ (k.p().getKnobValueText (0, 0.0f), "+5");
    EXPECT_EQ (k.p().getKnobValueText (1, -1.0f), "-12");
    EXPECT_EQ (k.p().getKnobValueText (2, -1.0f), "");
    EXPECT_FLOAT_EQ (k.p().getSpecialKnobValue (0), 41.0f / 72.0f);
    EXPECT_FLOAT_EQ (k.p().getSpecialKnobValue (1), 24.0f / 72.0f);
    EXPECT_EQ (k.p().getSpecialKnobValue (2), 0.0f);
    EXPECT_EQ (k.p().getKnobParamId (0), "");

    for (int knob = -1; knob < 9; ++knob)
    {
        EXPECT_EQ (k.p().isKnobUnused (knob), knob < 0 || knob > 1) << knob;
        EXPECT_EQ (k.p().isKnobStepped (knob), knob == 0 || knob == 1) << knob;
    }

    // The middle is 0; the same value again publishes nothing.
    k.p().setSpecialKnobValue (0, 0.5f);
    EXPECT_EQ (latestPattern (k.p())->tracks[kTrack].transpose, 0);
    EXPECT_EQ (k.p().getKnobValueText (0, -1.0f), "0");
    k.rig.processBlock();
    k.p().setSpecialKnobValue (0, 0.5f);
    k.p().setSpecialKnobValue (2, 1.0f);
    EXPECT_EQ (k.p().sequencer.pendingPattern.load(), nullptr);

    k.p().setSpecialKnobValue (1, 1.0f);
    EXPECT_EQ (latestPattern (k.p())->transpose, 36);
    EXPECT_EQ (k.p().getSpecialKnobText (1), "+36");

    // The arpeggiator was not touched.
    EXPECT_EQ (latestPattern (k.p())->tracks[kTrack].arpOrder, 0);
}

TEST (KnobFacade, NotesSetTranspositionsWithinThreeOctaves)
{
    KnobRig k;
    auto& p = k.p();

    EXPECT_EQ (p.setTransposeFromNote (100, true), 36);
    EXPECT_EQ (latestPattern (p)->tracks[kTrack].transpose, 36);
    EXPECT_EQ (p.setTransposeFromNote (10, false), -36);
    EXPECT_EQ (latestPattern (p)->transpose, -36);
    EXPECT_EQ (p.setTransposeFromNote (65, true), 5);
    EXPECT_EQ (latestPattern (p)->tracks[kTrack].transpose, 5);
    EXPECT_EQ (latestPattern (p)->tracks[0].transpose, 0);

    // The transposition it already has: no edit, but the note still counts
    // as the user's last edit for undo.
    k.rig.processBlock();
    p.undoHistory.lastEditMs = 0.0;
    EXPECT_EQ (p.setTransposeFromNote (65, true), 5);
    EXPECT_EQ (p.sequencer.pendingPattern.load(), nullptr);
    EXPECT_GT (p.undoHistory.lastEditMs, 0.0);
}

//==============================================================================
// Routing: the output switch moves the track's sound between the main and
// its own output; the FX input reaches the mixer.
TEST (KnobFacade, TrackOutputMovesTheTracksSoundToItsOwnBus)
{
    ProcessorRig rig;
    rig.installMarkers();
    rig.processor->setTrackOutput (1, 7); // clamps to its own output
    rig.prepare (256, true);
    EXPECT_EQ (rig.rawValue (paramIdOut (1)), 1.0f);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (2, 60, 1.0f), 0);
    auto out = rig.render (4800, midi);
    const int bus = rig.firstChannelOfBus (2);
    EXPECT_GT (rms (out[(size_t) bus]), 0.05f);
    EXPECT_EQ (peak (out[0]), 0.0f);

    rig.processor->setTrackOutput (1, -2);
    EXPECT_EQ (rig.rawValue (paramIdOut (1)), 0.0f);
    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOn (2, 62, 1.0f), 0);
    out = rig.render (4800, midi);
    EXPECT_GT (rms (out[0]), 0.05f);
    EXPECT_EQ (peak (out[(size_t) bus]), 0.0f);

    // Track arguments clamp.
    rig.processor->setTrackOutput (9, 1);
    EXPECT_EQ (rig.rawValue (paramIdOut (5)), 1.0f);
    rig.processor->setTrackOutput (-1, 1);
    EXPECT_EQ (rig.rawValue (paramIdOut (0)), 1.0f);
}

TEST (KnobFacade, TrackSourceSetsTheFxInputWithinItsRange)
{
    ProcessorRig rig;
    auto& p = *rig.processor;

    EXPECT_EQ (p.getTrackSource (3), 0);
    EXPECT_EQ (p.mixer.fxSourceTrack (3), 2); // the previous track

    p.setTrackSource (3, 1);
    EXPECT_EQ (p.getTrackSource (3), 1);
    EXPECT_EQ (rig.rawValue (paramIdSrc (3)), 1.0f);
    EXPECT_EQ (p.mixer.fxSourceTrack (3), 0);

    p.setTrackSource (3, 40);
    EXPECT_EQ (p.getTrackSource (3), 6);
    EXPECT_EQ (p.mixer.fxSourceTrack (3), 5);

    p.setTrackSource (3, -4);
    EXPECT_EQ (p.getTrackSource (3), 0);

    p.setTrackSource (12, 2);
    EXPECT_EQ (p.getTrackSource (5), 2);
    EXPECT_EQ (p.getTrackSource (-1), p.getTrackSource (0));
}

//==============================================================================
// Banks.
TEST (KnobFacade, BankLookupsFallBackToTheRomBank)
{
    ProcessorRig rig;
    auto& p = *rig.processor;
    const auto rom = romBank();

    EXPECT_EQ (p.getBank (0), rom);
    EXPECT_EQ (p.getBank (-1), rom);
    EXPECT_EQ (p.getBank ((int) p.bankList.size()), rom);
    EXPECT_EQ (p.findBank ("ROM"), 0);
    EXPECT_EQ (p.findBank ("rom"), -1);

    p.setTrackBankName (2, "");
    EXPECT_EQ (p.trackBankNames[2], "ROM");
    EXPECT_FALSE (p.isTrackBankMissing (2));

    p.setTrackBankName (2, "Nowhere");
    EXPECT_EQ (p.trackBankNames[2], "Nowhere");
    EXPECT_TRUE (p.isTrackBankMissing (2));
    EXPECT_EQ (p.getTrackBank (2), rom);

    p.setTrackBankName (7, "Elsewhere");
    EXPECT_EQ (p.trackBankNames[5], "Elsewhere");
    EXPECT_EQ (p.trackBankNames[0], "ROM");
}

namespace
{
void writeSample (const juce::File& file)
{
    juce::WavAudioFormat wav;
    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr);
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    juce::AudioBuffer<float> buffer (1, 100);
    buffer.clear();
    buffer.setSample (0, 0, 0.5f);
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, 100));
}
} // namespace

// A rescan brings new user banks after the same "ROM" bank; a drum track
// that asks for one gets a rebuilt machine on the next timer step, while a
// machine built before keeps the bank it holds.
TEST (KnobFacade, ReloadedBanksReachADrumTrackThroughTheTimer)
{
    ScopedHome home;
    ProcessorRig rig;
    rig.prepare (256);
    auto& p = *rig.processor;
    const auto rom = p.bankList.front();
    const int drum = p.drumMachineIndex;
    playMachine (rig, 0, drum);

    const auto kit = userSamplesFolder().getChildFile ("Kit");
    ASSERT_TRUE (kit.createDirectory());
    writeSample (kit.getChildFile ("kick.wav"));
    writeSample (kit.getChildFile ("snare.wav"));

    p.setTrackBankName (0, "Kit");
    EXPECT_TRUE (p.isTrackBankMissing (0));

    p.reloadBanks();
    ASSERT_EQ (p.bankList.size(), 2u);
    EXPECT_EQ (p.bankList.front(), rom);
    EXPECT_EQ (p.findBank ("Kit"), 1);
    EXPECT_FALSE (p.isTrackBankMissing (0));
    EXPECT_EQ (p.getTrackBank (0), p.bankList[1]);
    EXPECT_EQ (p.getBank (1)->samples.size(), 2u);
    EXPECT_EQ (p.getTrackBank (1), rom);

    // The machine that plays keeps its bank until the timer rebuilds it.
    EXPECT_EQ (p.appliedBankNames[0], "ROM");
    auto* before = p.mixer.chains[0].machine.get();
    p.updateTrackMachines();
    EXPECT_EQ (p.appliedBankNames[0], "Kit");
    rig.processBlock();
    EXPECT_NE (p.mixer.chains[0].machine.get(), before);
    EXPECT_EQ (p.mixer.chains[0].machineIndex.load(), drum);

    // Back to no user banks, so the process-wide list is empty for later tests.
    kit.deleteRecursively();
    p.reloadBanks();
    EXPECT_EQ (p.bankList.size(), 1u);
    EXPECT_TRUE (p.isTrackBankMissing (0));
}


//==============================================================================
// The lockable slot under each knob: the track's page slot on the sound
// pages, the assignment slot on the ASSIGN pages, none where the knob edits
// no lockable parameter (unused machine knobs, ARP, TRANSP, OUTPUT).
TEST (KnobFacade, KnobSlotsAreTheLockableParametersUnderTheKnobs)
{
    struct Case
    {
        const char* what;
        int page, mode;
        bool arp, transp;
        int knob, slot;
    };
    const int base = kTrack * kPageSlotsPerTrack;
    const Case cases[] = {
        { "SW-RAMP UNIL", kPageSynth, -1, false, false, 0, base + 0 },
        { "SW-RAMP unused knob", kPageSynth, -1, false, false, 3, -1 },
        { "SW-RAMP TUNE", kPageSynth, -1, false, false, 7, base + 7 },
        { "AMP knob 2", kPageAmp, -1, false, false, 2, base + 8 + 2 },
        { "LFO 3 knob 7", kPageLfo3, -1, false, false, 7, base + 48 + 7 },
        { "knob above 7", kPageAmp, -1, false, false, 8, -1 },
        { "negative knob", kPageAmp, -1, false, false, -1, -1 },
        { "ARP page", kPageAmp, -1, true, false, 0, -1 },
        { "TRANSP page", kPageAmp, -1, false, true, 1, -1 },
        { "OUTPUT page", kPageAmp, 2, false, false, 0, -1 },
        { "OUTPUT page knob 7", kPageAmp, 2, false, false, 7, -1 },
        { "ASSIGN knob 0", kPageAmp, 0, false, false, 0, assignSlot (kTrack, assignIndex (0, 0)) },
        { "ASSIGN 2 knob 5", kPageAmp, 1, false, false, 5, assignSlot (kTrack, assignIndex (1, 5)) },
        { "ASSIGN 2 knob 7 (LPF)", kPageAmp, 1, false, false, 7, assignSlot (kTrack, assignIndex (1, 7)) },
        { "ASSIGN 1 knob 3 (no assignment)", kPageAmp, 0, false, false, 3, -1 },
        { "ASSIGN 1 knob 7 (no assignment)", kPageAmp, 0, false, false, 7, -1 },
    };

    KnobRig k;
    k.machine (0);
    for (const auto& c : cases)
    {
        k.show (c.page, c.mode, c.arp, c.transp);
        EXPECT_EQ (k.p().getKnobParamSlot (c.knob), c.slot) << c.what;
        if (c.slot >= 0)
        {
            EXPECT_EQ (k.p().getParamSlot (k.p().getKnobParamId (c.knob)), c.slot) << c.what;
        }
    }
}
} // namespace zanto::test

// MIDI learn as a host drives it: controllers arrive in processBlock, the
// timer step applies them, and "MidiLearn.xml" carries the table from one
// instance to the next.
#include "LockCounter.h"
#include "ProcessorRig.h"

#include "engine/ParamSlots.h"
#include "processor/MidiProfiles.h"
#include "support/CountingAllocator.h"
#include "support/ScopedHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace zanto::test
{
namespace
{
// Named slots start right after the fixed ones, so this is the slot the first armed name gets.
// Per-name arrays such as pressCount and controlNames are indexed from here, which makes this slot
// their entry 0.
constexpr int kFirstNamedLearnSlotForTest = kNumFixedLearnSlots;

// Builds one block's worth of controller messages, all on one channel. List order is arrival
// order, which matters to tests that expect the last value, or each press within a block, to
// count.
juce::MidiBuffer controllers (std::initializer_list<std::pair<int, int>> numberAndValue, int channel = 1)
{
    juce::MidiBuffer midi;
    int position = 0;

    // Each message gets the next sample position, so {21, 10}, {21, 30} lands at samples 0 and 1.
    // Lists have to stay shorter than the 256-sample block.
    for (const auto& [number, value] : numberAndValue)
        midi.addEvent (juce::MidiMessage::controllerEvent (channel, number, value), position++);

    return midi;
}

/** A prepared processor in a home of its own. */
struct LearnRig
{
    LearnRig()
    {
        rig.prepare (256);
    }

    ZantoAudioProcessor& p() { return *rig.processor; }

    void send (std::initializer_list<std::pair<int, int>> numberAndValue, int channel = 1)
    {
        rig.processBlock (controllers (numberAndValue, channel));
    }

    // Binds a slot the way a user does: arm it, then let one message through processBlock. The
    // binding exists on return, without a timer step. The channel is derived from the slot and
    // stays within 1..16 (slot 3 gives 4, slot 20 gives 5). Value 0 leaves the controller
    // released, so a later 127 is a fresh press.
    void learn (int slot, int controller)
    {
        p().armMidiLearn (slot);
        send ({ { controller, 0 } }, 1 + slot % 16);
    }

    // Asks for the parameter ID on every call instead of keeping it, because the ID behind a knob
    // follows the page on show. After uiPage changes, the same knob number reads and writes
    // another parameter.
    juce::RangedAudioParameter& knobParameter (int knob)
    {
        auto* parameter = p().parameters.getParameter (p().getKnobParamId (knob));
        EXPECT_NE (parameter, nullptr);
        return *parameter;
    }

    // Moves the knob as the host would. Parameters are set in 0..1, so the plain value goes
    // through the parameter's own range first.
    void setKnob (int knob, float plain)
    {
        auto& parameter = knobParameter (knob);
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (plain));
    }

    float knobPlain (int knob) { return knobParameter (knob).convertFrom0to1 (knobParameter (knob).getValue()); }

    // Declared before the rig on purpose: members are built in order and destroyed in reverse, so
    // the processor starts and ends inside this home and finds no table from another run.
    ScopedHome home;
    ProcessorRig rig;
};
} // namespace

//==============================================================================
TEST (MidiLearn, ArmedSlotTakesTheNextControllerOnAnyChannelWithoutItsValue)
{
    LearnRig r;
    // With pickup on, a refused value could also explain a knob that stays put. Switching it off
    // leaves learning as the only reason the 100 sent below has no effect.
    r.p().midiLearn.pickupEnabled.store (false);
    const float before = r.knobPlain (2);

    r.p().armMidiLearn (2);
    r.send ({ { 21, 100 } }, 9);
    r.p().applyLearnedControls();

    EXPECT_EQ (r.p().midiLearn.learnedCc[2].load(), 21);
    EXPECT_EQ (r.p().midiLearn.learnArmSlot.load(), -1);
    EXPECT_FLOAT_EQ (r.knobPlain (2), before);

    // Out-of-range slots disarm; clearing unbinds and disarms.
    r.p().armMidiLearn (112);
    EXPECT_EQ (r.p().midiLearn.learnArmSlot.load(), -1);
    r.p().armMidiLearn (5);
    // Slot 2 is cleared while slot 5 is armed. Both checks below matter: clearing drops the arm
    // even when it belongs to another slot.
    r.p().clearMidiLearn (2);
    EXPECT_EQ (r.p().midiLearn.learnedCc[2].load(), -1);
    EXPECT_EQ (r.p().midiLearn.learnArmSlot.load(), -1);
}

TEST (MidiLearn, LearnedEncodersMoveTheirKnobsAndShareAController)
{
    LearnRig r;
    r.p().midiLearn.pickupEnabled.store (false);
    r.learn (0, 21);
    r.learn (3, 21);

    // The two slots learned on channels 1 and 4, yet one message on channel 4 moves both: a
    // binding is to the controller number alone. Value 90 is 90/127 of the range, which these
    // knobs show as 90.
    r.send ({ { 21, 90 } }, 4);
    r.p().applyLearnedControls();

    EXPECT_NEAR (r.knobPlain (0), 90.0f, 1.0e-3f);
    EXPECT_NEAR (r.knobPlain (3), 90.0f, 1.0e-3f);

    // Only the newest value of a block counts.
    r.send ({ { 21, 10 }, { 21, 30 } });
    r.p().applyLearnedControls();
    EXPECT_NEAR (r.knobPlain (0), 30.0f, 1.0e-3f);

    // Another page: the same encoder now moves that page's knob.
    const float synthKnob = r.knobPlain (0);
    r.p().uiPage.store (kPageFltr);
    r.send ({ { 21, 77 } });
    r.p().applyLearnedControls();
    EXPECT_NEAR (r.knobPlain (0), 77.0f, 1.0e-3f);
    r.p().uiPage.store (kPageSynth);
    EXPECT_NEAR (r.knobPlain (0), synthKnob, 1.0e-3f);
}

TEST (MidiLearn, AllTracksCarryALearnedMoveToTheOtherTracks)
{
    LearnRig r;
    r.p().midiLearn.pickupEnabled.store (false);
    r.learn (0, 21);
    r.p().uiPage.store (kPageFltr);
    r.p().uiTrack.store (2);

    // Names the track and page outright, unlike knobPlain, so tracks other than the current one
    // can be read.
    const auto plain = [&] (int track)
    {
        auto* parameter = r.p().parameters.getParameter (paramId (track, kPageFltr, 0));
        return parameter->convertFrom0to1 (parameter->getValue());
    };

    for (int t = 0; t < kNumTracks; ++t)
        r.rig.setParameter (paramId (t, kPageFltr, 0), 20.0f);

    // The cases build on each other, so their order matters. Other tracks receive the difference,
    // not the value: the first move, 20 to 30, stays on track 2; the second, 30 to 60, adds 30 to
    // the others (20 to 50); the third, 60 to 80, adds 20 (50 to 70).
    struct Case { uint8_t allTracks, functionHeld; int value; float others; bool stamped; };
    const Case cases[] = {
        { 0, 0, 30, 20.0f, false },   // the current track alone
        { 1, 0, 60, 50.0f, false },   // ALL TRACKS: the same change everywhere
        { 0, 1, 80, 70.0f, true },    // FUNCTION held: once, and the panel is told when
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        r.p().allTracks.store (c.allTracks);
        r.p().functionHeld.store (c.functionHeld);
        // Zeroed for each case, so a time above 0 afterwards can only come from this case's move.
        r.p().learnedFunctionTime.store (0);
        r.send ({ { 21, c.value } });
        r.p().applyLearnedControls();

        EXPECT_NEAR (plain (2), (float) c.value, 1.0e-3f);
        for (int t : { 0, 1, 3, 4, 5 })
            EXPECT_NEAR (plain (t), c.others, 1.0e-2f) << t;
        EXPECT_EQ (r.p().learnedFunctionTime.load() > 0, c.stamped);
    }
}

TEST (MidiLearn, ALearnedEncoderMoveIsTheUsersOwnUndoStep)
{
    LearnRig r;
    r.p().midiLearn.pickupEnabled.store (false);
    r.learn (0, 21);
    r.setKnob (0, 10.0f);
    // Has to come after the knob is set to 10 and before the controller moves. Undo returns to
    // this baseline, so taking it later would make 90 the starting point.
    r.p().checkpointUndo (juce::Time::getMillisecondCounterHiRes());   // the baseline

    r.send ({ { 21, 90 } });
    r.p().applyLearnedControls();
    ASSERT_NEAR (r.knobPlain (0), 90.0f, 1.0e-3f);

    const double marked = r.p().undoHistory.lastEditMs;
    EXPECT_GT (marked, 0.0);
    // The time is passed in, so the test can pretend 400 ms have gone by since the edit instead of
    // sleeping. By then the move has settled into exactly one undo step.
    r.p().checkpointUndo (marked + 400.0);
    ASSERT_EQ (r.p().undoHistory.undoStack.size(), 1u);

    r.p().undo();
    EXPECT_NEAR (r.knobPlain (0), 10.0f, 1.0e-3f);
}

TEST (MidiLearn, LearnedEncoderLocksTheOpenSteps)
{
    LearnRig r;
    r.p().midiLearn.pickupEnabled.store (false);
    r.learn (1, 30);
    const float knobBefore = r.knobPlain (1);

    r.p().selectedStepTrack.store (2);
    r.p().selectedStep.store (4);
    // The open steps come from two places: selectedStep gives step 4 and bit 9 of the mask gives
    // step 9. Both must get a lock, while step 5, in neither, must stay without one.
    r.p().selectedStepMask.store (uint64_t (1) << 9);
    r.p().uiTrack.store (2);
    r.send ({ { 30, 127 } });
    r.p().applyLearnedControls();

    auto pattern = makeMotif();
    r.p().sequencer.snapshot (*pattern);

    for (int step : { 4, 9 })
    {
        // The lock is looked up by knob number, 1 here, and holds the normalised value: 127/127 is
        // 1.0.
        const auto* lock = findStepLock (pattern->tracks[2].steps[(size_t) step], (uint8_t) 1);
        ASSERT_NE (lock, nullptr) << step;
        EXPECT_FLOAT_EQ (lock->value, 1.0f);
    }

    EXPECT_EQ (findStepLock (pattern->tracks[2].steps[5], (uint8_t) 1), nullptr);
    EXPECT_FLOAT_EQ (r.knobPlain (1), knobBefore);  // the sound itself stays
}

TEST (MidiLearn, MuteAndPatternSlotsActOncePerPress)
{
    LearnRig r;
    r.learn (kFirstMuteLearnSlot + 1, 40);   // track 2
    r.learn (kLearnSlotPrevPattern, 41);
    r.learn (kLearnSlotNextPattern, 42);
    auto& muted = r.p().mixer.trackMuted[1];

    struct Case { int value; bool muted; };
    // A press begins at 64 and ends below it. Traced from released: 127 presses and mutes, 100 is
    // still held, 0 releases, 64 presses again and unmutes, 63 releases, 127 mutes once more.
    // Without the held state, 100 would already have toggled the mute back.
    const Case presses[] = { { 127, true }, { 100, true }, { 0, true }, { 64, false }, { 63, false }, { 127, true } };

    for (const auto& c : presses)
    {
        r.send ({ { 40, c.value } });
        r.p().applyLearnedControls();
        EXPECT_EQ (muted.load() != 0, c.muted) << c.value;
    }

    EXPECT_EQ (r.p().mixer.trackMuted[0].load(), 0);

    // Pattern 0 back to 127, then forward to 0; held controllers step once.
    r.send ({ { 41, 127 } });
    r.p().applyLearnedControls();
    EXPECT_EQ ((int) r.rig.rawValue ("pattern_select"), 127);
    // The learned press only sets the pattern_select parameter. This call carries it over to
    // currentPattern, so the step forward below starts from 127 and shows the wrap to 0.
    r.p().updatePatternSelection();
    ASSERT_EQ (r.p().currentPattern.load(), 127);

    // No release has come since the 127, so 120 is the same press still held and must not step
    // again to 126.
    r.send ({ { 41, 120 } });
    r.p().applyLearnedControls();
    EXPECT_EQ ((int) r.rig.rawValue ("pattern_select"), 127);

    r.send ({ { 42, 127 } });
    r.p().applyLearnedControls();
    EXPECT_EQ ((int) r.rig.rawValue ("pattern_select"), 0);
}

TEST (MidiLearn, NamedControlsCountPressesAndReleases)
{
    LearnRig r;
    const int slot = r.p().armMidiLearnForControl ("barFill");
    ASSERT_EQ (slot, kNumFixedLearnSlots);
    EXPECT_EQ (r.p().midiLearn.learnArmSlot.load(), slot);
    r.send ({ { 50, 5 } });

    EXPECT_EQ (r.p().findLearnSlot ("barFill"), slot);
    EXPECT_EQ (r.p().getLearnControlName (slot), "barFill");
    EXPECT_EQ (r.p().midiLearn.learnedCc[(size_t) slot].load(), 50);

    // Learned with value 5, the control starts released. Then 127 is press one, 90 is held, 0 is
    // release one, 64 press two, 63 release two and 127 press three. The counters keep all of them
    // although they share one block, while learnedValue keeps just the newest, 127/127 = 1.0.
    r.send ({ { 50, 127 }, { 50, 90 }, { 50, 0 }, { 50, 64 }, { 50, 63 }, { 50, 127 } });

    auto& table = r.p().midiLearn;
    // Taking a counter with exchange reads and zeroes it in one atomic step, so a press that
    // arrives in between is not lost. Entry 0 belongs to the first named slot.
    EXPECT_EQ (table.pressCount[0].exchange (0), 3);
    EXPECT_EQ (table.releaseCount[0].exchange (0), 2);
    EXPECT_FLOAT_EQ (table.learnedValue[(size_t) slot].exchange (-1.0f), 1.0f);

    // A second control gets the next slot; the same name finds its own again.
    EXPECT_EQ (r.p().armMidiLearnForControl ("level"), slot + 1);
    EXPECT_EQ (r.p().armMidiLearnForControl ("barFill"), slot);

    // Cleared, the slot is free for another control; "level" stays armed
    // nowhere and its unbound slot is reused.
    r.p().clearMidiLearnForControl ("barFill");
    EXPECT_EQ (r.p().findLearnSlot ("barFill"), -1);
    EXPECT_EQ (r.p().midiLearn.learnArmSlot.load(), -1);
    EXPECT_EQ (r.p().armMidiLearnForControl ("master"), slot);
    EXPECT_EQ (r.p().armMidiLearnForControl ("step3"), slot + 1);   // "level" never got a controller
    EXPECT_EQ (r.p().findLearnSlot ("level"), -1);
    // Slots without a control have an empty name, so a plain comparison would match one of them.
    // An empty name has to count as not found.
    EXPECT_EQ (r.p().findLearnSlot (""), -1);
    EXPECT_EQ (r.p().getLearnControlName (3), "");
}

TEST (MidiLearn, ArmingFailsWhenEveryNamedSlotIsBound)
{
    LearnRig r;

    // Each name needs its message before the next one is armed, because a slot that has a name but
    // no controller is given away again. The modulo keeps controller numbers within 0..127; slots
    // may share a controller.
    for (int i = 0; i < kNumNamedLearnSlots; ++i)
    {
        ASSERT_EQ (r.p().armMidiLearnForControl ("c" + juce::String (i)), kNumFixedLearnSlots + i);
        r.send ({ { i % 128, 0 } });
    }

    // Something is armed beforehand so the failure can be seen to leave it alone: the call returns
    // -1 and slot 3 goes on waiting for its controller.
    r.p().armMidiLearn (3);
    EXPECT_EQ (r.p().armMidiLearnForControl ("one more"), -1);
    EXPECT_EQ (r.p().midiLearn.learnArmSlot.load(), 3);
}

//==============================================================================
TEST (MidiLearn, SoftTakeoverPicksUpWithinThreeStepsOrWhenCrossed)
{
    struct Step
    {
        float incoming;     // controller position 0..127
        float target;
        bool moves;
        const char* hint;   // the hint after a refusal
    };

    struct Case
    {
        const char* what;
        std::vector<Step> steps;
    };

    // Distances are compared in the 0..1 range. Three steps are 3/127 = 0.0236 and pick up; four
    // are 0.0315 and do not. Once picked up, it is the target's own movement that counts: from 64
    // to 68 is 0.0315, above 0.02, and lets go, while 64 to 66 is 0.0157 and holds. Crossing needs
    // an earlier position on the other side, so 50 then 80 passes 64.
    const Case cases[] = {
        { "1.5 below picks up", { { 62.5f, 64, true, nullptr } } },
        { "3 below picks up", { { 61, 64, true, nullptr } } },
        { "3 above picks up", { { 67, 64, true, nullptr } } },
        { "4 below is refused", { { 60, 64, false, "A 60>64" } } },
        { "10 below is refused", { { 54, 64, false, "A 54>64" } } },
        { "moving closer is refused until near", { { 50, 64, false, "A 50>64" }, { 58, 64, false, "A 58>64" }, { 62, 64, true, nullptr } } },
        { "crossing upwards picks up", { { 50, 64, false, "A 50>64" }, { 80, 64, true, nullptr } } },
        { "crossing downwards picks up", { { 100, 64, false, "A 100>64" }, { 20, 64, true, nullptr } } },
        { "picked up follows anywhere", { { 64, 64, true, nullptr }, { 0, 64, true, nullptr }, { 127, 64.5f, true, nullptr } } },
        { "a drift of more than 0.02 lets go", { { 64, 64, true, nullptr }, { 64, 68, false, "A 64>68" } } },
        { "a drift within 0.02 keeps it", { { 64, 64, true, nullptr }, { 20, 66, true, nullptr } } },
        { "the hint rounds halves to even", { { 63.5f, 0, false, "A 64>0" } } },
    };

    LearnRig r;
    int slot = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The cases all use slot 0. The reset forgets the last position and any pickup, which
        // would otherwise let a case start as crossed or already following.
        r.p().midiLearn.pickup[(size_t) slot] = {};

        for (const auto& s : c.steps)
        {
            // Emptied before each step because an accepted value is expected to leave no hint; an
            // old text would look like a refusal.
            r.p().midiLearn.pickupHintText.clear();
            const bool moves = r.p().softTakeover (slot, "A", s.incoming / 127.0f, s.target / 127.0f);
            EXPECT_EQ (moves, s.moves) << s.incoming << " to " << s.target;
            EXPECT_EQ (r.p().midiLearn.pickupHintText, juce::String (s.hint != nullptr ? s.hint : ""));

            // Reports where the knob stands after an accepted move. The next call measures drift
            // against this value, so leaving it out would make the knob's own movement look like a
            // change from elsewhere.
            if (moves)
                r.p().setPickupTarget (slot, s.target / 127.0f);
        }
    }

    // Switched off, or for no slot, every value applies.
    EXPECT_TRUE (r.p().softTakeover (112, "A", 0.0f, 1.0f));
    r.p().midiLearn.pickupEnabled.store (false);
    // Pickup state is cleared too, so nothing but the switch can let a value at the far end of the
    // range through.
    r.p().midiLearn.pickup[0] = {};
    EXPECT_TRUE (r.p().softTakeover (0, "A", 0.0f, 1.0f));
}

TEST (MidiLearn, LearnedEncoderWaitsForTheKnobAndShowsWhereItIs)
{
    LearnRig r;
    r.learn (4, 22);
    r.setKnob (4, 64.0f);

    struct Case { int value; float knob; const char* hint; };
    // The knob waits at 64. 54 and 60 are more than three steps away on the same side; 66 is two
    // steps away and also on the other side, so it takes hold. After that 20 applies despite the
    // jump. The hint's letter follows the encoder: slot 4 shows as E.
    const Case moves[] = {
        { 54, 64.0f, "E 54>64" },   // far below: refused
        { 60, 64.0f, "E 60>64" },
        { 66, 66.0f, "" },          // passed the knob: picked up
        { 20, 20.0f, "" },          // and followed
    };

    for (const auto& c : moves)
    {
        r.p().midiLearn.pickupHintText.clear();
        r.send ({ { 22, c.value } });
        r.p().applyLearnedControls();
        EXPECT_NEAR (r.knobPlain (4), c.knob, 1.0e-3f) << c.value;
        EXPECT_EQ (r.p().midiLearn.pickupHintText, juce::String (c.hint)) << c.value;
    }

    // The host moves the knob away: the controller has to find it again.
    r.setKnob (4, 100.0f);
    r.send ({ { 22, 21 } });
    r.p().applyLearnedControls();
    EXPECT_NEAR (r.knobPlain (4), 100.0f, 1.0e-3f);
    EXPECT_EQ (r.p().midiLearn.pickupHintText, "E 21>100");
}

//==============================================================================
TEST (MidiLearn, TheTableSurvivesARestartThroughItsFile)
{
    // The home outlives both processors, and the inner block destroys the first before the second
    // is built. The file is therefore what carries the table across.
    ScopedHome home;
    const auto file = midiLearnFile();

    {
        ProcessorRig first;
        first.prepare (256);
        auto& p = *first.processor;

        // Nothing learned: nothing written.
        p.timerCallback();
        EXPECT_FALSE (file.exists());

        p.armMidiLearn (3);
        first.processBlock (controllers ({ { 22, 1 } }));
        p.armMidiLearnForControl ("barFill");
        first.processBlock (controllers ({ { 23, 1 } }));
        p.armMidiLearnForControl ("never bound");   // a name without a controller is not kept
        p.midiLearn.pickupEnabled.store (false);
        p.timerCallback();

        ASSERT_TRUE (file.existsAsFile());
        const auto written = file.getLastModificationTime();
        const auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "MIDIGLOBAL");
        EXPECT_EQ (xml->getStringAttribute ("pickup"), "0");
        EXPECT_FALSE (xml->hasAttribute ("profil"));
        // One entry for slot 3 and one for "barFill". The third name was armed but got no
        // controller, so it adds none.
        EXPECT_EQ (xml->getNumChildElements(), 2);

        // An unchanged table is not written again.
        file.setLastModificationTime (written - juce::RelativeTime::seconds (10));
        p.timerCallback();
        EXPECT_EQ (file.getLastModificationTime(), written - juce::RelativeTime::seconds (10));
    }

    // This one is not prepared and gets no timer step: the table is read while the processor is
    // constructed.
    ProcessorRig second;
    auto& p = *second.processor;
    EXPECT_EQ (p.midiLearn.learnedCc[3].load(), 22);
    EXPECT_EQ (p.findLearnSlot ("barFill"), kNumFixedLearnSlots);
    EXPECT_EQ (p.midiLearn.learnedCc[kNumFixedLearnSlots].load(), 23);
    EXPECT_EQ (p.findLearnSlot ("never bound"), -1);
    EXPECT_FALSE (p.midiLearn.pickupEnabled.load());
    EXPECT_TRUE (p.midiLearn.learnFileRead);

    // The file governs the table: a state's MIDILEARN changes nothing.
    auto state = p.createStateXml();
    ASSERT_NE (state, nullptr);
    EXPECT_NE (state->getChildByAttribute ("encodeur", "3"), nullptr);
    // The state's own entries are swapped for one that binds slot 5 to controller 99. If it were
    // applied, slot 3 would lose its 22 and slot 5 would show 99.
    state->deleteAllChildElementsWithTagName ("MIDILEARN");
    auto* other = state->createNewChildElement ("MIDILEARN");
    other->setAttribute ("encodeur", 5);
    other->setAttribute ("cc", 99);
    p.applyStateXml (*state, true);
    EXPECT_EQ (p.midiLearn.learnedCc[3].load(), 22);
    EXPECT_EQ (p.midiLearn.learnedCc[5].load(), -1);
}

TEST (MidiLearn, AStateCarriesTheTableWhileNoFileGovernsIt)
{
    ScopedHome home;
    ProcessorRig rig;
    auto& p = *rig.processor;
    ASSERT_FALSE (p.midiLearn.learnFileRead);

    p.midiLearn.learnedCc[4].store (12);
    p.midiLearn.learnedCc[20].store (13);
    // Slot 20 is the fifth named slot, hence entry 4. Without this name its controller would not
    // come back from a state.
    p.midiLearn.controlNames[4] = "master";
    auto state = p.createStateXml();
    ASSERT_NE (state, nullptr);
    const auto* named = state->getChildByAttribute ("encodeur", "20");
    ASSERT_NE (named, nullptr);
    EXPECT_EQ (named->getStringAttribute ("controle"), "master");

    struct Case { int slot; int cc; const char* name; bool learnSain; int expected; };
    const Case cases[] = {
        { 9, 0, nullptr, true, 0 },        // controller 0 is a controller
        { 9, 0, nullptr, false, -1 },      // older states meant none there
        { 3, 0, nullptr, false, 0 },       // but not on the encoders
        { 9, 7, nullptr, false, 7 },
        { 20, 5, nullptr, true, -1 },      // a named slot needs its name
        { 20, 5, "level", true, 5 },
        { 2, 200, nullptr, true, 127 },
        { 2, -4, nullptr, true, 0 },
        { 112, 5, nullptr, true, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.slot) + " cc " + juce::String (c.cc));
        // Every case edits its own copy, so removing learnSain or adding an entry does not leak
        // into the next one.
        auto doc = std::make_unique<juce::XmlElement> (*state);
        doc->deleteAllChildElementsWithTagName ("MIDILEARN");

        if (! c.learnSain)
            doc->removeAttribute ("learnSain");

        auto* child = doc->createNewChildElement ("MIDILEARN");
        child->setAttribute ("encodeur", c.slot);
        child->setAttribute ("cc", c.cc);

        if (c.name != nullptr)
            child->setAttribute ("controle", c.name);

        // Armed so that the check after applyStateXml means something: replacing the table must
        // also drop a pending arm.
        p.armMidiLearn (1);
        p.applyStateXml (*doc, true);
        EXPECT_EQ (p.midiLearn.learnArmSlot.load(), -1);
        EXPECT_EQ (p.midiLearn.learnedCc[4].load(), -1);   // the whole table is replaced

        // Slot 112 lies past the table, so there is no entry to read. For that case the checks
        // above are the whole test.
        if (c.slot < kNumLearnSlots)
        {
            EXPECT_EQ (p.midiLearn.learnedCc[(size_t) c.slot].load(), c.expected);
        }
    }
}

TEST (MidiLearn, ABrokenOrHostileFileChangesNothing)
{
    const char* const texts[] = {
        "<MIDIGLOBAL><MIDILEARN encodeur=\"3\" cc=\"9\"",
        "not xml at all",
        "",
        "<!DOCTYPE x [<!ENTITY a \"aaaaaaaa\">]><MIDIGLOBAL><MIDILEARN encodeur=\"3\" cc=\"9\"/></MIDIGLOBAL>",
    };

    for (const char* text : texts)
    {
        SCOPED_TRACE (text);
        ScopedHome home;
        // The folder and file must exist before the rig is built, since construction is when the
        // file is read.
        ASSERT_TRUE (midiLearnFile().getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (midiLearnFile().replaceWithText (text));

        ProcessorRig rig;
        auto& p = *rig.processor;
        EXPECT_FALSE (p.midiLearn.learnFileRead);
        EXPECT_EQ (p.midiLearn.learnedCc[3].load(), -1);

        // A running table stays as it is too, and nothing overwrites the file.
        p.midiLearn.learnedCc[6].store (33);
        p.reloadMidiLearn();
        EXPECT_EQ (p.midiLearn.learnedCc[6].load(), 33);
        // Put back to its starting value so that the table has no change to save. The tick below
        // then must leave the unreadable file as it is.
        p.midiLearn.learnedCc[6].store (-1);
        p.applyLearnedControls();
        EXPECT_EQ (midiLearnFile().loadFileAsString(), juce::String (text));
    }

    // Nesting far deeper than a learn table is refused before it is parsed.
    ScopedHome home;
    juce::String deep;
    for (int i = 0; i < 60000; ++i)
        deep << "<a>";
    ASSERT_TRUE (midiLearnFile().getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (midiLearnFile().replaceWithText (deep));
    EXPECT_EQ (readLearnDocument (midiLearnFile()), nullptr);

    // So is nesting within the tag limit that would still overrun a small
    // host-thread stack, while a table's two levels read.
    juce::String nested;
    // Every tag is closed this time, so the document is well formed and its depth is the reason
    // for the refusal, not a syntax error.
    for (int i = 0; i < 2000; ++i)
        nested << "<a>";
    for (int i = 0; i < 2000; ++i)
        nested << "</a>";
    ASSERT_TRUE (midiLearnFile().replaceWithText (nested));
    EXPECT_EQ (readLearnDocument (midiLearnFile()), nullptr);

    ASSERT_TRUE (midiLearnFile().replaceWithText ("<MIDIGLOBAL><MIDILEARN encodeur=\"3\" cc=\"9\"/></MIDIGLOBAL>"));
    EXPECT_NE (readLearnDocument (midiLearnFile()), nullptr);
}

TEST (MidiLearn, FileEntriesAreClampedAndCheckedOneByOne)
{
    ScopedHome home;
    ASSERT_TRUE (midiLearnFile().getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (midiLearnFile().replaceWithText (
        "<MIDIGLOBAL profil=\"Pads\" pickup=\"3\">"
        "<MIDILEARN encodeur=\"20\" cc=\"4\"/>"                        // no name: ignored
        "<MIDILEARN encodeur=\"21\" cc=\"200\" controle=\"level\"/>"   // 127
        "<MIDILEARN encodeur=\"0\" cc=\"-5\"/>"                        // 0
        "<MIDILEARN encodeur=\"112\" cc=\"6\"/>"
        "<MIDILEARN encodeur=\"-1\" cc=\"6\"/>"
        "<MIDILEARN encodeur=\"9\"/>"                                  // cc 0
        "<OTHER encodeur=\"5\" cc=\"6\"/>"
        "</MIDIGLOBAL>"));

    ProcessorRig rig;
    auto& t = rig.processor->midiLearn;
    // Entries that are ignored do not spoil the rest: the file still counts as read. Pickup "3" is
    // taken as on, and slot 21's name lands in entry 5 of the named controls.
    EXPECT_TRUE (t.learnFileRead);
    EXPECT_EQ (t.currentMidiProfile, "Pads");
    EXPECT_TRUE (t.pickupEnabled.load());
    EXPECT_EQ (t.learnedCc[20].load(), -1);
    EXPECT_EQ (t.learnedCc[21].load(), 127);
    EXPECT_EQ (t.controlNames[5], "level");
    EXPECT_EQ (t.learnedCc[0].load(), 0);
    EXPECT_EQ (t.learnedCc[9].load(), 0);
    EXPECT_EQ (t.learnedCc[5].load(), -1);
}

//==============================================================================
TEST (MidiLearn, TheAudioPathWithLearningAllocatesNothingAndTakesNoLock)
{
    LearnRig r;
    r.learn (0, 21);
    r.learn (kFirstMuteLearnSlot, 22);
    r.p().armMidiLearnForControl ("barFill");
    r.send ({ { 23, 0 } });

    // Built ahead of the measured loop, because filling a MidiBuffer allocates.
    std::vector<juce::MidiBuffer> blocks;
    for (int round = 0; round < 8; ++round)
    {
        // The eight blocks mix every kind of binding: 21 moves an encoder, 22 alternates between
        // released and pressed on the mute, 23 climbs by 17 and becomes a press at round 4 (68),
        // and 24 is unbound. A controller 123 and a note follow, so other MIDI shares the path.
        auto midi = controllers ({ { 21, round * 9 }, { 22, round % 2 * 127 }, { 23, round * 17 }, { 24, round } }, 1 + round);
        midi.addEvent (juce::MidiMessage::controllerEvent (3, 123, 0), 10);
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 20);
        blocks.push_back (midi);
    }

    size_t allocations = 0, locks = 0;

    for (int round = 0; round < 32; ++round)
    {
        // Learning goes on while audio runs: an arm every few blocks.
        if (round % 4 == 0)
            r.p().armMidiLearn (30 + round / 4);

        {
            // The counters live just around processBlock. Arming and applyLearnedControls belong
            // to the message thread and stay outside the measurement. Where LockCounter is not
            // available its count is 0 anyway, so the lock check has force only without a
            // sanitizer.
            AllocationCounter allocationCounter;
            LockCounter lockCounter;
            r.p().processBlock (r.rig.buffer, blocks[(size_t) (round % 8)]);
            allocations += allocationCounter.allocations();
            locks += lockCounter.locks();
        }

        r.p().applyLearnedControls();
    }

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (locks, 0u);
    EXPECT_EQ (r.p().midiLearn.learnedCc[30].load(), 21);   // the first arm took the block's first controller
    EXPECT_GT (r.p().midiLearn.pressCount[0].load(), 0);
}

TEST (MidiLearn, LearningWhileAudioRunsOnItsOwnThreadLosesNothing)
{
    LearnRig r;
    r.learn (kFirstNamedLearnSlotForTest, 60);

    std::atomic<bool> stop { false };
    std::atomic<size_t> audioAllocations { 0 }, audioLocks { 0 };
    std::atomic<int> presses { 0 };

    // The audio thread moves controllers 0..15 on every block, then plays a
    // controller that alternates between pressed and released.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        std::vector<juce::MidiBuffer> blocks;

        for (int round = 0; round < 2; ++round)
        {
            juce::MidiBuffer midi;
            for (int cc = 0; cc < 16; ++cc)
                midi.addEvent (juce::MidiMessage::controllerEvent (1 + cc, cc, 64), cc);

            midi.addEvent (juce::MidiMessage::controllerEvent (1, 60, round == 0 ? 127 : 0), 20);

            blocks.push_back (midi);
        }

        // Created on this thread, since LockCounter counts the thread it is created on, and after
        // the buffers above, whose allocations are not part of the audio path.
        AllocationCounter allocationCounter;
        LockCounter lockCounter;

        for (int block = 0; ! stop.load(); ++block)
        {
            r.p().processBlock (buffer, blocks[(size_t) (block % 2)]);
            // Even blocks carry the 127 and odd ones the 0, so each even block is one press. It is
            // added after processBlock returns, which makes the total exact once the thread has
            // been joined.
            presses.fetch_add (block % 2 == 0 ? 1 : 0);
        }

        audioAllocations.store (allocationCounter.allocations());
        audioLocks.store (lockCounter.locks());
    });

    // The message thread arms slot after slot; each learns the next
    // controller the audio thread sees. An arm that takes the pressed
    // controller's message costs that controller one press.
    int lostPresses = 0;

    for (int slot = 0; slot < 8; ++slot)
    {
        r.p().armMidiLearn (slot);

        // Waits for the audio thread to clear the arm. The limit of 2000 sleeps of 500
        // microseconds, about a second or more, lets a missed arm fail the check below instead of
        // hanging the test.
        for (int wait = 0; wait < 2000 && r.p().midiLearn.learnArmSlot.load() != -1; ++wait)
            std::this_thread::sleep_for (std::chrono::microseconds (500));

        // An arm can land in the middle of a block, so which controller is next depends on timing:
        // one of 0..15, or 60 if the others have already gone by.
        const int cc = r.p().midiLearn.learnedCc[(size_t) slot].load();
        EXPECT_TRUE (cc == 60 || (cc >= 0 && cc < 16)) << slot << " learned " << cc;
        lostPresses += cc == 60 ? 1 : 0;
        r.p().applyLearnedControls();
    }

    // Every press the audio thread played is counted once, whenever the
    // message thread takes the counters.
    int taken = 0;
    // Takes the counter again and again while the audio thread is adding to it. A separate read
    // and reset could drop a press that falls between the two; exchange cannot.
    for (int i = 0; i < 50; ++i)
    {
        taken += r.p().midiLearn.pressCount[0].exchange (0);
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }

    stop.store (true);
    // The order matters: stop, join, then take what is left. Before the join another block could
    // still add a press after the last exchange, and presses would not be final either.
    audio.join();
    taken += r.p().midiLearn.pressCount[0].exchange (0);

    EXPECT_EQ (taken, presses.load() - lostPresses);
    EXPECT_EQ (audioAllocations.load(), 0u);
    EXPECT_EQ (audioLocks.load(), 0u);
}

} // namespace zanto::test

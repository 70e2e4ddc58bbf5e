#include "ProcessorRig.h"

#include "engine/TrackSlotValues.h"
#include "engine/machines/MachineRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace zanto::test
{
namespace
{
constexpr int kFmDuo = 6;
constexpr int kFmTrio = 7;

/** A marker that also counts how often, and at which rate, it was prepared. */
class PreparedMarker final : public Machine
{
public:
    void prepare (double rate, int) override { ++prepares; preparedRate = rate; }
    void reset() override {}
    void setParam (int, float) override {}
    void noteOn (float, float) override {}
    void noteOff() override {}
    void setFrequency (float) override {}
    void render (float*, int) override {}
    bool isActive() const override { return false; }

    int prepares = 0;
    double preparedRate = 0.0;
};

Motif& latest (ProcessorRig& rig)
{
    static auto copy = makeMotif();
    return rig.processor->sequencer.snapshot (*copy);
}
} // namespace

//==============================================================================
TEST (ProcessorTimer, MachineChoiceChangeResetsKnobsAndHandsTheMachineOver)
{
    ProcessorRig rig;
    rig.prepare (256);
    auto& chain = rig.processor->mixer.chains[0];

    rig.setParameter (synthParamId (0, 0), 3.0f);
    rig.setParameter (trackMachineId (0), (float) kFmDuo);
    rig.processor->updateTrackMachines();

    // The new machine's knob defaults, and a prepared machine waiting for the audio thread.
    for (int k = 0; k < 8; ++k)
        EXPECT_FLOAT_EQ (rig.rawValue (synthParamId (0, k)), machineParamDefault (kFmDuo, k)) << "knob " << k;

    EXPECT_EQ (rig.processor->machineChoice[0].load(), kFmDuo);
    EXPECT_NE (chain.pendingMachine.load(), nullptr);
    EXPECT_EQ (chain.machineIndex.load(), 0);

    rig.processBlock();
    EXPECT_EQ (chain.machineIndex.load(), kFmDuo);
    EXPECT_EQ (chain.pendingMachine.load(), nullptr);
    EXPECT_NE (chain.retiredMachine.load(), nullptr);

    // The next tick deletes the retired machine on the message thread.
    rig.processor->updateTrackMachines();
    EXPECT_EQ (chain.retiredMachine.load(), nullptr);

    // The other tracks kept their machines and knobs.
    EXPECT_EQ (rig.processor->mixer.chains[1].machineIndex.load(), 0);
}

TEST (ProcessorTimer, KnobValuesSurviveWhenTheCodeThatSetsTheMachineSetsTheChoiceToo)
{
    ProcessorRig rig;
    rig.prepare (256);

    // As state loading does: machine and knobs together, with lastMachineChoice.
    rig.setParameter (trackMachineId (2), (float) kFmTrio);
    rig.setParameter (synthParamId (2, 1), 11.0f);
    rig.processor->lastMachineChoice[2] = kFmTrio;
    rig.processor->updateTrackMachines();

    EXPECT_FLOAT_EQ (rig.rawValue (synthParamId (2, 1)), 11.0f);
    EXPECT_NE (rig.processor->mixer.chains[2].pendingMachine.load(), nullptr);
}

TEST (ProcessorTimer, ChainWithAnUnfinishedHandOverGetsItsMachineOnALaterTick)
{
    ProcessorRig rig;
    rig.prepare (256);
    auto& chain = rig.processor->mixer.chains[3];

    rig.setParameter (trackMachineId (3), (float) kFmDuo);
    rig.processor->updateTrackMachines();
    auto* first = chain.pendingMachine.load();
    ASSERT_NE (first, nullptr);

    // Changed again before the audio thread took the first one: nothing new is posted.
    rig.setParameter (trackMachineId (3), (float) kFmTrio);
    rig.processor->updateTrackMachines();
    EXPECT_EQ (chain.pendingMachine.load(), first);

    rig.processBlock();
    EXPECT_EQ (chain.machineIndex.load(), kFmDuo);

    rig.processor->updateTrackMachines();
    rig.processBlock();
    EXPECT_EQ (chain.machineIndex.load(), kFmTrio);
}

TEST (ProcessorTimer, AnotherBankForADrumTrackRebuildsItsMachine)
{
    ProcessorRig rig;
    rig.prepare (256);
    const int drum = rig.processor->drumMachineIndex;
    ASSERT_EQ (drum, findMachine ("dp_bbox"));
    auto& chain = rig.processor->mixer.chains[0];

    rig.setParameter (trackMachineId (0), (float) drum);
    rig.processor->updateTrackMachines();
    rig.processBlock();
    rig.processor->updateTrackMachines();
    ASSERT_EQ (chain.machineIndex.load(), drum);
    EXPECT_EQ (chain.pendingMachine.load(), nullptr);

    // A bank name that names no bank: the machine is rebuilt (with the first bank).
    rig.processor->trackBankNames[0] = "NO SUCH BANK";
    rig.processor->updateTrackMachines();
    EXPECT_NE (chain.pendingMachine.load(), nullptr);
    EXPECT_EQ (rig.processor->appliedBankNames[0], "NO SUCH BANK");

    rig.processBlock();
    rig.processor->updateTrackMachines();
    EXPECT_EQ (chain.pendingMachine.load(), nullptr); // applied: nothing more to do
}

TEST (ProcessorTimer, BankListStartsWithTheBuiltInBank)
{
    ProcessorRig rig;
    ASSERT_FALSE (rig.processor->bankList.empty());
    EXPECT_EQ (rig.processor->bankList.front()->name, "ROM");
    EXPECT_EQ (rig.processor->findBank ("ROM"), 0);
    EXPECT_EQ (rig.processor->findBank ("NO SUCH BANK"), -1);

    for (int t = 0; t < kNumTracks; ++t)
        EXPECT_EQ (rig.processor->trackBankNames[(size_t) t], "ROM");
}

TEST (ProcessorTimer, PrepareToPlayPreparesMachinesStillWaitingForTheAudioThread)
{
    ProcessorRig rig;
    rig.prepare (256);

    auto machine = std::make_unique<PreparedMarker>();
    auto* marker = machine.get();
    rig.processor->mixer.chains[4].postMachine (std::move (machine), 0);

    rig.sampleRate = 96000.0;
    rig.prepare (512);
    EXPECT_EQ (marker->prepares, 1);
    EXPECT_DOUBLE_EQ (marker->preparedRate, 96000.0);
}

TEST (ProcessorTimer, PrepareToPlayPreparesForAtLeast8192Samples)
{
    ProcessorRig rig;
    rig.prepare (64);
    EXPECT_EQ (rig.processor->blockSize.load(), 8192);
    EXPECT_EQ (rig.processor->mixer.blockSize, 8192);

    rig.prepare (10000);
    EXPECT_EQ (rig.processor->blockSize.load(), 10000);
}

TEST (ProcessorTimer, TheTimerRunsEvery30Milliseconds)
{
    ProcessorRig rig;
    rig.prepare (256);
    rig.setParameter (trackMachineId (5), (float) kFmDuo);

    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    EXPECT_NE (rig.processor->mixer.chains[5].pendingMachine.load(), nullptr);
    EXPECT_EQ (rig.processor->machineChoice[5].load(), kFmDuo);
}

//==============================================================================
// Live recording: notes played while the sequencer plays with REC on become
// steps of the playing pattern.

struct RecordCase
{
    const char* name;
    int length;       // of track 1
    int startStep;
    int releaseStep;
    int expectedLength;
};

class LiveRecording : public ::testing::TestWithParam<RecordCase> {};

TEST_P (LiveRecording, RecordedNoteGetsItsStepAndLength)
{
    const auto& c = GetParam();
    ProcessorRig rig;
    rig.prepare (256);

    auto pattern = makeMotif();
    pattern->tracks[0].length = c.length;
    pattern->tracks[0].steps[(size_t) c.startStep].lockCount = 1; // a recorded note replaces the whole step
    rig.play (*pattern);
    rig.processor->sequencer.recordFlag.store (true);

    // Steps are 6000 samples; play well inside each step.
    const int release = c.releaseStep < c.startStep ? c.releaseStep + c.length : c.releaseStep;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 67, 0.5f), c.startStep * kSamplesPerStep + 1000);
    midi.addEvent (juce::MidiMessage::noteOff (1, 67), release * kSamplesPerStep + 1000 + (release == c.startStep ? 500 : 0));
    rig.render ((release + 1) * kSamplesPerStep, midi);

    rig.processor->recordLiveEvents();
    const auto& pas = latest (rig).tracks[0].steps[(size_t) c.startStep];

    EXPECT_TRUE (pas.trig);
    EXPECT_EQ (pas.note, 67);
    EXPECT_NEAR (pas.velocity, 0.5f, 0.01f);
    EXPECT_EQ (pas.length, c.expectedLength);
    EXPECT_EQ (pas.lockCount, 0);
    EXPECT_FALSE (rig.processor->recordState[0].open);
}

INSTANTIATE_TEST_SUITE_P (ProcessorTimer, LiveRecording, ::testing::Values (
    RecordCase { "held three steps", 16, 2, 5, 3 },
    RecordCase { "released on its own step", 16, 3, 3, 1 },
    RecordCase { "wrapping past the track's end", 16, 14, 2, 4 },
    RecordCase { "on a short track", 5, 3, 1, 3 }),
    [] (const auto& testInfo) { return juce::String (testInfo.param.name).replaceCharacter (' ', '_').replaceCharacter ('\'', '_').toStdString(); });

TEST (ProcessorTimer, NotesPlayedWhileStoppedOrWithoutRecordAreNotRecorded)
{
    for (bool playing : { false, true })
    {
        ProcessorRig rig;
        rig.prepare (256);
        rig.processor->sequencer.recordFlag.store (! playing);

        if (playing)
            rig.play (*makeMotif());

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 67, 0.5f), 1000);
        rig.render (2048, midi);
        rig.processor->recordLiveEvents();

        EXPECT_EQ (rig.processor->liveRecordFifo.getNumReady(), 0);
        EXPECT_FALSE (latest (rig).tracks[0].steps[0].trig) << (playing ? "playing" : "stopped");
    }
}

TEST (ProcessorTimer, TouchedControlBecomesALockBeingRecordedAtTheNextTriggeredStep)
{
    ProcessorRig rig;
    rig.prepare (256);
    rig.play (*patternWithSteps (1, { 0, 4 }));
    rig.render (kSamplesPerStep); // past step 0

    rig.processor->setLockRecording (true);
    EXPECT_TRUE (rig.processor->sequencer.recordFlag.load());

    const int hold = kPageAmp * 8 + 1;
    rig.setParameter (paramIdHold (1), 40.0f);
    rig.processor->noteControlTouched (1, hold);
    rig.processor->noteControlTouched (0, hold); // track 1 has no steps: nothing is recorded there

    rig.render (4 * kSamplesPerStep); // through step 4
    rig.processor->recordLiveEvents();

    const auto& pas = latest (rig).tracks[1].steps[4];
    ASSERT_EQ (pas.lockCount, 1);
    EXPECT_EQ (pas.locks[0].target, hold);
    EXPECT_EQ (pas.locks[0].ref, kLockRecordingRef);
    EXPECT_NEAR (pas.locks[0].value, normaliseTrackParam (hold, 40.0f), 1.0e-6f);
    EXPECT_EQ (rig.processor->touchedMask[1].load(), 0u);
    EXPECT_NE (rig.processor->touchedMask[0].load(), 0u);

    // Still moving: it stays a lock being recorded. Switching lock recording
    // off forgets the touches, and the lock counts as settled.
    EXPECT_TRUE (rig.processor->recordingLocks);
    rig.processor->setLockRecording (false);
    EXPECT_EQ (rig.processor->touchedMask[0].load(), 0u);
    rig.processor->closeRecordedLocks (juce::Time::getMillisecondCounter());
    EXPECT_FALSE (rig.processor->recordingLocks);
}

TEST (ProcessorTimer, ControlsAreTouchedOnlyWhileLockRecordingIsOn)
{
    ProcessorRig rig;
    rig.processor->noteControlTouched (0, 3);
    EXPECT_EQ (rig.processor->touchedMask[0].load(), 0u);

    rig.processor->setLockRecording (true);
    rig.processor->noteControlTouched (0, 3);
    rig.processor->noteControlTouched (0, 56);  // outside the track's parameters
    rig.processor->noteControlTouched (6, 3);   // outside the tracks
    EXPECT_EQ (rig.processor->touchedMask[0].load(), uint64_t (1) << 3);
}

//==============================================================================
// Live recording while patterns switch under it, by turns at the loop end and
// deferred to the next segment. Track 0 names each pattern; the recorder
// writes track 5 only, into whichever pattern plays when the recording is
// committed. A commit that crosses a switch must not carry the outgoing
// pattern's steps into the incoming one, nor lose the notes it recorded.
TEST (ProcessorTimer, RecordingRacingSwitchesKeepsEveryPatternItsOwnSteps)
{
    constexpr int kPatterns = 4;
    ProcessorRig rig;
    rig.prepare (64);
    auto& p = *rig.processor;

    for (int i = 0; i < kPatterns; ++i)
    {
        auto& m = p.patternBank[i];

        for (auto& piste : m.tracks)
            piste.length = 1;

        m.tracks[0].steps[0].trig = true;
        m.tracks[0].steps[0].note = (uint8_t) (60 + i);
    }

    // One-step loops at 300 BPM: a loop end every few dozen blocks.
    rig.setParameter ("seq_bpm", 300.0f);
    rig.setParameter ("pattern_change", 0.0f);
    rig.play (p.patternBank[0]);

    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        while (! stop.load())
            rig.processBlock();
    });

    const auto switchUnderWay = [&] { return p.queuedPatternIndex >= 0 || p.temporaryActive; };

    // The velocity carries a count of the recordings, so the newest can be found.
    constexpr float kVelocityPerRecording = 1.0e-6f;
    constexpr int kMostRecordings = 900000;
    int recordings = 0;
    int switches = 0;
    // A sanitizer build on a loaded machine switches slowly: it runs on
    // until enough switches were crossed, within a long limit.
    constexpr int kFewestSwitches = 60;
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::milliseconds (1500);
    const auto giveUp = start + std::chrono::seconds (20);

    for (auto now = start; (now < end || switches < kFewestSwitches) && now < giveUp && recordings < kMostRecordings;
         now = std::chrono::steady_clock::now())
    {
        ++recordings;
        LiveRecordEvent note;
        note.track = 5;
        note.step = 0;
        note.note = recordings % 128;
        note.velocity = (float) recordings * kVelocityPerRecording;
        p.pushLiveRecordEvent (note);
        p.recordLiveEvents();
        p.updateTrackMachines();

        if (! switchUnderWay())
        {
            const int next = (p.currentPattern.load() + 1) % kPatterns;
            rig.setParameter ("pattern_select", (float) next);

            if (switches % 2 == 0)
                p.updatePatternSelection();
            else
                p.switchPattern (next, true);

            ++switches;
        }
    }

    const auto deadline = juce::Time::getMillisecondCounter() + 20000;

    while (switchUnderWay() && juce::Time::getMillisecondCounter() < deadline)
    {
        p.updateTrackMachines();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    stop.store (true);
    audio.join();

    EXPECT_FALSE (switchUnderWay());
    EXPECT_GE (switches, kFewestSwitches);

    auto copy = makeMotif();
    int newest = 0;

    for (int i = 0; i < kPatterns; ++i)
    {
        p.getPatternCopy (*copy, i);
        EXPECT_EQ (copy->tracks[0].steps[0].note, 60 + i) << "pattern " << i << " after " << switches << " switches, "
                                                          << recordings << " recordings";
        const auto& recorded = copy->tracks[5].steps[0];

        if (recorded.trig)
            newest = std::max (newest, (int) std::lround (recorded.velocity / kVelocityPerRecording));
    }

    EXPECT_EQ (newest, recordings);
}

} // namespace zanto::test

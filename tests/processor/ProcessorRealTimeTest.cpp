/*
 * Checks that processBlock neither allocates nor locks, even while machines are being replaced.
 * One test alternates message-thread work and audio blocks on a single thread, so its result
 * repeats; another runs the blocks on a real second thread. A swap takes the same path in both:
 * the parameter is set, updateTrackMachines posts the new machine, a later block installs it, and
 * machineIndex shows that it arrived. Pattern and MIDI are built before counting starts, so that
 * only the processor's own work is counted.
 */
#include "LockCounter.h"
#include "ProcessorRig.h"

#include "support/CountingAllocator.h"
#include "engine/machines/MachineRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace zanto::test
{
namespace
{
/** A busy pattern: every track plays, with ratchets, locks, slides, accents
    and conditions, so every branch of the step handling runs. */
std::unique_ptr<Motif> busyPattern()
{
    auto pattern = makeMotif();

    for (int t = 0; t < kNumTracks; ++t)
    {
        auto& piste = pattern->tracks[(size_t) t];
        // Each track is one step longer than the one before, so the tracks wrap at different times
        // and their steps keep meeting in new combinations.
        piste.length = 12 + t;

        for (int s = 0; s < piste.length; ++s)
        {
            auto& pas = piste.steps[(size_t) s];
            // Two steps in three play, shifted by track: track index 0 rests on steps 2, 5, 8 and
            // 11, index 1 on 1, 4, 7 and 10.
            pas.trig = (s + t) % 3 != 2;
            pas.note = (uint8_t) (40 + 3 * t + s);
            pas.length = (uint8_t) (s % 4);
            pas.ratchet = (uint8_t) (1 + (s + t) % 4);
            pas.accent = s % 5 == 0;
            pas.slide = s % 4 == 1;
            pas.hasTranspose = s == 7;
            pas.transpose = 5;
            setStepLock (pas, (uint8_t) (s % 56), kLockNoRef, 0.1f * (float) (s % 10));
            // A second lock on the same step, this time with a reference. The lock above uses s as
            // its slot, at most 16 on the longest track, so the two never meet.
            setStepLock (pas, 17, 64, 0.5f);
        }
    }

    pattern->transpose = 2;
    return pattern;
}

/** MIDI for one block: notes on all six channels and a seventh, note-offs,
    a controller 123 and a learnable controller. */
juce::MidiBuffer busyMidi (int blockSize, int round)
{
    juce::MidiBuffer midi;

    for (int c = 1; c <= 7; ++c)
    {
        const int note = 36 + 5 * c + round % 12;
        // The modulo keeps positions inside the block but can reverse a pair. With a block of 128
        // and round 3, channel 7 gets its note-on at 94 and its note-off at (64 + 77) % 128 = 13,
        // so the note is still held when the block ends.
        midi.addEvent (juce::MidiMessage::noteOn (c, note, 0.7f), (13 * c + round) % blockSize);
        midi.addEvent (juce::MidiMessage::noteOff (c, note), (blockSize / 2 + 11 * c) % blockSize);
    }

    // On the last sample, after all the notes, so tracks still held go back to the sequencer
    // before the next block.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), blockSize - 1);
    midi.addEvent (juce::MidiMessage::controllerEvent (4, 20, 99), 3);
    midi.addEvent (juce::MidiMessage::pitchWheel (2, 9000), 7);
    return midi;
}
} // namespace

//==============================================================================
TEST (ProcessorRealTime, LockCounterSeesMutexes)
{
    // This test is the control for the others: a count of zero means something only if the counter
    // does see both kinds of lock.
    if (! LockCounter::available())
        GTEST_SKIP() << "locks are not counted in sanitizer builds";

    std::mutex m;
    juce::CriticalSection section;
    LockCounter counter;
    { std::lock_guard<std::mutex> lock (m); }
    { const juce::ScopedLock lock (section); }
    EXPECT_GE (counter.locks(), 2u);
}

TEST (ProcessorRealTime, ProcessBlockAllocatesNothingAndTakesNoLock)
{
    for (bool trackBuses : { false, true })
    {
        SCOPED_TRACE (trackBuses ? "with per-track outputs" : "main output only");
        ProcessorRig rig;
        constexpr int block = 256;

        // Tracks with an odd index ask for their own output. In the first pass, with those buses
        // disabled, this runs the fallback to the main output.
        for (int t = 0; t < kNumTracks; ++t)
            rig.setParameter (paramIdOut (t), (float) (t % 2));

        rig.prepare (block, trackBuses);
        rig.play (*busyPattern());
        rig.processor->setLockRecording (true);
        rig.processor->sequencer.recordFlag.store (true);

        // Filled in advance, since adding events to a MidiBuffer allocates.
        std::vector<juce::MidiBuffer> midi;
        for (int round = 0; round < 8; ++round)
            midi.push_back (busyMidi (block, round));

        size_t allocations = 0, locks = 0;
        int installed = 0;

        for (int round = 0; round < 24; ++round)
        {
            // Message thread: a machine change on every track, built, prepared
            // and posted by the timer's step, touched controls for lock
            // recording, and keyboard notes.
            for (int t = 0; t < kNumTracks; ++t)
                rig.setParameter (trackMachineId (t), (float) ((round * 5 + t * 4) % machineCount()));

            rig.processor->updateTrackMachines();
            rig.processor->noteControlTouched (round % 6, round % 56);
            rig.processor->pushKeyboardEvent (true, 1 + round % 6, 60 + round, 0.8f);
            rig.processor->recordLiveEvents();

            for (int b = 0; b < 16; ++b)
            {
                auto& blockMidi = midi[(size_t) ((round + b) % 8)];
                // Created anew for each block and read straight after it, so the message-thread
                // work above, which may allocate, stays out of the totals.
                AllocationCounter allocationCounter;
                LockCounter lockCounter;
                rig.processor->processBlock (rig.buffer, blockMidi);
                allocations += allocationCounter.allocations();
                locks += lockCounter.locks();
            }

            // The choice must be computed as in the loop above. Each track that shows its new
            // machine after the 16 blocks adds one.
            for (int t = 0; t < kNumTracks; ++t)
                installed += rig.processor->mixer.chains[(size_t) t].machineIndex.load()
                             == usableMachineIndex ((round * 5 + t * 4) % machineCount()) ? 1 : 0;
        }

        EXPECT_EQ (allocations, 0u);
        EXPECT_EQ (locks, 0u);
        EXPECT_EQ (installed, 24 * kNumTracks); // every change was installed by the next blocks
    }
}

TEST (ProcessorRealTime, TimerSwapsMachinesWhileAudioRunsOnItsOwnThread)
{
    ProcessorRig rig;
    constexpr int block = 128;
    rig.prepare (block);
    rig.play (*busyPattern());

    std::atomic<bool> stop { false };
    std::atomic<size_t> audioAllocations { 0 }, audioLocks { 0 }, audioBlocks { 0 };

    // Until the join below, nothing may leave the test early, as a failed ASSERT would: destroying
    // a joinable std::thread ends the program.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, block);
        auto midi = busyMidi (block, 3);

        // Started after the buffer and the MIDI are built, and on this thread: the test relies on
        // the counters not seeing the main thread, which builds machines meanwhile.
        AllocationCounter allocationCounter;
        LockCounter lockCounter;

        while (! stop.load())
        {
            rig.processor->processBlock (buffer, midi);
            audioBlocks.fetch_add (1);
        }

        audioAllocations.store (allocationCounter.allocations());
        audioLocks.store (lockCounter.locks());
    });

    // The message thread changes every track's machine many times, each time
    // waiting (as the 30 ms timer does) until the audio thread has installed
    // the previous one.
    int lastChoice[kNumTracks] {};

    for (int round = 0; round < 60; ++round)
    {
        for (int t = 0; t < kNumTracks; ++t)
        {
            lastChoice[t] = (round * 7 + t) % machineCount();
            rig.setParameter (trackMachineId (t), (float) lastChoice[t]);
        }

        // Bounds the wait to 400 tries about 1 ms apart, so a swap that never arrives cannot hang
        // the test. Only the last round's choices are asserted, after the join.
        for (int tick = 0; tick < 400; ++tick)
        {
            rig.processor->updateTrackMachines();

            bool allInstalled = true;
            for (int t = 0; t < kNumTracks; ++t)
                allInstalled = allInstalled && rig.processor->mixer.chains[(size_t) t].machineIndex.load()
                                                   == usableMachineIndex (lastChoice[t]);

            if (allInstalled)
                break;

            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    stop.store (true);
    audio.join();
    // With the audio thread gone, one more step collects the machines its last installs retired;
    // the null checks on retiredMachine below depend on it.
    rig.processor->updateTrackMachines();

    EXPECT_GT (audioBlocks.load(), 60u);
    EXPECT_EQ (audioAllocations.load(), 0u);
    EXPECT_EQ (audioLocks.load(), 0u);

    for (int t = 0; t < kNumTracks; ++t)
    {
        const auto& chain = rig.processor->mixer.chains[(size_t) t];
        EXPECT_EQ (chain.machineIndex.load(), usableMachineIndex (lastChoice[t])) << "track " << t + 1;
        EXPECT_EQ (chain.retiredMachine.load(), nullptr);
        EXPECT_EQ (chain.pendingMachine.load(), nullptr);
    }
}

} // namespace zanto::test

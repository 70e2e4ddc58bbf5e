// The pattern hand-over under load: a message thread publishes, snapshots,
// frees, queues and defers switches, takes hand-backs and moves the song cue
// while an audio thread plays blocks as fast as it can. Run under
// ThreadSanitizer and AddressSanitizer, this shows the hand-over has no race,
// leak, double free or use after free, also when the message thread stalls
// and every hand-back place fills up.

#include "engine/Sequencer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

using namespace zanto;

namespace
{
std::unique_ptr<Motif> stressPattern (int seed)
{
    auto m = makeMotif();
    m->swing = 50 + seed % 31;

    for (int t = 0; t < kTracksPerMotif; ++t)
    {
        auto& piste = m->tracks[t];
        piste.length = 1 + (seed + t * 5) % 16;
        piste.speed = (uint8_t) ((seed + t) % 7);
        piste.direction = (uint8_t) ((seed + t) % 4);
        piste.arpActiveMode = (uint8_t) (t == (seed % 6) ? 1 : 0);

        for (int s = 0; s < piste.length; ++s)
        {
            auto& pas = piste.steps[s];
            pas.trig = ((s + seed + t) % 3) != 0;
            pas.note = (uint8_t) (36 + (seed + s) % 48);
            pas.length = (uint8_t) ((s + t) % 3);
            pas.ratchet = (uint8_t) (1 + (s + seed) % 3);
            pas.condition = (uint8_t) ((s * 3 + seed) % 17);
        }
    }

    m->switchReady = (seed % 2) == 0;
    return m;
}

void deleteFrom (std::atomic<Motif*>& slot, Motif* replacement = nullptr)
{
    delete slot.exchange (replacement);
}
} // namespace

TEST (SequencerStress, MessageAndAudioThreadsShareCopiesSafely)
{
    Sequencer seq;
    seq.prepare (48000.0, 1024);
    seq.internalPlaying.store (true);

    std::atomic<bool> stop { false };
    std::atomic<int64_t> blocks { 0 };
    std::atomic<int64_t> notes { 0 };

    std::thread audio ([&]
    {
        int k = 0;
        int64_t noteSum = 0;

        while (! stop.load())
        {
            const int n = 32 + (k * 193) % 993;
            const int count = seq.process (nullptr, n, true, 300.0);

            // Touch every step the events point at: a freed copy shows up here.
            for (int i = 0; i < count; ++i)
                if (const auto* step = seq.events[(size_t) i].step)
                    noteSum += step->note + step->lockCount;

            seq.currentStep (k % 6);
            seq.samplesPerStep (k % 6);
            ++k;
            blocks.store (k);
        }

        notes.store (noteSum);
    });

    auto view = makeMotif();
    int64_t snapshotSum = 0;
    int seed = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (1500);

    while (std::chrono::steady_clock::now() < end)
    {
        ++seed;

        // Every 64 rounds the message thread "stalls" for a while: it neither
        // frees nor takes hand-backs, so every hand-back place fills and the
        // audio thread has to fall back to its last resort.
        const bool stalled = (seed / 64) % 4 == 3;

        if (! stalled)
        {
            seq.publish (stressPattern (seed), seed % 3 == 0, seed % 11 == 0);
            deleteFrom (seq.handBackPattern);
            seq.freeRetired();
        }

        deleteFrom (seq.queuedPattern, stressPattern (seed + 1).release());

        if (seed % 2 == 0)
            deleteFrom (seq.segmentPattern, stressPattern (seed + 2).release());

        switch (seed % 8)
        {
            case 0:  seq.segmentLength.store (0); break;
            case 3:  seq.segmentLength.store (1 + seed % 4); break;
            case 5:  seq.cueSongRow ({ seed % 256, seed % 5, seed % 3, seed % 2 == 0 ? 0 : 200, seed }); break;
            case 6:  if (seed % 5 == 0) seq.clearSongCue(); break;
            case 7:  seq.internalPlaying.store (seed % 13 != 0); break;
            default: break;
        }

        seq.fillActive.store (seed % 5 == 0);
        seq.recordFlag.store (seed % 7 == 0);

        seq.snapshot (*view);
        snapshotSum += view->swing + view->tracks[seed % 6].length;
        snapshotSum += seq.currentStep (seed % 6) + (int64_t) seq.samplesPerStep (seed % 6);
        snapshotSum += seq.playing.load() + seq.ranThisBlock.load() + seq.switchCounter.load() + seq.cuedRow.load();

        std::this_thread::yield();
    }

    stop.store (true);
    audio.join();

    EXPECT_GT (blocks.load(), 100);
    EXPECT_GT (seq.switchCounter.load(), 0);
    EXPECT_NE (snapshotSum, 0);
    EXPECT_NE (notes.load(), 0);

    // Whatever is left in the slots belongs to the sequencer and goes with it.
}

//==============================================================================
// Edits made while switches happen. Track 0 names the pattern, an edit writes
// track 5 only. Every edit is made on the newest copy, so it must land on the
// pattern that plays when it is published: the copy handed back at a switch
// is the outgoing pattern and the one that plays after it the incoming one,
// whichever moment of the audio thread's block the publish fell into.
TEST (SequencerStress, EditsRacingSwitchesLandOnThePatternThatPlays)
{
    constexpr int kPatterns = 4;
    Sequencer seq;
    seq.prepare (1000.0, 64);   // one-step loops of 50 samples at 300 BPM: a loop end in every block

    std::vector<std::unique_ptr<Motif>> bank;

    for (int i = 0; i < kPatterns; ++i)
    {
        auto m = makeMotif();

        for (auto& piste : m->tracks)
            piste.length = 1;

        m->tracks[0].steps[0].trig = true;
        m->tracks[0].steps[0].note = (uint8_t) (60 + i);
        bank.push_back (std::move (m));
    }

    const auto nameOf = [] (const Motif& m) { return (int) m.tracks[0].steps[0].note - 60; };

    seq.publish (makeMotif (*bank[0]), false, false);
    seq.internalPlaying.store (true);

    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        while (! stop.load())
            seq.process (nullptr, 64, true, 300.0);
    });

    auto view = makeMotif();
    int current = 0;
    int edits = 0;
    int switches = 0;
    int wrongHandBacks = 0;
    int wrongAfterSwitch = 0;
    bool stuck = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (1500);

    while (std::chrono::steady_clock::now() < end && ! stuck)
    {
        // Loop-end and next-block switches by turns.
        const int incoming = (current + 1 + switches % (kPatterns - 1)) % kPatterns;
        auto copy = makeMotif (*bank[(size_t) incoming]);

        if (switches % 2 == 0)
        {
            seq.queuedPattern.store (copy.release());
        }
        else
        {
            copy->switchReady = true;
            seq.segmentPattern.store (copy.release());
        }

        Motif* handedBack = nullptr;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (20);

        while (handedBack == nullptr && ! stuck)
        {
            ++edits;
            seq.publishEdit ([edits] (Motif& m) { m.tracks[5].steps[0].note = (uint8_t) (edits % 128); },
                             [&] { return static_cast<const Motif*> (bank[(size_t) incoming].get()); });
            seq.freeRetired();
            handedBack = seq.handBackPattern.exchange (nullptr);
            stuck = std::chrono::steady_clock::now() > giveUp;
        }

        if (handedBack == nullptr)
            break;

        wrongHandBacks += nameOf (*handedBack) != current ? 1 : 0;
        std::memcpy (bank[(size_t) current].get(), handedBack, sizeof (Motif));
        delete handedBack;
        current = incoming;
        ++switches;
        wrongAfterSwitch += nameOf (seq.snapshot (*view)) != current ? 1 : 0;
    }

    stop.store (true);
    audio.join();

    EXPECT_FALSE (stuck);
    EXPECT_GT (switches, 50);
    EXPECT_EQ (wrongHandBacks, 0) << "of " << switches << " switches, " << edits << " edits";
    EXPECT_EQ (wrongAfterSwitch, 0) << "of " << switches << " switches, " << edits << " edits";
}

#include "LinkTestSupport.h"
#include "LockCounter.h"
#include "PatternRig.h"

#include "../support/CountingAllocator.h"
#include "../support/ScopedHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <unistd.h>

namespace zanto::test
{
namespace
{
constexpr int kSegmentSamples = 16 * kSamplesPerStep;   // one 16-step pattern loop at 120 BPM
constexpr int kTimerBlocks = 6;                          // 6 blocks of 256: a 32 ms timer

/** A song row: pattern p (or -1 control, -2 END), repeats, target. */
LigneSong row (int pattern, int repeats = 1, int target = 0)
{
    LigneSong ligne;
    ligne.pattern = (int16_t) pattern;
    ligne.repeats = (uint8_t) repeats;
    ligne.target = (uint8_t) target;
    return ligne;
}

/** Bank entries 0..3: every step of track 0 plays 60 + 12 * pattern, so each
    note tells which pattern played it. */
struct SongRig
{
    SongRig()
    {
        rig.prepare (256);

        for (int i = 0; i < 4; ++i)
            for (int s = 0; s < 16; ++s)
            {
                auto& pas = p().patternBank[i].tracks[0].steps[s];
                pas.trig = true;
                pas.note = (uint8_t) (60 + 12 * i);
            }

        p().sequencer.publish (makeMotif (p().patternBank[0]), false, false);
        rig.processBlock();
    }

    ZantoAudioProcessor& p() { return *rig.processor; }

    void setSong (const std::vector<LigneSong>& rows, int length = -1)
    {
        int i = 0;

        for (const auto& r : rows)
            p().song.rows[(size_t) i++] = r;

        p().song.songLength = length > 0 ? length : i;
    }

    /** Renders with the timer running; log positions count from the start of this call. */
    void run (int64_t samples)
    {
        const int64_t start = rig.samplesRendered;
        std::vector<LoggedStep> more;
        renderLogged (rig, samples, more, kTimerBlocks);

        for (auto e : more)
            if (e.track == 0)
                log.push_back ({ e.at - start + offset, e.track, e.note });

        offset += rig.samplesRendered - start;
    }

    /** The pattern each segment played, from the notes on the segment grid
        (-1 for a segment in which nothing played); every note of a segment
        must be the same pattern's. */
    std::vector<int> segmentPatterns (int segments) const
    {
        std::vector<int> out ((size_t) segments, -1);

        for (const auto& e : log)
        {
            const auto s = (size_t) (e.at / kSegmentSamples);

            if (s >= out.size())
                continue;

            const int pattern = (e.note - 60) / 12;
            EXPECT_TRUE (out[s] == -1 || out[s] == pattern) << "segment " << s << " mixes patterns";
            out[s] = pattern;
        }

        return out;
    }

    /** Notes of that segment, and whether the first lies on its boundary. */
    int notesIn (int segment, bool& onBoundary) const
    {
        int count = 0;
        onBoundary = false;

        for (const auto& e : log)
        {
            if (e.at / kSegmentSamples != segment)
                continue;

            if (count++ == 0)
                onBoundary = e.at == (int64_t) segment * kSegmentSamples;
        }

        return count;
    }

    /** The last note-on, -1 when none. */
    int64_t lastNoteAt() const { return log.empty() ? -1 : log.back().at; }

    ScopedHome home;
    ProcessorRig rig;
    std::vector<LoggedStep> log;
    int64_t offset = 0;
};
} // namespace

//==============================================================================
// The cursor's rules that need no audio: loop nesting and endless control rows.

TEST (SongCursor, NinthOpenLoopIsPassedOver)
{
    SongRowArray rows {};
    rows[0] = row (1);
    rows[1] = row (-1, 3, 0);   // LOOP to 0, three times in all
    rows[2] = row (2);

    for (const int depth : { 7, 8 })
    {
        SongCursor cursor;
        cursor.row = 1;
        cursor.depth = depth;

        for (int k = 0; k < depth; ++k)
        {
            cursor.loopRows[k] = 100 + k;
            cursor.loopCounts[k] = 2;
        }

        const int played = cursor.step (rows, 3);

        if (depth == 7)
        {
            EXPECT_EQ (played, 1);      // jumped back: the eighth loop opens
            EXPECT_EQ (cursor.depth, 8);
        }
        else
        {
            EXPECT_EQ (played, 2);      // no room for a ninth: passed over
            EXPECT_EQ (cursor.depth, 8);
        }
    }
}

TEST (SongCursor, ControlRowsWithoutPatternRowEndTheSong)
{
    SongRowArray rows {};
    rows[0] = row (-1, 1, 1);   // JUMP to 1
    rows[1] = row (-1, 0, 0);   // LOOP to 0 for ever

    SongCursor cursor;
    EXPECT_EQ (cursor.step (rows, 2), -1);
    EXPECT_TRUE (cursor.ended);
    EXPECT_FALSE (cursor.halted);
}

TEST (SongCursor, RowKinds)
{
    struct Case { LigneSong ligne; int own, kind; };
    const Case cases[] = {
        { row (-2), 3, LigneSong::kEnd },
        { row (7), 3, LigneSong::kPattern },
        { row (-1, 2, 1), 3, LigneSong::kLoop },
        { row (-1, 2, 5), 3, LigneSong::kJump },
        { row (-1, 2, 3), 3, LigneSong::kHalt },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.ligne.rowKind (c.own), c.kind);
}

//==============================================================================
// The song played through the processor: which pattern each segment plays.

TEST (Song, RowsRepeatsJumpsAndLoopsAdvanceOnSegmentBoundaries)
{
    struct Case
    {
        const char* name;
        std::vector<LigneSong> rows;
        int length;                 // song length, -1: all rows given
        std::vector<int> expected;  // pattern per segment, -1 silent
        bool stops;                 // the song ends and stops the transport
    };

    const Case cases[] = {
        { "repeats and a loop", { row (1, 2), row (2), row (-1, 3, 0), row (-2) }, -1, { 1, 1, 2, 1, 1, 2, 1, 1, 2 }, true },
        { "one pattern looped", { row (1, 2), row (-1, 3, 0), row (-2) }, -1, { 1, 1, 1, 1, 1, 1 }, true },
        { "repeats 0 plays once", { row (1, 0), row (2), row (-2) }, -1, { 1, 2 }, true },
        { "loop of 1 never jumps", { row (1), row (-1, 1, 0), row (2), row (-2) }, -1, { 1, 2 }, true },
        { "loop of 0 for ever", { row (1), row (2), row (-1, 0, 0) }, -1, { 1, 2, 1, 2, 1, 2, 1 }, false },
        { "jump skips rows", { row (1), row (-1, 1, 3), row (2), row (3), row (-2) }, -1, { 1, 3 }, true },
        { "halt", { row (1), row (2), row (-1, 1, 2), row (3) }, -1, { 1, 2 }, true },
        { "end of the song length", { row (1), row (2), row (3), row (1) }, 3, { 1, 2, 3 }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SongRig s;
        auto& p = s.p();
        s.setSong (c.rows, c.length);

        p.setLiveMode (true);
        p.timerCallback();          // stopped: the first row's pattern is switched to at once
        EXPECT_EQ (p.currentPattern.load(), c.expected[0]);

        p.setPlaying (true);
        const int segments = (int) c.expected.size();
        s.run ((int64_t) (segments + 1) * kSegmentSamples);

        EXPECT_EQ (s.segmentPatterns (segments), c.expected);

        // Every segment plays its whole pattern, from the step on its boundary.
        for (int k = 0; k < segments; ++k)
        {
            bool onBoundary = false;
            EXPECT_EQ (s.notesIn (k, onBoundary), 16) << "segment " << k;
            EXPECT_TRUE (onBoundary) << "segment " << k;
        }

        if (c.stops)
        {
            EXPECT_FALSE (p.livePlaying.load());
            EXPECT_FALSE (p.sequencer.internalPlaying.load());

            // The transport stops at the first timer tick after the last
            // boundary: at most the step on that boundary has started.
            EXPECT_LE (s.lastNoteAt(), (int64_t) segments * kSegmentSamples);
        }
        else
        {
            EXPECT_TRUE (p.sequencer.internalPlaying.load());
            EXPECT_GT (s.lastNoteAt(), (int64_t) segments * kSegmentSamples);
        }
    }
}

TEST (Song, AudioThreadNeitherAllocatesNorLocksWhileTheSongSwitches)
{
    SongRig s;
    auto& p = s.p();
    auto second = row (2, 1);
    second.start = 3;
    second.length = 5;
    second.tempo = 180;
    second.mutes = 0x01;
    s.setSong ({ row (1), second, row (3), row (-1, 0, 0) });
    p.setLiveMode (true);
    p.timerCallback();
    p.setPlaying (true);

    size_t allocations = 0, locks = 0;
    const int switchesBefore = p.sequencer.switchCounter.load();

    for (int b = 0; b < 3000; ++b)   // 16 s: several rounds of the song
    {
        {
            AllocationCounter allocationCounter;
            LockCounter lockCounter;
            s.rig.processBlock();
            allocations += allocationCounter.allocations();
            locks += lockCounter.locks();
        }

        if (b % kTimerBlocks == 0)
            p.timerCallback();
    }

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (locks, 0u);
    EXPECT_GT (p.sequencer.switchCounter.load() - switchesBefore, 5);
}

TEST (Song, RowFieldsReachTheSequencer)
{
    SongRig s;
    auto& p = s.p();
    auto first = row (1);
    first.transpose = -5;
    first.mutes = 0x02;
    first.tempo = 150;
    auto second = row (2);
    second.start = 4;
    second.length = 8;
    s.setSong ({ first, second, row (-2) });

    p.setLiveMode (true);
    p.timerCallback();
    p.setPlaying (true);
    s.run (kSegmentSamples / 2);

    EXPECT_EQ (p.songTranspose.load(), -5);
    EXPECT_EQ (p.sequencer.cueMutes.load(), 0x02);
    EXPECT_FLOAT_EQ (p.sequencer.tempoOverride.load(), 150.0f);

    // Row 2 starts at its step 4 (note 84 from pattern 2) right at the end of
    // row 1's segment, which 150 BPM shortens to 16 * 4800 samples.
    s.run (kSegmentSamples);
    const int64_t boundary = 16 * 4800;
    const int64_t at = firstNoteAt (s.log, 0, 84);
    EXPECT_EQ (at, boundary);
    EXPECT_EQ (p.songTranspose.load(), 0);
}

TEST (Song, StopOnceKeepsThePlaceAndStopTwiceRewinds)
{
    SongRig s;
    auto& p = s.p();
    s.setSong ({ row (1), row (2), row (3), row (-2) });
    p.setLiveMode (true);
    p.timerCallback();

    p.setPlaying (true);
    s.run (kSegmentSamples + kSegmentSamples / 2);   // into row 2
    EXPECT_EQ (p.currentPattern.load(), 2);

    p.setPlaying (false);
    s.run (kSegmentSamples / 4);
    EXPECT_EQ (p.song.cursor.row, 1);
    EXPECT_EQ (p.currentPattern.load(), 2);

    p.setPlaying (false);   // stop while stopped
    s.run (kSegmentSamples / 4);
    EXPECT_EQ (p.song.cursor.row, 0);
    EXPECT_EQ (p.currentPattern.load(), 1);

    s.log.clear();
    p.setPlaying (true);
    s.run (kSegmentSamples / 4);
    ASSERT_FALSE (s.log.empty());
    EXPECT_EQ (s.log.front().note, 72);   // the song starts again from row 1's pattern
}

TEST (Song, LeavingSongModeClearsSegmentTranspositionAndCue)
{
    SongRig s;
    auto& p = s.p();
    auto first = row (1);
    first.transpose = 7;
    s.setSong ({ first, row (2) });
    p.setLiveMode (true);
    p.timerCallback();
    p.setPlaying (true);
    s.run (kSegmentSamples / 2);
    EXPECT_EQ (p.songTranspose.load(), 7);
    EXPECT_GT (p.sequencer.segmentLength.load(), 0);

    p.setLiveMode (false);
    EXPECT_EQ (p.songTranspose.load(), 0);
    EXPECT_EQ (p.sequencer.segmentLength.load(), 0);
    EXPECT_EQ (p.song.lastSongPattern, -1);
    EXPECT_FALSE (SongCue::isValid (p.sequencer.songCue.load()));
}

//==============================================================================
// The panels edit the rows and the cursor in place and raise songChanged; the
// song follows at the next segment boundary, every segment whole.

TEST (Song, EditsWhilePlayingTakeEffectAtTheNextBoundary)
{
    struct Case
    {
        const char* name;
        std::vector<LigneSong> rows;
        int editSegment;                        // the edit lands halfway through this segment
        std::function<void (SongState&)> edit;
        std::vector<int> expected;              // pattern per segment
    };

    const Case cases[] = {
        { "next row's pattern", { row (1), row (2), row (0), row (-2) }, 0,
          [] (SongState& s) { s.rows[1].pattern = 3; }, { 1, 3, 0 } },
        { "repeats lowered under the count", { row (1, 4), row (2), row (-2) }, 0,
          [] (SongState& s) { s.rows[0].repeats = 2; }, { 1, 1, 2 } },
        { "play from a row", { row (1), row (2), row (3), row (0), row (-2) }, 0,
          [] (SongState& s) { SongCursor c; c.row = 2; s.cursor = c; }, { 1, 3, 0 } },
        { "END turned into a pattern row", { row (1), row (-2) }, 0,
          [] (SongState& s) { s.rows[1] = row (2); s.rows[2] = row (-2); s.songLength = 3; }, { 1, 2 } },
        // As the song view deletes: the rows move up and the cursor, on the
        // deleted row, loses its count; the removed row never plays again
        // and the row that took its place is not skipped.
        { "playing row deleted", { row (1), row (2), row (3), row (0), row (-2) }, 1,
          [] (SongState& s)
          {
              for (int i = 1; i < s.songLength - 1; ++i)
                  s.rows[(size_t) i] = s.rows[(size_t) (i + 1)];
              s.rows[(size_t) --s.songLength] = LigneSong();
              s.cursor.repeatsLeft = -1;
          },
          { 1, 2, 3, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SongRig s;
        auto& p = s.p();
        s.setSong (c.rows);
        p.setLiveMode (true);
        p.timerCallback();
        p.setPlaying (true);

        s.run ((int64_t) c.editSegment * kSegmentSamples + kSegmentSamples / 2);
        c.edit (p.song);
        p.songChanged.store (true);

        const int segments = (int) c.expected.size();
        s.run ((int64_t) (segments + 1) * kSegmentSamples - s.offset);

        EXPECT_FALSE (p.songChanged.load()) << "the timer takes the flag";
        EXPECT_EQ (s.segmentPatterns (segments), c.expected);

        for (int k = 0; k < segments; ++k)
        {
            bool onBoundary = false;
            EXPECT_EQ (s.notesIn (k, onBoundary), 16) << "segment " << k;
            EXPECT_TRUE (onBoundary) << "segment " << k;
        }

        EXPECT_FALSE (p.livePlaying.load()) << "the song reaches its END";
    }
}

TEST (Song, AnEditRevivesAHaltedCursorAndIsTakenOnce)
{
    SongRig s;
    auto& p = s.p();
    s.setSong ({ row (1), row (-1, 1, 1) });   // row 1 HALTs
    p.setLiveMode (true);
    p.timerCallback();
    p.setPlaying (true);
    s.run (kSegmentSamples + kSegmentSamples / 2);
    ASSERT_TRUE (p.song.cursor.halted);
    EXPECT_FALSE (p.livePlaying.load());

    // The HALT becomes a pattern row and the song is started again from there.
    p.song.rows[1] = row (2);
    p.songChanged.store (true);
    p.timerCallback();
    EXPECT_FALSE (p.song.cursor.finished());
    EXPECT_FALSE (p.songChanged.load());
    EXPECT_EQ (p.currentPattern.load(), 2) << "stopped: the row's pattern is switched to at once";

    s.log.clear();
    p.setPlaying (true);
    s.run (kSegmentSamples / 4);
    ASSERT_FALSE (s.log.empty());
    EXPECT_EQ (s.log.front().note, 84) << "the song plays on from the revived row";
}

// Under ThreadSanitizer this shows that the rows never cross to the audio
// thread: edits of every kind land while it plays, and only the cue word
// and the segment slot carry them over.
TEST (Song, RowEditsWhileTheAudioThreadPlaysStayOnTheMessageThread)
{
    ProcessorRig rig;
    rig.prepare (64);
    auto& p = *rig.processor;

    for (int i = 0; i < 4; ++i)
        for (auto& piste : p.patternBank[i].tracks)
        {
            piste.length = 2;   // short segments: many boundaries a second
            piste.steps[0].trig = true;
            piste.steps[0].note = (uint8_t) (60 + i);
        }

    for (int i = 0; i < 4; ++i)
        p.song.rows[(size_t) i] = row (i);

    p.song.rows[4] = row (-1, 0, 0);        // loop for ever
    p.song.songLength = 5;
    p.sequencer.publish (makeMotif (p.patternBank[0]), false, false);
    rig.processBlock();
    rig.setParameter ("seq_bpm", 300.0f);
    p.setLiveMode (true);
    p.timerCallback();
    p.setPlaying (true);

    // The audio thread keeps roughly to real time, as a device does: the
    // timer then sees at most one segment end per tick.
    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        while (! stop.load())
        {
            rig.processBlock();
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    juce::Random random (11);
    const int switchesBefore = p.sequencer.switchCounter.load();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (1000);

    while (std::chrono::steady_clock::now() < end)
    {
        auto& ligne = p.song.rows[(size_t) random.nextInt (4)];
        switch (random.nextInt (5))
        {
            case 0:  ligne.pattern = (int16_t) random.nextInt (4); break;
            case 1:  ligne.repeats = (uint8_t) (1 + random.nextInt (3)); break;
            case 2:  ligne.mutes = (uint8_t) random.nextInt (64); break;
            case 3:  ligne.start = (uint8_t) random.nextInt (2); ligne.tempo = (uint16_t) (random.nextBool() ? 0 : 200); break;
            default: { SongCursor c; c.row = random.nextInt (4); p.song.cursor = c; } break;
        }

        p.songChanged.store (true);
        p.timerCallback();
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    stop.store (true);
    audio.join();

    EXPECT_TRUE (p.livePlaying.load()) << "a song that loops for ever still plays";
    EXPECT_GT (p.sequencer.switchCounter.load() - switchesBefore, 0) << "the song still moves from row to row";
    EXPECT_LT (p.sequencer.cuedRow.load(), p.song.songLength);
}

//==============================================================================
TEST (Chain, PlaysPatternAfterPattern)
{
    SongRig s;
    auto& p = s.p();
    p.setPlaying (true);
    p.appendChainPattern (1);
    p.appendChainPattern (2);
    ASSERT_EQ (p.song.liveChain, (std::vector<int> { 0, 1, 2 }));

    s.run (7 * kSegmentSamples);
    EXPECT_EQ (s.segmentPatterns (7), (std::vector<int> { 0, 1, 2, 0, 1, 2, 0 }));

    p.clearChain();
    EXPECT_TRUE (p.song.liveChain.empty());
    EXPECT_EQ (p.sequencer.segmentLength.load(), 0);
}

TEST (Chain, AppendingKeepsNoNeighbourTwice)
{
    SongRig s;
    auto& p = s.p();
    p.appendChainPattern (5);
    p.appendChainPattern (5);
    EXPECT_EQ (p.song.liveChain, (std::vector<int> { 0, 5 }));
    p.clearChain();

    // The current pattern alone: a chain of one, which does not run.
    p.appendChainPattern (0);
    EXPECT_EQ (p.song.liveChain, (std::vector<int> { 0 }));
    p.setPlaying (true);
    s.run (kSegmentSamples / 2);
    EXPECT_EQ (p.sequencer.segmentLength.load(), 0);
}

TEST (Chain, EntryAlreadyPlayingMovesOnAtTheNextSegmentEnd)
{
    SongRig s;
    auto& p = s.p();
    p.appendChainPattern (1);                    // chain (0, 1), 0 current
    s.rig.setParameter ("pattern_select", 1.0f); // the user takes 1 meanwhile
    p.timerCallback();
    ASSERT_EQ (p.currentPattern.load(), 1);
    p.setPlaying (true);

    // Nothing is switched for the entry that already plays; the chain moves
    // past it at the end of the first segment and brings 0 one segment later.
    s.run (4 * kSegmentSamples);
    EXPECT_EQ (s.segmentPatterns (4), (std::vector<int> { 1, 1, 0, 1 }));
}

//==============================================================================
TEST (Transport, PlayAndStopDriveTheInternalTransport)
{
    SongRig s;
    auto& p = s.p();

    p.setPlaying (true);
    s.run (kSamplesPerStep * 4 - 256);
    EXPECT_TRUE (p.sequencer.playing.load());
    EXPECT_EQ (s.log.size(), 4u);

    p.setPlaying (false);
    s.run (kSamplesPerStep * 4);
    EXPECT_FALSE (p.sequencer.playing.load());
    EXPECT_EQ (s.log.size(), 4u);
    EXPECT_EQ (p.sequencer.startTimeNs.load(), 0);
}

TEST (Transport, LinkedSongSendsItsPatternBeforePlayAndStopsItsPeersAtTheEnd)
{
    // A Link folder of its own: links of tests running in parallel would
    // otherwise find this peer's port file and talk to it.
    ScopedHome home;
    SongRig s;
    auto& p = s.p();
    RawPeer peer;
    ASSERT_GT (peer.port, 0);
    ASSERT_TRUE (PatternLink::linkFolder().createDirectory());
    PatternLink::linkFolder().getChildFile (juce::String (::getpid()) + "-abc.port").replaceWithText (juce::String (peer.port));
    ASSERT_TRUE (p.setLinkEnabled (true));

    s.setSong ({ row (2), row (-2) });
    p.setLiveMode (true);
    p.timerCallback();
    const auto first = peer.receive (1000);
    EXPECT_TRUE (first.startsWith ("ZEDIVAVAVAD 1 PAT 2 ")) << first;

    const auto before = nowNanoseconds();
    p.setPlaying (true);
    const auto pat = peer.receive (1000);
    const auto play = peer.receive (1000);
    EXPECT_TRUE (pat.startsWith ("ZEDIVAVAVAD 1 PAT 2 ")) << pat;
    ASSERT_TRUE (play.startsWith ("ZEDIVAVAVAD 1 PLAY ")) << play;

    // Every instance starts on the same moment, 80 ms ahead.
    const auto start = juce::StringArray::fromTokens (play, " ", "")[3].getLargeIntValue();
    EXPECT_EQ (p.sequencer.startTimeNs.load(), start);
    EXPECT_GE (start - before, 80000000);
    EXPECT_LT (start - before, 80000000 + 50000000);

    // Without a host time the start is taken as now; the song ends after one
    // segment and tells its peers to stop.
    s.run (2 * kSegmentSamples);
    EXPECT_FALSE (p.sequencer.internalPlaying.load());
    juce::String stop;

    for (auto message = peer.receive (200); message.isNotEmpty(); message = peer.receive (200))
        stop = message;

    EXPECT_TRUE (stop.startsWith ("ZEDIVAVAVAD 1 STOP 0 ")) << stop;
    p.setLinkEnabled (false);
}

//==============================================================================
TEST (SongXml, RoundTripKeepsEveryRowField)
{
    ScopedHome home;
    ProcessorRig a, b;
    auto& song = a.processor->song;

    auto r0 = row (5, 3);
    r0.transpose = -12;
    r0.start = 7;
    r0.length = 12;
    r0.tempo = 133;
    r0.mutes = 0x21;
    song.rows[0] = r0;
    song.rows[1] = row (-1, 4, 0);
    song.rows[2] = row (-1, 1, 2);
    song.rows[3] = row (127, 99);
    song.rows[4] = row (-2);
    song.songLength = 5;

    auto xml = a.processor->createStateXml();
    ASSERT_NE (xml, nullptr);
    ASSERT_NE (xml->getChildByName ("SONG"), nullptr);

    b.processor->song.cursor.row = 3;
    b.processor->applyStateXml (*xml, true);

    EXPECT_EQ (b.processor->song.songLength, 5);
    EXPECT_EQ (std::memcmp (b.processor->song.rows.data(), song.rows.data(), sizeof (SongRowArray)), 0);
    EXPECT_EQ (b.processor->song.cursor.row, 0);

    // A song of one END row writes no SONG; reading a state without one leaves one END row.
    ProcessorRig c;
    auto plain = c.processor->createStateXml();
    EXPECT_EQ (plain->getChildByName ("SONG"), nullptr);
    b.processor->applyStateXml (*plain, true);
    EXPECT_EQ (b.processor->song.songLength, 1);
    EXPECT_EQ (b.processor->song.rows[0].pattern, -2);
    EXPECT_EQ (b.processor->song.rows[3].pattern, -2);
}

TEST (SongXml, ReadingClampsLengthAndTempo)
{
    ScopedHome home;
    ProcessorRig rig;
    auto& p = *rig.processor;

    struct Case { const char* lignes; const char* bpm; int length, tempo; };
    const Case cases[] = {
        { "0", "10", 1, 30 },
        { "-5", "0", 1, 0 },
        { nullptr, "400", 1, 300 },
        { "250", "120", 200, 120 },
        { "7", "x", 7, 0 },
    };

    for (const auto& c : cases)
    {
        auto state = p.createStateXml();
        state->deleteAllChildElementsWithTagName ("SONG");
        auto* element = state->createNewChildElement ("SONG");

        if (c.lignes != nullptr)
            element->setAttribute ("lignes", c.lignes);

        auto* ligne = element->createNewChildElement ("LIGNE");
        ligne->setAttribute ("i", 0);
        ligne->setAttribute ("motif", 3);
        ligne->setAttribute ("bpm", c.bpm);

        auto* outside = element->createNewChildElement ("LIGNE");   // skipped
        outside->setAttribute ("i", 200);
        outside->setAttribute ("motif", 9);

        p.applyStateXml (*state, true);
        EXPECT_EQ (p.song.songLength, c.length) << c.lignes;
        EXPECT_EQ (p.song.rows[0].tempo, c.tempo) << c.bpm;
        EXPECT_EQ (p.song.rows[0].pattern, 3);
        EXPECT_EQ (p.song.rows[199].pattern, -2);
    }
}

} // namespace zanto::test

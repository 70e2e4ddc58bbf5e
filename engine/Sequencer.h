#pragma once

#include "Motif.h"
#include "SongCue.h"
#include "StepEvent.h"
#include "StepTiming.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace zanto
{

/** What Sequencer::process needs from the host's play head for one block
    (or from the Ableton Link play head). The processor fills it from
    whatever play head it has; a block without a play head passes null. */
struct PlayHeadInfo
{
    bool hasPosition = true;     // false: the play head returned no position this block
    bool isPlaying = false;
    bool hasBpm = false;
    double bpm = 120.0;
    bool hasPpqPosition = false;
    double ppqPosition = 0.0;    // quarter notes from the host's origin
    bool hasHostTimeNs = false;
    int64_t hostTimeNs = 0;
};

//==============================================================================
/** Note slots of one track. A timed note is the last note the sequencer
    started on the track and where its LEN runs out (+infinity for LEN 0, a
    note held until something ends it). A release is a note waiting for its
    note-off, at a position or (untimed) at the start of the block. */
struct TimedNote
{
    bool active = false;
    double position = 0.0;   // end, in sixteenth steps
    uint8_t note = 60;
};

struct NoteRelease
{
    bool active = false;
    bool untimed = false;    // release at the block start
    double position = 0.0;   // in sixteenth steps
    uint8_t note = 60;
};

//==============================================================================
/** The step sequencer: turns the playing pattern into StepEvents for each
    audio block, and hands pattern copies between the message thread and the
    audio thread without locks.

    Pattern copies are heap Motifs. Each pointer slot owns the copy it holds;
    whoever exchanges a copy out of a slot owns it. The message thread puts
    copies into pendingPattern (publish), queuedPattern and segmentPattern,
    and takes them out of retiredPattern and handBackPattern; the audio thread
    does the reverse. Only the audio thread ever fills retiredPattern and
    handBackPattern, so a free place it sees stays free until it fills it.

    The copy in playingPattern is read by the message thread too (snapshot,
    currentStep). A switched-out copy goes to handBackPattern, heldAside or
    retiredPattern, which the message thread frees; only when all three are
    full does the audio thread delete the outgoing copy itself, and it does so
    only after locking out readers (patternReaders), so that a snapshot never
    reads freed memory. When a snapshot is running at that moment the switch
    waits for the next block instead.

    An edit (publishEdit) starts from a snapshot and may cross a switch. Just
    before a switch the audio thread takes any copy published since its block
    began, so that the copy leaves with the pattern it was made from (the
    copy it replaces waits in retiredAside); a copy published later is one
    the editing thread sees crossing the switch, and takes back or replaces.

    Threads:
    - message thread: publish, publishEdit, freeRetired, snapshot, cueSongRow, clearSongCue;
      writes segmentLength, fillActive, recordFlag, internalPlaying,
      startTimeNs; exchanges queuedPattern, segmentPattern, handBackPattern.
    - audio thread: prepare, process, releaseTiedNotes; the processor reads
      events, resetRequested, switchedThisBlock and writes linkDriven.
    - either: currentStep, samplesPerStep, and the reads of the atomics.
    Every field that one thread writes and another reads is atomic.
*/
class Sequencer
{
public:
    Sequencer();
    ~Sequencer();

    Sequencer (const Sequencer&) = delete;
    Sequencer& operator= (const Sequencer&) = delete;

    //==============================================================================
    /** Audio set-up: sizes the event buffer for the block size (the only
        allocation of the sequencer's audio path) and resets the transport. */
    void prepare (double newSampleRate, int blockSize);

    /** Message thread: hands an edited copy to the audio thread, which takes
        it at its next block. releaseNotes asks it to release held notes,
        resetVoices to drop every note and reset the voices; a request of a
        copy replaced before the audio thread saw it carries over. */
    void publish (std::unique_ptr<Motif> copy, bool releaseNotes, bool resetVoices);

    /** Message thread: makes an edit on the newest copy and publishes it.
        change (Motif&) edits a copy in place and may run more than once;
        incomingContent() returns the stored content of the pattern that a
        switch under way brings in, or null. The edit lands on the pattern
        that plays when it is published: a copy made from a pattern that a
        switch took out meanwhile is taken back and made again on the newer
        copy, or, when it already plays in the incoming pattern's place, is
        replaced by the incoming content with the edit. */
    template <typename Change, typename IncomingContent>
    void publishEdit (Change&& change, IncomingContent&& incomingContent)
    {
        bool releaseNotes = false;
        bool resetVoices = false;

        for (;;)
        {
            const auto mark = switchesMade.load();
            auto copy = makeMotif();
            snapshot (*copy);
            change (*copy);
            Motif* const published = copy.get();
            publish (std::move (copy), releaseNotes, resetVoices);

            const auto fate = settleEdit (published, mark, releaseNotes, resetVoices);

            if (fate == EditFate::withdrawn)
                continue;

            if (fate == EditFate::overtaken)
            {
                if (const Motif* content = incomingContent())
                {
                    auto again = copyWithoutHandOverFields (*content);
                    change (*again);
                    publish (std::move (again), false, false);
                }
            }

            return;
        }
    }

    /** Message thread: deletes the copy the audio thread retired, if any. */
    void freeRetired();

    /** Message thread: copies the latest pattern into out and returns it: the
        pending copy unchanged when there is one, else the playing copy with
        its transient hand-over fields cleared, else a default pattern. Never
        allocates (a Motif is too large for a by-value result on the stack). */
    Motif& snapshot (Motif& out) const;

    /** Any thread: stores the clamped cue for the next segment boundary.
        Returns the clamped tempo. */
    int cueSongRow (const SongCue& cue);

    /** Clears the cue and its tempo and mutes; the next block forgets the cued
        row and waits for a new cue to re-align the segment grid. Returns
        whether a clear was already waiting. */
    bool clearSongCue();

    /** Any thread: the step of the track that plays now, -1 when stopped,
        without a pattern or for a track outside 0..5. */
    int currentStep (int track) const;

    /** Any thread: samples per step of the track at the tempo of the last
        block; 0 without tempo, rate or pattern, or for a track outside 0..5. */
    double samplesPerStep (int track) const;

    //==============================================================================
    /** Audio thread, once per block: applies hand-overs, switches and the song
        cue, advances the transport and fills the first entries of events with
        the block's events, sorted by sampleOffset. Returns their number.
        playHead may be null; sequencerOn is "seq_on" at 0.5 or above; bpm is
        "seq_bpm". Never allocates. */
    int process (const PlayHeadInfo* playHead, int numSamples, bool sequencerOn, double bpm) noexcept;

    /** Audio thread: adds the step events of [from - 0.0001, to - 0.0001) of a
        pattern whose step 0 lies at origin. */
    void scanSteps (const Motif& pattern, double from, double to, double origin) noexcept;

    /** Audio thread: every held note (LEN 0) waits for release at `at`, or at
        the block start when untimed. */
    void releaseTiedNotes (bool untimed, double at) noexcept;

    //==============================================================================
    std::atomic<double> tempo { 120.0 };             // BPM of the last block
    std::atomic<Motif*> pendingPattern { nullptr };  // published, not yet taken
    std::atomic<Motif*> retiredPattern { nullptr };  // no longer used; the message thread deletes it
    std::atomic<Motif*> playingPattern { nullptr };  // owned; never null after construction
    std::vector<StepEvent> events;                   // size set by prepare is the capacity
    int32_t eventCount = 0;
    TimedNote timedNotes[kTracksPerMotif];
    NoteRelease releases[kTracksPerMotif];
    std::atomic<double> sampleRate { 48000.0 };
    std::atomic<bool> ranThisBlock { false };        // the transport advanced in the last block (the panel's "running")
    bool resetRequested = false;                     // the last block took a copy that asked for a voice reset
    std::atomic<double> position { 0.0 };            // sixteenths, at the end of the last block
    bool linkDriven = false;                         // written by the processor before each block
    std::atomic<bool> internalPlaying { false };
    std::atomic<int64_t> startTimeNs { 0 };          // host time a start is to land on, 0 none
    std::atomic<int64_t> hostTimeNs { 0 };           // host time of the last block, 0 none
    bool lastHostPlaying = false;
    std::atomic<bool> recordFlag { false };          // live record (REC); the sequencer does not read it
    std::atomic<bool> fillActive { false };
    bool lastConditionResult[kTracksPerMotif] {};
    std::atomic<int32_t> segmentLength { 0 };        // song or chain segment length in steps; 0 or less: plain looping
    std::atomic<int32_t> segmentCounter { 0 };
    bool segmentActive = false;
    std::atomic<uint64_t> songCue { 0 };
    std::atomic<bool> clearCueRequest { false };
    bool waitingForCue = false;
    std::atomic<float> tempoOverride { 0.0f };       // tempo of the cued row, 0 none
    std::atomic<uint8_t> cueMutes { 0 };
    std::atomic<int32_t> cuedRow { -1 };
    std::atomic<double> segmentStart { 0.0 };
    double segmentEnd = 0.0;
    std::atomic<Motif*> queuedPattern { nullptr };   // plain mode: taken at the end of the playing loop
    std::atomic<Motif*> handBackPattern { nullptr }; // switched-out copy for the message thread
    std::atomic<Motif*> segmentPattern { nullptr };  // taken at the next segment boundary (plain mode: next block)
    Motif* heldAside = nullptr;                      // switched-out copy waiting for handBackPattern
    Motif* retiredAside = nullptr;                   // copy a switch's late take replaced, waiting for retiredPattern
    bool switchedThisBlock = false;
    std::atomic<int32_t> switchCounter { 0 };
    std::atomic<bool> segmentRunning { false };
    std::atomic<double> loopOrigin { 0.0 };          // plain mode: position of step 0
    std::atomic<int32_t> startStep { 0 };
    int32_t segmentSteps = 0;
    int32_t currentRow = -1;
    int32_t lastSegmentLength = 0;
    std::atomic<bool> playing { false };

private:
    // Switches of the playing copy, counted by the audio thread: started just
    // before its late take of a published copy, made once the incoming copy
    // plays. An edit reads made before its snapshot and started after its
    // publish; equal, its copy is taken before the next switch at the latest.
    std::atomic<uint32_t> switchesStarted { 0 };
    std::atomic<uint32_t> switchesMade { 0 };

    enum class EditFate
    {
        kept,        // plays, or left with the pattern it was made from
        withdrawn,   // taken back before the audio thread saw it: make it again
        overtaken    // plays in place of a switch's incoming pattern
    };

    EditFate settleEdit (Motif* published, uint32_t mark, bool& releaseNotes, bool& resetVoices);
    void waitForSwitchEnd() const noexcept;
    static std::unique_ptr<Motif> copyWithoutHandOverFields (const Motif& content);

    // Message-thread reads of pattern copies in progress; -1 while the audio
    // thread deletes one. A reader waits (briefly) for a delete to finish; the
    // audio thread never waits: it puts the switch off when a reader is in.
    mutable std::atomic<int32_t> patternReaders { 0 };
    bool segmentSwitchOverdue = false;

    // Set by process for offsetOf and scanSteps.
    double blockStart = 0.0;
    double stepsPerSample = 0.0;
    int blockSize = 0;

    class ReadScope;

    bool hasRoom() const noexcept { return eventCount < (int32_t) events.size(); }
    bool pushEvent (const StepEvent& event) noexcept;
    bool pushNoteOff (int offset, int track, int note, bool holdable) noexcept;
    int offsetOf (double x) const noexcept;

    void takePublishedCopy() noexcept;
    void applyCopyRequests (const Motif& incoming) noexcept;
    void beginSwitch() noexcept;
    void takeSegmentPattern (bool untimed, double at) noexcept;
    void stowOutgoing (Motif* outgoing, bool readersLockedOut) noexcept;
    void endTimedNotesNow() noexcept;
    void addReleases() noexcept;
    void addTimedEnds (double to) noexcept;
    void sortEvents() noexcept;
    void dropAllNotes() noexcept;
    void scanTrack (const Motif& pattern, int track, double from, double to, double origin) noexcept;
    int stopped (bool hostSync, bool wasPlaying) noexcept;
};

} // namespace zanto

#include "Sequencer.h"

#include <cmath>
#include <thread>

namespace zanto
{

/** Keeps the audio thread from deleting a pattern copy while the caller reads
    one. Waits only while a delete is under way, which takes microseconds. */
class Sequencer::ReadScope
{
public:
    explicit ReadScope (std::atomic<int32_t>& readersToUse) noexcept : readers (readersToUse)
    {
        auto count = readers.load();

        for (;;)
        {
            if (count < 0)
            {
                std::this_thread::yield();
                count = readers.load();
            }
            else if (readers.compare_exchange_weak (count, count + 1))
            {
                break;
            }
        }
    }

    ~ReadScope() { readers.fetch_sub (1); }

    ReadScope (const ReadScope&) = delete;
    ReadScope& operator= (const ReadScope&) = delete;

private:
    std::atomic<int32_t>& readers;
};

namespace
{
void deleteCopy (Motif* copy) noexcept { std::default_delete<Motif>() (copy); }

// The hand-over fields mean something only between the thread that set them
// and the block that takes the copy; an edit made from a snapshot must not
// send them again.
void clearTransientFields (Motif& m) noexcept
{
    m.switchReady = false;
    std::fill (std::begin (m.switchBits), std::end (m.switchBits), uint64_t (0));
    std::fill (std::begin (m.switchValues), std::end (m.switchValues), 0.0f);
    m.switchFlag = false;
    m.releaseFlag = false;
}
} // namespace

//==============================================================================
Sequencer::Sequencer()
{
    playingPattern.store (makeMotif().release());
}

Sequencer::~Sequencer()
{
    deleteCopy (playingPattern.exchange (nullptr));

    for (auto* slot : { &pendingPattern, &retiredPattern, &queuedPattern, &handBackPattern, &segmentPattern })
        deleteCopy (slot->exchange (nullptr));

    deleteCopy (heldAside);
    heldAside = nullptr;
    deleteCopy (retiredAside);
    retiredAside = nullptr;
}

void Sequencer::prepare (double newSampleRate, int newBlockSize)
{
    // A host that reports no rate keeps the last one rather than dividing by zero later.
    if (newSampleRate > 0.0 && std::isfinite (newSampleRate))
        sampleRate.store (newSampleRate);

    const auto rate = sampleRate.load();
    const int b = std::max (0, newBlockSize);

    // Samples per thirty-second note at 300 BPM: the densest grid ratchets and
    // fast tracks reach, so the buffer holds a full block of them for six tracks.
    const int s = std::max (1, (int) (rate * 60.0 / 300.0 * 0.25 * 0.5));
    const int capacity = 12 * (b / std::max (1, s / 6)) + 96 * (b / s) + 222;
    events.assign ((size_t) capacity, StepEvent());

    position.store (0.0);
    eventCount = 0;
    playing.store (false);
    segmentActive = false;
    currentRow = -1;
    segmentStart.store (0.0);
    segmentEnd = 0.0;
    startStep.store (0);
    segmentSteps = 0;
    lastSegmentLength = 0;
    cuedRow.store (-1);

    for (int t = 0; t < kTracksPerMotif; ++t)
    {
        timedNotes[t].active = false;
        releases[t].active = false;
        lastConditionResult[t] = false;
    }
}

//==============================================================================
void Sequencer::publish (std::unique_ptr<Motif> copy, bool releaseNotes, bool resetVoices)
{
    if (copy == nullptr)
        return;

    freeRetired();

    Motif* const incoming = copy.release();
    Motif* replaced = nullptr;

    {
        // q's flags are read while the audio thread may take q and, in the
        // last resort, delete it after a switch; the scope rules that out.
        const ReadScope scope (patternReaders);
        replaced = pendingPattern.load();

        for (;;)
        {
            incoming->releaseFlag = releaseNotes || (replaced != nullptr && replaced->releaseFlag);
            incoming->switchFlag = resetVoices || (replaced != nullptr && replaced->switchFlag);

            if (pendingPattern.compare_exchange_strong (replaced, incoming))
                break;
        }
    }

    // Still pending when replaced, so the audio thread never saw it.
    deleteCopy (replaced);
    freeRetired();
}

Sequencer::EditFate Sequencer::settleEdit (Motif* published, uint32_t mark, bool& releaseNotes, bool& resetVoices)
{
    if (switchesStarted.load() == mark)
        return EditFate::kept;

    // A switch began since the snapshot, which may have read the outgoing copy.
    Motif* expected = published;

    if (pendingPattern.compare_exchange_strong (expected, nullptr))
    {
        // The requests it carried over from a replaced copy go with the next one.
        releaseNotes = published->releaseFlag;
        resetVoices = published->switchFlag;
        deleteCopy (published);
        waitForSwitchEnd();
        return EditFate::withdrawn;
    }

    // Taken before the switch, it left with the outgoing pattern; taken
    // after it, it plays where the incoming pattern should.
    waitForSwitchEnd();
    return playingPattern.load() == published ? EditFate::overtaken : EditFate::kept;
}

void Sequencer::waitForSwitchEnd() const noexcept
{
    // The audio thread is between the two counts for a few instructions only.
    while (switchesMade.load() != switchesStarted.load())
        std::this_thread::yield();
}

std::unique_ptr<Motif> Sequencer::copyWithoutHandOverFields (const Motif& content)
{
    auto copy = makeMotif (content);
    clearTransientFields (*copy);
    return copy;
}

void Sequencer::freeRetired()
{
    deleteCopy (retiredPattern.exchange (nullptr));
}

Motif& Sequencer::snapshot (Motif& out) const
{
    const ReadScope scope (patternReaders);

    if (const auto* pending = pendingPattern.load())
    {
        std::memcpy (&out, pending, sizeof (Motif));
        return out;
    }

    if (const auto* current = playingPattern.load())
    {
        std::memcpy (&out, current, sizeof (Motif));
        clearTransientFields (out);
        return out;
    }

    initMotif (out);
    return out;
}

//==============================================================================
int Sequencer::cueSongRow (const SongCue& cue)
{
    songCue.exchange (cue.pack());
    return std::clamp (cue.tempo, 0, 511);
}

bool Sequencer::clearSongCue()
{
    songCue.exchange (0);
    tempoOverride.exchange (0.0f);
    cueMutes.exchange (0);
    return clearCueRequest.exchange (true);
}

int Sequencer::currentStep (int track) const
{
    if (track < 0 || track >= kTracksPerMotif || ! playing.load())
        return -1;

    const ReadScope scope (patternReaders);
    const auto* pattern = playingPattern.load();

    if (pattern == nullptr)
        return -1;

    const auto& piste = pattern->tracks[track];
    const double origin = segmentLength.load() <= 0 ? -loopOrigin.load()
                                                    : (double) startStep.load() - segmentStart.load();
    const double counter = std::round (speedFactor (piste.speed) * (origin + position.load()));

    // A hostile host position must not overflow the conversion.
    if (! (std::abs (counter) < 1.0e15))
        return -1;

    return stepIndexFor (piste.direction, (int64_t) counter, clampedLength (piste), track);
}

double Sequencer::samplesPerStep (int track) const
{
    const double bpm = tempo.load();
    const double rate = sampleRate.load();

    if (! (bpm > 0.0) || ! (rate > 0.0) || track < 0 || track >= kTracksPerMotif)
        return 0.0;

    const ReadScope scope (patternReaders);
    const auto* pattern = playingPattern.load();

    if (pattern == nullptr)
        return 0.0;

    return rate * 60.0 / bpm * 0.25 / speedFactor (pattern->tracks[track].speed);
}

} // namespace zanto

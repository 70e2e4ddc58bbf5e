#include "Sequencer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zanto
{

namespace
{
constexpr double kEdge = 0.0001;      // steps: window edges sit this far early, so a step on a block edge plays once
constexpr double kJumpBack = 0.25;    // steps: a host position further back than this is a loop or a jump
constexpr double kCounterLimit = 1.0e12; // counters beyond this come from a hostile position; nothing plays

constexpr double infinity = std::numeric_limits<double>::infinity();

double stepsPerSampleAt (double bpm, double rate) noexcept { return bpm / 60.0 * 4.0 / rate; }

// Order at one sample: note-offs first, so a note ending where the next one
// starts is released before the retrigger; arpeggiator ticks last.
int kindRank (const StepEvent& e) noexcept { return e.noteOff ? 0 : (e.arpTick ? 2 : 1); }
} // namespace

//==============================================================================
bool Sequencer::pushEvent (const StepEvent& event) noexcept
{
    if (! hasRoom())
        return false;

    events[(size_t) eventCount++] = event;
    return true;
}

bool Sequencer::pushNoteOff (int offset, int track, int note, bool holdable) noexcept
{
    StepEvent e;
    e.sampleOffset = offset;
    e.track = track;
    e.noteOff = true;
    e.note = note;
    e.stepIndex = -1;
    e.holdable = holdable;
    return pushEvent (e);
}

int Sequencer::offsetOf (double x) const noexcept
{
    const double sample = std::round ((x - blockStart) / stepsPerSample);

    if (! (sample > 0.0))
        return 0;

    return sample < (double) (blockSize - 1) ? (int) sample : blockSize - 1;
}

void Sequencer::releaseTiedNotes (bool untimed, double at) noexcept
{
    for (int t = 0; t < kTracksPerMotif; ++t)
    {
        auto& timed = timedNotes[t];

        if (timed.active && std::isinf (timed.position))
        {
            releases[t] = { true, untimed, at, timed.note };
            timed.active = false;
        }
    }
}

void Sequencer::dropAllNotes() noexcept
{
    for (int t = 0; t < kTracksPerMotif; ++t)
    {
        timedNotes[t].active = false;
        releases[t].active = false;
    }
}

//==============================================================================
// Hand-over and switches

void Sequencer::takePublishedCopy() noexcept
{
    if (retiredAside != nullptr)
    {
        Motif* expected = nullptr;

        if (retiredPattern.compare_exchange_strong (expected, retiredAside))
            retiredAside = nullptr;
    }

    // A new copy waits while the last retired one is still there, so the audio
    // thread always has a free place for the copy it replaces.
    if (retiredPattern.load() != nullptr)
        return;

    Motif* incoming = pendingPattern.exchange (nullptr);

    if (incoming == nullptr)
        return;

    retiredPattern.store (playingPattern.exchange (incoming));
    applyCopyRequests (*incoming);
}

void Sequencer::applyCopyRequests (const Motif& incoming) noexcept
{
    if (incoming.switchFlag)
    {
        dropAllNotes();
        resetRequested = true;
    }
    else if (incoming.releaseFlag)
    {
        releaseTiedNotes (true, 0.0);
    }
}

// Called with retiredAside free, just before the playing copy is exchanged for
// a switch's incoming one. A copy published since the block took its copy was
// made from the outgoing pattern: taken now, it leaves with that pattern
// rather than replacing the incoming one a block later. The count goes up
// first, so that an edit whose publish this take misses sees the switch.
void Sequencer::beginSwitch() noexcept
{
    switchesStarted.fetch_add (1);

    if (Motif* late = pendingPattern.exchange (nullptr))
    {
        retiredAside = playingPattern.exchange (late);
        applyCopyRequests (*late);
    }
}

void Sequencer::stowOutgoing (Motif* outgoing, bool readersLockedOut) noexcept
{
    Motif* expected = nullptr;

    if (handBackPattern.compare_exchange_strong (expected, outgoing))
        return;

    if (heldAside == nullptr)
    {
        heldAside = outgoing;
        return;
    }

    expected = nullptr;

    if (retiredPattern.compare_exchange_strong (expected, outgoing))
        return;

    // Every place is full and the message thread is far behind. No reader can
    // hold the copy: takeSegmentPattern locked them out before the exchange.
    if (readersLockedOut)
        std::default_delete<Motif>() (outgoing);
}

void Sequencer::takeSegmentPattern (bool untimed, double at) noexcept
{
    if (segmentPattern.load() == nullptr)
    {
        segmentSwitchOverdue = false;
        return;
    }

    // The late take of beginSwitch needs its place.
    if (retiredAside != nullptr)
    {
        segmentSwitchOverdue = true;
        return;
    }

    // Places for the outgoing copy are only ever emptied by the message
    // thread, so one that is free now is still free below.
    const bool placeFree = handBackPattern.load() == nullptr || heldAside == nullptr
                        || retiredPattern.load() == nullptr;
    bool readersLockedOut = false;

    if (! placeFree)
    {
        int32_t noReaders = 0;

        if (! patternReaders.compare_exchange_strong (noReaders, -1))
        {
            // A snapshot may be reading the copy that would have to go: switch next block.
            segmentSwitchOverdue = true;
            return;
        }

        readersLockedOut = true;
    }

    Motif* incoming = segmentPattern.exchange (nullptr);

    if (incoming != nullptr)
    {
        beginSwitch();
        stowOutgoing (playingPattern.exchange (incoming), readersLockedOut);
        switchesMade.fetch_add (1);
    }

    if (readersLockedOut)
        patternReaders.store (0);

    segmentSwitchOverdue = false;

    if (incoming == nullptr)
        return;

    releaseTiedNotes (untimed, at);

    if (incoming->switchReady)
    {
        switchedThisBlock = true;
        switchCounter.fetch_add (1);
    }
}

//==============================================================================
// Note ends

void Sequencer::endTimedNotesNow() noexcept
{
    for (int t = 0; t < kTracksPerMotif; ++t)
    {
        auto& timed = timedNotes[t];

        if (! timed.active)
            continue;

        if (pushNoteOff (0, t, timed.note, false))
            timed.active = false;
        else if (! releases[t].active)
        {
            // No room: the note still must end, so it waits as a release.
            releases[t] = { true, true, 0.0, timed.note };
            timed.active = false;
        }
    }
}

void Sequencer::addReleases() noexcept
{
    for (int t = 0; t < kTracksPerMotif; ++t)
    {
        auto& release = releases[t];

        if (! release.active)
            continue;

        const int off = release.untimed ? 0 : offsetOf (release.position);
        bool retriggered = false;

        for (int i = 0; i < eventCount && ! retriggered; ++i)
        {
            const auto& e = events[(size_t) i];
            retriggered = e.track == t && ! e.noteOff && e.step != nullptr && e.sampleOffset <= off
                       && e.step->trigAmp && ! e.step->mute;
        }

        if (retriggered || pushNoteOff (off, t, release.note, false))
            release.active = false;
    }
}

void Sequencer::addTimedEnds (double to) noexcept
{
    for (int t = 0; t < kTracksPerMotif && hasRoom(); ++t)
    {
        auto& timed = timedNotes[t];

        if (timed.active && timed.position < to - kEdge)
        {
            pushNoteOff (offsetOf (timed.position), t, timed.note, true);
            timed.active = false;
        }
    }
}

void Sequencer::sortEvents() noexcept
{
    std::sort (events.begin(), events.begin() + eventCount, [] (const StepEvent& a, const StepEvent& b)
    {
        if (a.sampleOffset != b.sampleOffset)
            return a.sampleOffset < b.sampleOffset;

        return kindRank (a) < kindRank (b);
    });
}

//==============================================================================
// Steps

void Sequencer::scanSteps (const Motif& pattern, double from, double to, double origin) noexcept
{
    for (int t = 0; t < kTracksPerMotif; ++t)
        scanTrack (pattern, t, from, to, origin);
}

void Sequencer::scanTrack (const Motif& pattern, int track, double from, double to, double origin) noexcept
{
    const auto& piste = pattern.tracks[track];
    const double lo = from - kEdge;
    const double hi = to - kEdge;
    const auto inWindow = [lo, hi] (double x) { return lo <= x && x < hi; };

    const int length = clampedLength (piste);
    const double factor = speedFactor (piste.speed);
    const double a = (from - origin) * factor;
    const double b = (to - origin) * factor;

    if (! (std::abs (a) < kCounterLimit && std::abs (b) < kCounterLimit))
        return;

    const double swingAmount = (clampedSwing (pattern) - 50) / 50.0; // 0..0.6 step
    const bool fill = fillActive.load (std::memory_order_relaxed);

    const auto last = (int64_t) std::ceil (b) + 1;

    for (auto j = (int64_t) std::floor (a) - 1; j <= last; ++j)
    {
        const int e = stepIndexFor (piste.direction, j, length, track);
        const auto& pas = piste.steps[e];

        if (! pas.trig)
            continue;

        const double swing = piste.swingSteps[e] ? swingAmount : 0.0;
        const double start = origin + ((double) j + pas.micro / 24.0 + swing) / factor;
        const int repeats = clampedRatchet (pas);
        const double spacing = 1.0 / (repeats * factor);

        bool anyInWindow = false;

        for (int k = 0; k < repeats && ! anyInWindow; ++k)
            anyInWindow = inWindow (start + k * spacing);

        if (! anyInWindow)
            continue;

        const bool startInWindow = inWindow (start);
        const int condition = pas.condition;

        if (condition != 0)
        {
            const bool plays = conditionPlays (condition, floorDiv (j, length), fill, lastConditionResult[track]);

            if (condition != 12 && condition != 13 && startInWindow)
                lastConditionResult[track] = plays;

            if (! plays)
                continue;
        }

        if (pas.probability < 100 && stepRandom ((uint32_t) track, (uint32_t) (uint64_t) j) * 100.0f >= (float) pas.probability)
            continue;

        bool full = false;
        float velocity = pas.velocity;

        for (int k = 0; k < repeats; ++k, velocity *= 0.85f)
        {
            const double x = start + k * spacing;

            if (! inWindow (x))
                continue;

            StepEvent on;
            on.sampleOffset = offsetOf (x);
            on.track = track;
            on.note = pas.note;
            on.velocity = velocity;
            on.stepIndex = e;
            on.step = &pas;

            if (! pushEvent (on))
            {
                full = true;
                break;
            }
        }

        if (full)
            break;

        if (startInWindow && pas.trigAmp && ! pas.mute)
        {
            auto& timed = timedNotes[track];

            if (timed.active && timed.position <= start + kEdge)
                pushNoteOff (offsetOf (timed.position), track, timed.note, true);

            // A note still sounding gets no note-off: the retrigger replaces it.
            timed = { true, pas.length == 0 ? infinity : start + pas.length / factor, pas.note };
        }
    }

    if (piste.arpActiveMode == 0)
        return;

    const double period = std::clamp<int> (piste.arpSpeed, 1, 127) / 6.0; // track steps per tick
    const auto lastTick = (int64_t) std::ceil ((b + 1.0) / period);

    for (auto k = (int64_t) std::floor ((a - 1.0) / period); k <= lastTick; ++k)
    {
        double x = (double) k * period;
        const double whole = std::round (x);

        // Ticks that fall on a step swing with it.
        if (std::abs (x - whole) <= 1.0e-9 && piste.swingSteps[stepIndexFor (piste.direction, (int64_t) whole, length, track)])
            x += swingAmount;

        const double time = origin + x / factor;

        if (! inWindow (time))
            continue;

        StepEvent tick;
        tick.sampleOffset = offsetOf (time);
        tick.track = track;
        tick.stepIndex = -1;
        tick.arpTick = true;

        if (! pushEvent (tick))
            return;
    }
}

//==============================================================================
int Sequencer::stopped (bool hostSync, bool wasPlaying) noexcept
{
    if (! hostSync)
    {
        position.store (0.0);
        loopOrigin.store (0.0);

        if (segmentActive)
        {
            segmentStart.store (0.0);
            segmentEnd = std::max (segmentSteps, 1);
        }
    }

    if (wasPlaying)
        endTimedNotesNow();

    for (int t = 0; t < kTracksPerMotif; ++t)
        if (releases[t].active && pushNoteOff (0, t, releases[t].note, false))
            releases[t].active = false;

    return eventCount;
}

int Sequencer::process (const PlayHeadInfo* playHead, int n, bool sequencerOn, double bpm) noexcept
{
    eventCount = 0;
    switchedThisBlock = false;
    ranThisBlock.store (false);
    resetRequested = false;

    for (auto& release : releases)
        release.untimed = true;

    if (heldAside != nullptr)
    {
        Motif* expected = nullptr;

        if (handBackPattern.compare_exchange_strong (expected, heldAside))
            heldAside = nullptr;
    }

    // Song cue and segments.
    const int segLength = segmentLength.load();

    if (clearCueRequest.exchange (false))
    {
        currentRow = -1;
        startStep.store (0);
        cuedRow.store (-1);
        waitingForCue = true;
    }

    if (waitingForCue && SongCue::isValid (songCue.load()))
    {
        waitingForCue = false;
        segmentActive = false;
    }

    bool boundary = segLength < 1;
    bool untimed = true;
    double at = 0.0;

    if (segLength < 1)
    {
        lastSegmentLength = segLength;
        segmentRunning.store (false);
    }
    else
    {
        if (lastSegmentLength <= 0)
            segmentActive = false;

        lastSegmentLength = segLength;

        const double pos = position.load();
        const double blockSteps = n * stepsPerSampleAt (tempo.load(), sampleRate.load()); // last block's tempo

        if (segmentActive && (pos + 1.0e-9 < segmentStart.load() || pos > segmentEnd + segmentSteps))
            segmentActive = false;

        if (! segmentActive)
        {
            segmentActive = true;
            at = std::floor ((pos + blockSteps) / segLength) * segLength;
            startStep.store (0);
            currentRow = -1;
            segmentStart.store (at);
            segmentRunning.store (true);
            boundary = true;
        }
        else if (pos + blockSteps >= segmentEnd)
        {
            segmentCounter.fetch_add (1);
            boundary = true;
            at = segmentEnd;
        }

        if (boundary)
        {
            segmentSteps = segLength;
            const auto word = songCue.load();

            if (SongCue::isValid (word))
            {
                const auto cue = SongCue::unpack (word);

                // A row cued again without start or length runs on from its old
                // segment start instead of restarting.
                if (cue.row != currentRow || cue.startStep != 0 || cue.length != 0)
                {
                    segmentStart.store (at);
                    startStep.store (cue.startStep);
                }

                currentRow = cue.row;
                cuedRow.store (cue.row);

                if (cue.length != 0)
                    segmentSteps = cue.length;

                if (cue.tempo != 0)
                    tempoOverride.store ((float) cue.tempo);

                cueMutes.store ((uint8_t) cue.mutes);
            }

            untimed = false;
            segmentEnd = at + segmentSteps;
        }
    }

    takePublishedCopy();

    if (boundary || segmentSwitchOverdue)
        takeSegmentPattern (untimed, at);

    const Motif* pattern = playingPattern.load();

    if (pattern == nullptr || n < 1)
        return 0;

    // Tempo and play head.
    const float overrideTempo = tempoOverride.load();
    double t = overrideTempo > 0.0f ? (double) overrideTempo : bpm;
    t = t > 300.0 ? 300.0 : (t >= 20.0 ? t : 20.0); // also catches NaN

    const double previousPosition = position.load();
    double from = previousPosition;
    const bool wasPlaying = playing.load();
    bool hostSync = false;
    bool hostJustStarted = false;
    bool play = false;
    bool hasHostTime = false;
    int64_t hostTime = 0;

    if (playHead != nullptr && playHead->hasPosition)
    {
        if (playHead->hasHostTimeNs)
        {
            hasHostTime = true;
            hostTime = playHead->hostTimeNs;
        }

        if (playHead->hasBpm && std::isfinite (playHead->bpm))
            t = playHead->bpm;

        const bool hostPlaying = playHead->isPlaying;
        hostSync = hostPlaying && playHead->hasPpqPosition && std::isfinite (playHead->ppqPosition);

        if (hostSync)
            from = playHead->ppqPosition * 4.0;

        if (! lastHostPlaying && hostPlaying)
        {
            hostJustStarted = true;

            if (! linkDriven)
                internalPlaying.store (false);
        }
        else if (lastHostPlaying && ! hostPlaying)
        {
            internalPlaying.store (false);
        }

        lastHostPlaying = hostPlaying;
        play = linkDriven ? hostPlaying : (hostPlaying || internalPlaying.load());
    }
    else
    {
        play = internalPlaying.load();
    }

    playing.store (play);
    tempo.store (t);
    hostTimeNs.store (hasHostTime ? hostTime : 0);

    double scanFrom = from;

    if (hostSync)
    {
        scanFrom = std::max (from, 0.0);

        // The running internal transport goes on when the host starts just behind it.
        if (hostJustStarted && wasPlaying && previousPosition > scanFrom && previousPosition <= scanFrom + 1.0)
            scanFrom = previousPosition;
    }

    if (play && wasPlaying && startTimeNs.load() != 0)
        startTimeNs.store (0);

    if (! sequencerOn)
        return stopped (hostSync, wasPlaying);

    const double rate = sampleRate.load();

    // Timed start: step 0 lands exactly on the requested host time.
    if (play && ! wasPlaying && ! hostSync && startTimeNs.load() != 0)
    {
        if (! hasHostTime)
        {
            startTimeNs.store (0);
        }
        else
        {
            double d = (double) (startTimeNs.load() - hostTime) * rate * 1.0e-9;

            if (d < -rate || d > 2.0 * rate)
                d = 0.0; // a start more than a second past or two seconds ahead is taken as now

            if (d >= n)
            {
                play = false; // the start falls into a later block
                playing.store (false);
            }
            else
            {
                startTimeNs.store (0);
                from = -d * stepsPerSampleAt (t, rate);
                position.store (from);
                scanFrom = std::max (from, 0.0);
            }
        }
    }

    if (! play)
        return stopped (hostSync, wasPlaying);

    ranThisBlock.store (true);
    stepsPerSample = stepsPerSampleAt (t, rate);
    blockStart = from;
    blockSize = n;
    const double to = from + n * stepsPerSample;
    position.store (to);

    if (! (stepsPerSample > 0.0) || ! std::isfinite (stepsPerSample))
        return eventCount;

    // A host loop or jump back: every note of the old timeline ends now, held
    // notes too, or it would hang across the loop.
    if (wasPlaying && hostSync && from < previousPosition - kJumpBack)
        endTimedNotesNow();

    double origin = 0.0;

    if (segLength < 1)
    {
        if (from < loopOrigin.load() - kEdge)
            loopOrigin.store (0.0);

        if (heldAside == nullptr && retiredAside == nullptr && queuedPattern.load() != nullptr)
        {
            int longest = 1;

            for (const auto& piste : pattern->tracks)
                longest = std::max (longest, clampedLength (piste));

            const double oldOrigin = loopOrigin.load();
            const double loopEnd = oldOrigin + std::ceil ((from - kEdge - oldOrigin) / longest) * longest;

            if (loopEnd < to - kEdge)
            {
                if (Motif* incoming = queuedPattern.exchange (nullptr))
                {
                    // The old copy stays alive in heldAside while this block's events point into it.
                    beginSwitch();
                    Motif* outgoing = playingPattern.exchange (incoming);
                    switchesMade.fetch_add (1);
                    heldAside = outgoing;
                    pattern = incoming;
                    switchedThisBlock = true;
                    scanSteps (*outgoing, scanFrom, loopEnd, oldOrigin);
                    loopOrigin.store (loopEnd);
                    releaseTiedNotes (false, loopEnd);
                    scanFrom = loopEnd;
                }
            }
        }

        origin = loopOrigin.load();
    }
    else
    {
        origin = segmentStart.load() - startStep.load();
    }

    scanSteps (*pattern, scanFrom, to, origin);
    addReleases();
    addTimedEnds (to);
    sortEvents();
    return eventCount;
}

} // namespace zanto

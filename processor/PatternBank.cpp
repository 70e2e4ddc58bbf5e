#include "ZantoAudioProcessor.h"

namespace zanto
{

void deleteMotifCopy (Motif* copy) noexcept
{
    std::default_delete<Motif>() (copy);
}

namespace
{
// Pattern machines posted for a switch that will not happen.
void dropPatternMachines (std::array<TrackChain, kNumTracks>& chains)
{
    for (auto& chain : chains)
        delete chain.patternMachine.exchange (nullptr);
}
} // namespace

//==============================================================================
void ZantoAudioProcessor::applyPatternMutes (const Motif& m)
{
    for (int t = 0; t < kNumTracks; ++t)
        mixer.trackMuted[(size_t) t].store (((m.mutes >> t) & 1u) != 0 ? 1 : 0);
}

void ZantoAudioProcessor::stepPattern (int delta)
{
    const int selected = ((currentPattern.load() + delta) % kMotifBankSize + kMotifBankSize) % kMotifBankSize;

    if (auto* parameter = parameters.getParameter ("pattern_select"))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) selected));
}

int ZantoAudioProcessor::playingPatternIndex() const
{
    if (queuedPatternIndex >= 0 && sequencer.queuedPattern.load() == nullptr)
        return queuedPatternIndex;

    if (temporaryActive && sequencer.switchCounter.load() != temporaryCounterMark)
        return temporaryTo;

    return currentPattern.load();
}

Motif& ZantoAudioProcessor::getPatternCopy (Motif& out, int pattern)
{
    settleSwitches();
    const int p = juce::jlimit (0, kMotifBankSize - 1, pattern);

    if (p != playingPatternIndex())
    {
        std::memcpy (&out, &patternBank[p], sizeof (Motif));
        clearTransientFields (out);
        return out;
    }

    sequencer.snapshot (out);
    clearTransientFields (out);

    // Locked slots show their present values; the base sound stays as it is.
    auto scratch = std::make_unique<BaseParams> (baseParams);
    captureParams (out, *scratch);
    return out;
}

void ZantoAudioProcessor::storePattern (int pattern, const Motif& m)
{
    settleSwitches();
    const int p = juce::jlimit (0, kMotifBankSize - 1, pattern);

    if (temporaryActive && temporaryTo == p)
        stopTemporaryPattern();

    if (queuedPatternIndex == p)
        cancelQueuedPatternSwitch();

    // A late handed-back copy of this pattern is older than what is stored
    // now: it is still awaited (no switch may start before it is back) but dropped.
    if (strayHandBackOwner == p)
        strayHandBackOwner = -2;

    // The sequencer plays the target of a switch it took before the switch
    // is finished: that pattern is stored through an edit, and the outgoing
    // one keeps what is stored now rather than its copy on the way back.
    if (p != playingPatternIndex())
    {
        std::memcpy (&patternBank[p], &m, sizeof (Motif));
        clearTransientFields (patternBank[p]);

        if (p == currentPattern.load() || (temporaryActive && p == temporaryFrom))
            storedWhileHandedBack = p;

        return;
    }

    auto snap = makeMotif();
    sequencer.snapshot (*snap);
    captureParams (*snap, baseParams);
    editReplacePattern (m);
    applyPatternParams (m);
    applyPatternMutes (m);
}

bool ZantoAudioProcessor::patternHasContent (int pattern)
{
    if (pattern < 0 || pattern >= kMotifBankSize)
        return false;

    if (pattern != playingPatternIndex())
        return ! isPatternEmpty (patternBank[pattern]);

    auto snap = makeMotif();
    return ! isPatternEmpty (sequencer.snapshot (*snap));
}

//==============================================================================
void ZantoAudioProcessor::settleSwitches()
{
    applyQueuedPatternSwitch();

    if (temporaryActive)
        endTemporaryPattern (false);
}

bool ZantoAudioProcessor::switchPattern (int pattern, bool deferred)
{
    if (! stopTemporaryPattern())
        return false;

    // A queued switch that the audio thread already took is finished first:
    // switching from under it would store the incoming pattern's content
    // into the outgoing pattern's bank entry.
    if (queuedPatternIndex >= 0)
        cancelQueuedPatternSwitch();

    applyQueuedPatternSwitch();

    // Still waiting for a handed-back copy: the caller tries again next tick.
    if (queuedPatternIndex >= 0 || strayHandBackOwner != -1)
        return false;

    const int c = currentPattern.load();
    const int d = juce::jlimit (0, kMotifBankSize - 1, pattern);

    if (! deferred || d == c)
    {
        if (deferred)
            return true;

        // The outgoing pattern keeps its edits and the present knob values.
        auto& outgoing = patternBank[c];
        sequencer.snapshot (outgoing);
        clearTransientFields (outgoing);
        captureParams (outgoing, baseParams);

        currentPattern.exchange (d);
        applyPatternParams (patternBank[d]);
        applyPatternMutes (patternBank[d]);
        sequencer.publish (makeMotif (patternBank[d]), false, true);
        return true;
    }

    auto copy = makeMotif (patternBank[d]);
    prepareIncomingPattern (*copy);
    copy->switchReady = true;

    int longest = 1;

    for (const auto& piste : patternBank[d].tracks)
        longest = std::max (longest, (int) piste.length);

    temporaryActive = true;
    temporaryFrom = c;
    temporaryTo = d;
    temporaryLength = longest;
    temporaryCounterMark = sequencer.switchCounter.load();
    deleteMotifCopy (sequencer.segmentPattern.exchange (copy.release()));
    return true;
}

void ZantoAudioProcessor::queuePatternSwitch (int pattern)
{
    const int p = juce::jlimit (0, kMotifBankSize - 1, pattern);
    auto copy = makeMotif (patternBank[p]);
    prepareIncomingPattern (*copy);
    deleteMotifCopy (sequencer.queuedPattern.exchange (copy.release()));
    queuedPatternIndex = p;
    queuedPatternShown.store (p);
}

//==============================================================================
void ZantoAudioProcessor::storeOutgoing (int pattern, Motif& handedBack)
{
    clearTransientFields (handedBack);

    if (pattern == storedWhileHandedBack)
    {
        storedWhileHandedBack = -1;
        return;
    }

    storedWhileHandedBack = -1;

    // The audio thread wrote the incoming pattern's switch values into the
    // raw values only; the parameters still show the outgoing sound until
    // applyPatternParams, so they are read back here.
    captureParams (handedBack, baseParams);
    std::memcpy (&patternBank[pattern], &handedBack, sizeof (Motif));
}

//==============================================================================
void ZantoAudioProcessor::applyQueuedPatternSwitch()
{
    if (temporaryActive)
        return;

    Motif* h = sequencer.handBackPattern.exchange (nullptr);

    if (h == nullptr)
        return;

    if (queuedPatternIndex >= 0 && sequencer.queuedPattern.load() == nullptr)
    {
        storeOutgoing (currentPattern.load(), *h);
        currentPattern.exchange (queuedPatternIndex);
        queuedPatternIndex = -1;
        queuedPatternShown.store (-1);

        auto snap = makeMotif();
        sequencer.snapshot (*snap);
        applyPatternParams (*snap);
        applyPatternMutes (*snap);
    }
    else if (strayHandBackOwner >= 0)
    {
        // A copy handed back after its switch was cancelled carries the
        // outgoing pattern's edits: it goes into the bank, not away.
        clearTransientFields (*h);
        std::memcpy (&patternBank[strayHandBackOwner], h, sizeof (Motif));
        strayHandBackOwner = -1;
    }
    else
    {
        strayHandBackOwner = -1;
    }

    deleteMotifCopy (h);
}

void ZantoAudioProcessor::cancelQueuedPatternSwitch()
{
    Motif* q = sequencer.queuedPattern.exchange (nullptr);
    deleteMotifCopy (q);

    // Taken already: the switch completes through applyQueuedPatternSwitch.
    if (q == nullptr && queuedPatternIndex >= 0)
        return;

    dropPatternMachines (mixer.chains);
    queuedPatternIndex = -1;
    queuedPatternShown.store (-1);
}

void ZantoAudioProcessor::cancelPendingPatternChanges()
{
    int outgoing = -1;
    int incoming = -1;

    Motif* q = sequencer.queuedPattern.exchange (nullptr);

    if (q == nullptr && queuedPatternIndex >= 0)
    {
        outgoing = currentPattern.load();
        incoming = queuedPatternIndex;
    }

    deleteMotifCopy (q);
    dropPatternMachines (mixer.chains);

    if (temporaryActive)
    {
        if (Motif* s = sequencer.segmentPattern.exchange (nullptr))
        {
            deleteMotifCopy (s);
        }
        else
        {
            outgoing = temporaryFrom;
            incoming = temporaryTo;
        }

        temporaryActive = false;
        temporaryTo = -1;
    }

    Motif* h = sequencer.handBackPattern.exchange (nullptr);

    if (incoming >= 0)
    {
        // The taken pattern is current; the outgoing one keeps its edits,
        // now or when its copy comes back, and the parameters follow the
        // pattern that plays.
        if (h != nullptr)
            storeOutgoing (outgoing, *h);
        else
            strayHandBackOwner = outgoing == storedWhileHandedBack ? -2 : outgoing;

        storedWhileHandedBack = -1;

        currentPattern.exchange (incoming);

        auto snap = makeMotif();
        sequencer.snapshot (*snap);
        applyPatternParams (*snap);
        applyPatternMutes (*snap);
    }
    else if (h != nullptr && strayHandBackOwner != -1)
    {
        if (strayHandBackOwner >= 0)
        {
            clearTransientFields (*h);
            std::memcpy (&patternBank[strayHandBackOwner], h, sizeof (Motif));
        }

        strayHandBackOwner = -1;
    }

    deleteMotifCopy (h);
    queuedPatternIndex = -1;
    queuedPatternShown.store (-1);
}

bool ZantoAudioProcessor::endTemporaryPattern (bool force)
{
    if (! temporaryActive)
        return true;

    if (! force && sequencer.switchCounter.load() == temporaryCounterMark)
        return false;

    Motif* h = sequencer.handBackPattern.exchange (nullptr);

    if (h == nullptr)
        return false;

    temporaryActive = false;
    storeOutgoing (temporaryFrom, *h);
    currentPattern.exchange (temporaryTo);
    temporaryTo = -1;

    auto snap = makeMotif();
    sequencer.snapshot (*snap);
    applyPatternParams (*snap);
    applyPatternMutes (*snap);
    deleteMotifCopy (h);
    return true;
}

bool ZantoAudioProcessor::stopTemporaryPattern()
{
    if (! temporaryActive)
        return true;

    if (sequencer.switchCounter.load() == temporaryCounterMark)
    {
        if (Motif* prepared = sequencer.segmentPattern.exchange (nullptr))
        {
            deleteMotifCopy (prepared);
            dropPatternMachines (mixer.chains);
            temporaryActive = false;
            temporaryTo = -1;

            if (onTemporaryPatternDropped)
                onTemporaryPatternDropped();

            return true;
        }
    }

    return endTemporaryPattern (true);
}

void ZantoAudioProcessor::endTemporaryPatternAndReselect()
{
    if (! temporaryActive)
        return;

    if (stopTemporaryPattern())
        if (auto* parameter = parameters.getParameter ("pattern_select"))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) currentPattern.load()));
}

//==============================================================================
void ZantoAudioProcessor::updatePatternSelection()
{
    // Song mode steers the patterns itself.
    if (liveMode.load())
        return;

    applyQueuedPatternSwitch();

    if (queuedPatternIndex >= 0 && sequencer.queuedPattern.load() == nullptr)
        return;

    const float raw = patternSelectRaw != nullptr ? patternSelectRaw->load() : 0.0f;
    const int selected = juce::jlimit (0, kMotifBankSize - 1, raw > -1.0f && raw < 1.0e6f ? (int) raw : 0);
    const auto shown = [this] { return temporaryActive ? temporaryTo : currentPattern.load(); };

    if (selected != shown() && ! stopTemporaryPattern())
        return;

    const bool jump = patternChangeRaw != nullptr && patternChangeRaw->load() >= 0.5f;

    // A running chain switches at its own segment ends: a selection is taken at once.
    if (jump || ! sequencer.playing.load() || song.liveChain.size() > 1)
    {
        if (queuedPatternIndex >= 0)
            cancelQueuedPatternSwitch();

        if (selected != shown())
            switchPattern (selected, false);

        return;
    }

    if (selected == queuedPatternIndex)
        return;

    if (queuedPatternIndex >= 0)
    {
        cancelQueuedPatternSwitch();

        if (queuedPatternIndex >= 0)
            return; // taken meanwhile: finished on a later tick
    }

    // Nothing to queue for the pattern that plays or that a deferred switch
    // already brings; a copy handed back late still has to reach the bank first.
    if (selected == shown() || strayHandBackOwner != -1)
        return;

    queuePatternSwitch (selected);
}

} // namespace zanto

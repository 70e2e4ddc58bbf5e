#include "ZantoAudioProcessor.h"

#include <cstring>

namespace zanto
{

double ZantoAudioProcessor::markEdited (double ms)
{
    if (ms >= 0.0)
    {
        undoHistory.lastEditMs = ms;
        return 0.0;
    }

    const double now = juce::Time::getMillisecondCounterHiRes();
    undoHistory.lastEditMs = now;
    return now;
}

void ZantoAudioProcessor::captureUndoSnapshot (UndoSnapshot& out)
{
    // Once the audio thread has taken a deferred switch's copy, the
    // sequencer already plays its target, even before the switch is finished.
    const bool switchTaken = temporaryActive && sequencer.switchCounter.load() != temporaryCounterMark;
    out.pattern = switchTaken ? temporaryTo : currentPattern.load();

    sequencer.snapshot (out.motif);
    clearTransientFields (out.motif);
    out.base = baseParams;
    captureParams (out.motif, out.base);   // locked slots into the pattern, the rest into the base

    out.songRows = song.rows;
    out.songLength = song.songLength;
}

std::unique_ptr<UndoSnapshot> ZantoAudioProcessor::captureUndoSnapshotOf (int pattern)
{
    auto snapshot = makeUndoSnapshot();
    captureUndoSnapshot (*snapshot);
    const int p = juce::jlimit (0, kMotifBankSize - 1, pattern);

    if (p != snapshot->pattern)
    {
        snapshot->pattern = p;
        std::memcpy (&snapshot->motif, &patternBank[p], sizeof (Motif));
        clearTransientFields (snapshot->motif);
    }

    return snapshot;
}

//==============================================================================
void ZantoAudioProcessor::checkpointUndo (double nowMs)
{
    // During a queued hand-over the current pattern is not settled yet.
    if (queuedPatternIndex >= 0)
        return;

    auto& h = undoHistory;
    const double now = nowMs < 0.0 ? juce::Time::getMillisecondCounterHiRes() : nowMs;
    captureUndoSnapshot (*h.scratch);

    if (! h.baselineValid)
    {
        std::swap (h.baseline, h.scratch);
        h.baselineValid = true;
        h.undoPending = false;
        return;
    }

    if (h.scratch->equals (*h.baseline))
    {
        h.undoPending = false;
        return;
    }

    const bool recent = h.lastEditMs > 0.0 && now - h.lastEditMs < UndoHistory::kRecentMs;

    if (h.baseline->pattern == h.scratch->pattern && recent)
    {
        h.undoPending = true;

        if (now - h.lastEditMs >= UndoHistory::kPauseMs)
            pushUndo();

        return;
    }

    // Another pattern is current, or no edit explains the change.
    std::swap (h.baseline, h.scratch);
    h.undoPending = false;
}

void ZantoAudioProcessor::pushUndo()
{
    auto& h = undoHistory;
    auto reusable = h.pushUndoEntry (std::move (h.baseline));

    if (reusable == nullptr && ! h.redoStack.empty())
        reusable = std::move (h.redoStack.back());

    h.redoStack.clear();
    h.baseline = std::move (h.scratch);
    h.scratch = reusable != nullptr ? std::move (reusable) : makeUndoSnapshot();
    h.undoPending = false;
    h.lastEditMs = 0.0;
}

void ZantoAudioProcessor::flushPendingUndo()
{
    if (queuedPatternIndex >= 0)
        return;

    auto& h = undoHistory;
    captureUndoSnapshot (*h.scratch);

    if (! h.baselineValid)
    {
        std::swap (h.baseline, h.scratch);
        h.baselineValid = true;
        return;
    }

    if (h.scratch->equals (*h.baseline))
        return;

    if (h.baseline->pattern == h.scratch->pattern && h.lastEditMs > 0.0)
        pushUndo();
    else
        std::swap (h.baseline, h.scratch);

    h.undoPending = false;
}

void ZantoAudioProcessor::undo()
{
    flushPendingUndo();
    swapUndoStep (undoHistory.undoStack, undoHistory.redoStack);
}

void ZantoAudioProcessor::redo()
{
    flushPendingUndo();
    // No trim: every redo entry came from an undo, so the undo stack stays within its limit.
    swapUndoStep (undoHistory.redoStack, undoHistory.undoStack);
}

void ZantoAudioProcessor::swapUndoStep (std::deque<std::unique_ptr<UndoSnapshot>>& from,
                                        std::deque<std::unique_ptr<UndoSnapshot>>& to)
{
    if (from.empty())
        return;

    // A switch the audio thread has taken is finished first: until its
    // outgoing copy is back, that pattern's bank entry lacks its last edits.
    settleSwitches();

    auto s = std::move (from.back());
    from.pop_back();

    // The other stack gets the present state of the pattern being restored.
    to.push_back (captureUndoSnapshotOf (s->pattern));
    restoreUndoSnapshot (*s);
    retakeUndoBaseline();
    undoHistory.lastRestoredPattern = s->pattern;
}

void ZantoAudioProcessor::restoreUndoSnapshot (const UndoSnapshot& s)
{
    const int p = juce::jlimit (0, kMotifBankSize - 1, s.pattern);

    if (temporaryActive && temporaryTo == p)
        stopTemporaryPattern();

    if (queuedPatternIndex == p)
        cancelQueuedPatternSwitch();

    baseParams = s.base;

    if (p == playingPatternIndex())
    {
        editRestorePattern (s.motif);
        applyPatternParams (s.motif);
        applyPatternMutes (s.motif);
    }
    else
    {
        // storePattern also keeps a copy still on its way back from the
        // audio thread from overwriting what is restored; finishing a switch
        // there reads the knobs into the base sound, so the base is set again.
        storePattern (p, s.motif);
        baseParams = s.base;

        auto& current = *song.scratch;
        sequencer.snapshot (current);
        applyPatternParams (current);
    }

    const int length = juce::jlimit (1, kSongRows, (int) s.songLength);

    // A playing song follows restored rows.
    if (length != song.songLength || std::memcmp (song.rows.data(), s.songRows.data(), sizeof (SongRowArray)) != 0)
        songChanged.store (true);

    song.rows = s.songRows;
    song.songLength = length;
}

//==============================================================================
// A bank entry other than the current one is about to change directly: the
// checkpoint watches only the current pattern, so the step is recorded here.
void ZantoAudioProcessor::recordBankEntryUndo (int pattern)
{
    flushPendingUndo();

    auto& h = undoHistory;
    h.pushUndoEntry (captureUndoSnapshotOf (pattern));
    h.redoStack.clear();
}

void ZantoAudioProcessor::retakeUndoBaseline()
{
    auto& h = undoHistory;
    captureUndoSnapshot (*h.baseline);
    h.baselineValid = true;
    h.undoPending = false;
    h.lastEditMs = 0.0;
}

// The state reader starts every loaded state with an empty history.
void ZantoAudioProcessor::clearUndoHistory()
{
    auto& h = undoHistory;
    h.undoStack.clear();
    h.redoStack.clear();
    h.baselineValid = false;
    h.undoPending = false;
    h.lastEditMs = 0.0;
}

} // namespace zanto

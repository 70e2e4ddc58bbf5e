#include "ZantoAudioProcessor.h"

#include "PatternXml.h"

namespace zanto
{

//==============================================================================
// The song's records.

int SongCursor::step (const SongRowArray& rows, int songLength) noexcept
{
    for (int moves = 0; moves < kSongMaxMoves; ++moves)
    {
        if (halted || ended)
            return -1;

        const int r = row;

        if (r < 0 || r >= songLength)
        {
            ended = true;
            return -1;
        }

        const auto& ligne = rows[(size_t) std::min (r, kSongRows - 1)];

        switch (ligne.rowKind (r))
        {
            case LigneSong::kEnd:
                ended = true;
                return -1;

            case LigneSong::kPattern:
                if (repeatsLeft < 0)
                    repeatsLeft = ligne.repeats == 0 ? 1 : (int) ligne.repeats;

                return ligne.pattern;

            case LigneSong::kLoop:
                if (ligne.repeats == 0)
                {
                    row = ligne.target;   // for ever
                }
                else if (depth > 0 && loopRows[depth - 1] == r)
                {
                    // The innermost open loop is this one.
                    if (--loopCounts[depth - 1] > 0)
                    {
                        row = ligne.target;
                    }
                    else
                    {
                        --depth;
                        row = r + 1;
                    }
                }
                else if (depth == kSongLoopDepth || ligne.repeats == 1)
                {
                    row = r + 1;          // no room for another loop, or one pass in all
                }
                else
                {
                    loopRows[depth] = r;
                    loopCounts[depth] = ligne.repeats - 1;
                    ++depth;
                    row = ligne.target;
                }

                repeatsLeft = -1;
                break;

            case LigneSong::kHalt:
                halted = true;
                return -1;

            case LigneSong::kJump:
            default:
                row = ligne.target;
                repeatsLeft = -1;
                break;
        }
    }

    ended = true;
    return -1;
}

void SongCursor::segmentEnded() noexcept
{
    const bool wasStarted = repeatsLeft > 0;

    if (wasStarted)
        --repeatsLeft;

    if (! wasStarted || repeatsLeft == 0)
    {
        ++row;
        repeatsLeft = -1;
    }
}

SongState::SongState() : scratch (makeMotif())
{
    clearRows();
}

void SongState::clearRows() noexcept
{
    for (auto& ligne : rows)
        ligne = LigneSong();

    songLength = 1;
}

int64_t nowNanoseconds() noexcept
{
    return (int64_t) ((double) juce::Time::getHighResolutionTicks() * 1.0e9
                      / (double) juce::Time::getHighResolutionTicksPerSecond());
}

//==============================================================================
namespace
{
constexpr juce::int64 kLinkedStartAheadNs = 80000000; // 80 ms: every linked instance can start at the same moment

void selectPattern (juce::AudioProcessorValueTreeState& parameters, int pattern)
{
    if (auto* parameter = parameters.getParameter ("pattern_select"))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) pattern));
}
} // namespace

// The segment the song or the chain steers by: the deferred switch's target
// while one is under way, else the current pattern's longest track.
static int segmentStepsNow (ZantoAudioProcessor& p)
{
    if (p.temporaryActive)
        return std::max (1, p.temporaryLength);

    const auto& latest = p.sequencer.snapshot (*p.song.scratch);
    int longest = 1;

    for (const auto& piste : latest.tracks)
        longest = std::max (longest, clampedLength (piste));

    return longest;
}

void ZantoAudioProcessor::advanceSong()
{
    if (! liveMode.load())
        return;

    endTemporaryPattern (false);

    // The panels edit the rows in place; the audio thread never reads them,
    // so an edit reaches it only through the cue and the segment slot below.
    if (songChanged.exchange (false) && ! followSongEdit())
        songChanged.store (true);

    sequencer.segmentLength.store (segmentStepsNow (*this));

    auto& cursor = song.cursor;
    const int n = sequencer.segmentCounter.load();

    // Segments that ended while the song's transport did not run (plain
    // mode, a chain, a host playing the pattern) do not move the cursor.
    // Nor does the one that was playing when the play row was set afresh:
    // it belonged to no row, and the play row starts after it.
    if (livePlaying.load())
        for (int seen = song.songCounterSeen; seen < n; ++seen)
        {
            if (songRestartPending)
                songRestartPending = false;
            else
                cursor.segmentEnded();
        }

    song.songCounterSeen = n;

    const int d = cursor.step (song.rows, song.songLength);
    const bool rowInSong = cursor.row >= 0 && cursor.row < song.songLength;
    songTranspose.store (d >= 0 && rowInSong ? (int) song.rows[(size_t) cursor.row].transpose : 0);

    if (cursor.finished())
    {
        if (livePlaying.load())
        {
            livePlaying.store (false);
            sequencer.startTimeNs.store (0);
            sequencer.internalPlaying.store (false);

            if (instanceLinkEnabled && patternLink.isRunning())
                patternLink.sendTransport (false, 0);
        }

        return;
    }

    // While the song plays, the row after the present segment is prepared now:
    // its pattern waits in the segment slot and takes over at the boundary.
    int cueRow = cursor.row;
    int target = -1;

    if (song.lastSongPattern >= 0 && sequencer.playing.load() && sequencer.segmentRunning.load()
        && ! songRestartPending)
    {
        SongCursor ahead = cursor;
        ahead.segmentEnded();
        const int a = ahead.step (song.rows, song.songLength);

        if (a >= 0)
        {
            target = a;
            cueRow = ahead.row;
        }
    }

    if (target < 0 && d >= 0)
        target = d;

    if (target < 0)
        return;

    if (target != song.lastSongPattern
        && sequencer.segmentPattern.load() == nullptr && sequencer.handBackPattern.load() == nullptr
        && switchPattern (target, sequencer.playing.load()))
    {
        song.lastSongPattern = target;

        // The boundary may come before the next tick: the incoming row's
        // segment takes the incoming pattern's length, not the present one's.
        sequencer.segmentLength.store (segmentStepsNow (*this));
    }

    if (song.lastSongPattern >= 0 && song.lastSongPattern == target)
    {
        const int r = juce::jlimit (0, kSongRows - 1, cueRow);
        const auto& ligne = song.rows[(size_t) r];
        SongCue cue;
        cue.row = r;
        cue.startStep = ligne.start;
        cue.length = ligne.length;
        cue.tempo = ligne.tempo;
        cue.mutes = ligne.mutes;
        sequencer.cueSongRow (cue);
    }
}

bool ZantoAudioProcessor::followSongEdit()
{
    // The next row's pattern waiting in the segment slot was chosen from the
    // old rows: it goes, and the look-ahead prepares the row again. (Dropping
    // it forgets the song's last pattern; what plays is the current one.)
    const bool songStarted = song.lastSongPattern >= 0;

    if (temporaryActive && ! stopTemporaryPattern())
        return false;

    auto& cursor = song.cursor;
    const bool running = songStarted && sequencer.playing.load() && sequencer.segmentRunning.load();

    cursor.halted = false;
    cursor.ended = false;

    // A cursor whose count was reset names a row chosen to play from ("play
    // from here", the playing row deleted): it starts at the next boundary.
    songRestartPending = running && livePlaying.load() && cursor.repeatsLeft < 0;

    // The row's count may have been lowered under the segments still to come.
    if (cursor.repeatsLeft > 0)
    {
        const int r = cursor.row;
        const bool patternRow = r >= 0 && r < song.songLength && song.rows[(size_t) r].rowKind (r) == LigneSong::kPattern;
        cursor.repeatsLeft = patternRow ? std::min (cursor.repeatsLeft, std::max (1, (int) song.rows[(size_t) r].repeats))
                                        : -1;
    }

    if (songStarted)
        song.lastSongPattern = currentPattern.load();

    return true;
}

void ZantoAudioProcessor::advanceChain()
{
    auto& chain = song.liveChain;

    if (liveMode.load() || chain.size() < 2)
        return;

    endTemporaryPattern (false);
    sequencer.segmentLength.store (segmentStepsNow (*this));

    const int prev = song.chainCounterSeen;
    const int n = sequencer.segmentCounter.load();
    song.chainCounterSeen = n;

    if (! sequencer.playing.load() || ! sequencer.segmentRunning.load())
        return;

    const auto entry = [&chain] (int i) { return i >= 0 && i < (int) chain.size() ? chain[(size_t) i] : 0; };

    if (song.chainPending >= 0)
    {
        if (! song.chainWaitSame)
        {
            if (temporaryActive)
                return;

            // The switch did not happen (the user chose another pattern meanwhile).
            if (entry (song.chainPending) != currentPattern.load())
            {
                song.chainPending = -1;
                return;
            }
        }
        else if (n == prev)
        {
            return;   // the pattern already playing: it counts at the next segment end
        }

        song.chainPosition = song.chainPending;
        song.chainPending = -1;
    }

    const int next = (song.chainPosition + 1) % (int) chain.size();
    const int p = entry (next);

    if (p == currentPattern.load())
    {
        song.chainPending = next;
        song.chainWaitSame = true;
        return;
    }

    if (sequencer.segmentPattern.load() != nullptr || sequencer.handBackPattern.load() != nullptr
        || ! switchPattern (p, true))
        return;

    song.chainPending = next;
    song.chainWaitSame = false;

    // The selection shows what comes.
    selectPattern (parameters, p);
}

void ZantoAudioProcessor::appendChainPattern (int pattern)
{
    const int p = juce::jlimit (0, kMotifBankSize - 1, pattern);
    auto& chain = song.liveChain;

    if (chain.empty())
    {
        chain.push_back (currentPattern.load());
        song.chainPosition = 0;
        song.chainPending = -1;
        song.chainCounterSeen = sequencer.segmentCounter.load();
    }

    if (chain.back() != p)
        chain.push_back (p);
}

void ZantoAudioProcessor::clearChain()
{
    if (! song.liveChain.empty())
        endTemporaryPatternAndReselect();

    std::vector<int>().swap (song.liveChain);
    song.chainPosition = 0;
    song.chainPending = -1;
    sequencer.segmentLength.store (0);
}

//==============================================================================
void ZantoAudioProcessor::setLiveMode (bool on)
{
    if (on)
    {
        cancelPendingPatternChanges();
        liveMode.store (true);
        return;
    }

    if (liveMode.load())
        endTemporaryPatternAndReselect();

    liveMode.store (false);
    sequencer.segmentLength.store (0);
    songTranspose.store (0);
    song.lastSongPattern = -1;
    songRestartPending = false;
    sequencer.clearSongCue();
}

void ZantoAudioProcessor::setLivePlaying (bool play)
{
    livePlaying.store (play);

    if (! play)
    {
        // Stop while stopped rewinds the song. The next row's pattern, waiting
        // in the segment slot, is dropped too: the slot would otherwise stay
        // full while stopped, and the song could not switch to its first row.
        if (! sequencer.internalPlaying.load())
        {
            stopTemporaryPattern();
            song.cursor = SongCursor();
            song.lastSongPattern = -1;
            songRestartPending = false;
            sequencer.clearSongCue();
        }

        sequencer.startTimeNs.store (0);
    }

    sequencer.internalPlaying.store (play);
}

void ZantoAudioProcessor::setPlaying (bool play)
{
    const bool linked = instanceLinkEnabled && patternLink.isRunning() && ! isHostTransport();
    juce::int64 start = 0;

    if (play && linked)
    {
        start = nowNanoseconds() + kLinkedStartAheadNs;
        sequencer.startTimeNs.store (std::max<juce::int64> (0, start));
    }

    if (liveMode.load())
    {
        setLivePlaying (play);
    }
    else
    {
        if (! play)
            sequencer.startTimeNs.store (0);

        sequencer.internalPlaying.store (play);
    }

    if (! linked)
        return;

    // The pattern goes out before PLAY, so peers start on the same one.
    if (play)
    {
        if (liveMode.load())
            advanceSong();

        lastSentPattern = -1;
    }

    pollLinks();
    patternLink.sendTransport (play, start);
}

//==============================================================================
// SONG and its LIGNE rows.

void ZantoAudioProcessor::writeSongXml (juce::XmlElement& root) const
{
    if (song.songLength <= 1 && song.rows[0].pattern == -2)
        return;

    auto* element = root.createNewChildElement ("SONG");
    const int length = juce::jlimit (1, kSongRows, song.songLength);
    element->setAttribute ("lignes", length);

    for (int i = 0; i < length; ++i)
    {
        const auto& ligne = song.rows[(size_t) i];
        auto* row = element->createNewChildElement ("LIGNE");
        row->setAttribute ("i", i);
        row->setAttribute ("motif", (int) ligne.pattern);
        row->setAttribute ("tours", (int) ligne.repeats);
        row->setAttribute ("transp", (int) ligne.transpose);
        row->setAttribute ("cible", (int) ligne.target);

        if (ligne.start != 0)
            row->setAttribute ("depart", (int) ligne.start);

        if (ligne.length != 0)
            row->setAttribute ("longueur", (int) ligne.length);

        if (ligne.tempo != 0)
            row->setAttribute ("bpm", (int) ligne.tempo);

        if (ligne.mutes != 0)
            row->setAttribute ("mutes", (int) ligne.mutes);
    }
}

void ZantoAudioProcessor::readSongXml (const juce::XmlElement& state)
{
    song.clearRows();

    if (const auto* element = state.getChildByName ("SONG"))
    {
        song.songLength = readIntAttribute (*element, "lignes", 1, 1, kSongRows);

        for (const auto* row : element->getChildWithTagNameIterator ("LIGNE"))
        {
            const int i = readIntAttribute (*row, "i", -1, -1, kSongRows);

            if (i < 0 || i >= kSongRows)
                continue;

            // A row beyond the song's length is kept all the same.
            auto& ligne = song.rows[(size_t) i];
            ligne.pattern = (int16_t) readIntAttribute (*row, "motif", -2, -2, kMotifBankSize - 1);
            ligne.repeats = (uint8_t) readIntAttribute (*row, "tours", 1, 0, 99);
            ligne.transpose = (int8_t) readIntAttribute (*row, "transp", 0, -64, 63);
            ligne.target = (uint8_t) readIntAttribute (*row, "cible", 0, 0, kSongRows - 1);
            ligne.start = (uint8_t) readIntAttribute (*row, "depart", 0, 0, 63);
            ligne.length = (uint8_t) readIntAttribute (*row, "longueur", 0, 0, kStepsPerPiste);

            // 0 keeps the tempo; any other value lies in the song's tempo range.
            const int bpm = readIntAttribute (*row, "bpm", 0, 0, 300);
            ligne.tempo = (uint16_t) (bpm == 0 ? 0 : std::max (bpm, 30));
            ligne.mutes = (uint8_t) readIntAttribute (*row, "mutes", 0, 0, 63);
        }
    }

    // As a stop while stopped does: the song starts again from its first row.
    song.cursor = SongCursor();
    song.lastSongPattern = -1;
    songRestartPending = false;
}

} // namespace zanto

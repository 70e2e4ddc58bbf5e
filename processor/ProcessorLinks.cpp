#include "ZantoAudioProcessor.h"

#include <cmath>

namespace zanto
{
namespace
{
constexpr int kTempoSyncTicks = 60;          // 1.8 s of 30 ms ticks to find Link peers
constexpr double kTempoEpsilon = 0.005;      // BPM; smaller differences are rounding, not changes
constexpr double kMinBpm = 20.0, kMaxBpm = 300.0; // the range of "seq_bpm"
constexpr double kBarEpsilon = 1.0e-9;       // beats

float rawOf (const std::atomic<float>* raw, float fallback) noexcept
{
    return raw != nullptr ? raw->load() : fallback;
}

int patternOf (const std::atomic<float>* raw) noexcept
{
    const float v = rawOf (raw, 0.0f);
    return v > 0.0f && v < 1.0e6f ? juce::jlimit (0, kMotifBankSize - 1, (int) v) : 0;
}

void setPlainValue (juce::RangedAudioParameter* parameter, float value)
{
    if (parameter != nullptr)
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace

//==============================================================================
// Instance link.

bool ZantoAudioProcessor::setLinkEnabled (bool on)
{
    // The flag keeps the user's choice even when the link cannot start.
    instanceLinkEnabled = on;

    if (! on)
    {
        patternLink.stop();
        return true;
    }

    lastSentPattern = patternOf (patternSelectRaw);
    lastSentTempo = rawOf (seqBpmRaw, -1.0f);
    return patternLink.start();
}

void ZantoAudioProcessor::onLinkTransport (bool play, juce::int64 startNs) noexcept
{
    // The link thread: atomics only. A host that drives the transport keeps
    // its own; in song mode the timer hands the message to the song.
    if (isHostTransport() || liveMode.load())
        return;

    if (play)
    {
        sequencer.startTimeNs.exchange (startNs < 1 ? 0 : startNs);
        sequencer.internalPlaying.exchange (true);
    }
    else
    {
        sequencer.startTimeNs.exchange (0);
        sequencer.internalPlaying.exchange (false);
    }
}

void ZantoAudioProcessor::pollLinks()
{
    syncAbletonTempo();

    if (! instanceLinkEnabled || ! patternLink.isRunning())
        return;

    auto* patternParameter = parameters.getParameter ("pattern_select");
    auto* tempoParameter = parameters.getParameter ("seq_bpm");

    // The pattern this instance shows; in song mode the song's.
    const bool songMode = liveMode.load();
    const int shown = songMode ? juce::jlimit (0, kMotifBankSize - 1, temporaryActive ? temporaryTo : currentPattern.load())
                               : patternOf (patternSelectRaw);
    const float tempo = rawOf (seqBpmRaw, -1.0f);
    bool received = false;

    if (const int incoming = patternLink.pendingPattern.exchange (-1); incoming >= 0 && ! songMode)
    {
        const int pattern = juce::jmin (incoming, kMotifBankSize - 1);
        lastSentPattern = pattern;

        if (pattern != shown)
            setPlainValue (patternParameter, (float) pattern);

        received = true;
    }

    if (const double incoming = patternLink.pendingTempo.exchange (-1.0); incoming > 0.0 && tempoParameter != nullptr)
    {
        // Through the parameter, so a tempo beyond its range ends at its limit.
        setPlainValue (tempoParameter, (float) incoming);
        lastSentTempo = rawOf (seqBpmRaw, -1.0f);
        received = true;
    }

    // A transport message was applied by onLinkTransport when it came in,
    // but for song mode, where the song's transport takes it.
    if (const int play = patternLink.pendingPlay.exchange (-1); play >= 0)
    {
        if (songMode && ! isHostTransport())
        {
            if (play == 1)
            {
                const auto start = patternLink.pendingStart.load();
                sequencer.startTimeNs.store (start < 1 ? 0 : start);
            }

            setLivePlaying (play == 1);
        }

        return;
    }

    // What came in is not echoed back.
    if (received)
        return;

    if (shown != lastSentPattern)
    {
        patternLink.sendPattern (shown);
        lastSentPattern = shown;
    }

    if (! (tempo == lastSentTempo)) // a NaN counts as a change
    {
        patternLink.sendTempo (tempo);
        lastSentTempo = tempo;
    }
}

//==============================================================================
// Ableton Link.

void ZantoAudioProcessor::setAbletonLinkEnabled (bool on)
{
    // Link sync belongs to the standalone: a host has its own tempo.
    if (on && ! isStandalone())
        return;

    abletonSync.store (on);
    tempoSyncCountdown = on ? kTempoSyncTicks : 0;

    // Peers already there on the first tick give their tempo, not take ours.
    if (on)
        lastSyncedTempo = rawOf (seqBpmRaw, 120.0f);

    abletonLink.setEnabled (on);
}

// A state's Ableton flag changes only when it differs; the tempo-sync
// countdown follows it, and the session runs only in the standalone.
void ZantoAudioProcessor::applyAbletonSyncFlag (bool on)
{
    if (on == abletonSync.load())
        return;

    if (isStandalone())
    {
        setAbletonLinkEnabled (on);
        return;
    }

    abletonSync.store (on);
    tempoSyncCountdown = on ? kTempoSyncTicks : 0;
    abletonLink.setEnabled (false);
}

void ZantoAudioProcessor::syncAbletonTempo()
{
    if (! abletonSync.load() || ! isStandalone() || seqBpmRaw == nullptr)
        return;

    const double local = seqBpmRaw->load();

    // Joining: an instrument that finds peers takes the session's tempo, one
    // that stays alone gives the session its own.
    if (tempoSyncCountdown > 0)
    {
        --tempoSyncCountdown;

        if (abletonLink.numPeers() == 0)
        {
            if (tempoSyncCountdown == 0)
                abletonLink.setTempo (local);

            lastSyncedTempo = local;
            return;
        }

        tempoSyncCountdown = 0;
    }

    // Following: a local change goes to the session, a peer's change comes
    // here (within the parameter's range; the session keeps its own).
    const double session = lastLinkTempo.load();

    if (std::abs (local - lastSyncedTempo) > kTempoEpsilon)
    {
        abletonLink.setTempo (local);
        lastSyncedTempo = local;
    }
    else if (session > 0.0 && std::abs (session - local) > kTempoEpsilon)
    {
        setPlainValue (parameters.getParameter ("seq_bpm"), (float) juce::jlimit (kMinBpm, kMaxBpm, session));
        lastSyncedTempo = seqBpmRaw->load();
    }
}

double ZantoAudioProcessor::linkStartBarLine (double beat) noexcept
{
    const double quantum = AbletonLinkState::kQuantum;
    const double bar = quantum * std::ceil ((beat - kBarEpsilon) / quantum);
    return bar - beat < kBarEpsilon ? beat : bar;
}

juce::AudioPlayHead* ZantoAudioProcessor::followAbletonLink (int numSamples) noexcept
{
    const bool wasDriven = sequencer.linkDriven;
    sequencer.linkDriven = false;

    LinkPosition position;

    if (abletonSync.load() && isStandalone())
        position = abletonLink.capture();
    else
        linkCaptureActive = false;

    if (! position.valid)
    {
        // The host's play head again. The standalone's has no tempo, so the
        // last Link tempo would stay in hostTempo: the tempo-synced LFOs and
        // delays go back to the instrument's own tempo instead.
        if (wasDriven)
            hostTempo.store (0.0f);

        return getPlayHead();
    }

    if (! linkCaptureActive)
    {
        linkStartArmed = false;
        linkStarted = false;
        linkCaptureActive = true;
    }

    if (sequencer.internalPlaying.load())
    {
        if (! linkStarted && ! linkStartArmed)
        {
            linkStartBeat = linkStartBarLine (position.beat);
            linkStartArmed = true;
        }

        // The bar line falls into this block: playing starts here.
        const double blockBeats = position.tempo / 60.0 * numSamples / std::max (sampleRate.load(), 1.0);

        if (linkStartArmed && position.beat + blockBeats > linkStartBeat)
        {
            linkStartArmed = false;
            linkStarted = true;
        }

        teteLink.set (linkStarted, linkStarted ? position.beat - linkStartBeat : 0.0, position.tempo);
    }
    else
    {
        linkStartArmed = false;
        linkStarted = false;
        teteLink.set (false, 0.0, position.tempo);
    }

    lastLinkTempo.store (position.tempo);
    sequencer.linkDriven = true;
    return &teteLink;
}

} // namespace zanto

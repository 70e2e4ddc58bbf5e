#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace zanto
{

/** The play head the sequencer follows while Ableton Link drives the
    standalone: playing from the bar line the start was armed on, with the
    session's tempo. It reports the quarter-note position, the tempo and
    whether it plays, nothing else.

    Audio thread only: the audio callback writes it and reads it back in the
    same block. */
class TeteLink : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override;

    void set (bool isPlaying, double quarterNotes, double bpm) noexcept
    {
        playing = isPlaying;
        ppqPosition = quarterNotes;
        tempo = bpm;
    }

    bool playing = false;
    double ppqPosition = 0.0;
    double tempo = 120.0;
};

} // namespace zanto

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace zanto
{

constexpr int kNumHostParameters = 449;
constexpr int kHostParametersPerTrack = 72;

/** Builds the 449 host parameters of one instance, flat and in host index
    order: 72 per track (machine, P1..P8, AMP, LEV, FLTR, FX, the three LFOs,
    the modulation assignments), then kit level, sequencer, pattern, the six
    output routings and the six effect inputs.

    machineChoice holds the six per-track machine choices that the processor
    owns. The value-text function of every t<n>_p<k> parameter keeps a pointer
    to element n - 1 and loads it atomically each time a text is asked for, so
    the array must outlive the parameters: the processor declares it before
    its parameter tree.

    Called once on the message thread; the value-text functions may then be
    called from any thread and write nothing. */
juce::AudioProcessorValueTreeState::ParameterLayout
    createParameterLayout (const std::array<std::atomic<int>, 6>& machineChoice);

/** The host text of knob 0..7 of a machine's SYNTH page at value v: an em
    dash for an unused knob, lround (v) - 64 for a bipolar one, the flagged
    text for an FM frequency knob, lround (v) otherwise (choice knobs show
    their number). The machine index passes through usableMachineIndex. */
juce::String synthParamText (int machine, int knob, float value);

/** The choice text of the stepped LFO knobs PAGE (0), TRIG (2), WAVE (3) and
    MULT (4) at value 0..127; empty for the other knobs. */
juce::String lfoChoiceText (int knob, float value);

} // namespace zanto

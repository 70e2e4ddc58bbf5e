#pragma once

#include <array>
#include <functional>
#include <vector>

namespace zanto
{
class Machine;
}

namespace zanto::test
{

/** Offline audio: one or two channels of floats. */
struct Audio
{
    double sampleRate = 48000.0;
    std::vector<float> left, right;

    int size() const { return static_cast<int> (left.size()); }
};

/** How to render a machine offline. The knob values are sent before every
    block, as the track chain does. */
struct MachineRender
{
    double sampleRate = 48000.0;
    int blockSize = 256;
    int numSamples = 48000;
    float frequencyHz = 440.0f;
    float velocity = 1.0f;
    std::array<float, 8> knobs {};
    bool stereo = false;                  // renderStereo instead of render
    std::function<void (int sampleIndex)> beforeBlock; // optional per-block hook
};

/** Prepares the machine, sends the knobs, starts a note and renders
    spec.numSamples samples in blocks of spec.blockSize. */
Audio renderMachine (Machine& machine, const MachineRender& spec);

/** Renders further samples of an already playing machine. */
Audio continueMachine (Machine& machine, const MachineRender& spec, int numSamples);

/** 440 * 2^((note - 69) / 12). */
float noteToHz (float midiNote);

/** The pitch a TUNE knob (bipolar, 64 centre) should give: up to a semitone
    down at 0 and just under one up at 127. Written out here, not taken from
    the engine, so the machines are checked against an independent reference. */
float tunedPitch (float frequencyHz, float tuneKnob);

} // namespace zanto::test

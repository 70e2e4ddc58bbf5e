#pragma once

#include "DpWaveTable.h"
#include "Machine.h"
#include "SwOsc.h"

namespace zanto
{

/** DP-CHOIR: four voices (the root and three intervals) on one wave of the
    shared table, each a pair of oscillators detuned up and down, spread
    across the stereo field.

    Knobs: 0..2 PCH2..PCH4 the intervals of voices 2..4 (0 silent, 1..49 a
    shift of -24..+24 semitones with 25 the root, 50.. chord ratios 1.2, 1.25,
    4/3 and from 53 on a fifth), 3 WAVE (0..31), 4 unused, 5 CHRL and 6 CHRW
    detune of each pair (up to 25 cents either way when both are full), CHRW
    also the stereo width, 7 TUNE.

    A stereo machine: the track chain calls renderStereo(); render() gives
    the mid signal. Pitch and level of every oscillator glide across each
    block. Audio-thread calls never allocate. */
class DpDens final : public Machine
{
public:
    DpDens();

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    void setParam (int knob, float value) override { storeKnobValue (knobValues, knob, value); }
    void noteOn (float frequencyHz, float velocity) override;
    void noteOff() override { gate = false; }
    void setFrequency (float frequencyHz) override { frequency = frequencyHz; }
    void render (float* out, int n) override;
    bool isActive() const override { return gate; }

    bool isStereo() const override { return true; }
    void renderStereo (float* left, float* right, int n) override;

private:
    static constexpr int kNumVoices = 4;
    static constexpr int kNumOscillators = 2 * kNumVoices; // even slot tuned up, odd slot down

    /** Block set-up shared by both renders; returns the wave to play. */
    const std::int16_t* setUpBlock (int n) noexcept;

    template <bool stereo>
    void renderBlock (float* left, float* right, int n) noexcept;

    SwOsc oscillators[kNumOscillators] {};
    const DpWaveTable& table;
    float knobValues[8] {};
    double sampleRate = 48000.0;
    float frequency = 0.0f;
    bool gate = false;
};

} // namespace zanto

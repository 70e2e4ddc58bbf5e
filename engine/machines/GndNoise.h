#pragma once

#include "Machine.h"

#include <cstdint>

namespace zanto
{

/** GND-NOISE: pitched, coloured noise, mono or stereo.

    A new noise value is drawn at 512 times the note frequency (at most once
    a sample), so high notes give white noise and low notes a stepped grain
    that follows the keyboard. ST mixes in a copy 29 samples old (with
    opposite signs on the two sides in stereo), which combs the mono sound
    and widens the stereo one. Nine first-order shelves tilt the spectrum
    from white (RED 0) through -3 dB per octave (64) to -6 dB per octave
    (127), with a make-up gain.

    Knobs: 0 ST, 1 RED, 2 STON (stereo from 64), 7 TUNE; 3..6 do nothing.

    The generator starts from the same state in every new object and is
    never reset, so two fresh machines played alike give the same noise,
    and the sequence runs on across prepare and reset. Audio-thread calls
    never allocate. */
class GndNoise final : public Machine
{
public:
    GndNoise() = default;

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    void setParam (int knob, float value) override { storeKnobValue (knobValues, knob, value); }
    void noteOn (float frequencyHz, float velocity) override;
    void noteOff() override { active = 0; }
    void setFrequency (float frequencyHz) override { frequency = frequencyHz; }
    void render (float* out, int n) override { renderNoise (out, nullptr, n); }
    bool isStereo() const override;
    void renderStereo (float* left, float* right, int n) override { renderNoise (left, right, n); }
    bool isActive() const override { return active != 0; }

    /** Make-up gain of the current colour: 1 at RED 0, about 48.7 at 127. */
    float outputGain() const noexcept { return gain; }

private:
    static constexpr int kNumSections = 9;
    static constexpr int kRingSize = 64;
    static constexpr int kRingReadOffset = 35; // reads the value written 29 samples earlier

    /** y = g (x - d x1) + c y1: unity at 0 Hz, a shelf between its pole and zero. */
    struct ShelfSection
    {
        float g = 1.0f, d = 0.0f, c = 0.0f, x1 = 0.0f, y1 = 0.0f;

        float process (float x) noexcept
        {
            const float y = g * (x - d * x1) + c * y1;
            x1 = x;
            y1 = y;
            return y;
        }
    };

    void restart() noexcept;
    void updateNoiseColour() noexcept;
    void renderNoise (float* left, float* right, int n) noexcept;

    float knobValues[8] {};
    ShelfSection leftSections[kNumSections], rightSections[kNumSections];
    float ring[kRingSize] {};
    int writeIndex = 0;
    std::uint32_t generator = 0x1D2E3F4Bu; // set only here: reset keeps the sequence going
    float held = 0.0f;
    float holdAccumulator = 1.0f;          // the first sample draws a value
    double sampleRate = 48000.0;
    float frequency = 0.0f;
    float gain = 1.0f;
    float colour = -1.0f;                  // the colour the sections were computed for
    int active = 0;
};

} // namespace zanto

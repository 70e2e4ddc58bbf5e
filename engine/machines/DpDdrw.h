#pragma once

#include "DpWaveTable.h"
#include "Machine.h"

namespace zanto
{

/** DP-MORPH: two oscillators on waves of the shared table, each crossfading
    to a newly chosen wave over a set time, each with its own bit-depth
    reduction, mixed together.

    Knobs: 0 WAV1 and 2 WAV2 the waves of oscillators A and B, 1 MIX (A at 0,
    B at 127), 3 TIME crossfade time (immediate at 0, 5 ms to 2 s), 4 BR1 and
    6 BR2 bit reduction of A and B (from 12 bits down to two levels),
    5 WID pitch of B from unison to two octaves up, 7 TUNE.

    A note never resets the oscillators. Audio-thread calls never allocate. */
class DpDdrw final : public Machine
{
public:
    DpDdrw();

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    void setParam (int knob, float value) override { storeKnobValue (knobValues, knob, value); }
    void noteOn (float frequencyHz, float velocity) override;
    void noteOff() override { gate = false; }
    void setFrequency (float frequencyHz) override { frequency = frequencyHz; }
    void render (float* out, int n) override;
    bool isActive() const override { return gate; }

private:
    struct Oscillator
    {
        float phase = 0.0f;
        int previousWave = 0;
        int currentWave = 0;
        float crossfade = 1.0f; // 0..1 from the previous wave to the current one

        /** A new choice restarts the crossfade from wherever the sound is
            going now; a crossfade under way is cut short. */
        void choose (int wave) noexcept;
    };

    Oscillator oscA, oscB;
    const DpWaveTable& table;
    float knobValues[8] {};
    double sampleRate = 48000.0;
    float frequency = 0.0f;
    bool gate = false;
};

} // namespace zanto

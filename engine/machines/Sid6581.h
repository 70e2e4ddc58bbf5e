#pragma once

#include "Machine.h"

#include <cstdint>

namespace zanto
{

/** Which parts of the analog chip model a SID machine adds to the plain
    digital voice. Fixed when the machine is built: SID-6581 has none,
    SID-2 has all three. */
struct SidConfig
{
    bool analogStage = false; // 35 % plain saw blend, resistor-ladder DAC and biased soft clipper
    bool drift = false;       // 0.9 Hz pitch drift, per-sample pitch jitter, output noise
    bool lofi = false;        // 6 kHz sample-and-hold with eighth-step quantisation
};

/** SID-6581 and SID-2: one voice of the classic 8-bit home-computer sound
    chip. A phase-accumulator oscillator with 12-bit triangle, saw, pulse,
    combined and noise waves, pulse-width modulation, and hard sync and ring
    modulation against a second oscillator, followed by a 5 Hz DC blocker.

    Knobs: 0 PW pulse width (bipolar), 1 PWAD depth of the 0.8 Hz width LFO,
    2 PWRS restart of that LFO at each note (ON from 64), 3 WAVE (TRI, SAW,
    PULS, MIX, NOIS), 4 MOD (OFF, RING, SYNC, R+S), 5 MSRC modulator source
    (MFRQ knob, or the previous track's pitch), 6 MFRQ modulator frequency
    (three octaves either side of the note), 7 TUNE.

    With MSRC on the previous track and that track silent, sync and ring are
    off. The machine has no envelope and ignores velocity.

    The DAC table and its clipped levels are built by the constructor (message
    thread), so the audio thread only looks them up; audio-thread calls never
    allocate. */
class Sid6581 final : public Machine
{
public:
    static constexpr int kDacCodes = 4096; // 12-bit codes

    explicit Sid6581 (SidConfig config);

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    void setParam (int knob, float value) override { storeKnobValue (knobValues, knob, value); }
    void noteOn (float frequencyHz, float velocity) override;
    void noteOff() override { active = false; }
    void setFrequency (float frequencyHz) override { frequency = frequencyHz; }
    void setSyncFrequency (float hz) override { syncFrequency = hz; }
    void render (float* out, int n) override;
    bool isActive() const override { return active; }

    /** The ladder DAC's output for a 12-bit code, -1 at code 0 to +1 at 4095. */
    float dacLevel (int code) const noexcept { return dacTable[code < 0 ? 0 : (code >= kDacCodes ? kDacCodes - 1 : code)]; }

private:
    static constexpr int kLofiSteps = 32; // eighth steps covered by the table: beyond what the blocker can reach

    struct BlockSetup;

    float lofiLevel (float z) const noexcept;

    using Kernel = void (Sid6581::*) (float*, int, const BlockSetup&);

    // The per-sample loop, built once for every wave and configuration so
    // that neither is tested per sample.
    template <int wave, bool analogStage, bool drift, bool lofi>
    void renderKernel (float* out, int n, const BlockSetup& block);

    template <bool analogStage, bool drift, bool lofi>
    void chooseKernels();

    float knobValues[8] {};
    float dacTable[kDacCodes] {};
    float clippedDac[kDacCodes] {}; // the biased soft clipper applied to each DAC level
    float lofiLevels[2 * kLofiSteps + 1] {}; // soft-clipped eighth steps -kLofiSteps..kLofiSteps
    SidConfig config;
    Kernel kernels[5] {}; // by wave index, for this configuration

    std::uint32_t noiseState = 0x5A17C0DEu; // never reseeded: the noise runs on across resets
    std::uint32_t driftState = 0x0DDC10C4u; // restarted by prepare and reset
    float driftPhase = 0.0f;                // cycles of the 0.9 Hz drift LFO
    float lofiAccumulator = 1.0f;
    float lofiHeld = 0.0f;

    double sampleRate = 48000.0;
    float masterPhase = 0.0f;
    float slavePhase = 0.0f;
    float masterIncrement = 0.0f; // kept from block to block for the ramps
    float slaveIncrement = 0.0f;
    float pwmPhase = 0.0f;
    float noiseValue = 0.0f;
    float noiseClock = 1.0f;
    float dcInput = 0.0f;
    float dcOutput = 0.0f;
    float frequency = 0.0f;
    float syncFrequency = 0.0f; // previous track's pitch in Hz, 0 without one
    bool active = false;
};

} // namespace zanto

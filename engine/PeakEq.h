#pragma once

namespace zanto
{

/** The track's one peaking EQ band: Q 1, 30 Hz .. 16 kHz, -36 .. +36 dB.

    A gain within 0.01 dB of 0 bypasses the band; the state then waits,
    untouched, for the band to come back. Audio thread only: beginBlock() once
    per block, tick() per sample. Nothing allocates. */
struct PeakEq
{
    double sampleRate = 48000.0;
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f; // normalised by a0
    float s1 = 0.0f, s2 = 0.0f;
    bool bypass = true;

    // The knobs the band was last set up from: unchanged knobs keep the
    // coefficients (and the bypass) without the block's four library calls.
    float shapeEqf = 0.0f, shapeEqg = 0.0f;
    bool shapeCurrent = false; // false until the first block at this rate

    void prepare (double newSampleRate) noexcept;

    /** eqf 0..127 (centre), eqg -64..63 (gain). The state carries over. */
    void beginBlock (float eqf, float eqg) noexcept;

    void reset() noexcept
    {
        s1 = 0.0f;
        s2 = 0.0f;
    }

    float tick (float x) noexcept
    {
        if (bypass)
            return x;

        Runner runner (*this);
        const float y = runner.process (x);
        runner.finish();
        return y;
    }

    /** The band held in locals over a loop of samples, so stores into audio
        buffers cannot alias it; only while the band is not bypassed. */
    struct Runner
    {
        explicit Runner (PeakEq& e) noexcept
            : eq (e), b0 (e.b0), b1 (e.b1), b2 (e.b2), a1 (e.a1), a2 (e.a2), s1 (e.s1), s2 (e.s2) {}

        // transposed direct form II
        float process (float x) noexcept
        {
            const float y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            return y;
        }

        void finish() noexcept
        {
            eq.s1 = s1;
            eq.s2 = s2;
        }

        PeakEq& eq;
        float b0, b1, b2, a1, a2, s1, s2;
    };
};

} // namespace zanto

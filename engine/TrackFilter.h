#pragma once

#include "SvfStage.h"

#include <cmath>
#include <cstdint>

namespace zanto
{

/** The track's band filter: two high-pass and two low-pass state-variable
    stages in series, with their own attack/decay envelope moving the band and
    the DIST input gain or drive in front.

    The band starts two octaves below the key frequency at base 0, rises one
    octave per 8 base units and is wdth/8 octaves wide; the envelope raises
    both edges by bofs and widens the band by wofs. The first stage of each
    pair has Q 0.5, the second the resonance hpq/lpq (Q 0.707 .. 18).

    Audio thread only: beginBlock() once per block, tick() per sample; the
    coefficients follow the envelope every 16 samples. prepare() may be called
    from any thread before the chain runs. Nothing allocates. */
struct TrackFilter
{
    /** The block's filter knobs (raw values; dist -64..63) and key frequencies.
        A low-pass key of 0 or less follows the high-pass key. */
    struct Params
    {
        float base = 0.0f, wdth = 127.0f, hpq = 0.0f, lpq = 0.0f;
        float fatk = 0.0f, fdec = 0.0f, bofs = 0.0f, wofs = 0.0f, dist = 0.0f;
        float hpKeyHz = 261.6256f, lpKeyHz = 261.6256f;
    };

    SvfStage highPass1, highPass2, lowPass1, lowPass2;

    float base = 0.0f, wdth = 127.0f, hpq = 0.0f, lpq = 0.0f;
    float fatk = 0.0f, fdec = 0.0f, bofs = 0.0f, wofs = 0.0f, dist = 0.0f;
    float hpKeyHz = 261.6256f, lpKeyHz = 261.6256f;

    double sampleRate = 48000.0;
    float envValue = 0.0f;       // 0..1
    float envAttackStep = 1.0f;
    float envDecayFactor = 0.0f;
    float inputGain = 1.0f;      // DIST below 0: down to -24 dB
    float drive = 1.0f;          // DIST above 0: up to +24 dB into tanh
    bool envAttacking = false;
    int32_t coefCountdown = 0;
    float driveNormaliser = 1.0f; // 1 / tanh (drive), so full scale stays full scale

    // What the stages' coefficients were last worked out from: band start
    // and width, the two keys and the two resonances. While none of them
    // moves (no envelope offsets, or an envelope at rest) a refresh keeps the
    // coefficients instead of taking two tangents again.
    float shapeBase = 0.0f, shapeWidth = 0.0f, shapeHighKey = 0.0f, shapeLowKey = 0.0f;
    float shapeHpq = 0.0f, shapeLpq = 0.0f;
    bool shapeCurrent = false; // false until the first refresh at this rate

    void prepare (double newSampleRate) noexcept;

    /** Once per block; the coefficients are recomputed on the next tick. */
    void beginBlock (const Params& p) noexcept;

    /** Clears the stages and the envelope. */
    void reset() noexcept;

    /** Starts the filter envelope's attack from 0 (a new note). */
    void restartEnvelope() noexcept
    {
        envValue = 0.0f;
        envAttacking = true;
    }

    float tick (float x) noexcept
    {
        beginRun (1);
        Runner runner (*this);
        const float y = runner.process (x);
        runner.finish();
        return y;
    }

    /** Starts the next run of samples that share one set of coefficients,
        at most maxLength long: moves the envelope on over the whole run (its
        first sample's value sets the coefficients, as tick() would) and
        returns the run's length. Then process the run with a Runner. */
    int beginRun (int maxLength) noexcept
    {
        moveEnvelope();

        if (coefCountdown <= 0)
        {
            refreshCoefficients();
            coefCountdown = kCoefficientInterval;
        }

        const int run = coefCountdown < maxLength ? coefCountdown : maxLength;
        for (int i = 1; i < run; ++i)
            moveEnvelope();

        coefCountdown -= run;
        return run;
    }

    /** The four stages and the input gain held in locals over a run, so
        stores into audio buffers cannot alias them: construct after
        beginRun(), process the run's samples in order, then finish(). */
    struct Runner
    {
        explicit Runner (TrackFilter& f) noexcept
            : filter (f), highPass1 (f.highPass1), highPass2 (f.highPass2), lowPass1 (f.lowPass1), lowPass2 (f.lowPass2),
              inputGain (f.inputGain), drive (f.drive), driveNormaliser (f.driveNormaliser)
        {
        }

        float process (float x) noexcept
        {
            x *= inputGain;
            if (drive > 1.0f)
                x = std::tanh (drive * x) * driveNormaliser;

            x = highPass1.highPass (x);
            x = highPass2.highPass (x);
            x = lowPass1.lowPass (x);
            return lowPass2.lowPass (x);
        }

        void finish() noexcept
        {
            filter.highPass1 = highPass1;
            filter.highPass2 = highPass2;
            filter.lowPass1 = lowPass1;
            filter.lowPass2 = lowPass2;
        }

        TrackFilter& filter;
        SvfStage highPass1, highPass2, lowPass1, lowPass2;
        float inputGain, drive, driveNormaliser;
    };

    static constexpr int32_t kCoefficientInterval = 16; // samples between coefficient updates

private:
    void moveEnvelope() noexcept
    {
        if (envAttacking)
        {
            envValue += envAttackStep;
            if (envValue >= 1.0f)
            {
                envValue = 1.0f;
                envAttacking = false;
            }
        }
        else
        {
            envValue *= envDecayFactor;
        }
    }

    void refreshCoefficients() noexcept;
};

} // namespace zanto

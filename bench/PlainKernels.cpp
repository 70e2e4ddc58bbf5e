// Plain kernels: the per-sample work of the engine's heaviest stages written
// as flat loops over plain arrays, with nothing of the engine around them.
// They give the engine's figures a yardstick: the engine benchmark beside
// each one does the same work per sample, so the ratio of the two says how
// much the engine's structure costs on top of the arithmetic.

#include "BenchTiming.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
namespace bench = zanto::bench;

constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 256;
constexpr float kPi = 3.14159265f;

/** A steady test input: a 220 Hz sine plus a little noise, one block long,
    so the kernels never pay for making their input. */
std::vector<float> testInput (float level)
{
    std::vector<float> x ((size_t) kBlockSize);
    std::uint32_t seed = 0x2545F491u;

    for (int i = 0; i < kBlockSize; ++i)
    {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        const float noise = (float) (seed >> 8) * (1.0f / 16777216.0f) - 0.5f;
        x[(size_t) i] = level * (std::sin (2.0f * kPi * 220.0f * (float) i / (float) kSampleRate) + 0.1f * noise);
    }

    return x;
}

//==============================================================================
/** One PolyBLEP saw at 220 Hz. */
void plainPolyBlepSaw (benchmark::State& state)
{
    std::vector<float> out ((size_t) kBlockSize);
    const float dt = 220.0f / (float) kSampleRate;
    float phase = 0.0f;

    bench::timeBlocks (state, kBlockSize, [&]
    {
        for (int i = 0; i < kBlockSize; ++i)
        {
            float blep = 0.0f;
            if (phase < dt)
            {
                const float t = phase / dt;
                blep = 2.0f * t - t * t - 1.0f;
            }
            else if (phase > 1.0f - dt)
            {
                const float t = (phase - 1.0f) / dt;
                blep = t * t + 2.0f * t + 1.0f;
            }

            out[(size_t) i] += 2.0f * phase - 1.0f - blep;
            phase += dt;
            if (phase >= 1.0f)
                phase -= 1.0f;
        }

        benchmark::DoNotOptimize (out.data());
    }, kSampleRate);
}

//==============================================================================
/** One trapezoidal 2-pole state-variable low-pass at a fixed cut-off. */
void plainSvf (benchmark::State& state)
{
    const auto input = testInput (0.5f);
    std::vector<float> out ((size_t) kBlockSize);
    const float g = std::tan (kPi * 1000.0f / (float) kSampleRate), k = 0.5f;
    const float a1 = 1.0f / (1.0f + g * (g + k)), a2 = g * a1, a3 = g * a2;
    float ic1 = 0.0f, ic2 = 0.0f;

    bench::timeBlocks (state, kBlockSize, [&]
    {
        for (int i = 0; i < kBlockSize; ++i)
        {
            const float d = input[(size_t) i] - ic2;
            const float y1 = a1 * ic1 + a2 * d;
            const float y2 = ic2 + a2 * ic1 + a3 * d;
            ic1 = 2.0f * y1 - ic1;
            ic2 = 2.0f * y2 - ic2;
            out[(size_t) i] = y2;
        }

        benchmark::DoNotOptimize (out.data());
    }, kSampleRate);
}

//==============================================================================
/** The stages of one mono track in the order the chain runs them: a peaking
    biquad, the filter envelope with cut-offs refreshed every 16 samples and
    four SVF stages (high-pass, resonant high-pass, low-pass, resonant
    low-pass), the amplitude envelope held at full level, the volume, the
    rate reducer, the pan, a ping-pong delay of 0.75 beats with band-passed,
    saturated feedback, and the track level. Per-block values are worked out
    before the sample loop; the delay line is a power of two long. */
void plainTrackChain (benchmark::State& state)
{
    const auto input = testInput (0.5f);
    std::vector<float> left ((size_t) kBlockSize), right ((size_t) kBlockSize);

    constexpr int kLineSize = 262144; // 5.4 s at 48 kHz
    constexpr int kMask = kLineSize - 1;
    std::vector<float> lineLeft ((size_t) kLineSize), lineRight ((size_t) kLineSize);
    int writePos = 0;

    // EQ: +12 dB at 1 kHz, Q 1.
    const float A = std::pow (10.0f, 12.0f / 40.0f), w0 = 2.0f * kPi * 1000.0f / (float) kSampleRate;
    const float alpha = std::sin (w0) * 0.5f, d0 = 1.0f + alpha / A;
    const float eb0 = (1.0f + alpha * A) / d0, eb1 = -2.0f * std::cos (w0) / d0, eb2 = (1.0f - alpha * A) / d0;
    const float ea2 = (1.0f - alpha / A) / d0;
    float es1 = 0.0f, es2 = 0.0f;

    // Filter: four stages sharing one state layout; cut-offs follow an envelope.
    struct Svf { float ic1 = 0.0f, ic2 = 0.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f, k = 2.0f; };
    std::array<Svf, 4> filter;
    float envValue = 1.0f;
    const float envDecay = std::exp (-1.0f / (0.3f * (float) kSampleRate));
    const auto setCutoff = [] (Svf& s, float hz, float damping)
    {
        const float g = std::tan (kPi * hz / (float) kSampleRate);
        s.k = damping;
        s.a1 = 1.0f / (1.0f + g * (g + damping));
        s.a2 = g * s.a1;
        s.a3 = g * s.a2;
    };

    // Delay feedback filters, one high-pass and one low-pass per channel.
    std::array<Svf, 4> feedbackFilters;
    for (int c = 0; c < 2; ++c)
    {
        setCutoff (feedbackFilters[(size_t) c], 80.0f, 1.414f);
        setCutoff (feedbackFilters[(size_t) (2 + c)], 8000.0f, 1.414f);
    }

    const float delaySamples = 0.75f * 0.5f * (float) kSampleRate; // 0.75 beats at 120 BPM
    const float feedback = 0.9f, send = 0.6f;
    float reducerPhase = 1.0f, held = 0.0f;
    const float reducerStep = 0.5f;
    const float volume = 0.64f, level = 0.81f, panLeft = 0.7071f, panRight = 0.7071f;

    bench::timeBlocks (state, kBlockSize, [&]
    {
        for (int start = 0; start < kBlockSize; start += 16)
        {
            envValue *= std::pow (envDecay, 16.0f);
            const float highCut = 200.0f + 800.0f * envValue, lowCut = 1500.0f + 6000.0f * envValue;
            setCutoff (filter[0], highCut, 2.0f);
            setCutoff (filter[1], highCut, 0.5f);
            setCutoff (filter[2], lowCut, 2.0f);
            setCutoff (filter[3], lowCut, 0.3f);

            for (int i = start; i < start + 16; ++i)
            {
                // EQ, transposed direct form II.
                const float xe = input[(size_t) i];
                const float ye = eb0 * xe + es1;
                es1 = eb1 * xe - eb1 * ye + es2;
                es2 = eb2 * xe - ea2 * ye;

                float x = ye;
                for (int s = 0; s < 4; ++s)
                {
                    auto& f = filter[(size_t) s];
                    const float d = x - f.ic2;
                    const float y1 = f.a1 * f.ic1 + f.a2 * d;
                    const float y2 = f.ic2 + f.a2 * f.ic1 + f.a3 * d;
                    f.ic1 = 2.0f * y1 - f.ic1;
                    f.ic2 = 2.0f * y2 - f.ic2;
                    x = s < 2 ? x - f.k * y1 - y2 : y2;
                }

                reducerPhase += reducerStep;
                if (reducerPhase >= 1.0f)
                {
                    reducerPhase -= std::floor (reducerPhase);
                    held = x * volume;
                }

                float l = held * panLeft, r = held * panRight;

                // Delay: fixed time, linear interpolation, ping-pong.
                const float p = (float) writePos - delaySamples + (float) kLineSize;
                const int whole = (int) p;
                const float frac = p - (float) whole;
                const int i0 = whole & kMask, i1 = (whole + 1) & kMask;
                const float echoLeft = lineLeft[(size_t) i0] + frac * (lineLeft[(size_t) i1] - lineLeft[(size_t) i0]);
                const float echoRight = lineRight[(size_t) i0] + frac * (lineRight[(size_t) i1] - lineRight[(size_t) i0]);

                float fed[2] = { echoLeft, echoRight };
                for (int c = 0; c < 2; ++c)
                {
                    for (int s = 0; s < 2; ++s)
                    {
                        auto& f = feedbackFilters[(size_t) (2 * s + c)];
                        const float d = fed[c] - f.ic2;
                        const float y1 = f.a1 * f.ic1 + f.a2 * d;
                        const float y2 = f.ic2 + f.a2 * f.ic1 + f.a3 * d;
                        f.ic1 = 2.0f * y1 - f.ic1;
                        f.ic2 = 2.0f * y2 - f.ic2;
                        fed[c] = s == 0 ? fed[c] - f.k * y1 - y2 : y2;
                    }
                }

                float writeLeft = fed[1] * feedback;
                float writeRight = (l + r) * send * 0.70710677f + fed[0] * feedback;
                if (! (std::abs (writeLeft) <= 1.0f))
                    writeLeft = std::tanh (writeLeft);
                if (! (std::abs (writeRight) <= 1.0f))
                    writeRight = std::tanh (writeRight);

                lineLeft[(size_t) writePos] = writeLeft;
                lineRight[(size_t) writePos] = writeRight;
                writePos = (writePos + 1) & kMask;

                l += echoLeft;
                r += echoRight;
                left[(size_t) i] += level * l;
                right[(size_t) i] += level * r;
            }
        }

        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }, kSampleRate);
}

//==============================================================================
/** The 20-band vocoder: per band two band-pass sections on the modulator,
    an envelope follower, two sections on the carrier, and the band's
    product summed; one array per coefficient and per state across bands. */
void plainVocoderBank (benchmark::State& state)
{
    constexpr int kBands = 20;
    const auto carrier = testInput (0.4f);
    const auto modulator = testInput (0.7f);
    std::vector<float> out ((size_t) kBlockSize);

    alignas (16) float b0[kBands], b2[kBands], a1[kBands], a2[kBands];
    alignas (16) float as1[kBands] {}, as2[kBands] {}, at1[kBands] {}, at2[kBands] {};
    alignas (16) float ss1[kBands] {}, ss2[kBands] {}, st1[kBands] {}, st2[kBands] {};
    alignas (16) float envelopes[kBands] {}, products[kBands];

    for (int b = 0; b < kBands; ++b)
    {
        const double w = 2.0 * 3.141592653589793 * 150.0 * std::pow (53.333332, b / 19.0) / kSampleRate;
        const double alpha = std::sin (w) / 11.52, norm = 1.0 / (1.0 + alpha);
        b0[b] = (float) (alpha * norm);
        b2[b] = (float) (-alpha * norm);
        a1[b] = (float) (-2.0 * std::cos (w) * norm);
        a2[b] = (float) ((1.0 - alpha) * norm);
    }

    const float follow = (float) (1.0 - std::exp (-1000.0 / (kSampleRate * 12.0)));

    bench::timeBlocks (state, kBlockSize, [&]
    {
        for (int i = 0; i < kBlockSize; ++i)
        {
            const float m = modulator[(size_t) i], c = carrier[(size_t) i];

            for (int b = 0; b < kBands; ++b)
            {
                const float ya = b0[b] * m + as1[b];
                as1[b] = as2[b] - a1[b] * ya;
                as2[b] = b2[b] * m - a2[b] * ya;
                const float za = b0[b] * ya + at1[b];
                at1[b] = at2[b] - a1[b] * za;
                at2[b] = b2[b] * ya - a2[b] * za;
                envelopes[b] += (std::abs (za) - envelopes[b]) * follow;

                const float ys = b0[b] * c + ss1[b];
                ss1[b] = ss2[b] - a1[b] * ys;
                ss2[b] = b2[b] * c - a2[b] * ys;
                const float zs = b0[b] * ys + st1[b];
                st1[b] = st2[b] - a1[b] * zs;
                st2[b] = b2[b] * ys - a2[b] * zs;
                products[b] = zs * envelopes[b];
            }

            float sum = 0.0f;
            for (int b = 0; b < kBands; ++b)
                sum += products[b];

            out[(size_t) i] += sum * 8.0f;
        }

        benchmark::DoNotOptimize (out.data());
    }, kSampleRate);
}
} // namespace

BENCHMARK (plainPolyBlepSaw)->Name ("Plain/polyBlepSaw");
BENCHMARK (plainSvf)->Name ("Plain/svf2Pole");
BENCHMARK (plainTrackChain)->Name ("Plain/trackChain");
BENCHMARK (plainVocoderBank)->Name ("Plain/vocoderBank20");

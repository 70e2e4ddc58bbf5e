#pragma once

#include "../StageMath.h"

#include <array>
#include <cstddef>
#include <vector>

namespace zanto
{

/** A four-line feedback delay network: the kit reverb of ZO-RUZUR and the
    tank of FX-VERB. Each sample reads one fractional tap per line, mixes the
    four taps through a 4 x 4 Hadamard matrix (scaled by 0.5, so the mix
    keeps energy), damps each mixed line with a one-pole low-pass and writes
    it back with the feedback gain and the input added.

    Threads: prepare() allocates (message thread or the host's prepare);
    clear() and process() never allocate (audio thread). */
struct ReverbTank
{
    struct Line
    {
        std::vector<float> buffer;
        int length = 0;
        int writePosition = 0;
    };

    static constexpr float kLineSeconds = 0.06f; // every line holds 60 ms, plus 4 samples

    /** Sizes every line to 4 + trunc(sampleRate * 0.06) samples and sets the
        four tap delays (29.7, 37.1, 41.1 and 43.7 ms, spread so that the
        echoes of the lines do not coincide). */
    void prepare (double sampleRate);

    /** Silences the lines and damping states; the taps stay. */
    void clear();

    /** One sample: damping 0..1 is the low-pass coefficient of the lines
        (1 bright), feedback below 1 sets the decay. Returns the four taps. */
    std::array<float, 4> process (float input, float damping, float feedback) noexcept;

    /** The tank held in locals over a loop of samples, so the stores into
        the lines cannot alias its positions and damping states, which then
        stay in registers: construct, process the samples in order (each
        exactly as ReverbTank::process), then finish(). */
    struct Runner
    {
        explicit Runner (ReverbTank& t) noexcept : tank (t), prepared (t.lines[0].length > 0)
        {
            for (int i = 0; i < 4; ++i)
            {
                buffers[i] = t.lines[i].buffer.data();
                lengths[i] = t.lines[i].length;
                positions[i] = t.lines[i].writePosition;
                delays[i] = t.tapDelays[i];
                states[i] = t.dampingStates[i];
            }
        }

        std::array<float, 4> process (float input, float damping, float feedback) noexcept
        {
            std::array<float, 4> t {};

            if (! prepared) // nothing to read
                return t;

            for (int i = 0; i < 4; ++i)
            {
                // Every tap delay is shorter than its line, so one wrap
                // brings the read position into it.
                float r = (float) positions[i] - delays[i];
                if (r < 0.0f)
                    r += (float) lengths[i];

                // r lies in 0..length here (length itself only by rounding),
                // so one compare does what a modulo would.
                const int whole = (int) r;
                const int j = whole < lengths[i] ? whole : whole - lengths[i];
                const int next = j + 1 < lengths[i] ? j + 1 : 0;
                const float* b = buffers[i];
                t[(std::size_t) i] = b[j] + (r - (float) whole) * (b[next] - b[j]);
            }

            const float y[4] = { (t[0] + t[1] + t[2] + t[3]) * 0.5f,
                                 (t[0] - t[1] + t[2] - t[3]) * 0.5f,
                                 (t[0] + t[1] - t[2] - t[3]) * 0.5f,
                                 (t[0] - t[1] - t[2] + t[3]) * 0.5f };

            for (int i = 0; i < 4; ++i)
            {
                // Flushed here, so a silent input lets the loop fall to exact
                // zeros instead of circulating denormals through the lines.
                states[i] = flushTiny (states[i] + (y[i] - states[i]) * damping);
                buffers[i][positions[i]] = states[i] * feedback + input;

                if (++positions[i] >= lengths[i])
                    positions[i] = 0;
            }

            return t;
        }

        void finish() noexcept
        {
            for (int i = 0; i < 4; ++i)
            {
                tank.lines[i].writePosition = positions[i];
                tank.dampingStates[i] = states[i];
            }
        }

        ReverbTank& tank;
        float* buffers[4];
        int lengths[4], positions[4];
        float delays[4], states[4];
        bool prepared;
    };

    Line lines[4];
    float tapDelays[4] {};   // samples
    float dampingStates[4] {};
};

inline std::array<float, 4> ReverbTank::process (float input, float damping, float feedback) noexcept
{
    Runner runner (*this);
    const auto t = runner.process (input, damping, feedback);
    runner.finish();
    return t;
}

} // namespace zanto

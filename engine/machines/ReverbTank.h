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
        exactly as ReverbTank::process), then finish().

        The four lines are four lanes of one vector: every lane does the
        same operations in the same order as a line did on its own, so the
        results are the same to the bit, in about half the instructions. */
    struct Runner
    {
        using Lanes = float __attribute__ ((vector_size (16)));
        using IntLanes = int __attribute__ ((vector_size (16)));

        explicit Runner (ReverbTank& t) noexcept
            : tank (t),
              buffers { t.lines[0].buffer.data(), t.lines[1].buffer.data(), t.lines[2].buffer.data(), t.lines[3].buffer.data() },
              lengths { t.lines[0].length, t.lines[1].length, t.lines[2].length, t.lines[3].length },
              positions { t.lines[0].writePosition, t.lines[1].writePosition, t.lines[2].writePosition, t.lines[3].writePosition },
              floatLengths (__builtin_convertvector (lengths, Lanes)),
              delays { t.tapDelays[0], t.tapDelays[1], t.tapDelays[2], t.tapDelays[3] },
              states { t.dampingStates[0], t.dampingStates[1], t.dampingStates[2], t.dampingStates[3] },
              prepared (t.lines[0].length > 0)
        {
        }

        std::array<float, 4> process (float input, float damping, float feedback) noexcept
        {
            if (! prepared) // nothing to read
                return {};

            // Every tap delay is shorter than its line, so one wrap brings
            // the read position into it; it then lies in 0..length (length
            // itself only by rounding), so one compare does what a modulo
            // would.
            Lanes r = __builtin_convertvector (positions, Lanes) - delays;
            r += r < 0.0f ? floatLengths : Lanes {};
            const IntLanes whole = __builtin_convertvector (r, IntLanes);
            const IntLanes j = whole < lengths ? whole : whole - lengths;
            const IntLanes next = j + 1 < lengths ? j + 1 : IntLanes {};
            const Lanes fraction = r - __builtin_convertvector (whole, Lanes);

            const Lanes here { buffers[0][j[0]], buffers[1][j[1]], buffers[2][j[2]], buffers[3][j[3]] };
            const Lanes after { buffers[0][next[0]], buffers[1][next[1]], buffers[2][next[2]], buffers[3][next[3]] };
            const Lanes t = here + fraction * (after - here);

            // The Hadamard mix, each sum added up in the order
            // t0 (+-) t1 (+-) t2 (+-) t3; subtracting is adding the negation.
            const Lanes first { t[0], t[0], t[0], t[0] };
            const Lanes second { t[1], -t[1], t[1], -t[1] };
            const Lanes third { t[2], t[2], -t[2], -t[2] };
            const Lanes fourth { t[3], -t[3], -t[3], t[3] };
            const Lanes y = (((first + second) + third) + fourth) * 0.5f;

            // Flushed here, so a silent input lets the loop fall to exact
            // zeros instead of circulating denormals through the lines.
            const Lanes damped = states + (y - states) * damping;
            const Lanes magnitude = damped < 0.0f ? -damped : damped;
            states = magnitude < kTinyState ? Lanes {} : damped;

            const Lanes written = states * feedback + input;
            for (int i = 0; i < 4; ++i)
                buffers[i][positions[i]] = written[i];

            positions += 1;
            positions = positions >= lengths ? IntLanes {} : positions;

            return { t[0], t[1], t[2], t[3] };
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
        IntLanes lengths, positions;
        Lanes floatLengths, delays, states;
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

#pragma once

#include <array>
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

    Line lines[4];
    float tapDelays[4] {};   // samples
    float dampingStates[4] {};
};

} // namespace zanto

#include "ReverbTank.h"

#include <algorithm>
#include <cmath>

namespace zanto
{

void ReverbTank::prepare (double sampleRate)
{
    // The single-precision 0.06 multiplied in double: 2883 samples at 48 kHz.
    const int length = 4 + (int) (sampleRate * (double) kLineSeconds);
    static constexpr float tapSeconds[4] = { 0.0297f, 0.0371f, 0.0411f, 0.0437f };

    for (int i = 0; i < 4; ++i)
    {
        lines[i].buffer.resize ((size_t) length, 0.0f);
        lines[i].length = length;
        lines[i].writePosition = 0;
        tapDelays[i] = (float) sampleRate * tapSeconds[i];
    }
}

void ReverbTank::clear()
{
    for (int i = 0; i < 4; ++i)
    {
        std::fill (lines[i].buffer.begin(), lines[i].buffer.end(), 0.0f);
        lines[i].writePosition = 0;
        dampingStates[i] = 0.0f;
    }
}

std::array<float, 4> ReverbTank::process (float input, float damping, float feedback) noexcept
{
    std::array<float, 4> t {};

    if (lines[0].length <= 0) // not prepared: nothing to read
        return t;

    for (int i = 0; i < 4; ++i)
    {
        const auto& line = lines[i];
        float r = (float) line.writePosition - tapDelays[i];

        while (r < 0.0f)
            r += (float) line.length;

        const int j = (int) r % line.length;
        const float* b = line.buffer.data();
        t[(size_t) i] = b[j] + (r - std::floor (r)) * (b[(j + 1) % line.length] - b[j]);
    }

    const float y[4] = { (t[0] + t[1] + t[2] + t[3]) * 0.5f,
                         (t[0] - t[1] + t[2] - t[3]) * 0.5f,
                         (t[0] + t[1] - t[2] - t[3]) * 0.5f,
                         (t[0] - t[1] - t[2] + t[3]) * 0.5f };

    for (int i = 0; i < 4; ++i)
    {
        auto& line = lines[i];
        dampingStates[i] += (y[i] - dampingStates[i]) * damping;
        line.buffer[(size_t) line.writePosition] = dampingStates[i] * feedback + input;

        if (++line.writePosition >= line.length)
            line.writePosition = 0;
    }

    return t;
}

} // namespace zanto

/*
 * Sizes and silences the four delay lines that the inline process() in the header runs on; until
 * prepare() gives them a length, process() returns zeros.
 */
#include "ReverbTank.h"

#include <algorithm>

namespace zanto
{

void ReverbTank::prepare (double sampleRate)
{
    // The single-precision 0.06 multiplied in double: 2883 samples at 48 kHz.
    const int length = 4 + (int) (sampleRate * (double) kLineSeconds);
    // Each must stay below kLineSeconds, because the read position is wrapped only once.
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

} // namespace zanto

#pragma once

#include <cmath>

namespace zanto
{

/** v limited to lo..hi. NaN fails the "above lo" test and gives lo, so a
    hostile host value can never reach a coefficient or a line index. */
inline float limitTo (float v, float lo, float hi) noexcept
{
    return v > lo ? (v < hi ? v : hi) : lo;
}

/** A raw knob value limited to 0..127. */
inline float limitKnob (float v) noexcept
{
    return limitTo (v, 0.0f, 127.0f);
}

/** The knob time curve shared by glide and the envelopes: 0.5 ms at 0 up to
    10 s at 127, the same ratio for every knob step. */
inline float knobTimeSeconds (float v) noexcept
{
    return 0.0005f * std::pow (20000.0f, limitKnob (v) / 127.0f);
}

} // namespace zanto

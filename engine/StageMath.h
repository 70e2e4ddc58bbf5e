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

/** Below this a feedback state is inaudible (-300 dB). Zeroing it keeps a
    decaying tail out of the denormal range, where each multiply costs a
    hundred cycles when the floating-point unit does not flush them (the
    engine run without the processor's audio callback: tests, benchmarks,
    other hosts of the engine). */
constexpr float kTinyState = 1.0e-15f;

inline float flushTiny (float x) noexcept
{
    return std::abs (x) < kTinyState ? 0.0f : x;
}

/** std::round (halves away from zero) without the library call, exact for
    every float: beyond 2^23 (and for NaN and infinities) x is already whole. */
inline float roundHalfAway (float x) noexcept
{
    if (! (std::abs (x) < 8388608.0f))
        return x;

    // Selects rather than branches: the halves fall as the signal does.
    const auto whole = static_cast<float> (static_cast<int> (x)); // truncated, exact
    const float rest = x - whole;                                  // exact too
    const float away = std::abs (rest) >= 0.5f ? 1.0f : 0.0f;
    return std::copysign (whole + std::copysign (away, x), x);
}

/** The knob time curve shared by glide and the envelopes: 0.5 ms at 0 up to
    10 s at 127, the same ratio for every knob step. */
inline float knobTimeSeconds (float v) noexcept
{
    return 0.0005f * std::pow (20000.0f, limitKnob (v) / 127.0f);
}

} // namespace zanto

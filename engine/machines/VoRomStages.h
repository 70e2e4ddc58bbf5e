#pragma once

// The per-sample pieces that every VO-ROM mode shares, kept inline for the
// two files that hold the modes (VoRom.cpp, VoRomBanks.cpp).

#include "VoRom.h"

#include "engine/StageMath.h"

#include <cmath>

namespace zanto
{

/** A vowel position past 4 folds back (5 is 3), then stays in 0..4. */
inline float foldVowel (float x) noexcept
{
    return limitTo (x > 4.0f ? 8.0f - x : x, 0.0f, 4.0f);
}

/** Linear interpolation in a 2048-sample cycle at phase 0..1. The index is
    masked, so no phase can read outside the table. */
inline float readCycle (const float* table, float phase) noexcept
{
    const float x = phase * static_cast<float> (VoRomTables::kTableLength);
    const int i = static_cast<int> (x);
    const float f = x - static_cast<float> (i);
    const float a = table[i & VoRomTables::kTableMask];
    const float b = table[(i + 1) & VoRomTables::kTableMask];
    return a + (b - a) * f;
}

/** Phase advance by an increment below 1, so one wrap always suffices. */
inline float advanceVoicePhase (float phase, float increment) noexcept
{
    phase += increment;
    return phase >= 1.0f ? phase - 1.0f : phase;
}

inline float VoRom::chorusSample (float s, float mix) noexcept
{
    // The three taps read the LFOs a third of a cycle apart (0, 2.0943951 and
    // twice that, in radians): cosines and sines of those offsets, so each
    // tap's sine comes from one sine and cosine of the LFO angle.
    constexpr double cosSpacing[3] = { 1.0, -0.49999999792743177, -0.5000000041451365 };
    constexpr double sinSpacing[3] = { 0.0, 0.8660254049810364, -0.866025401391243 };

    float* buffer = chorusBuffer.data();
    const int length = chorusMask + 1;
    buffer[chorusWrite] = s;

    const double sinA = chorusRotorA.sine, cosA = chorusRotorA.cosine;
    const double sinB = chorusRotorB.sine, cosB = chorusRotorB.cosine;
    float taps = 0.0f;

    for (int j = 0; j < 3; ++j)
    {
        const double lfoA = sinA * cosSpacing[j] + cosA * sinSpacing[j];
        const double lfoB = sinB * cosSpacing[j] + cosB * sinSpacing[j];
        const double delayMs = 7.0 + 1.8 * lfoA + 0.4 * lfoB; // 4.8 .. 9.2 ms

        double position = chorusWrite - delayMs * samplesPerMs;
        if (position < 0.0)
            position += length;

        const int i = static_cast<int> (position);
        const float f = static_cast<float> (position - i);
        const float a = buffer[i & chorusMask];
        const float b = buffer[(i + 1) & chorusMask];
        taps += a + (b - a) * f;
    }

    chorusWrite = (chorusWrite + 1) & chorusMask;

    constexpr double kTwoPi = 2.0 * M_PI;
    chorusLfoA += chorusLfoStepA;
    if (chorusLfoA > kTwoPi)
        chorusLfoA -= kTwoPi;
    chorusLfoB += chorusLfoStepB;
    if (chorusLfoB > kTwoPi)
        chorusLfoB -= kTwoPi;

    chorusRotorA.advance();
    chorusRotorB.advance();

    return taps * mix / 3.0f + s * (1.0f - mix);
}

inline float VoRom::finishSample (float s, const Block& b) noexcept
{
    if (b.gritHold)
    {
        gritHoldPhase += b.holdIncrement;

        if (gritHoldPhase >= 1.0f)
        {
            gritHoldPhase -= 1.0f;
            gritHoldValue = roundHalfAway (s * b.gritLevels) / b.gritLevels;
        }

        s = gritHoldValue;
    }

    if (b.chorusMix > 0.0f)
        s = chorusSample (s, b.chorusMix);

    return s * 0.5f;
}

} // namespace zanto

#pragma once

#include <cstdint>

namespace zanto
{

/*  Names and factors of the small codes stored in the pattern records, as
    the panel shows them and the sequencer plays them. Codes outside a table
    play and show as its first meaning (ALWAYS, 1X, FWD). Any thread.
*/

//==============================================================================
/** Trigger conditions of a step (Pas::condition). Codes 1..9 are a:b, which
    plays when (pass mod b) + 1 = a. */
constexpr int kConditionCount = 16;

constexpr const char* kConditionNames[kConditionCount] = {
    "ALWAYS",
    "1:2", "2:2",
    "1:3", "2:3", "3:3",
    "1:4", "2:4", "3:4", "4:4",
    "FILL", "NOT FILL",
    "PRE", "NOT PRE",
    "1ST", "NOT 1ST"
};

constexpr const char* conditionName (int condition) noexcept
{
    return condition >= 0 && condition < kConditionCount ? kConditionNames[condition] : kConditionNames[0];
}

//==============================================================================
/** Step-rate codes of a track (Piste::speed). */
constexpr int kSpeedCodeCount = 7;

struct SpeedCode
{
    const char* name;
    double factor; // applied to the step rate
};

constexpr SpeedCode kSpeedCodes[kSpeedCodeCount] = {
    { "1/4X", 0.25 },
    { "1/2X", 0.5 },
    { "1X",   1.0 },
    { "2X",   2.0 },
    { "3/4X", 0.75 },
    { "3/2X", 1.5 },
    { "1/8X", 0.125 }
};

constexpr int kDefaultSpeedCode = 2; // 1X

/** Codes in menu order, slowest to fastest. */
constexpr uint8_t kSpeedMenuOrder[kSpeedCodeCount] = { 6, 0, 1, 4, 2, 5, 3 };

constexpr const SpeedCode& speedCode (int code) noexcept
{
    return kSpeedCodes[code >= 0 && code < kSpeedCodeCount ? code : kDefaultSpeedCode];
}

constexpr const char* speedCodeName (int code) noexcept { return speedCode (code).name; }
constexpr double speedCodeFactor (int code) noexcept    { return speedCode (code).factor; }

//==============================================================================
/** Play directions of a track (Piste::direction). */
constexpr int kDirectionCount = 4;

constexpr const char* kDirectionNames[kDirectionCount] = { "FWD", "REV", "PING", "RND" };

constexpr const char* directionName (int direction) noexcept
{
    return direction >= 0 && direction < kDirectionCount ? kDirectionNames[direction] : kDirectionNames[0];
}

} // namespace zanto

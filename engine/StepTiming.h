#pragma once

#include "PatternCodes.h"

#include <cstdint>

namespace zanto
{

/*  The small pure functions that place steps in time: step rates, the order
    in which a direction visits the steps, the per-occurrence random draw of
    probability, and the trigger conditions. Any thread, allocation-free.

    Step counters run below zero (a host may start before bar 1, a segment may
    start inside its pattern), so every division here floors and every
    remainder is taken non-negative: counter -1 of a 16-step FWD track is
    step 15, not step -1.
*/

/** a / b rounded towards minus infinity; b must be positive. */
constexpr int64_t floorDiv (int64_t a, int64_t b) noexcept
{
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

/** The remainder of floorDiv: 0..b-1 for positive b. */
constexpr int64_t floorMod (int64_t a, int64_t b) noexcept
{
    const int64_t r = a % b;
    return r < 0 ? r + b : r;
}

/** Track steps per sixteenth for a speed code (Piste::speed); unknown codes play at 1. */
constexpr double speedFactor (int speedCode) noexcept { return speedCodeFactor (speedCode); }

constexpr uint32_t xorshift32 (uint32_t x) noexcept
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

/** Index 0..length-1 of the step that counter j plays on a track of that
    length and direction (0 FWD, 1 REV, 2 PING, 3 RND; others play FWD).
    RND hashes track and counter, so a given occurrence always picks the same
    step. A length of 0 or less gives 0. */
constexpr int stepIndexFor (int direction, int64_t j, int length, int track) noexcept
{
    if (length <= 0)
        return 0;

    switch (direction)
    {
        case 1:
            return length - 1 - (int) floorMod (j, length);

        case 2:
        {
            if (length <= 1)
                return 0;

            const int64_t cycle = 2 * (int64_t) length - 2; // there and back, ends played once
            const auto m = (int) floorMod (j, cycle);
            return m < length ? m : (int) cycle - m;
        }

        case 3:
        {
            // Counter bits are taken modulo 2^32, so negative counters hash like any other.
            const uint32_t x = ((uint32_t) track * 0xC2B2AE3Du + 0x85EBCA6Bu) ^ ((uint32_t) (uint64_t) j * 0x85EBCA77u);
            return (int) (xorshift32 (x) % (uint32_t) length);
        }

        default:
            return (int) floorMod (j, length);
    }
}

/** A draw in [0, 1) fixed for each track and step occurrence, so a step of
    probability p plays in the same passes every time the song is played. */
constexpr float stepRandom (uint32_t track, uint32_t counter) noexcept
{
    const uint32_t x = (track * 0x9E37u + 0x9E3779B9u) ^ (counter * 0x9E3779B1u);
    return (float) (xorshift32 (x) >> 8) * (1.0f / 16777216.0f);
}

/** Whether a step with this trigger condition (Pas::condition) plays.
    pass = floor (step counter / track length); fill is the held FILL key;
    previous is the result of the last condition evaluated on the track
    (read by PRE and NOT PRE only). */
constexpr bool conditionPlays (int condition, int64_t pass, bool fill, bool previous) noexcept
{
    // a and b of the a:b codes 1..9: plays in passes where pass mod b = a - 1.
    constexpr int ratioA[] = { 1, 2, 1, 2, 3, 1, 2, 3, 4 };
    constexpr int ratioB[] = { 2, 2, 3, 3, 3, 4, 4, 4, 4 };

    if (condition >= 1 && condition <= 9)
        return floorMod (pass, ratioB[condition - 1]) == ratioA[condition - 1] - 1;

    switch (condition)
    {
        case 10: return fill;
        case 11: return ! fill;
        case 12: return previous;
        case 13: return ! previous;
        case 14: return pass == 0;
        case 15: return pass != 0;
        default: return true; // 0 ALWAYS, and codes above the table
    }
}

} // namespace zanto

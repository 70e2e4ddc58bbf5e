#pragma once

#include <algorithm>
#include <cstdint>

namespace zanto
{

/** One song row as the processor cues it for the next segment boundary.

    The sequencer keeps a cue as one atomic 64-bit word so that the audio
    thread sees a cue whole or not at all: bits 0-7 row, 8-14 start step,
    15-21 length, 22-30 tempo, 31-36 the six track mutes, 63 valid; bits 37-62
    are 0. pack() clamps every field into its bits. Any thread. */
struct SongCue
{
    int32_t row = 0;        // song row 0..255
    int32_t startStep = 0;  // step the segment starts at inside its pattern, 0..127
    int32_t length = 0;     // segment length in steps, 0..127; 0 keeps the segment length
    int32_t tempo = 0;      // BPM 0..511; 0 keeps the tempo
    int32_t mutes = 0;      // bit t mutes track t; only the low six bits count

    static constexpr uint64_t validBit = uint64_t (1) << 63;

    constexpr uint64_t pack() const noexcept
    {
        return (uint64_t) std::clamp (row, 0, 255)
             | (uint64_t) std::clamp (startStep, 0, 127) << 8
             | (uint64_t) std::clamp (length, 0, 127) << 15
             | (uint64_t) std::clamp (tempo, 0, 511) << 22
             | (uint64_t) ((uint32_t) mutes & 0x3fu) << 31
             | validBit;
    }

    static constexpr bool isValid (uint64_t word) noexcept { return (word & validBit) != 0; }

    static constexpr SongCue unpack (uint64_t word) noexcept
    {
        SongCue cue;
        cue.row       = (int32_t) (word & 0xffu);
        cue.startStep = (int32_t) ((word >> 8) & 0x7fu);
        cue.length    = (int32_t) ((word >> 15) & 0x7fu);
        cue.tempo     = (int32_t) ((word >> 22) & 0x1ffu);
        cue.mutes     = (int32_t) ((word >> 31) & 0x3fu);
        return cue;
    }
};

} // namespace zanto

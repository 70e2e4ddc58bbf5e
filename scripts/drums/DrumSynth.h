#pragma once

#include <cstdint>
#include <vector>

namespace zanto::drums
{

/** Synthesises the 24 built-in drum sounds: 12-bit values (-2047..2047) in
    16-bit words at 32000 Hz, back to back in the order and lengths of the
    built-in table (romSounds), each normalised near full scale and faded
    to silence at its end.

    Deterministic: fixed noise seeds, and only IEEE-754 basic arithmetic
    (own sine and exponential instead of the C library's, whose last bit may
    differ between platforms), so every build gives the same values. The
    committed resources/drums.bin is this function's output. */
std::vector<int16_t> synthesiseDrums();

/** The same values as the little-endian bytes of resources/drums.bin. */
std::vector<unsigned char> synthesiseDrumBytes();

} // namespace zanto::drums

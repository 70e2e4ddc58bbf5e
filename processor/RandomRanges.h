#pragma once

namespace zanto
{

/** The range, as normalised values, that the random commands give knob 0..7
    of the AMP (1), FLTR (2) or FX (3) page. False for any other page or knob
    and for AMP VOL, which no random or reset command touches, so a random
    sound never jumps in loudness. Pure: any thread. */
bool getRandomRange (int page, int knob, float& minimum, float& maximum) noexcept;

} // namespace zanto

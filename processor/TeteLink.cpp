/*
 * Builds a fresh position from the three stored values each time it is asked.
 */
#include "TeteLink.h"

namespace zanto
{

juce::Optional<juce::AudioPlayHead::PositionInfo> TeteLink::getPosition() const
{
    PositionInfo info;
    info.setIsPlaying (playing);
    info.setPpqPosition (ppqPosition);
    info.setBpm (tempo);
    return info;
}

} // namespace zanto

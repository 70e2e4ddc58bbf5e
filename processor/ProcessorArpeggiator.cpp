#include "ZantoAudioProcessor.h"

namespace zanto
{

// The step notes, MIDI notes, ticks and transport edges that drive the
// arpeggiators are handled where they arrive (ProcessorNotes.cpp,
// ProcessorAudio.cpp); this is the release they share.
void ZantoAudioProcessor::arpReleaseNote (int track, int note, int mode) noexcept
{
    if (track < 0 || track >= kNumTracks)
        return;

    const auto t = (size_t) track;
    auto& state = arpStates[t];
    state.removeNote (note, mode);

    // An arpeggiator that still plays keeps its note sounding until the next tick.
    if (! (state.count > 0 && state.active))
        releaseArpSound (mixer.chains[t], arpSoundingNote[t]);
}

} // namespace zanto

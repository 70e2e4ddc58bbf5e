/*
 * Lends a caller the oversampler's internal 4x buffer to fill, then filters it down and mixes the
 * result into the track. prepare() must come first, as it sizes the buffers and finds that
 * address.
 */
#include "FmOversampler.h"

#include <algorithm>

namespace zanto
{

FmOversampler::FmOversampler()
    : oversampling (1, 2, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple,
                    false,  // maximum quality off
                    false)  // integer latency off
{
}

void FmOversampler::prepare (int maxBlockSize)
{
    maxBlock = std::max (1, maxBlockSize);

    silence.setSize (1, maxBlock);
    silence.clear();
    decimated.setSize (1, maxBlock);
    decimated.clear();

    oversampling.initProcessing (static_cast<size_t> (maxBlock));
    oversampling.reset();
    upsampled = locateUpsampledBuffer();
    // Finding the buffer ran silence through the up-sampling filters, so their state is cleared
    // once more.
    oversampling.reset();
}

float* FmOversampler::locateUpsampledBuffer() noexcept
{
    if (maxBlock < 1)
        return nullptr;

    const juce::dsp::AudioBlock<const float> input (silence.getArrayOfReadPointers(), 1,
                                                    static_cast<size_t> (maxBlock));
    return oversampling.processSamplesUp (input).getChannelPointer (0);
}

void FmOversampler::decimateInto (float* out, int n) noexcept
{
    // The sub-block's length sets how much is decimated: n = 16 consumes 64 samples of the 4x
    // buffer.
    auto block = juce::dsp::AudioBlock<float> (decimated).getSubBlock (0, static_cast<size_t> (n));
    oversampling.processSamplesDown (block);

    const float* result = decimated.getReadPointer (0);
    for (int i = 0; i < n; ++i)
        out[i] += result[i];
}

} // namespace zanto

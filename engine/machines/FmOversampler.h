#pragma once

#include <juce_dsp/juce_dsp.h>

namespace zanto
{

/** Brings an FM machine's 4x body back to the track rate: two half-band
    equiripple FIR stages (JUCE's Oversampling, one channel, 2^2 = 4 times),
    maximum quality and integer latency off.

    The body writes its 4n samples straight into the oversampler's own
    up-sampled buffer, located once in prepare(); nothing is copied and
    nothing is up-sampled, since there is no input to filter.

    Threads: constructed (the filters are designed here) and prepared on the
    message thread; process() and reset() run on the audio thread and never
    allocate. */
class FmOversampler
{
public:
    static constexpr int kFactor = 4;

    FmOversampler();

    /** Sizes everything for blocks of up to maxBlockSize samples (at least 1)
        and clears the filters. */
    void prepare (int maxBlockSize);

    /** Clears the filters. */
    void reset() noexcept { oversampling.reset(); }

    /** True when a block of n samples can be rendered: n is 1 .. the prepared
        maximum. Before prepare() no block can. */
    bool canProcess (int n) const noexcept { return n > 0 && n <= maxBlock; }

    /** Lets body (float* upsampled, int numUpsampled) write 4 * n samples,
        decimates them and adds the n results into out. A block of 0 or fewer
        samples, or longer than prepared, adds nothing and leaves body
        uncalled. */
    template <typename Body>
    void process (float* out, int n, Body&& body) noexcept
    {
        if (! canProcess (n))
            return;

        body (upsampled, kFactor * n);
        decimateInto (out, n);
    }

    int maximumBlockSize() const noexcept { return maxBlock; }

    /** The buffer process() hands to the body. */
    const float* upsampledBuffer() const noexcept { return upsampled; }

    /** Asks the oversampler where its up-sampled buffer lies now, by
        up-sampling a block of silence (which is overwritten by the next
        body anyway). prepare() uses it; tests check that the buffer stays
        where prepare() found it. Null before prepare(). */
    float* locateUpsampledBuffer() noexcept;

private:
    void decimateInto (float* out, int n) noexcept;

    juce::dsp::Oversampling<float> oversampling;
    juce::AudioBuffer<float> silence;    // the cleared block that locates the buffer
    juce::AudioBuffer<float> decimated;  // processSamplesDown's output
    float* upsampled = nullptr;          // 4 * maxBlock samples, owned by the oversampler
    int maxBlock = 0;

    JUCE_DECLARE_NON_COPYABLE (FmOversampler)
};

} // namespace zanto

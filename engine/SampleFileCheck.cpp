/*
 * Walks the chunk list of an audio file and compares what it declares with the real file length
 * and the allowed formats. isSampleFileHeaderSane() recognises the container by its first 12
 * bytes, then checkChunks() steps from one chunk header to the next, reading at most 28 bytes of
 * each body. Format fields go through formatIsSane(), AIFF rates first through extendedToDouble();
 * the first failed check rejects the file.
 */
#include "SampleFileCheck.h"

#include "UserBanks.h"

#include <cmath>
#include <cstring>

namespace zanto
{
namespace
{
// The rate is a double so that the -1 of extendedToDouble() falls below the minimum and fails
// here.
bool formatIsSane (double channels, double rate, int bits)
{
    return channels >= 1 && channels <= kMaxSampleFileChannels
        && rate >= kMinSampleFileRate && rate <= kMaxSampleFileRate
        && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
}

/** The 80-bit extended float of an AIFF rate, or -1 when it is negative or
    not a normal number. */
double extendedToDouble (const unsigned char* b)
{
    if ((b[0] & 0x80) != 0)
        return -1.0;

    const int exponent = ((b[0] & 0x7f) << 8 | b[1]) - 16383;
    uint64_t mantissa = 0;

    for (int i = 2; i < 10; ++i)
        mantissa = (mantissa << 8) | b[i];

    // The exponent limits also turn away infinity and NaN, whose exponent field is all ones.
    if (mantissa == 0 || exponent < -64 || exponent > 64)
        return -1.0;

    // The mantissa holds its integer bit and 63 fraction bits. 44100 Hz is stored as 40 0E AC 44
    // and zeros: exponent 16398 - 16383 = 15, mantissa 0xAC44 * 2^48, times 2^(15 - 63) = 44100.
    return std::ldexp ((double) mantissa, exponent - 63);
}

bool checkChunks (juce::FileInputStream& in, juce::int64 total, bool riff, bool rf64)
{
    juce::int64 position = 12; // container id, size and form type
    bool sawFormat = false;

    // Fewer than 8 bytes left cannot hold a chunk header and are ignored.
    while (position + 8 <= total)
    {
        char id[4] {};
        unsigned char sizeBytes[4] {};

        if (! in.setPosition (position) || in.read (id, 4) != 4 || in.read (sizeBytes, 4) != 4)
            return false;

        // The 32-bit size is widened to 64 bits, so body + size cannot overflow.
        const auto size = (juce::int64) (riff ? juce::ByteOrder::littleEndianInt (sizeBytes)
                                              : juce::ByteOrder::bigEndianInt (sizeBytes));
        const auto body = position + 8;
        const bool audio = std::memcmp (id, riff ? "data" : "SSND", 4) == 0;

        if (body + size > total)
        {
            // A short audio chunk is only read as far as the file goes.
            if (! audio || ! sawFormat)
                return false;

            break;
        }

        unsigned char head[28] {};
        const int headSize = (int) std::min<juce::int64> (size, (juce::int64) sizeof (head));

        if (in.read (head, headSize) != headSize)
            return false;

        if (riff && std::memcmp (id, "fmt ", 4) == 0)
        {
            // The last field read, the bit depth, ends at byte 16.
            if (size < 16)
                return false;

            const auto channels = juce::ByteOrder::littleEndianShort (head + 2);
            const auto rate = juce::ByteOrder::littleEndianInt (head + 4);
            const auto bits = juce::ByteOrder::littleEndianShort (head + 14);

            if (! formatIsSane (channels, rate, bits))
                return false;

            sawFormat = true;
        }
        else if (riff && rf64 && std::memcmp (id, "ds64", 4) == 0)
        {
            if (size < 28)
                return false;

            const auto riffSize = juce::ByteOrder::littleEndianInt64 (head);
            const auto dataSize = juce::ByteOrder::littleEndianInt64 (head + 8);

            // Unsigned comparison: a size with its top bit set counts as huge, not as negative.
            if (riffSize > (uint64_t) total || dataSize > (uint64_t) total)
                return false;
        }
        else if (! riff && std::memcmp (id, "COMM", 4) == 0)
        {
            // The rate's 10 bytes start at offset 8, hence 18.
            if (size < 18)
                return false;

            const auto channels = juce::ByteOrder::bigEndianShort (head);
            const auto bits = juce::ByteOrder::bigEndianShort (head + 6);

            if (! formatIsSane (channels, extendedToDouble (head + 8), bits))
                return false;

            sawFormat = true;
        }

        // A 7-byte chunk at 12 has its body at 20 and the next header at 28. Even an empty chunk
        // moves on by 8, so the walk ends.
        position = body + size + (size & 1); // chunks are padded to an even size
    }

    return sawFormat;
}
} // namespace

bool isSampleFileHeaderSane (const juce::File& file)
{
    juce::FileInputStream in (file);

    if (in.failedToOpen())
        return false;

    const juce::int64 total = in.getTotalLength();
    char header[12] {};

    if (total < 12 || in.read (header, 12) != 12)
        return false;

    const bool rf64 = std::memcmp (header, "RF64", 4) == 0;
    const bool riff = (rf64 || std::memcmp (header, "RIFF", 4) == 0) && std::memcmp (header + 8, "WAVE", 4) == 0;
    const bool aiff = std::memcmp (header, "FORM", 4) == 0
                   && (std::memcmp (header + 8, "AIFF", 4) == 0 || std::memcmp (header + 8, "AIFC", 4) == 0);

    if (! riff && ! aiff)
        return false;

    return checkChunks (in, total, riff, rf64);
}

} // namespace zanto

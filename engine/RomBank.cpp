/*
 * Decodes the embedded drum data into one float memory and wraps the table's rows as a bank.
 * romBank() builds the shared bank through makeRomBank(), which asks drumRomSamples() for the
 * memory; its first call decodes the bytes found by findNamedResource(). The bank's samples are
 * pointers into that memory, not copies.
 */
#include "RomBank.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace zanto
{
namespace resources
{
// Generated at build time from resources/drums.bin.
extern const unsigned char drums_bin[];
extern const int drums_binSize;
} // namespace resources

const char* findNamedResource (const char* name, int& size)
{
    if (name != nullptr && std::strcmp (name, "drums_bin") == 0)
    {
        size = resources::drums_binSize;
        return reinterpret_cast<const char*> (resources::drums_bin);
    }

    size = 0;
    return nullptr;
}

namespace
{
// Each row must start where the last one ended (BD1: 0 + 12800 = SD1's 12800) and the final end
// must equal kRomSampleCount, which keeps the row pointers of makeRomBank() inside the memory.
constexpr bool romTableTilesMemory()
{
    int next = 0;

    for (const auto& row : romSounds)
    {
        if (row.firstSample != next || row.length <= 0)
            return false;

        next += row.length;
    }

    return next == kRomSampleCount;
}

static_assert (romTableTilesMemory(), "the built-in rows must tile the sample memory without gaps");

std::vector<float> decodeDrumRom()
{
    std::vector<float> memory ((size_t) kRomSampleCount, 0.0f);

    int size = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*> (findNamedResource ("drums_bin", size));

    if (bytes == nullptr || size <= 0)
        return memory;

    // A surplus or an odd last byte is ignored.
    const int count = size / 2 < kRomSampleCount ? size / 2 : kRomSampleCount;

    for (int i = 0; i < count; ++i)
    {
        // Little-endian signed 16-bit words holding 12-bit audio.
        const auto word = (uint16_t) (bytes[2 * i] | (bytes[2 * i + 1] << 8));
        // The int16_t cast restores the sign: bytes 01 F8 make 0xF801, which is -2047 and scales
        // to about -1.
        memory[(size_t) i] = (float) (int16_t) word * kRomScale;
    }

    return memory;
}
} // namespace

const float* drumRomSamples()
{
    static const std::vector<float> memory = decodeDrumRom();
    return memory.data();
}

std::shared_ptr<Banque> makeRomBank()
{
    auto bank = std::make_shared<Banque>();
    bank->name = "ROM";
    bank->samples.reserve ((size_t) kRomSoundCount);

    const float* memory = drumRomSamples();

    for (const auto& row : romSounds)
        bank->samples.push_back ({ row.name, memory + row.firstSample, row.length, kRomSampleRate });

    return bank;
}

std::shared_ptr<Banque> romBank()
{
    // The sample memory is complete before this static is, so at exit it is destroyed after it.
    static const std::shared_ptr<Banque> bank = makeRomBank();
    return bank;
}

} // namespace zanto

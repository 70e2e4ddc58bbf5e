/*
 * Checks the built-in drum sounds from the raw bytes up to what they sound like. The embedded
 * resource is compared with a fresh synthesis, its 16-bit words with the decoded float memory, and
 * the bank's samples with the romSounds table that cuts this memory into sounds. The last tests
 * measure level, decay and pitch on single sounds taken out by romSound. Sounds are found by their
 * position in the table, so the order of its rows matters.
 */
#include "engine/RomBank.h"
#include "support/Analysis.h"
#include "scripts/drums/DrumSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace zanto;

namespace
{
// Returns a copy of one sound, cut from the shared sample memory by its table row. The index is
// not checked and must be below kRomSoundCount.
std::vector<float> romSound (int index)
{
    const auto& row = romSounds[index];
    const float* memory = drumRomSamples();
    return { memory + row.firstSample, memory + row.firstSample + row.length };
}

TEST (RomBank, NamedResourceLookup)
{
    // Starting at -1 shows that the lookup itself writes the size, on success and on failure.
    int size = -1;
    EXPECT_NE (findNamedResource ("drums_bin", size), nullptr);
    EXPECT_EQ (size, 543388);

    // The name must match exactly, including case and the underscore. The cast gives the null
    // entry the same type as the strings, which the braced list needs.
    for (const char* name : { "drums", "drums.bin", "DRUMS_BIN", "", static_cast<const char*> (nullptr) })
    {
        size = -1;
        EXPECT_EQ (findNamedResource (name, size), nullptr) << (name != nullptr ? name : "null");
        EXPECT_EQ (size, 0);
    }
}

TEST (RomBank, EmbeddedDataIsWhatTheGeneratorMakes)
{
    // resources/drums.bin is committed; this catches a stale file or a
    // change of the synthesis that was not written back.
    const auto regenerated = drums::synthesiseDrumBytes();
    int size = 0;
    const char* embedded = findNamedResource ("drums_bin", size);

    // The sizes must agree before the bytes are compared, because memcmp reads regenerated.size()
    // bytes from both sides. ASSERT ends the test here if they do not.
    ASSERT_EQ ((size_t) size, regenerated.size());
    EXPECT_EQ (std::memcmp (embedded, regenerated.data(), regenerated.size()), 0)
        << "rebuild resources/drums.bin with the zanto_update_drums target";
}

TEST (RomBank, HasTheTwentyFourSoundsOfTheTable)
{
    const auto bank = romBank();
    ASSERT_NE (bank, nullptr);
    EXPECT_EQ (bank, romBank()) << "one process-wide bank";
    EXPECT_NE (makeRomBank(), bank) << "makeRomBank builds a new one";
    EXPECT_EQ (bank->name, "ROM");
    ASSERT_EQ (bank->samples.size(), 24u);
    // The bank owns no sample data: its entries point straight into the memory of drumRomSamples,
    // as the address checks below confirm.
    EXPECT_TRUE (bank->storage.empty());

    const char* names[] = { "BD1", "SD1", "TOM1", "TOM2", "BONG", "CLAP", "RIM", "COWB", "CHH", "OHH", "RIDE", "CRSH",
                            "BD2", "SD2", "TIMB", "AGGO", "TIMP", "SNAP", "WOOD", "TRIA", "SHAK", "MARA", "WHIS", "BLIP" };

    for (int i = 0; i < 24; ++i)
    {
        const auto& s = bank->samples[(size_t) i];
        EXPECT_EQ (s.name, names[i]);
        EXPECT_EQ (s.data, drumRomSamples() + romSounds[i].firstSample);
        EXPECT_EQ (s.length, romSounds[i].length);
        EXPECT_EQ (s.sampleRate, 32000.0);
    }

    EXPECT_EQ (bank->samples[11].data - drumRomSamples(), 110086);
    EXPECT_EQ (bank->samples[11].length, 34267);
    // The last sound must end exactly where the sample memory ends.
    EXPECT_EQ (romSounds[23].firstSample + romSounds[23].length, kRomSampleCount);
}

TEST (RomBank, DecodesTwelveBitWordsToFullScale)
{
    // This is 1 / 2047 as a float, so the largest word, 2047, decodes to about 1.0.
    EXPECT_EQ (kRomScale, 0.0004885198f);

    int size = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*> (findNamedResource ("drums_bin", size));
    const float* memory = drumRomSamples();
    int largest = 0;

    for (int i = 0; i < kRomSampleCount; ++i)
    {
        // Puts the low byte first, then goes through int16_t to recover the sign: the bytes 0xff
        // 0xff give 65535, which becomes -1.
        const auto v = (int) (int16_t) (uint16_t) (bytes[2 * i] | bytes[2 * i + 1] << 8);
        ASSERT_GE (v, -2047);
        ASSERT_LE (v, 2047);
        ASSERT_EQ (memory[i], (float) v * 0.0004885198f) << "value " << i;
        largest = std::max (largest, std::abs (v));
    }

    // Guards against data that is valid but far too quiet.
    EXPECT_GT (largest, 1900);
}

TEST (RomBank, EveryDrumSoundsPeaksNearFullScaleAndDiesAway)
{
    for (int k = 0; k < kRomSoundCount; ++k)
    {
        SCOPED_TRACE (romSounds[k].name);
        const auto s = romSound (k);
        const int n = (int) s.size();
        const int tenth = n / 10;

        float loudest = 0.0f; // the loudest tenth of the sound

        // The windows overlap by half, so a loud passage is not split between two of them. For
        // CRSH, with 34267 samples, a window is 3426 long and moves by 1713. A sound needs at
        // least 20 samples, or the step would be 0.
        for (int start = 0; start + tenth <= n; start += tenth / 2)
            loudest = std::max (loudest, test::rms (s, start, start + tenth));

        EXPECT_GT (test::peak (s), 0.9f);
        EXPECT_LE (test::peak (s), 1.0f);
        EXPECT_GT (loudest, 0.05f) << "not just a click";
        // The last twentieth must have less than 5 percent of the level of the loudest window.
        EXPECT_LT (test::rms (s, n - n / 20, n), 0.05f * loudest) << "decays by its end";
        EXPECT_LT (std::abs (s.back()), 1.0e-3f);
    }
}

/** The zero-crossing rate of a sound's first half: a crude brightness. */
double crossingsPerSecond (const std::vector<float>& s)
{
    // A full cycle crosses zero twice, hence the division by 2 below. With 1600 samples at 32000
    // per second, half is 800 samples or 0.025 s, so 5 crossings give 100 per second.
    const size_t half = s.size() / 2;
    int crossings = 0;

    for (size_t i = 1; i < half; ++i)
        crossings += (s[i - 1] < 0.0f) != (s[i] < 0.0f) ? 1 : 0;

    return crossings / 2.0 / ((double) half / kRomSampleRate);
}

TEST (RomBank, DrumsSoundLikeTheirNames)
{
    // Low drums have a low fundamental, cymbals and shakers are bright, bells
    // and the whistle sit in between.
    struct Case { const char* name; double loHz, hiHz; };
    const Case cases[] = {
        { "BD1", 35, 120 }, { "BD2", 35, 130 }, { "TIMP", 80, 160 }, { "TOM1", 90, 180 }, { "TOM2", 120, 230 },
        { "BONG", 300, 600 }, { "COWB", 500, 1200 }, { "AGGO", 700, 1300 }, { "WOOD", 800, 1600 },
        { "WHIS", 2000, 2800 }, { "CHH", 6000, 16000 }, { "OHH", 6000, 16000 }, { "CRSH", 4000, 16000 },
        { "RIDE", 4000, 16000 }, { "SHAK", 4000, 16000 }, { "MARA", 4000, 16000 },
    };

    for (const auto& c : cases)
    {
        int index = -1;

        for (int k = 0; k < kRomSoundCount; ++k)
            if (std::strcmp (romSounds[k].name, c.name) == 0)
                index = k;

        // A name missing from the table leaves -1, and the test must stop before that is used as
        // an index.
        ASSERT_GE (index, 0);
        const double rate = crossingsPerSecond (romSound (index));
        EXPECT_GT (rate, c.loHz) << c.name;
        EXPECT_LT (rate, c.hiHz) << c.name;
    }

    // The kicks fall in pitch: their first 25 ms cross faster than 100..200 ms.
    for (const char* kick : { "BD1", "BD2" })
    {
        const auto s = romSound (kick[2] == '1' ? 0 : 12);
        // crossingsPerSecond reads only the first half of what it gets, so both ranges are twice
        // as long as the span measured. 1600 samples cover 25 ms, and 3200 to 9600 cover 100 to
        // 200 ms. Each kick must have at least 9600 samples.
        const std::vector<float> head (s.begin(), s.begin() + 1600), tail (s.begin() + 3200, s.begin() + 9600);
        EXPECT_GT (crossingsPerSecond (head), 1.3 * crossingsPerSecond (tail)) << kick;
    }
}
} // namespace

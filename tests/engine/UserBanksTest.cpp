/*
 * Checks how a tree of audio files becomes banks of mono samples, using files written to disk.
 * Most tests lay out sub-folders under a temporary root, call scanUserBanks on it and compare the
 * order, names, lengths and storage of the banks returned; the hostile-file test builds its
 * headers byte by byte, because a proper writer would not produce them. The prefix and file-order
 * rules are also checked alone, through tables and without files. The cache tests derive from the
 * same fixture and point HOME at its root, so that userSamplesFolder and userBanks work inside the
 * temporary folder until teardown puts HOME back.
 */
#include "engine/UserBanks.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace zanto;

namespace
{
using SampleFn = std::function<float (int channel, int index)>;

// 0.25 is exact in binary floating point, so the caching test can compare a sample read back from
// a 32-bit float WAV with plain equality.
float quiet (int, int) { return 0.25f; }

/** Writes a real audio file with JUCE's own writers: WAV (32-bit float, so
    values read back exactly) or AIFF (24-bit). */
void writeAudioFile (const juce::File& file, int channels, double rate, int frames,
                     const SampleFn& value = quiet)
{
    // The match ignores case, so "gong.Aiff" gets the AIFF writer; names with other extensions,
    // such as "LOOP.WAV", are written as WAV.
    const bool aiff = file.hasFileExtension ("aif;aiff");
    std::unique_ptr<juce::AudioFormat> format;

    if (aiff)
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    // JUCE opens an existing file for output at its end. Without this delete, rewriting a file, as
    // the rescan test does, would append a second file after the first.
    file.deleteFile();
    auto stream = file.createOutputStream();
    // An ASSERT in a helper returns from the helper alone: the test is marked as failed, but its
    // body carries on with the next statement.
    ASSERT_NE (stream, nullptr) << file.getFullPathName();

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), rate, (unsigned int) channels, aiff ? 24 : 32, {}, 0));
    // createWriterFor takes over the stream only when it succeeds. On null the unique_ptr still
    // owns the stream and must delete it, so the release has to come after this check.
    ASSERT_NE (writer, nullptr);
    stream.release(); // the writer owns it now

    juce::AudioBuffer<float> buffer (channels, frames);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, value (c, i));

    // The file is complete only once this function returns: destroying the writer finishes the
    // header and closes the stream, so a scan must not start earlier.
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, frames));
}

/** A fresh folder of its own under the system temp folder, deleted afterwards. */
class BankFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A unique name: CTest runs other test processes at the same time.
        root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("zanto-banks-" + juce::Uuid().toString());
        ASSERT_TRUE (root.createDirectory());
    }

    // GoogleTest calls this even after a fatal failure in the test body, so a failed test still
    // removes its folder.
    void TearDown() override { root.deleteRecursively(); }

    // Creates the folder when it is missing and returns an existing one as it is, so table tests
    // can ask for the same name in each round.
    juce::File sub (const juce::String& name) const
    {
        auto folder = root.getChildFile (name);
        folder.createDirectory();
        return folder;
    }

    /** count files named <stem><n>.wav, n from 1, each `frames` long. */
    void fill (const juce::File& folder, const juce::String& stem, int count, int frames = 64) const
    {
        // Padding to two digits turns 1 into "01" and leaves 10 alone, so up to 99 files have
        // names of equal length.
        for (int n = 1; n <= count; ++n)
            writeAudioFile (folder.getChildFile (stem + juce::String (n).paddedLeft ('0', 2) + ".wav"), 1, 44100.0, frames);
    }

    // Keeps the order of the scan, so comparing the result with a list checks order and count as
    // well as names. The bank pointers must not be null.
    static std::vector<std::string> bankNames (const std::vector<std::shared_ptr<Banque>>& banks)
    {
        std::vector<std::string> names;

        for (const auto& b : banks)
            names.push_back (b->name);

        return names;
    }

    static std::vector<std::string> sampleNames (const Banque& bank)
    {
        std::vector<std::string> names;

        for (const auto& s : bank.samples)
            names.push_back (s.name);

        return names;
    }

    juce::File root;
};

using Names = std::vector<std::string>;

//==============================================================================
TEST_F (BankFolder, TwentyFourFilesMakeOneBankAndTwentyFiveMakeTwo)
{
    // A bank holds at most 24 samples, and a number is added to its name only when the folder
    // needs more than one: 49 files split into 24 + 24 + 1 and give "Kicks 1" to "Kicks 3".
    struct Case { int files; Names banks; std::vector<size_t> sizes; };
    const Case cases[] = {
        { 1, { "Kicks" }, { 1 } },
        { 24, { "Kicks" }, { 24 } },
        { 25, { "Kicks 1", "Kicks 2" }, { 24, 1 } },
        { 49, { "Kicks 1", "Kicks 2", "Kicks 3" }, { 24, 24, 1 } },
    };

    for (const auto& c : cases)
    {
        auto folder = sub ("Kicks");
        fill (folder, "Kick ", c.files);

        const auto banks = scanUserBanks (root);
        // Must be fatal: equal name lists prove there are as many banks as entries in c.sizes,
        // which the loop below indexes by bank.
        ASSERT_EQ (bankNames (banks), c.banks) << c.files << " files";

        for (size_t b = 0; b < banks.size(); ++b)
        {
            EXPECT_EQ (banks[b]->samples.size(), c.sizes[b]);
            EXPECT_EQ (banks[b]->storage.size(), c.sizes[b]);
        }

        // The next case uses the same folder name. Leftover files would be counted too if a case
        // with fewer files followed one with more.
        folder.deleteRecursively();
    }
}

// Banks are numbered by file position, not by what could be read: files 1 to 24 are bank 1, 25 to
// 48 are bank 2 and 49 to 60 are bank 3, so losing the middle one leaves a gap in the numbers.
TEST_F (BankFolder, ABankWhoseFilesAreAllUnreadableIsDroppedAndItsNumberNotReused)
{
    auto folder = sub ("Junk");

    // Files 25..48 (the second bank) are not audio.
    for (int n = 1; n <= 60; ++n)
    {
        const auto file = folder.getChildFile ("Hit " + juce::String (n).paddedLeft ('0', 2) + ".wav");

        if (n > 24 && n <= 48)
            file.replaceWithText ("not a sound");
        else
            writeAudioFile (file, 1, 48000.0, 32);
    }

    const auto banks = scanUserBanks (root);
    EXPECT_EQ (bankNames (banks), (Names { "Junk 1", "Junk 3" }));
    ASSERT_EQ (banks.size(), 2u);
    EXPECT_EQ (banks[1]->samples.size(), 12u);
    // "Hit 49" is the first file after two groups of 24, and it loses the shared "Hit ". Any other
    // name here would mean that unreadable files had shifted the grouping.
    EXPECT_EQ (banks[1]->samples.front().name, "49");
}

TEST_F (BankFolder, DottedFilesAndFoldersAndOtherTypesAreSkippedAndExtensionsIgnoreCase)
{
    auto kit = sub ("Kit");
    writeAudioFile (kit.getChildFile ("LOOP.WAV"), 1, 44100.0, 100);
    writeAudioFile (kit.getChildFile ("bell.aif"), 1, 44100.0, 100);
    writeAudioFile (kit.getChildFile ("gong.Aiff"), 1, 44100.0, 100);
    // This file, like the ones in "inner" and ".secret", is valid audio, so its place or its
    // leading dot is the sole reason for leaving it out.
    writeAudioFile (kit.getChildFile (".hidden.wav"), 1, 44100.0, 100);
    kit.getChildFile ("notes.txt").replaceWithText ("hello");
    kit.getChildFile ("inner").createDirectory();
    writeAudioFile (kit.getChildFile ("inner").getChildFile ("deep.wav"), 1, 44100.0, 100);

    auto hidden = sub (".secret");
    writeAudioFile (hidden.getChildFile ("a.wav"), 1, 44100.0, 100);

    writeAudioFile (root.getChildFile ("loose.wav"), 1, 44100.0, 100); // not in a sub-folder

    const auto banks = scanUserBanks (root);
    ASSERT_EQ (bankNames (banks), (Names { "Kit" }));
    // The three names share no first letter and so stay whole. The order ignores case: by
    // character code "LOOP" would come first.
    EXPECT_EQ (sampleNames (*banks[0]), (Names { "bell", "gong", "LOOP" }));
}

TEST_F (BankFolder, FoldersAndFilesScanInNaturalOrder)
{
    for (const char* name : { "Kit 10", "Kit 2", "kit 1", "Alpha" })
        writeAudioFile (sub (name).getChildFile ("x.wav"), 1, 44100.0, 16);

    // The folder mixes names in B and T, so no common prefix is cut and the full names show the
    // order. By value 9 comes before 10 and 10 before 100, where plain text order would put "Tom
    // 10" and "Tom 100" before "tom 9".
    auto mixed = sub ("Mixed");

    for (const char* name : { "Tom 10", "tom 9", "Tom 1", "Bell 1", "bell 2", "Tom 100" })
        writeAudioFile (mixed.getChildFile (juce::String (name) + ".wav"), 1, 44100.0, 16);

    const auto banks = scanUserBanks (root);
    EXPECT_EQ (bankNames (banks), (Names { "Alpha", "kit 1", "Kit 2", "Kit 10", "Mixed" }));
    ASSERT_EQ (banks.size(), 5u);
    EXPECT_EQ (sampleNames (*banks[4]), (Names { "Bell 1", "bell 2", "Tom 1", "tom 9", "Tom 10", "Tom 100" }));
}

TEST_F (BankFolder, SampleNamesLoseTheFoldersCommonPrefix)
{
    // The files are listed in the order they are written, the expected names in the order of the
    // scan: BD, SD, CH come back as BD, CH, SD.
    struct Case { std::vector<const char*> files; Names expected; };
    // "Kick 01" and "Kick 02" share "Kick 0", which leaves "1" and "2". "Perc A" and "Perc  B"
    // share "Perc " with one space, which leaves "A" and " B", and the trim then removes the
    // second space.
    const Case cases[] = {
        { { "Kick 01", "Kick 02" }, { "1", "2" } },
        { { "A", "AB" }, { "A", "AB" } },                      // the prefix A would empty A
        { { "Solo Kick" }, { "Solo Kick" } },                  // one name: no prefix
        { { "Kit - BD", "Kit - SD", "Kit - CH" }, { "BD", "CH", "SD" } },
        { { "Kick  ", "Kick 1" }, { "Kick  ", "1" } },          // trims to nothing: whole name
        { { "Perc A", "Perc  B" }, { "A", "B" } },             // trimmed after the cut
    };

    for (const auto& c : cases)
    {
        auto folder = sub ("Names");

        for (const char* stem : c.files)
            writeAudioFile (folder.getChildFile (juce::String (stem) + ".wav"), 1, 44100.0, 16);

        const auto banks = scanUserBanks (root);
        ASSERT_EQ (banks.size(), 1u);
        EXPECT_EQ (sampleNames (*banks[0]), c.expected) << c.files[0];
        // Needed between cases: files left from the previous one would join the bank and change
        // the common prefix.
        folder.deleteRecursively();
    }
}

TEST_F (BankFolder, SamplesAreMixedToMonoKeepTheirRateAndEndInAZero)
{
    auto folder = sub ("Mix");
    writeAudioFile (folder.getChildFile ("stereo.wav"), 2, 96000.0, 1000,
                    [] (int c, int i) { return c == 0 ? (float) i / 1000.0f : -0.25f; });
    writeAudioFile (folder.getChildFile ("trio.wav"), 3, 22050.0, 500,
                    [] (int c, int) { return 0.3f * (float) (c + 1); });
    writeAudioFile (folder.getChildFile ("mono.aiff"), 1, 44100.0, 300,
                    [] (int, int i) { return (i % 2 == 0) ? 0.5f : -0.5f; });

    const auto banks = scanUserBanks (root);
    ASSERT_EQ (banks.size(), 1u);
    const auto& bank = *banks[0];
    ASSERT_EQ (bank.samples.size(), 3u);

    struct Expect { const char* name; int length; double rate; std::function<float (int)> value; };
    // Listed in scan order, so index k serves both arrays. The mix is the mean of the channels:
    // stereo sample 500 is 0.5 / 2 - 0.25 / 2 = 0.125, and each trio sample is 0.1 + 0.2 + 0.3 =
    // 0.6.
    const Expect expected[] = {
        { "mono", 300, 44100.0, [] (int i) { return (i % 2 == 0) ? 0.5f : -0.5f; } },
        { "stereo", 1000, 96000.0, [] (int i) { return (float) i / 1000.0f / 2.0f + -0.25f / 2.0f; } },
        { "trio", 500, 22050.0, [] (int) { return 0.3f / 3.0f + 0.6f / 3.0f + 0.9f / 3.0f; } },
    };

    for (size_t k = 0; k < 3; ++k)
    {
        const auto& s = bank.samples[k];
        const auto& e = expected[k];
        EXPECT_EQ (s.name, e.name);
        ASSERT_EQ (s.length, e.length) << e.name;
        EXPECT_EQ (s.sampleRate, e.rate);
        // length leaves out the extra zero at the end: the mono file has length 300 and 301 stored
        // values. Checking this first makes the read of data[length] below a valid one.
        ASSERT_EQ (bank.storage[k].size(), (size_t) e.length + 1);
        // data is a plain pointer into the bank's own storage, so a sample can be read only while
        // its bank is alive.
        EXPECT_EQ (s.data, bank.storage[k].data());
        EXPECT_EQ (s.data[s.length], 0.0f) << "the trailing zero";

        // A 24-bit step is about 1.2e-7, so 1e-6 leaves room for the AIFF rounding and for float
        // sums taken in another order.
        for (int i = 0; i < s.length; ++i)
            ASSERT_NEAR (s.data[i], e.value (i), 1.0e-6f) << e.name << " sample " << i;
    }
}

TEST_F (BankFolder, LongFilesKeepTheirFirstThirtySeconds)
{
    auto folder = sub ("Long");
    const int frames = 44100 * 40;
    writeAudioFile (folder.getChildFile ("forty.wav"), 1, 44100.0, frames,
                    [] (int, int i) { return (float) (i % 1000) / 1000.0f; });
    writeAudioFile (folder.getChildFile ("short.aif"), 1, 8000.0, 8000 * 29);

    const auto banks = scanUserBanks (root);
    ASSERT_EQ (banks.size(), 1u);
    ASSERT_EQ (banks[0]->samples.size(), 2u);

    const auto& forty = banks[0]->samples[0];
    // 30 s at 44100 Hz is 1323000 of the 1764000 frames written. The last one kept, index 1322999,
    // must read 0.999, which shows that the start of the file is kept. The 29 s file stays whole.
    EXPECT_EQ (forty.length, 1323000);
    EXPECT_NEAR (forty.data[1322999], (float) (1322999 % 1000) / 1000.0f, 1.0e-6f);
    EXPECT_EQ (banks[0]->samples[1].length, 8000 * 29);
}

//==============================================================================
/** Little helpers to hand-build broken files. */
struct Bytes
{
    // Copies exactly four bytes, so shorter ids need their padding space, as in "fmt " and "cue ".
    // Each append returns the object, so a file is written as one chain in byte order.
    Bytes& id (const char* fourCC) { return raw (fourCC, 4); }
    // The integer helpers shift the bytes out one by one, so the file is the same whatever the
    // byte order of the host: low byte first for RIFF, high byte first for AIFF.
    Bytes& le32 (uint32_t v) { const unsigned char b[] = { (unsigned char) v, (unsigned char) (v >> 8), (unsigned char) (v >> 16), (unsigned char) (v >> 24) }; return raw (b, 4); }
    Bytes& le16 (uint16_t v) { const unsigned char b[] = { (unsigned char) v, (unsigned char) (v >> 8) }; return raw (b, 2); }
    Bytes& be32 (uint32_t v) { const unsigned char b[] = { (unsigned char) (v >> 24), (unsigned char) (v >> 16), (unsigned char) (v >> 8), (unsigned char) v }; return raw (b, 4); }
    Bytes& be16 (uint16_t v) { const unsigned char b[] = { (unsigned char) (v >> 8), (unsigned char) v }; return raw (b, 2); }
    Bytes& raw (const void* p, size_t size) { data.append (p, size); return *this; }
    Bytes& zeros (size_t n) { data.setSize (data.getSize() + n, true); return *this; }
    // The byte is i * 37 modulo 256: 0, 37, 74 and so on. As 37 is odd, all 256 values occur
    // before the sequence repeats.
    Bytes& pattern (size_t n) { for (size_t i = 0; i < n; ++i) { const auto b = (unsigned char) (i * 37); raw (&b, 1); } return *this; }

    void save (const juce::File& file) const { file.replaceWithData (data.getData(), data.getSize()); }

    juce::MemoryBlock data;
};

/** A PCM WAV with the given header fields; dataClaim is the data chunk's
    declared size, dataBytes what actually follows. */
Bytes wav (uint16_t channels, uint32_t rate, uint16_t bits, uint32_t dataClaim, size_t dataBytes,
           uint16_t format = 1)
{
    Bytes b;
    // 36 is "WAVE" (4), the fmt chunk (8 + 16) and the data header (8). This size follows the
    // bytes really present, so dataClaim can be wrong on its own.
    b.id ("RIFF").le32 ((uint32_t) (36 + dataBytes)).id ("WAVE");
    // The derived fields may wrap: 65535 channels of 16 bits make a frame of 131070 bytes, stored
    // in 16 bits as 65534, and a rate of 0x80000000 at 16 bits gives 0 bytes a second.
    b.id ("fmt ").le32 (16).le16 (format).le16 (channels).le32 (rate)
        .le32 (rate * channels * (bits / 8u)).le16 ((uint16_t) (channels * bits / 8)).le16 (bits);
    b.id ("data").le32 (dataClaim).pattern (dataBytes);
    return b;
}

/** A WAV whose metadata chunk claims far more than the file holds, ahead of
    a sound data chunk: JUCE's reader would allocate the claimed size. */
Bytes wavWithChunk (const char* chunkId, uint32_t claim)
{
    Bytes b;
    b.id ("RIFF").le32 (200).id ("WAVE");
    b.id ("fmt ").le32 (16).le16 (1).le16 (1).le32 (44100).le32 (88200).le16 (2).le16 (16);
    // Just 16 bytes follow the claimed size. The data chunk after them holds 32 mono 16-bit
    // frames.
    b.id (chunkId).le32 (claim).zeros (16);
    b.id ("data").le32 (64).zeros (64);
    return b;
}

/** An AIFF with the given COMM fields; rateBytes are the 10 bytes of the
    80-bit rate. */
Bytes aiff (uint16_t channels, uint32_t frames, uint16_t bits, const unsigned char (&rateBytes)[10], size_t dataBytes)
{
    Bytes b;
    // AIFF sizes are big-endian. 46 is "AIFF" (4), the COMM chunk (8 + 18) and the SSND header
    // with its two zero fields (8 + 8).
    b.id ("FORM").be32 ((uint32_t) (46 + dataBytes)).id ("AIFF");
    b.id ("COMM").be32 (18).be16 (channels).be32 (frames).be16 (bits).raw (rateBytes, 10);
    b.id ("SSND").be32 ((uint32_t) (8 + dataBytes)).be32 (0).be32 (0).zeros (dataBytes);
    return b;
}

constexpr unsigned char rate44100[10] = { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
constexpr unsigned char rateHuge[10] = { 0x40, 0x1c, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0 }; // about 537 MHz

/** The process's peak address space in kB. It counts memory that was only
    reserved, such as a calloc of gigabytes that is never touched. */
long peakVirtualKilobytes()
{
    // Linux keeps this file. Where it cannot be read the text is empty and the function returns 0,
    // so the growth measured below is 0 as well.
    const auto status = juce::File ("/proc/self/status").loadFileAsString();
    const auto line = status.fromFirstOccurrenceOf ("VmPeak:", false, false).upToFirstOccurrenceOf ("\n", false, false);
    return line.trim().getLargeIntValue();
}

// The number at the start of each file name fixes the scan order and puts the good file first. The
// words after it matter too: the last loop searches the kept names for them to tell which files
// must be refused.
TEST_F (BankFolder, HostileFilesScanWithoutCrashOrHugeAllocation)
{
    auto folder = sub ("Hostile");
    const auto file = [&] (const char* name) { return folder.getChildFile (name); };

    // Control: one well-formed file that must survive among the others.
    writeAudioFile (file ("00 good.wav"), 1, 44100.0, 100);

    Bytes().id ("RIFF").save (file ("01 truncated riff.wav"));
    // The fmt chunk declares 16 bytes and the file ends after 2 of them.
    Bytes().id ("RIFF").le32 (100).id ("WAVE").id ("fmt ").le32 (16).le16 (1).save (file ("02 truncated fmt.wav"));
    Bytes().save (file ("03 empty.wav"));
    wav (0, 44100, 16, 100, 100).save (file ("04 zero channels.wav"));
    wav (65535, 44100, 16, 4000, 4000).save (file ("05 many channels.wav"));
    wav (1, 0x7fffffff, 16, 100, 100).save (file ("06 absurd rate.wav"));
    wav (1, 0, 16, 100, 100).save (file ("07 zero rate.wav"));
    wav (1, 0x80000000u, 16, 100, 100).save (file ("08 negative rate.wav"));
    // Claims almost 4 GB with 200 bytes present, which is 100 samples. No refused word matches
    // this name, so the file may be kept, but with a length bounded by its real size.
    wav (1, 384000, 16, 0xfffffff0u, 200).save (file ("09 absurd length.wav"));
    wav (2, 44100, 0, 100, 100).save (file ("10 zero bits.wav"));
    wav (1, 44100, 12, 100, 100).save (file ("11 odd bits.wav"));
    // 0xfffe is the extensible WAV format, whose fmt chunk normally runs to 40 bytes; this one
    // stops at 16.
    wav (1, 44100, 16, 100, 100, 0xfffe).save (file ("12 short extensible.wav"));
    wavWithChunk ("bext", 0xfffffff0u).save (file ("13 bext bomb.wav"));
    wavWithChunk ("smpl", 0x7fffffffu).save (file ("14 smpl bomb.wav"));
    wavWithChunk ("cue ", 0x40000000u).save (file ("15 cue bomb.wav"));
    wavWithChunk ("LIST", 0xfffffff0u).save (file ("16 list bomb.wav"));
    aiff (0, 100, 16, rate44100, 200).save (file ("17 aiff zero channels.aif"));
    // Read as a signed 32-bit number, 0xffffffff frames is -1. The next file uses the largest
    // positive value instead.
    aiff (1, 0xffffffffu, 16, rate44100, 200).save (file ("18 aiff negative frames.aif"));
    aiff (1, 0x7fffffffu, 16, rate44100, 200).save (file ("19 aiff absurd frames.aif"));
    aiff (1, 100, 16, rateHuge, 200).save (file ("20 aiff absurd rate.aiff"));
    aiff (200, 100, 16, rate44100, 200).save (file ("21 aiff many channels.aif"));

    {
        Bytes b;
        b.id ("FORM").be32 (100).id ("AIFF");
        b.id ("COMM").be32 (18).be16 (1).be32 (10).be16 (16).raw (rate44100, 10);
        b.id ("INST").be32 (0xfffffff0u).zeros (20);
        b.save (file ("22 aiff inst bomb.aif"));
    }

    {
        Bytes b; // RF64 whose ds64 claims an enormous data length
        b.id ("RF64").le32 (0xffffffffu).id ("WAVE");
        // The 28 bytes are two 64-bit sizes, low half first, for the whole file and for the data,
        // then 12 zero bytes. Both sizes read 0x7fffffffffffffff, while the data chunk holds 400
        // bytes, or 100 stereo frames.
        b.id ("ds64").le32 (28).le32 (0xffffffffu).le32 (0x7fffffff).le32 (0xffffffffu).le32 (0x7fffffff)
            .zeros (12);
        b.id ("fmt ").le32 (16).le16 (1).le16 (2).le32 (192000).le32 (768000).le16 (4).le16 (16);
        b.id ("data").le32 (0xffffffffu).zeros (400);
        b.save (file ("23 rf64 huge.wav"));
    }

    {
        Bytes b; // odd depth: the reader would divide INT_MIN bytes a second by a rate of -1
        b.id ("RIFF").le32 (100).id ("WAVE");
        // As signed numbers the rate is -1 and the bytes per second are INT_MIN. Their quotient,
        // 2^31, does not fit in an int, and on x86 that division stops the process.
        b.id ("fmt ").le32 (16).le16 (1).le16 (1).le32 (0xffffffffu).le32 (0x80000000u).le16 (2).le16 (100);
        b.id ("data").le32 (64).zeros (64);
        b.save (file ("24 bits trap.wav"));
    }

    // The fixed seed gives the same random files on each run, so a failure can be repeated.
    juce::Random random (12345);

    for (int n = 0; n < 8; ++n)
    {
        // 1 to 3000 bytes, never empty. The block can be shorter than a 12-byte header, hence the
        // std::min in the copy below.
        juce::MemoryBlock noise ((size_t) (1 + random.nextInt (3000)));
        random.fillBitsRandomly (noise.getData(), noise.getSize());

        // Blocks 4 and 6 get a RIFF header and 5 and 7 a FORM one, each claiming 0x7fffffff bytes
        // in its own byte order. "AIFF" is a separate literal because A and F are hex digits,
        // which the \xff before them would otherwise absorb.
        if (n >= 4) // random chunks behind a valid container header
            std::memcpy (noise.getData(), n % 2 == 0 ? "RIFF\xff\xff\xff\x7fWAVE" : "FORM\x7f\xff\xff\xff" "AIFF",
                         std::min ((size_t) 12, noise.getSize()));

        file (("3" + juce::String (n) + " random.wav").toRawUTF8()).replaceWithData (noise.getData(), noise.getSize());

        if (n < 2)
            file (("4" + juce::String (n) + " random.aiff").toRawUTF8()).replaceWithData (noise.getData(), noise.getSize());
    }

    // Taken after the files are built, so that their memory is not charged to the scan. A peak
    // never falls, so the difference is what the scan added above it.
    const long before = peakVirtualKilobytes();
    const auto banks = scanUserBanks (root);
    const long growth = peakVirtualKilobytes() - before;

    // The limit is 256 MB, far below the 1 to 4 GB that the oversized chunks claim.
    EXPECT_LT (growth, 256 * 1024) << "kB of address space taken by the scan";
    ASSERT_FALSE (banks.empty()); // 34 files: two banks, the second of random files only

    // Holds pointers into the banks, so banks must stay alive and unchanged until the last loop
    // ends.
    std::vector<const Echantillon*> kept;

    for (const auto& bank : banks)
        for (const auto& s : bank->samples)
            kept.push_back (&s);

    ASSERT_FALSE (kept.empty());
    // The names start with digits from 0 to 4 and so have no common prefix. They stay whole, which
    // this check and the word search below both rely on.
    EXPECT_EQ (kept.front()->name, "00 good");
    EXPECT_EQ (kept.front()->length, 100);

    for (const auto* s : kept)
    {
        SCOPED_TRACE (s->name);
        EXPECT_GE (s->sampleRate, kMinSampleFileRate);
        EXPECT_LE (s->sampleRate, kMaxSampleFileRate);
        EXPECT_GT (s->length, 0);
        EXPECT_LE (s->length, 4000) << "no more samples than the file has bytes";

        // The files for absurd length, negative or absurd frames, huge RF64 and random bytes match
        // none of these words. They may be kept or skipped, but if kept they must meet the limits
        // above.
        for (const char* refused : { "bext", "smpl", "cue", "list", "inst", "channels", "rate", "bits", "empty", "truncated", "extensible" })
            EXPECT_EQ (s->name.find (refused), std::string::npos) << "should have been skipped";
    }
}

//==============================================================================
TEST (CommonPrefix, FollowsTheRule)
{
    // A prefix that would use up a whole name is dropped altogether, not shortened: "Snare 1",
    // "Snare 2" and "Snare" give "". It may end inside a number, as "Loop 12" does for 120 and
    // 121.
    struct Case { juce::StringArray names; const char* prefix; };
    const Case cases[] = {
        { {}, "" },
        { { "Solo" }, "" },
        { { "Kick 01", "Kick 02" }, "Kick 0" },
        { { "A", "AB" }, "" },
        { { "AB", "A" }, "" },
        { { "Kit_BD", "Kit_SD", "Kit_BD2" }, "Kit_" },
        { { "BD", "SD", "HH" }, "" },
        { { "ab", "Ab" }, "" },                // case-sensitive
        { { "Snare", "Snare" }, "" },          // would empty both
        { { "Snare 1", "Snare 2", "Snare" }, "" },
        { { "Loop 120 a", "Loop 120 b", "Loop 121" }, "Loop 12" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (commonPrefix (c.names), juce::String (c.prefix)) << c.names.joinIntoString ("|");
}

TEST (CompareFileNamesNatural, OrdersDigitsByValueAndLettersWithoutCase)
{
    // The folder need not exist, as the comparison works on names and paths.
    const juce::File dir ("/tmp/zanto-order");
    const auto f = [&] (const char* name) { return dir.getChildFile (name); };

    // aFirst is the answer for (a, b) in that order. A file compared with itself must give false,
    // as sorting requires of a strict order.
    struct Case { const char* a; const char* b; bool aFirst; };
    const Case cases[] = {
        { "Kit 2", "Kit 10", true },
        { "Kit 10", "Kit 2", false },
        { "kick.wav", "Kick2.wav", true },
        { "a.wav", "B.wav", true },
        { "B.wav", "a.wav", false },
        { "snare 9.wav", "Snare 10.wav", true },
        { "x.wav", "x.wav", false },           // never before itself
    };

    for (const auto& c : cases)
        EXPECT_EQ (compareFileNamesNatural (f (c.a), f (c.b)), c.aFirst) << c.a << " vs " << c.b;

    // Names that differ only in case still get one fixed order.
    const auto upper = f ("Kick.wav"), lower = f ("kick.wav");
    // Exactly one of the two directions must be true. If both were false the files would count as
    // equal, and their order could depend on how the system lists the folder.
    EXPECT_NE (compareFileNamesNatural (upper, lower), compareFileNamesNatural (lower, upper));
    EXPECT_TRUE (compareFileNamesNatural (upper, lower));

    // Same name in different folders: ordered by path.
    EXPECT_NE (compareFileNamesNatural (juce::File ("/a/x.wav"), juce::File ("/b/x.wav")),
               compareFileNamesNatural (juce::File ("/b/x.wav"), juce::File ("/a/x.wav")));
}

TEST_F (BankFolder, NamesDifferingOnlyInCaseScanInTheSameOrderEveryTime)
{
    auto folder = sub ("Case");

    for (const char* name : { "kick.wav", "Kick.wav", "KICK.wav", "kIck.wav" })
        writeAudioFile (folder.getChildFile (name), 1, 44100.0, 16);

    const auto first = scanUserBanks (root);
    ASSERT_EQ (first.size(), 1u);
    EXPECT_EQ (sampleNames (*first[0]), (Names { "KICK", "Kick", "kIck", "kick" }));

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (sampleNames (*scanUserBanks (root)[0]), sampleNames (*first[0]));
}

//==============================================================================
/** Points HOME at a temporary folder for the test, so the user samples folder
    is made there. */
class UserHome : public BankFolder
{
protected:
    void SetUp() override
    {
        // Must run first, because it creates the root that HOME is pointed at.
        BankFolder::SetUp();
        const char* home = std::getenv ("HOME");
        // Copied into a string because the pointer from getenv may no longer be valid after
        // setenv.
        savedHome = home != nullptr ? home : "";
        setenv ("HOME", root.getFullPathName().toRawUTF8(), 1);
    }

    // The order matters: HOME goes back first, then the forced rescan replaces the banks cached
    // from the temporary folder, and the folder is deleted last. A rescan before HOME is restored
    // would cache that folder again.
    void TearDown() override
    {
        setenv ("HOME", savedHome.c_str(), 1);
        userBanks (true); // leave the cache on the real test home
        BankFolder::TearDown();
    }

    std::string savedHome;
};

TEST_F (UserHome, SamplesFolderLivesInTheUsersMusicFolderAndIsCreated)
{
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    // Shows that JUCE follows the changed HOME before userSamplesFolder creates a folder there.
    EXPECT_TRUE (music.isAChildOf (root)) << music.getFullPathName();

    const auto folder = userSamplesFolder();
    EXPECT_EQ (folder, music.getChildFile ("Brevane Audio").getChildFile ("ZANTO").getChildFile ("Samples"));
    EXPECT_TRUE (folder.isDirectory());
}

TEST_F (UserHome, UserBanksAreCachedUntilARescan)
{
    const auto kit = userSamplesFolder().getChildFile ("Kit");
    kit.createDirectory();
    writeAudioFile (kit.getChildFile ("a.wav"), 1, 44100.0, 10);

    const auto first = userBanks (true);
    ASSERT_EQ (first.size(), 1u);
    EXPECT_EQ (first[0]->samples.size(), 1u);

    writeAudioFile (kit.getChildFile ("b.wav"), 1, 44100.0, 10);

    // The second file is already on disk, so getting the old bank object back proves that the
    // folder was not read again.
    const auto cached = userBanks (false);
    ASSERT_EQ (cached.size(), 1u);
    EXPECT_EQ (cached[0], first[0]) << "the same bank, not a new scan";

    const auto rescanned = userBanks (true);
    ASSERT_EQ (rescanned.size(), 1u);
    EXPECT_NE (rescanned[0], first[0]);
    EXPECT_EQ (rescanned[0]->samples.size(), 2u);

    // The bank of the earlier scan lives on with its holder.
    EXPECT_EQ (first[0]->samples[0].data[0], 0.25f);
}

// A rescan reads again only the folders whose files changed (a file added,
// removed, rewritten to another size or touched); the others keep their
// bank objects, and a removed folder's banks go.
TEST_F (UserHome, RescanReadsOnlyFoldersWhoseFilesChanged)
{
    const auto samples = userSamplesFolder();
    for (const auto* name : { "A", "B", "C" })
    {
        const auto folder = samples.getChildFile (name);
        folder.createDirectory();
        writeAudioFile (folder.getChildFile ("x.wav"), 1, 44100.0, 10);
    }
    const auto first = userBanks (true);
    ASSERT_EQ (first.size(), 3u);

    // The cases build on each other: "y.wav" is added by the second and removed by the last, and
    // the longer "x.wav" stays. Adding a case or changing the order changes what the later ones
    // start from.
    struct Case
    {
        const char* name;
        std::function<void()> change;   // on folder B
    };
    const auto b = samples.getChildFile ("B").getChildFile ("x.wav");
    // Rewriting with 20 frames instead of 10 changes the size even if the clock has not moved on.
    // The touch keeps the content and moves the time by 5 s, enough for coarse file times.
    const Case cases[] = {
        { "nothing", [] {} },
        { "a file added", [&] { writeAudioFile (samples.getChildFile ("B").getChildFile ("y.wav"), 1, 44100.0, 10); } },
        { "rewritten longer", [&] { writeAudioFile (b, 1, 44100.0, 20); } },
        { "touched", [&] { b.setLastModificationTime (b.getLastModificationTime() + juce::RelativeTime::seconds (5)); } },
        { "a file removed", [&] { samples.getChildFile ("B").getChildFile ("y.wav").deleteFile(); } },
    };

    auto before = first;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.change();
        const auto now = userBanks (true);
        ASSERT_EQ (now.size(), 3u);
        EXPECT_EQ (now[0], before[0]);
        EXPECT_EQ (now[2], before[2]);
        // True on both sides just for "nothing": folder B must keep its bank object there and get
        // a new one in the other cases. The name becomes a std::string so that text is compared,
        // not pointers.
        EXPECT_EQ (now[1] == before[1], std::string (c.name) == "nothing");
        // Each round is compared with the scan just before it, so one change cannot hide behind an
        // earlier one.
        before = now;
    }
    // What is left of the changes: "y.wav" is gone and "x.wav" has its new length of 20.
    EXPECT_EQ (before[1]->samples.size(), 1u);
    EXPECT_EQ (before[1]->samples[0].length, 20);

    samples.getChildFile ("A").deleteRecursively();
    const auto last = userBanks (true);
    ASSERT_EQ (last.size(), 2u);
    // With A gone, B moves from index 1 to index 0 and is still the same object, so a change in
    // position does not cause a new read.
    EXPECT_EQ (last[0], before[1]);
}
} // namespace

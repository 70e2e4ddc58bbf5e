// Preset packs and factory content: what an archive may bring into the
// library, what it may never write, and a factory folder installed once.
#include "processor/PresetPacks.h"
#include "processor/SettingsFiles.h"
#include "support/ScopedHome.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace zanto;

namespace
{
// One archive entry before zipping: path goes in unchanged, text becomes UTF-8 bytes. An empty
// text with a path ending in "/" stands for a folder entry.
struct Entry
{
    juce::String path;
    juce::String text;
};

/** Writes text to file, making its folders first. */
bool put (const juce::File& file, const juce::String& text)
{
    // createDirectory also succeeds when the folder is already there, so put can be called
    // repeatedly for the same folder. If the folder cannot be made, the write is not attempted and
    // the result is false.
    return file.getParentDirectory().createDirectory().wasOk() && file.replaceWithText (text);
}

/** A zip archive built with the framework's writer, which stores entry
    paths exactly as given ("../x" and "/abs" included). */
juce::File writeZip (const juce::File& zip, const std::vector<Entry>& entries)
{
    juce::ZipFile::Builder builder;
    // The builder takes ownership of each stream and reads it only in writeToStream. The true
    // argument makes the stream keep its own copy of the text until then.
    for (const auto& e : entries)
        builder.addEntry (new juce::MemoryInputStream (e.text.toRawUTF8(), e.text.getNumBytesAsUTF8(), true),
                          6, e.path, juce::Time::getCurrentTime());

    // FileOutputStream appends to an existing file, so an older archive has to go first or the new
    // one would be written behind it.
    zip.deleteFile();
    zip.getParentDirectory().createDirectory();
    juce::FileOutputStream out (zip);
    // The bytes are flushed when out is destroyed at the end of this function, so the caller
    // receives a path to a finished archive.
    builder.writeToStream (out, nullptr);
    return zip;
}

// One test's folder tree: packs go in src, the library lives in lib, and everything stays under a
// scoped home. The home member must stay first, because the initializers of the others use it and
// members are built in declaration order.
struct Folders
{
    test::ScopedHome home;
    juce::File presets = home.home.getChildFile ("lib/Presets");
    juce::File samples = home.home.getChildFile ("lib/Samples");
    // Parent of both library folders. An entry that climbs a single level would end up here, where
    // strayFiles reports it.
    juce::File outside = home.home.getChildFile ("lib");

    /** Files written anywhere under the home except the pack itself and the
        two library folders, and hidden leftovers inside them. */
    juce::StringArray strayFiles() const
    {
        juce::StringArray stray;
        for (const auto& f : home.home.findChildFiles (juce::File::findFiles, true, "*"))
        {
            // A file in the library counts as stray only when its name starts with a dot, which
            // catches unfinished temporary files. The factory list, .presets-usine, is the one
            // hidden file allowed there. Files under src are the test's own input and are ignored.
            const bool inLibrary = f.isAChildOf (presets) || f.isAChildOf (samples);
            const bool isSource = f.isAChildOf (home.home.getChildFile ("src"));
            if ((! inLibrary && ! isSource) || (inLibrary && f.getFileName().startsWithChar ('.')
                                                && f.getFileName() != ".presets-usine"))
                stray.add (f.getRelativePathFrom (home.home));
        }
        return stray;
    }

    juce::File src (const juce::String& name) const { return home.home.getChildFile ("src").getChildFile (name); }
};
} // namespace

// Checks how entry paths map to the library: presets are flattened into one folder, while samples
// keep their folders below "Samples".
TEST (PresetPacks, ZipWithNestedFoldersLandsInPresetsAndSamples)
{
    Folders f;
    // Five of the nine entries are content: A.xml, B.XML and three samples. Backslashes count as
    // separators, so hat.wav lands in Kit2. The __MACOSX entry ends in .xml yet must not be taken
    // as a preset.
    const auto zip = writeZip (f.src ("pack.zip"), {
        { "Pack/Presets/A.xml", "<ZANTO/>" },
        { "Pack/Samples/Kit1/kick.wav", "kick" },
        { "Pack/Samples/Kit1/Deeper/snare.wav", "snare" },
        { "Pack\\Samples\\Kit2\\hat.wav", "hat" },
        { "Pack/Presets/Sub/B.XML", "<ZANTO/>" },
        { "__MACOSX/Pack/._A.xml", "junk" },
        { "Pack/.DS_Store", "junk" },
        { "Pack/Presets/", "" },
        { "Pack/readme.txt", "hello" },
    });

    const auto r = importPackFiles (zip, f.presets, f.samples);
    // B.XML counts too, so the extension is matched without regard to case, and its Sub folder is
    // dropped on the way in.
    EXPECT_EQ (r.presetsAdded, 2);
    EXPECT_EQ (r.samplesAdded, 3);
    EXPECT_EQ (r.alreadyPresent, 0);
    EXPECT_TRUE (r.error.isEmpty()) << r.error;
    EXPECT_EQ (f.presets.getChildFile ("A.xml").loadFileAsString(), "<ZANTO/>");
    EXPECT_TRUE (f.presets.getChildFile ("B.XML").existsAsFile());
    EXPECT_EQ (f.samples.getChildFile ("Kit1/kick.wav").loadFileAsString(), "kick");
    EXPECT_EQ (f.samples.getChildFile ("Kit1/Deeper/snare.wav").loadFileAsString(), "snare");
    EXPECT_EQ (f.samples.getChildFile ("Kit2/hat.wav").loadFileAsString(), "hat");
    EXPECT_TRUE (f.strayFiles().isEmpty()) << f.strayFiles().joinIntoString (", ");

    // Again: everything is there already, nothing is replaced.
    ASSERT_TRUE (put (f.samples.getChildFile ("Kit1/kick.wav"), "mine"));
    // kick.wav now differs from the archive's copy, so this run shows that presence is decided by
    // name and not by content.
    const auto again = importPackFiles (zip, f.presets, f.samples);
    EXPECT_EQ (again.presetsAdded + again.samplesAdded, 0);
    // The two presets and three samples of the first run; the ignored entries are not counted here
    // either.
    EXPECT_EQ (again.alreadyPresent, 5);
    EXPECT_EQ (f.samples.getChildFile ("Kit1/kick.wav").loadFileAsString(), "mine");

    // Without a samples folder, the samples are not taken.
    Folders g;
    // This archive has no outer "Pack" folder, and its preset lies at the root. Both layouts are
    // accepted, so A.xml still arrives although the sample beside it is dropped.
    const auto r2 = importPackFiles (writeZip (g.src ("pack.zip"), { { "Samples/K/a.wav", "a" }, { "A.xml", "<ZANTO/>" } }),
                                     g.presets, juce::File());
    EXPECT_EQ (r2.presetsAdded, 1);
    EXPECT_EQ (r2.samplesAdded, 0);
}

// Runs each path as a one-entry archive and checks both where the content lands and that nothing
// appears elsewhere.
TEST (PresetPacks, HostileEntriesNeverWriteOutsideTheirFolder)
{
    // An entry is skipped only when its target would leave its folder: one
    // that starts at the root still lands inside, as its path says.
    struct Case { const char* path; const char* lands; };
    // The refused paths hold a ".." or "." part, an empty part in the middle, a drive prefix or a
    // dot-named folder, written with either slash. A leading slash is merely dropped. "/abs/x.xml"
    // becomes Presets/x.xml because presets lose their folders. A null lands means the entry must
    // be refused.
    const Case cases[] = {
        { "../x.xml",                         nullptr },
        { "../../x.xml",                      nullptr },
        { "Pack/../../x.xml",                 nullptr },
        { "..\\x.xml",                        nullptr },
        { "Pack/Samples/../../x.wav",         nullptr },
        { "Pack/Samples//abs/x.wav",          nullptr },
        { "Pack/Samples/C:/x.wav",            nullptr },
        { "Pack/Samples/C:\\x.wav",           nullptr },
        { "Pack/Samples/Kit/../../../x.wav",  nullptr },
        { "Pack/Samples/.hidden/x.wav",       nullptr },
        { "Samples/./x.wav",                  nullptr },
        { "Pack/Samples/\\abs\\x.wav",        nullptr },
        { "/Pack/Presets/Abs.xml",            "Presets/Abs.xml" },
        { "/abs/x.xml",                       "Presets/x.xml" },
        { "/tmp/zanto-evil.xml",              "Presets/zanto-evil.xml" },
        { "\\Pack\\Presets\\Back.xml",        "Presets/Back.xml" },
        { "/Pack/Samples/Kit/a.wav",          "Samples/Kit/a.wav" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        // A new tree for each case, so a file left by one path cannot make the next one pass or
        // fail.
        Folders f;
        const auto r = importPackFiles (writeZip (f.src ("evil.zip"), { { c.path, "<ZANTO/>" } }), f.presets, f.samples);
        EXPECT_TRUE (f.strayFiles().isEmpty()) << f.strayFiles().joinIntoString (", ");
        // strayFiles looks only under the scoped home, so the absolute targets named in the cases
        // need checks of their own.
        EXPECT_FALSE (juce::File ("/tmp/zanto-evil.xml").exists());
        EXPECT_FALSE (juce::File ("/abs").exists());
        EXPECT_FALSE (juce::File ("/Pack").exists());

        if (c.lands == nullptr)
        {
            // A refused entry appears in no counter, not even alreadyPresent.
            EXPECT_EQ (r.presetsAdded + r.samplesAdded + r.alreadyPresent, 0);
            // Directories are searched as well: a refused entry must not leave an empty folder
            // behind.
            EXPECT_EQ (f.samples.findChildFiles (juce::File::findFilesAndDirectories, true, "*").size(), 0);
            continue;
        }

        // lands is relative to lib, so its first part selects the preset or the sample folder.
        const auto target = f.outside.getChildFile (c.lands);
        EXPECT_EQ (r.presetsAdded + r.samplesAdded, 1);
        EXPECT_TRUE (r.error.isEmpty()) << r.error;
        EXPECT_EQ (target.loadFileAsString(), "<ZANTO/>");
    }
}

// Puts several troublesome entries and one good one in a single archive, to show that a refused
// entry does not stop those after it.
TEST (PresetPacks, LinksDuplicatesAndOversizedEntriesAreRefused)
{
    Folders f;

    // A symbolic link entry (made from a real link on disk) and a sample
    // folder in the library that is a link to elsewhere.
    const auto target = f.src ("target.wav");
    ASSERT_TRUE (put (target, "secret"));
    const auto link = f.src ("link.wav");
    ASSERT_TRUE (target.createSymbolicLink (link, true));

    const auto elsewhere = f.home.home.getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory().wasOk());
    ASSERT_TRUE (f.samples.createDirectory().wasOk());
    // Linked sits inside the sample folder but leads out of it, so the path "Linked/x.wav" looks
    // harmless and only a check on disk can tell.
    ASSERT_TRUE (elsewhere.createSymbolicLink (f.samples.getChildFile ("Linked"), true));

    juce::ZipFile::Builder builder;
    // Given a link, the builder stores an entry marked as a symbolic link and not the content of
    // target.wav.
    builder.addFile (link, 0, "Pack/Samples/Kit/link.wav");
    // The strings passed in are temporaries that are gone before writeToStream runs, so the stream
    // must hold its own copy of the text.
    const auto addText = [&builder] (const juce::String& path, const juce::String& text)
    {
        builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true), 6, path,
                          juce::Time::getCurrentTime());
    };
    // Both paths flatten to A.xml. The first entry is written, and the second finds the name taken
    // and counts as alreadyPresent.
    addText ("X/A.xml", "first");
    addText ("Y/A.xml", "second");
    addText ("Pack/Samples/Linked/x.wav", "through a link");
    addText ("Pack/Samples/Kit/big.wav", juce::String::repeatedString ("z", 5000));
    addText ("Pack/Samples/Kit/small.wav", "ok");

    const auto zip = f.src ("mixed.zip");
    {
        // The inner block closes and flushes the stream before importPackFiles opens the archive.
        juce::FileOutputStream out (zip);
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }

    PackLimits limits;
    // big.wav has 5000 bytes and exceeds this; the other text entries stay far below it.
    limits.entryBytes = 1000;
    const auto r = importPackFiles (zip, f.presets, f.samples, limits);
    EXPECT_EQ (r.presetsAdded, 1);
    EXPECT_EQ (r.alreadyPresent, 1);
    EXPECT_EQ (r.samplesAdded, 1);
    // small.wav follows big.wav in the archive and is still added, so this error is reported
    // without ending the import.
    EXPECT_EQ (r.error, "cannot write big.wav");
    EXPECT_EQ (f.presets.getChildFile ("A.xml").loadFileAsString(), "first");
    EXPECT_FALSE (f.samples.getChildFile ("Kit/link.wav").exists());
    EXPECT_FALSE (f.samples.getChildFile ("Kit/big.wav").exists());
    EXPECT_TRUE (f.samples.getChildFile ("Kit/small.wav").existsAsFile());
    // Nothing was written through the Linked folder to the place it points to.
    EXPECT_EQ (elsewhere.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_TRUE (f.strayFiles().isEmpty()) << f.strayFiles().joinIntoString (", ");
}

// The counterpart of the Linked case above: a link below the sample folder is refused, but the
// sample folder itself may be a link, for example to another drive, and is followed.
TEST (PresetPacks, ALibraryFolderThatIsItselfALinkTakesThePack)
{
    Folders f;
    const auto drive = f.home.home.getChildFile ("drive/Samples");
    ASSERT_TRUE (drive.createDirectory().wasOk());
    // The link is created inside lib, so lib has to exist first.
    ASSERT_TRUE (f.outside.createDirectory().wasOk());
    ASSERT_TRUE (drive.createSymbolicLink (f.samples, true));

    const auto r = importPackFiles (writeZip (f.src ("pack.zip"), { { "Samples/Kit/a.wav", "a" } }), f.presets, f.samples);
    EXPECT_EQ (r.samplesAdded, 1);
    EXPECT_EQ (drive.getChildFile ("Kit/a.wav").loadFileAsString(), "a");
}

// An entry whose data fails partway must leave neither a partial file nor a temporary one, and the
// entry after it must still arrive. Each case edits the bytes of a well-formed archive.
TEST (PresetPacks, AnEntryThatEndsBeforeItsSizeLeavesNoFile)
{
    // Varied text, so its compressed data is long enough to damage.
    juce::Random random (7);
    juce::String sample;
    for (int i = 0; i < 20000; ++i)
        sample << juce::String::charToString ((juce::juce_wchar) ('a' + random.nextInt (26)));

    struct Case { const char* what; bool damageData; };
    const Case cases[] = { { "damaged compressed data", true }, { "a size the data does not reach", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Folders f;
        const auto zip = writeZip (f.src ("cut.zip"), { { "Samples/K/cut.wav", sample }, { "Samples/K/ok.wav", "ok" } });

        juce::MemoryBlock bytes;
        ASSERT_TRUE (zip.loadFileAsData (bytes));
        auto* b = static_cast<uint8_t*> (bytes.getData());

        // A local header has 30 fixed bytes, followed by a name and an extra field whose lengths
        // are stored low byte first at offsets 26 and 28. The name "Samples/K/cut.wav" takes 17
        // bytes, so without an extra field the data starts at 47.
        if (c.damageData)
        {
            // The first entry's data starts after its local header and name.
            const int start = 30 + (int) (b[26] | (b[27] << 8)) + (int) (b[28] | (b[29] << 8));
            // Overwrites bytes 2000 to 2255 of the compressed data. Random letters carry about 4.7
            // bits each, so 20000 of them compress to well over 11000 bytes and the damage falls
            // inside this entry, clear of ok.wav.
            for (int i = 0; i < 256; ++i)
                b[start + 2000 + i] = (uint8_t) 0xff;
        }
        else
        {
            // The first central directory record claims 1000 bytes more.
            for (size_t i = 0; i + 46 < bytes.getSize(); ++i)
                if (b[i] == 'P' && b[i + 1] == 'K' && b[i + 2] == 1 && b[i + 3] == 2)
                {
                    // The uncompressed size is stored low byte first at offset 24 of the record.
                    // 20000 becomes 21000, or 0x5208, written as 08 52 00; the fourth byte is zero
                    // already and stays. The loop's margin of 46, the fixed length of a record,
                    // keeps these reads inside the block.
                    const auto size = (uint32_t) (b[i + 24] | (b[i + 25] << 8) | (b[i + 26] << 16)) + 1000;
                    b[i + 24] = (uint8_t) size;
                    b[i + 25] = (uint8_t) (size >> 8);
                    b[i + 26] = (uint8_t) (size >> 16);
                    // Only the first record, that of cut.wav, may change; the size of ok.wav must
                    // remain true.
                    break;
                }
        }

        ASSERT_TRUE (zip.replaceWithData (bytes.getData(), bytes.getSize()));

        const auto r = importPackFiles (zip, f.presets, f.samples);
        // The one sample added is ok.wav, which comes after the broken entry.
        EXPECT_EQ (r.samplesAdded, 1);
        EXPECT_EQ (r.error, "cannot write cut.wav");
        EXPECT_FALSE (f.samples.getChildFile ("K/cut.wav").exists());
        EXPECT_EQ (f.samples.getChildFile ("K/ok.wav").loadFileAsString(), "ok");
        EXPECT_TRUE (f.strayFiles().isEmpty()) << f.strayFiles().joinIntoString (", ");
    }
}

// Ten files of 400 bytes meet a total limit of 1000. Two make 800, and the third would reach 1200,
// so it must be left out whole and not cut at the limit.
TEST (PresetPacks, TotalSizeCapStopsTheImportWithoutHalfFiles)
{
    Folders f;
    std::vector<Entry> entries;
    for (int i = 0; i < 10; ++i)
        entries.push_back ({ "Samples/K/s" + juce::String (i) + ".wav", juce::String::repeatedString ("a", 400) });

    PackLimits limits;
    // Above the 400 bytes of any entry here, so only the total limit can stop the import.
    limits.entryBytes = 1000;
    limits.totalBytes = 1000;    // room for two entries and a half
    const auto r = importPackFiles (writeZip (f.src ("many.zip"), entries), f.presets, f.samples, limits);
    EXPECT_EQ (r.samplesAdded, 2);
    // Only the start of the message is checked, so the test does not depend on which refused file
    // it names.
    EXPECT_TRUE (r.error.startsWith ("cannot write ")) << r.error;

    const auto written = f.samples.findChildFiles (juce::File::findFiles, true, "*");
    EXPECT_EQ (written.size(), 2);
    // A file cut short at the limit would show up here with fewer than 400 bytes.
    for (const auto& w : written)
        EXPECT_EQ (w.getSize(), 400);
    EXPECT_TRUE (f.strayFiles().isEmpty()) << f.strayFiles().joinIntoString (", ");
}

// importPackFiles also takes a lone preset file in place of an archive. The calls cover a new
// preset, one already present, a file of another kind and a missing one.
TEST (PresetPacks, SinglePresetFilesAndFilesThatAreNoPack)
{
    Folders f;
    const auto preset = f.src ("Bass.xml");
    ASSERT_TRUE (put (preset, "<ZANTO/>"));

    auto r = importPackFiles (preset, f.presets, f.samples);
    EXPECT_EQ (r.presetsAdded, 1);
    EXPECT_TRUE (f.presets.getChildFile ("Bass.xml").existsAsFile());

    r = importPackFiles (preset, f.presets, f.samples);
    EXPECT_EQ (r.presetsAdded, 0);
    EXPECT_EQ (r.alreadyPresent, 1);

    const auto text = f.src ("notes.txt");
    ASSERT_TRUE (put (text, "just some text"));
    r = importPackFiles (text, f.presets, f.samples);
    EXPECT_EQ (r.presetsAdded + r.samplesAdded + r.alreadyPresent, 0);
    EXPECT_EQ (r.error, "not a preset pack: notes.txt");

    // The error is about copying and not about "not a preset pack", so the .xml name alone makes
    // this a preset, before the file is found to be missing.
    r = importPackFiles (f.src ("Missing.xml"), f.presets, f.samples);
    EXPECT_EQ (r.error, "cannot copy Missing.xml");
    EXPECT_TRUE (f.strayFiles().isEmpty()) << f.strayFiles().joinIntoString (", ");
}

// Characters such as "#", "?" and "@" are removed from a preset's name before it is compared with
// the library. The same rule is checked for archives, single files and factory presets.
TEST (PresetPacks, PresetsArriveUnderTheirLegalNamesAndNeverShadowAnother)
{
    Folders f;
    ASSERT_TRUE (put (f.presets.getChildFile ("ab.xml"), "mine"));

    // "a#b" would be listed beside "ab" while loading and deleting "ab".
    auto r = importPackFiles (writeZip (f.src ("pack.zip"), { { "Pack/a#b.xml", "<ZANTO/>" },
                                                              { "Pack/Lead?.XML", "<ZANTO/>" },
                                                              { "Pack/???.xml", "<ZANTO/>" } }),
                              f.presets, f.samples);
    EXPECT_EQ (r.presetsAdded, 1);
    EXPECT_EQ (r.alreadyPresent, 1);

    const auto single = f.src ("x@y.xml");
    ASSERT_TRUE (put (single, "<ZANTO/>"));
    r = importPackFiles (single, f.presets, f.samples);
    EXPECT_EQ (r.presetsAdded, 1);

    const auto nameless = f.src ("?.xml");
    ASSERT_TRUE (put (nameless, "<ZANTO/>"));
    r = importPackFiles (nameless, f.presets, f.samples);
    // With "?" removed no name remains, so a single file is refused with an error.
    EXPECT_EQ (r.presetsAdded + r.alreadyPresent, 0);
    EXPECT_EQ (r.error, "cannot copy ?.xml");

    // Factory presets follow the same rule.
    const auto factory = f.src ("Factory");
    ASSERT_TRUE (put (factory.getChildFile ("p#q.xml"), "<ZANTO/>"));
    ASSERT_TRUE (put (factory.getChildFile ("a@b.xml"), "factory"));
    EXPECT_EQ (installFactoryFiles (factory, f.presets, f.samples), 1);

    juce::StringArray names;
    for (const auto& file : f.presets.findChildFiles (juce::File::findFiles, false, "*"))
        names.add (file.getFileName());
    // A case-sensitive sort puts "." before capitals and capitals before small letters, which is
    // the order of the expected list.
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray (".presets-usine", "Lead.XML", "ab.xml", "pq.xml", "xy.xml"));
    EXPECT_EQ (f.presets.getChildFile ("ab.xml").loadFileAsString(), "mine");
    EXPECT_TRUE (f.strayFiles().isEmpty()) << f.strayFiles().joinIntoString (", ");
}

// The list file, not the presence of a file in the library, decides what is still to be installed.
// Each step below changes the library or the factory folder and calls installFactoryFiles again.
TEST (PresetPacks, FactoryContentInstallsOnceAndRetriesAFailedCopy)
{
    Folders f;
    const auto factory = f.src ("Factory");
    ASSERT_TRUE (put (factory.getChildFile ("A.xml"), "<ZANTO/>"));
    ASSERT_TRUE (put (factory.getChildFile ("B.xml"), "<ZANTO/>"));
    ASSERT_TRUE (put (factory.getChildFile ("Samples/Kit/k.wav"), "k"));
    ASSERT_TRUE (put (factory.getChildFile ("Samples/Kit/Sub/s.wav"), "s"));
    ASSERT_TRUE (put (factory.getChildFile ("Samples/Kit/.hidden"), "h"));
    ASSERT_TRUE (put (factory.getChildFile ("Samples/Busy/b.wav"), "b"));

    // A file in the way of Busy/ makes that one copy fail.
    ASSERT_TRUE (put (f.samples.getChildFile ("Busy"), "in the way"));

    // A missing factory folder must not create the list.
    EXPECT_EQ (installFactoryFiles (f.src ("NoFactory"), f.presets, f.samples), 0);
    EXPECT_FALSE (factoryListFile (f.presets).exists());

    // A.xml, B.xml, k.wav and s.wav. The hidden file is skipped and Busy/b.wav fails, yet the
    // others are still copied.
    EXPECT_EQ (installFactoryFiles (factory, f.presets, f.samples), 4);
    const auto listed = factoryListFile (f.presets).loadFileAsString();
    EXPECT_FALSE (listed.endsWith ("\n"));
    auto keys = juce::StringArray::fromTokens (listed, "\r\n", {});
    // fromTokens splits at each character of "\r\n", so every line break also yields an empty
    // string that has to go before comparing.
    keys.removeEmptyStrings();
    // Keys are paths relative to the factory folder. The failed Samples/Busy/b.wav is absent, and
    // that is what lets a later call try it again.
    juce::StringArray expected ("A.xml", "B.xml", "Samples/Kit/k.wav", "Samples/Kit/Sub/s.wav");
    keys.sort (false);
    expected.sort (false);
    EXPECT_EQ (keys, expected);
    EXPECT_TRUE (listed.contains ("\r\n"));
    EXPECT_FALSE (f.samples.getChildFile ("Kit/.hidden").exists());

    // Nothing new: nothing copied. A deleted factory preset stays deleted.
    EXPECT_EQ (installFactoryFiles (factory, f.presets, f.samples), 0);
    ASSERT_TRUE (f.presets.getChildFile ("A.xml").deleteFile());
    // A.xml is gone from the presets folder but still in the list, so it is not copied again.
    EXPECT_EQ (installFactoryFiles (factory, f.presets, f.samples), 0);
    EXPECT_FALSE (f.presets.getChildFile ("A.xml").exists());

    // The failed copy is tried again once its way is clear; a new factory
    // preset arrives with it.
    ASSERT_TRUE (f.samples.getChildFile ("Busy").deleteFile());
    ASSERT_TRUE (put (factory.getChildFile ("C.xml"), "<ZANTO/>"));
    // Counts b.wav and C.xml. The deleted A.xml stays out, as it is still listed.
    EXPECT_EQ (installFactoryFiles (factory, f.presets, f.samples), 2);
    EXPECT_EQ (f.samples.getChildFile ("Busy/b.wav").loadFileAsString(), "b");
    EXPECT_TRUE (factoryListFile (f.presets).loadFileAsString().contains ("Samples/Busy/b.wav"));

    // A preset already in the library is recorded, not replaced.
    ASSERT_TRUE (put (f.presets.getChildFile ("D.xml"), "mine"));
    ASSERT_TRUE (put (factory.getChildFile ("D.xml"), "<ZANTO/>"));
    // Only files copied are counted, so recording D.xml gives 0.
    EXPECT_EQ (installFactoryFiles (factory, f.presets, f.samples), 0);
    EXPECT_EQ (f.presets.getChildFile ("D.xml").loadFileAsString(), "mine");
    EXPECT_TRUE (factoryListFile (f.presets).loadFileAsString().contains ("D.xml"));
    EXPECT_TRUE (f.strayFiles().isEmpty()) << f.strayFiles().joinIntoString (", ");
}

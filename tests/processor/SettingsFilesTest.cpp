// The library's file rules: names stay inside their folder, and a write
// either replaces the whole file or leaves the old one.
#include "processor/SettingsFiles.h"
#include "support/ScopedHome.h"

#include <gtest/gtest.h>

using namespace zanto;

TEST (SettingsFiles, NamesNeverLeaveTheirFolder)
{
    test::ScopedHome scoped;
    const auto folder = scoped.home.getChildFile ("Presets");

    struct Case { const char* name; const char* fileName; };
    const Case cases[] = {
        { "Bass 1",          "Bass 1.xml" },
        { "../../etc/passwd", "....etcpasswd.xml" },
        { "/etc/passwd",     "etcpasswd.xml" },
        { "a\\b:c?",         "abc.xml" },
        { "..",              nullptr },
        { ".",               nullptr },
        { "",                nullptr },
        { "///",             nullptr },
    };

    for (const auto& c : cases)
    {
        const auto f = SettingsFiles::childFile (folder, c.name);
        if (c.fileName == nullptr)
        {
            EXPECT_EQ (f, juce::File()) << c.name;
            continue;
        }
        EXPECT_EQ (f.getParentDirectory(), folder) << c.name;
        EXPECT_EQ (f.getFileName(), juce::String (c.fileName)) << c.name;
    }

    // A listed name opens exactly its own file, whatever the legal rule
    // would make of it, and still never a file elsewhere.
    const Case listed[] = {
        { "Pad#2",            "Pad#2.xml" },
        { "Kick #1",          "Kick #1.xml" },
        { "a\\b:c?",          "a\\b:c?.xml" },
        { " Lead ",           " Lead .xml" },
        { "../../etc/passwd", nullptr },
        { "/etc/passwd",      nullptr },
        { "Sub/Lead",         nullptr },
        { "..",               nullptr },
        { ".",                nullptr },
        { "",                 nullptr },
    };

    for (const auto& c : listed)
    {
        const auto f = SettingsFiles::listedChildFile (folder, c.name);
        if (c.fileName == nullptr)
        {
            EXPECT_EQ (f, juce::File()) << c.name;
            continue;
        }
        EXPECT_EQ (f.getParentDirectory(), folder) << c.name;
        EXPECT_EQ (f.getFileName(), juce::String (c.fileName)) << c.name;
    }
}

TEST (SettingsFiles, ReplaceWritesWholeOrKeepsTheOldFile)
{
    test::ScopedHome scoped;
    const auto target = scoped.home.getChildFile ("sub/file.xml");

    ASSERT_TRUE (SettingsFiles::replaceWithText (target, "first"));
    EXPECT_EQ (target.loadFileAsString(), "first");
    ASSERT_TRUE (SettingsFiles::replaceWithText (target, "second"));
    EXPECT_EQ (target.loadFileAsString(), "second");

    // No temporary file stays behind.
    EXPECT_EQ (target.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories
                                                                   | juce::File::ignoreHiddenFiles), 1);
    EXPECT_EQ (target.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // A target whose folder cannot exist (its parent is a file): the write
    // fails and reports it.
    EXPECT_FALSE (SettingsFiles::replaceWithText (target.getChildFile ("inner.xml"), "third"));
    EXPECT_EQ (target.loadFileAsString(), "second");
}

TEST (SettingsFiles, TrashKeepsClashingNamesApart)
{
    test::ScopedHome scoped;
    const auto folder = scoped.home.getChildFile ("Presets");
    const auto trash = folder.getChildFile (".corbeille");

    // Three deletions of one name within a second: all three are kept.
    for (int i = 0; i < 3; ++i)
    {
        const auto f = folder.getChildFile ("Kit.xml");
        ASSERT_TRUE (SettingsFiles::replaceWithText (f, juce::String (i)));
        ASSERT_TRUE (SettingsFiles::moveToTrash (f, trash));
        EXPECT_FALSE (f.exists());
    }

    EXPECT_TRUE (trash.getChildFile ("Kit.xml").existsAsFile());
    const auto stamped = trash.findChildFiles (juce::File::findFiles, false, "Kit - *.xml");
    ASSERT_EQ (stamped.size(), 2);
    juce::StringArray contents;
    for (const auto& f : stamped)
    {
        EXPECT_TRUE (f.getFileName().matchesWildcard ("Kit - ????" "-??" "-?? ??????*.xml", false)) << f.getFileName();
        contents.add (f.loadFileAsString());
    }
    contents.add (trash.getChildFile ("Kit.xml").loadFileAsString());
    contents.sort (false);
    EXPECT_EQ (contents.joinIntoString (","), "0,1,2");
    EXPECT_FALSE (SettingsFiles::moveToTrash (folder.getChildFile ("Missing.xml"), trash));
}

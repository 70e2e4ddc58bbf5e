// The preset library on a settings folder of its own: backups, renames,
// the trash, favourites, the last preset, and names that try to leave the
// Presets folder.
#include "ProcessorRig.h"

#include "processor/PresetLibrary.h"
#include "processor/SettingsFiles.h"
#include "support/ScopedHome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>

using namespace zanto;

namespace
{
// Takes hidden files such as ".dernier" but no folders, and does not descend. Sorting makes the
// result independent of the directory order, so it can be compared with a fixed list.
juce::StringArray fileNamesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*"))
        names.add (f.getFileName());
    names.sortNatural();
    return names;
}

/** Every file under root that does not lie below one of the allowed folders. */
juce::StringArray filesOutside (const juce::File& root, const juce::Array<juce::File>& allowed)
{
    juce::StringArray stray;
    for (const auto& f : root.findChildFiles (juce::File::findFiles, true, "*"))
    {
        bool inside = false;
        // Counts files at any depth below an allowed folder as inside.
        for (const auto& a : allowed)
            inside = inside || f.isAChildOf (a);
        if (! inside)
            stray.add (f.getRelativePathFrom (root));
    }
    return stray;
}

// The members are built in this order and destroyed in reverse: home has to be in place before the
// rig creates its processor and must outlast it, and p refers into the rig.
struct Library
{
    test::ScopedHome home;
    test::ProcessorRig rig;
    ZantoAudioProcessor& p = *rig.processor;

    juce::File presets() const { return presetsFolder(); }
    juce::File versions() const { return presets().getChildFile (".versions"); }
    juce::File trash() const { return presets().getChildFile (".corbeille"); }
};

// A failing ASSERT inside run returns from that function only, so the remaining cases still run;
// the text in what tells which case a failure belongs to.
struct Case
{
    const char* what;
    std::function<void (Library&)> run;
};

const Case kCases[] = {
    { "saving twice keeps the first file as the one backup", [] (Library& lib)
    {
        ASSERT_TRUE (lib.p.savePreset ("Lead"));
        const auto first = lib.presets().getChildFile ("Lead.xml").loadFileAsString();
        // The first save has nothing to back up, so not even the folder appears.
        EXPECT_FALSE (lib.versions().exists());

        // Changes the state, so that the old and the new file can be told apart.
        lib.rig.setParameter ("seq_bpm", 133.0f);
        ASSERT_TRUE (lib.p.savePreset ("Lead"));

        const auto backups = lib.versions().findChildFiles (juce::File::findFiles, false, "*");
        ASSERT_EQ (backups.size(), 1);
        EXPECT_TRUE (backups[0].getFileName().matchesWildcard ("Lead - ????" "-??" "-?? ??????.xml", false));
        EXPECT_EQ (backups[0].loadFileAsString(), first);
        EXPECT_NE (lib.presets().getChildFile ("Lead.xml").loadFileAsString(), first);
    } },

    { "more than 20 saves keep the 20 newest backups and leave other presets' alone", [] (Library& lib)
    {
        // "A - B" starts like a backup of A; its own backups must survive.
        const auto other = lib.versions().getChildFile ("A - B - 2020-01-01 000000.xml");
        ASSERT_TRUE (SettingsFiles::replaceWithText (other, "other"));
        ASSERT_TRUE (SettingsFiles::replaceWithText (lib.versions().getChildFile ("A - 2020-01-01 000000 x.xml"), "not a backup"));

        const auto file = lib.presets().getChildFile ("A.xml");
        // The rounds follow one another so fast that many share a time stamp, which is no finer
        // than a second. Backups must still get names of their own and keep their order.
        for (int k = 1; k <= 25; ++k)
        {
            ASSERT_TRUE (SettingsFiles::replaceWithText (file, "v" + juce::String (k)));
            backupPresetVersion (file);
        }

        const auto kept = listPresetVersions (lib.versions(), "A");
        ASSERT_EQ (kept.size(), kMaxPresetVersions);

        juce::StringArray contents;
        for (const auto& f : kept)
            contents.add (f.loadFileAsString());
        // With 25 versions and 20 kept, v6 to v25 remain, and v5 is the newest one dropped.
        for (int k = 25; k > 5; --k)
            EXPECT_TRUE (contents.contains ("v" + juce::String (k))) << k;
        EXPECT_EQ (contents[0], "v25");          // newest first
        EXPECT_FALSE (contents.contains ("v5"));
        EXPECT_TRUE (other.existsAsFile());
        EXPECT_TRUE (lib.versions().getChildFile ("A - 2020-01-01 000000 x.xml").existsAsFile());
    } },

    { "renaming refuses an existing, empty or equal name and carries the preset", [] (Library& lib)
    {
        ASSERT_TRUE (lib.p.savePreset ("A"));
        // A different tempo makes the files of A and B differ, so an overwrite by a refused rename
        // would show.
        lib.rig.setParameter ("seq_bpm", 99.0f);
        ASSERT_TRUE (lib.p.savePreset ("B"));
        const auto a = lib.presets().getChildFile ("A.xml").loadFileAsString();
        const auto b = lib.presets().getChildFile ("B.xml").loadFileAsString();

        EXPECT_FALSE (lib.p.renamePreset ("A", "B"));
        EXPECT_FALSE (lib.p.renamePreset ("A", ""));
        EXPECT_FALSE (lib.p.renamePreset ("A", "A"));
        EXPECT_FALSE (lib.p.renamePreset ("Missing", "C"));
        EXPECT_FALSE (lib.p.renamePreset ("A", "B?"));   // the same file as B
        EXPECT_EQ (lib.presets().getChildFile ("A.xml").loadFileAsString(), a);
        EXPECT_EQ (lib.presets().getChildFile ("B.xml").loadFileAsString(), b);
        // B was saved last, and the refused renames leave it current.
        EXPECT_EQ (lib.p.currentPresetName, "B");

        ASSERT_TRUE (lib.p.renamePreset ("A", "C"));
        EXPECT_FALSE (lib.presets().getChildFile ("A.xml").exists());
        EXPECT_EQ (lib.presets().getChildFile ("C.xml").loadFileAsString(), a);
        // B was current until now: a successful rename makes the renamed preset the current one.
        EXPECT_EQ (lib.p.currentPresetName, "C");
        EXPECT_EQ (listPresets(), juce::StringArray ("B", "C"));
    } },

    { "deleting moves into the trash, time-stamped on a clash, and no trashed file is lost", [] (Library& lib)
    {
        // The first file enters the trash as Kit.xml. The two later ones find that name taken and
        // get a time stamp.
        for (int i = 0; i < 3; ++i)
        {
            lib.rig.setParameter ("seq_bpm", 100.0f + (float) i);
            ASSERT_TRUE (lib.p.savePreset ("Kit"));
            EXPECT_EQ (lib.p.currentPresetName, "Kit");
            ASSERT_TRUE (deletePreset (lib.p, "Kit"));
            EXPECT_FALSE (lib.presets().getChildFile ("Kit.xml").exists());
            EXPECT_TRUE (lib.p.currentPresetName.isEmpty());
            EXPECT_EQ (lib.p.currentPresetFile, juce::File());
        }

        const auto trashed = fileNamesIn (lib.trash());
        ASSERT_EQ (trashed.size(), 3);
        EXPECT_TRUE (trashed.contains ("Kit.xml"));
        // The "*" after the time leaves room for a further suffix, as two clashes can fall into
        // the same second.
        for (const auto& name : trashed)
            EXPECT_TRUE (name == "Kit.xml" || name.matchesWildcard ("Kit - ????" "-??" "-?? ??????*.xml", false)) << name;
        // The preset now exists in the trash alone, which does not count as a preset to delete.
        EXPECT_FALSE (deletePreset (lib.p, "Kit"));
    } },

    { "favourites follow a rename, leave with a delete and with a file removed by hand", [] (Library& lib)
    {
        for (auto* name : { "a2", "a10", "B", "c", "Gone" })
            ASSERT_TRUE (lib.p.savePreset (name));
        setFavourite ("B", true);
        setFavourite ("a10", true);
        // Setting a favourite twice must not list it twice.
        setFavourite ("a10", true);
        // Favourites come first, then the rest; both groups are in natural order, ignoring case,
        // so a2 stands before c.
        EXPECT_EQ (listPresetsFavouritesFirst(), juce::StringArray ("a10", "B", "a2", "c", "Gone"));

        setFavourite ("Gone", true);
        lib.presets().getChildFile ("Gone.xml").deleteFile();
        // loadFavourites leaves out names whose file is gone, whereas readFavourites below gives
        // the names as stored.
        EXPECT_EQ (loadFavourites(), juce::StringArray ("a10", "B"));

        ASSERT_TRUE (lib.p.renamePreset ("B", "Bass"));
        EXPECT_TRUE (isFavourite ("Bass"));
        EXPECT_FALSE (isFavourite ("B"));
        EXPECT_FALSE (readFavourites().contains ("Gone"));   // dropped by the next save

        ASSERT_TRUE (deletePreset (lib.p, "Bass"));
        EXPECT_EQ (loadFavourites(), juce::StringArray ("a10"));
        setFavourite ("a10", false);
        // Removing the last favourite deletes the file instead of leaving an empty list.
        EXPECT_FALSE (favouritesFile().exists());
        EXPECT_FALSE (isFavourite (""));
    } },

    { "a favourites file too large or nested too deep for the parser reads as none", [] (Library& lib)
    {
        ASSERT_TRUE (lib.p.savePreset ("A"));

        // One million elements opened and not closed, about 9 MB of text. A parser that calls
        // itself for each level would run out of stack.
        juce::MemoryOutputStream deep;
        for (int i = 0; i < 1000000; ++i)
            deep << "<FAVORIS>";
        deep << "<PRESET nom=\"A\"/>";

        // The second text hides the name behind an entity. Preset A exists, so an expanded entity
        // would show up as a favourite.
        for (const auto& text : { deep.toString(),
                                  juce::String ("<!DOCTYPE FAVORIS [<!ENTITY x \"A\">]><FAVORIS><PRESET nom=\"&x;\"/></FAVORIS>") })
        {
            ASSERT_TRUE (SettingsFiles::replaceWithText (favouritesFile(), text));
            EXPECT_TRUE (readFavourites().isEmpty());
            EXPECT_EQ (listPresetsFavouritesFirst(), juce::StringArray ("A"));
        }

        // An unreadable file does not block later changes: the next favourite set replaces it.
        setFavourite ("A", true);
        EXPECT_EQ (loadFavourites(), juce::StringArray ("A"));
    } },

    { "the last preset is recalled by its trimmed name and never from outside", [] (Library& lib)
    {
        lib.rig.setParameter ("seq_bpm", 141.0f);
        ASSERT_TRUE (lib.p.savePreset ("Lead"));
        EXPECT_EQ (lastPresetFile().loadFileAsString(), "Lead");

        // Moves the tempo and clears the name, so the checks below pass only if the preset is
        // really loaded again.
        lib.rig.setParameter ("seq_bpm", 90.0f);
        lib.p.currentPresetName = {};
        ASSERT_TRUE (SettingsFiles::replaceWithText (lastPresetFile(), "  Lead \r\n"));
        ASSERT_TRUE (lib.p.loadLastPreset());
        EXPECT_EQ (lib.p.currentPresetName, "Lead");
        EXPECT_FLOAT_EQ (lib.rig.rawValue ("seq_bpm"), 141.0f);

        // A state beside the Presets folder that ".dernier" tries to reach.
        const auto outside = SettingsFiles::settingsFolder().getChildFile ("Outside.xml");
        // The file outside holds a valid state, so a refusal must come from its location and not
        // from its content.
        ASSERT_TRUE (outside.replaceWithText (lib.presets().getChildFile ("Lead.xml").loadFileAsString()));
        for (auto text : { "../Outside", outside.getFullPathName().toRawUTF8(), "", "  " })
        {
            ASSERT_TRUE (SettingsFiles::replaceWithText (lastPresetFile(), text));
            EXPECT_FALSE (lib.p.loadLastPreset()) << text;
        }
        lastPresetFile().deleteFile();
        EXPECT_FALSE (lib.p.loadLastPreset());
        // None of the failed recalls touched the current preset.
        EXPECT_EQ (lib.p.currentPresetName, "Lead");
    } },

    { "the last preset opens the very file it names, not the one of its legal name", [] (Library& lib)
    {
        // Pad#2.xml came from elsewhere (a pack, a copy by hand); Pad2.xml is
        // the legal name of "Pad#2" and holds another preset.
        lib.rig.setParameter ("seq_bpm", 90.0f);
        ASSERT_TRUE (lib.p.savePreset ("Pad2"));
        lib.rig.setParameter ("seq_bpm", 133.0f);
        ASSERT_TRUE (lib.p.savePreset ("Scratch"));
        // Moved into place by hand, because saving as "Pad#2" would write Pad2.xml.
        ASSERT_TRUE (lib.presets().getChildFile ("Scratch.xml").moveFileTo (lib.presets().getChildFile ("Pad#2.xml")));

        ASSERT_TRUE (lib.p.loadPresetFile (lib.presets().getChildFile ("Pad#2.xml"), true));
        EXPECT_EQ (lastPresetFile().loadFileAsString(), "Pad#2");

        // 100 is the tempo of neither file, so the value afterwards tells what was loaded: 133 for
        // Pad#2.xml, 90 for Pad2.xml, 100 for nothing.
        lib.rig.setParameter ("seq_bpm", 100.0f);
        ASSERT_TRUE (lib.p.loadLastPreset());
        EXPECT_FLOAT_EQ (lib.rig.rawValue ("seq_bpm"), 133.0f);
        EXPECT_EQ (lib.p.currentPresetFile, lib.presets().getChildFile ("Pad#2.xml"));
        EXPECT_EQ (lib.p.currentPresetName, "Pad#2");

        // Without its file the name opens nothing, not Pad2.xml.
        ASSERT_TRUE (lib.presets().getChildFile ("Pad#2.xml").deleteFile());
        lib.rig.setParameter ("seq_bpm", 100.0f);
        EXPECT_FALSE (lib.p.loadLastPreset());
        EXPECT_FLOAT_EQ (lib.rig.rawValue ("seq_bpm"), 100.0f);
    } },

    { "hostile names stay inside the Presets folder", [] (Library& lib)
    {
        for (auto* name : { "../../evil", "/tmp/evil", "..\\..\\evil", "a/../../b" })
        {
            ASSERT_TRUE (lib.p.savePreset (name)) << name;
            // Compares the direct parent, so a sub-folder of Presets would fail as well.
            EXPECT_TRUE (lib.p.currentPresetFile.getParentDirectory() == lib.presets()) << name;
            EXPECT_TRUE (lib.p.loadPreset (name, true)) << name;
            setFavourite (name, true);
        }
        // Nothing usable as a file name remains of these, and saving, loading, looking up and
        // deleting all have to refuse them.
        for (auto* name : { "", "..", ".", "/", "???" })
        {
            EXPECT_FALSE (lib.p.savePreset (name)) << name;
            EXPECT_FALSE (lib.p.loadPreset (name, true)) << name;
            EXPECT_FALSE (presetFileExists (name)) << name;
            EXPECT_FALSE (deletePreset (lib.p, name)) << name;
        }

        // A favourites file written by anything cannot name a file outside.
        const auto outside = SettingsFiles::settingsFolder().getChildFile ("secret.xml");
        // The file exists, so the favourites cannot be dropped merely because their file is
        // missing.
        ASSERT_TRUE (outside.replaceWithText ("<ZANTO/>"));
        ASSERT_TRUE (SettingsFiles::replaceWithText (favouritesFile(),
            "<FAVORIS><PRESET nom=\"../secret\"/><PRESET nom=\"" + outside.getFullPathName() + "\"/></FAVORIS>"));
        EXPECT_TRUE (loadFavourites().isEmpty());
        EXPECT_FALSE (deletePreset (lib.p, "../secret"));
        EXPECT_TRUE (outside.existsAsFile());

        for (const auto& stray : filesOutside (lib.home.home, { lib.presets() }))
            EXPECT_TRUE (! stray.contains ("evil") && ! stray.endsWith ("b.xml")) << stray;

        // "../../evil" and "..\\..\\evil" share one file.
        auto expected = juce::StringArray ("....evil", "a....b", "tmpevil");
        expected.sortNatural();
        EXPECT_EQ (listPresets(), expected);
    } },

    { "a name with removed characters is saved under its legal name", [] (Library& lib)
    {
        ASSERT_TRUE (lib.p.savePreset ("Bass:1"));
        EXPECT_TRUE (lib.presets().getChildFile ("Bass1.xml").existsAsFile());
        // Saving keeps the name as typed, while loading further down takes the name of the file,
        // "Bass1".
        EXPECT_EQ (lib.p.currentPresetName, "Bass:1");

        // Another instance's save in progress is not listed; sub-folders are not searched.
        ASSERT_TRUE (lib.presets().getChildFile (".Lead_temp1f2e3d4c.xml").replaceWithText ("<ZANTO"));
        ASSERT_TRUE (lib.presets().getChildFile ("Sub").createDirectory().wasOk());
        ASSERT_TRUE (lib.presets().getChildFile ("Sub/Deep.xml").replaceWithText ("<ZANTO/>"));
        EXPECT_EQ (listPresets(), juce::StringArray ("Bass1"));
        ASSERT_TRUE (lib.p.loadPreset ("Bass:1", true));
        EXPECT_EQ (lib.p.currentPresetName, "Bass1");
    } },

    { "a save that cannot be written keeps the old file and the current preset", [] (Library& lib)
    {
        ASSERT_TRUE (lib.p.savePreset ("Other"));
        const auto file = lib.presets().getChildFile ("Small.xml");
        ASSERT_TRUE (SettingsFiles::replaceWithText (file, "<ZANTO/>"));

        // Writes beyond 4 KB fail (the whole state is far larger), as on a full disk.
        auto* previous = std::signal (SIGXFSZ, SIG_IGN);
        rlimit old {};
        ::getrlimit (RLIMIT_FSIZE, &old);
        rlimit small = old;
        // Lowers the soft limit only; the hard limit stays, so the old value can be restored
        // without privileges.
        small.rlim_cur = 4096;
        ::setrlimit (RLIMIT_FSIZE, &small);
        // The limit holds for the whole process. The result is therefore kept and checked only
        // after limit and signal are restored, since an early return in between would leave both
        // changed.
        const bool saved = lib.p.savePreset ("Small");
        ::setrlimit (RLIMIT_FSIZE, &old);
        std::signal (SIGXFSZ, previous);

        EXPECT_FALSE (saved);
        EXPECT_EQ (file.loadFileAsString(), "<ZANTO/>");
        EXPECT_EQ (lib.p.currentPresetName, "Other");
        EXPECT_EQ (lastPresetFile().loadFileAsString(), "Other");
        // The failed save left no temporary file behind. The .versions folder is absent from the
        // list because only files are collected.
        EXPECT_EQ (fileNamesIn (lib.presets()), juce::StringArray (".dernier", "Other.xml", "Small.xml"));
        // The old content was backed up before the write failed; its few bytes fit under the
        // limit.
        EXPECT_EQ (listPresetVersions (lib.versions(), "Small").size(), 1);
    } },
};
} // namespace

TEST (PresetLibrary, Operations)
{
    for (const auto& c : kCases)
    {
        SCOPED_TRACE (c.what);
        // Built anew for each case and destroyed before the next one, so no case sees the presets,
        // favourites or current name of another.
        Library lib;
        c.run (lib);
    }
}

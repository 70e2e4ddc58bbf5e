#include "ProcessorRig.h"

#include "processor/ShortcutTable.h"
#include "support/ScopedHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace zanto::test
{
namespace
{
struct Binding
{
    const char* control;
    int code;
};

const Binding kDefaults[] = { { "mute1", 38 }, { "mute2", 233 }, { "mute3", 34 },
                              { "mute4", 39 }, { "mute5", 40 },  { "mute6", 167 } };

void expectDefaults (const ZantoAudioProcessor& p)
{
    for (size_t i = 0; i < std::size (kDefaults); ++i)
    {
        EXPECT_EQ (p.shortcuts.entries[i].control, kDefaults[i].control) << i;
        EXPECT_EQ (p.shortcuts.entries[i].keyCode, kDefaults[i].code) << i;
        EXPECT_EQ (p.getShortcutKey (kDefaults[i].control), kDefaults[i].code);
        EXPECT_EQ (p.getShortcutControl (kDefaults[i].code), kDefaults[i].control);
    }

    for (size_t i = std::size (kDefaults); i < (size_t) kNumShortcuts; ++i)
        EXPECT_TRUE (p.shortcuts.entries[i].isFree()) << i;
}

int boundCount (const ZantoAudioProcessor& p)
{
    int n = 0;

    for (const auto& e : p.shortcuts.entries)
        n += e.isFree() ? 0 : 1;

    return n;
}

/** A state of the live processor with the given KEYLEARN elements in place
    of its own. */
std::unique_ptr<juce::XmlElement> stateWithKeys (ZantoAudioProcessor& p, std::initializer_list<Binding> keys)
{
    auto state = p.createStateXml();
    state->deleteAllChildElementsWithTagName ("KEYLEARN");

    for (const auto& k : keys)
    {
        auto* e = state->createNewChildElement ("KEYLEARN");
        e->setAttribute ("controle", k.control);
        e->setAttribute ("key", k.code);
    }

    return state;
}
} // namespace

TEST (Shortcuts, AFirstStartHasTheSixDefaultsAndWritesNoFile)
{
    ScopedHome home;
    ProcessorRig rig;

    expectDefaults (*rig.processor);
    EXPECT_FALSE (shortcutsFile().exists());
    EXPECT_EQ (rig.processor->getShortcutKey ("step1"), 0);
    EXPECT_EQ (rig.processor->getShortcutControl (0), juce::String());
    EXPECT_EQ (rig.processor->getShortcutControl (1000), juce::String());
}

TEST (Shortcuts, BindingAKeyOrAControlFreesItsOldBinding)
{
    ScopedHome home;
    ProcessorRig rig;
    auto& p = *rig.processor;

    // 38 belonged to mute1 in entry 0: that entry is freed and taken again.
    ASSERT_TRUE (p.setShortcut ("step1", 38));
    EXPECT_EQ (p.shortcuts.entries[0].control, "step1");
    EXPECT_EQ (p.getShortcutKey ("mute1"), 0);
    EXPECT_EQ (p.getShortcutControl (38), "step1");

    // mute2 moves to a new key: 233 is free afterwards.
    ASSERT_TRUE (p.setShortcut ("mute2", 65));
    EXPECT_EQ (p.getShortcutKey ("mute2"), 65);
    EXPECT_EQ (p.getShortcutControl (233), juce::String());
    EXPECT_EQ (boundCount (p), 6);

    // Refused without changing anything.
    const auto before = p.shortcuts;
    EXPECT_FALSE (p.setShortcut ("", 70));
    EXPECT_FALSE (p.setShortcut ("step2", 0));
    EXPECT_TRUE (p.shortcuts == before);

    // Every change is on disk.
    ProcessorRig again;
    EXPECT_TRUE (again.processor->shortcuts == p.shortcuts);
}

TEST (Shortcuts, AFullTableRefusesANewBindingButStillRebinds)
{
    ScopedHome home;
    ProcessorRig rig;
    auto& p = *rig.processor;

    for (int i = 0; i < kNumShortcuts - 6; ++i)
        ASSERT_TRUE (p.setShortcut ("step" + juce::String (i + 1), 1000 + i));

    ASSERT_EQ (boundCount (p), kNumShortcuts);
    const auto full = p.shortcuts;

    EXPECT_FALSE (p.setShortcut ("pageSynth", 2000));
    EXPECT_TRUE (p.shortcuts == full);

    // A control that is already bound can take another key.
    EXPECT_TRUE (p.setShortcut ("step3", 2000));
    EXPECT_EQ (p.getShortcutKey ("step3"), 2000);
    EXPECT_EQ (p.getShortcutControl (1002), juce::String());
}

TEST (Shortcuts, RemovingAndResettingSave)
{
    ScopedHome home;
    {
        ProcessorRig rig;
        rig.processor->removeShortcut ("mute3");
        EXPECT_EQ (rig.processor->getShortcutKey ("mute3"), 0);
        EXPECT_TRUE (shortcutsFile().existsAsFile());
    }
    {
        ProcessorRig rig;
        EXPECT_EQ (rig.processor->getShortcutKey ("mute3"), 0);
        EXPECT_EQ (boundCount (*rig.processor), 5);

        // Freeing every binding leaves an empty table that stays empty.
        for (const auto& d : kDefaults)
            rig.processor->removeShortcut (d.control);
    }
    {
        ProcessorRig rig;
        EXPECT_EQ (boundCount (*rig.processor), 0);
        rig.processor->resetShortcuts();
        expectDefaults (*rig.processor);
    }
    {
        ProcessorRig rig;
        expectDefaults (*rig.processor);
    }
}

TEST (Shortcuts, TheFileDecidesAtTheNextStart)
{
    ScopedHome home;
    {
        ProcessorRig rig;
        ASSERT_TRUE (rig.processor->setShortcut ("barPresetPrev", 63234));
    }

    // Deleted: the defaults come back.
    ASSERT_TRUE (shortcutsFile().deleteFile());
    {
        ProcessorRig rig;
        expectDefaults (*rig.processor);
    }

    // Unreadable: no shortcut at all, and the file stays as it was.
    ASSERT_TRUE (shortcutsFile().replaceWithText ("<SHORTCUTS><KEY controle="));
    {
        ProcessorRig rig;
        EXPECT_EQ (boundCount (*rig.processor), 0);
        EXPECT_EQ (shortcutsFile().loadFileAsString(), "<SHORTCUTS><KEY controle=");
    }

    // Any root; KEY children in order, those without a control skipped,
    // duplicates and code 0 as they stand, at most 32.
    juce::String text ("<OTHER><KEY controle=\"a\" code=\"5\"/><KEY code=\"6\"/>"
                       "<KEY controle=\"a\" code=\"7\"/><KEY controle=\"b\"/>");

    for (int i = 0; i < 40; ++i)
        text << "<KEY controle=\"k" << i << "\" code=\"" << (100 + i) << "\"/>";

    ASSERT_TRUE (shortcutsFile().replaceWithText (text + "</OTHER>"));
    {
        ProcessorRig rig;
        const auto& e = rig.processor->shortcuts.entries;
        EXPECT_EQ (e[0].control, "a");
        EXPECT_EQ (e[0].keyCode, 5);
        EXPECT_EQ (e[1].control, "a");
        EXPECT_EQ (e[1].keyCode, 7);
        EXPECT_EQ (e[2].control, "b");
        EXPECT_EQ (e[2].keyCode, 0);
        EXPECT_EQ (e[31].control, "k28");
        EXPECT_EQ (rig.processor->getShortcutKey ("a"), 5);
        EXPECT_EQ (rig.processor->getShortcutKey ("b"), 0);
    }
}

TEST (Shortcuts, AHostileFileIsRefusedBeforeTheParser)
{
    ScopedHome home;
    ASSERT_TRUE (shortcutsFile().getParentDirectory().createDirectory().wasOk());

    // Nested far deeper than the recursive parser's stack allows, and far
    // beyond any table of 32 keys: a start reads no shortcut and survives.
    juce::MemoryOutputStream deep;
    for (int i = 0; i < 1000000; ++i)
        deep << "<SHORTCUTS>";
    deep << "<KEY controle=\"a\" code=\"5\"/>";

    const juce::String bounded = "<!DOCTYPE SHORTCUTS [<!ENTITY x \"a\">]><SHORTCUTS><KEY controle=\"&x;\" code=\"5\"/></SHORTCUTS>";

    for (const auto& text : { deep.toString(), bounded })
    {
        ASSERT_TRUE (shortcutsFile().replaceWithText (text));
        ProcessorRig rig;
        EXPECT_EQ (boundCount (*rig.processor), 0);
        EXPECT_EQ (shortcutsFile().getSize(), (juce::int64) text.getNumBytesAsUTF8());
    }
}

TEST (Shortcuts, AStateBindsKeysOnlyWhileNoShortcutsFileExists)
{
    ScopedHome home;
    ProcessorRig rig;
    auto& p = *rig.processor;

    // Bindings the state has, and none it lacks, are saved; a state without
    // a KEYLEARN that binds writes nothing.
    p.applyStateXml (*stateWithKeys (p, { { "step1", 0 }, { "", 50 } }), false);
    expectDefaults (p);
    EXPECT_FALSE (shortcutsFile().exists());

    // The second element with the same key wins; each bound element writes the file.
    p.applyStateXml (*stateWithKeys (p, { { "step1", 65 }, { "step2", 65 }, { "mute1", 66 } }), false);
    EXPECT_EQ (p.getShortcutKey ("step1"), 0);
    EXPECT_EQ (p.getShortcutKey ("step2"), 65);
    EXPECT_EQ (p.getShortcutKey ("mute1"), 66);
    EXPECT_EQ (p.getShortcutControl (38), juce::String());
    ASSERT_TRUE (shortcutsFile().existsAsFile());

    ProcessorRig reread;
    EXPECT_TRUE (reread.processor->shortcuts == p.shortcuts);

    // From now on the file governs: a state's KEYLEARN changes nothing.
    const auto bound = p.shortcuts;
    const auto fileText = shortcutsFile().loadFileAsString();
    p.applyStateXml (*stateWithKeys (p, { { "pageSynth", 70 } }), false);
    EXPECT_TRUE (p.shortcuts == bound);
    EXPECT_EQ (shortcutsFile().loadFileAsString(), fileText);
}

TEST (Shortcuts, TheStateCarriesTheBoundKeys)
{
    ScopedHome home;
    ProcessorRig rig;
    auto& p = *rig.processor;
    ASSERT_TRUE (p.setShortcut ("step9", 70));

    auto state = p.createStateXml();
    juce::StringArray written;

    for (auto* e : state->getChildWithTagNameIterator ("KEYLEARN"))
        written.add (e->getStringAttribute ("controle") + "=" + e->getStringAttribute ("key"));

    EXPECT_EQ (written.joinIntoString (" "), "mute1=38 mute2=233 mute3=34 mute4=39 mute5=40 mute6=167 step9=70");
}

TEST (Shortcuts, KeyCodeTexts)
{
    EXPECT_EQ (keyCodeText (233), juce::String::charToString ((juce::juce_wchar) 0xe9));
    EXPECT_EQ (keyCodeText (167), juce::String::charToString ((juce::juce_wchar) 0xa7));
    EXPECT_EQ (keyCodeText (38), juce::KeyPress (38).getTextDescription());
    EXPECT_EQ (keyCodeText (juce::KeyPress::F1Key), "F1");
    EXPECT_EQ (keyCodeText (juce::KeyPress::spaceKey), "spacebar");
}

} // namespace zanto::test

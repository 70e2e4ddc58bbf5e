/*
 * Keeps the key-to-control bindings in a fixed array that is searched linearly, where a code of 0
 * marks an entry as free. bind keeps codes and controls unique by clearing old matches before it
 * stores a pair, while readXml fills entries without that check. The lookups therefore settle
 * duplicates by taking the first match, and the clearing loops run through the whole array.
 */
#include "ShortcutTable.h"

#include "MidiLearnTable.h"
#include "PatternXml.h"
#include "SettingsFiles.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zanto
{
namespace
{
struct DefaultShortcut
{
    const char* control;
    int keyCode;
};

// The unshifted characters of the digit keys 1..6 on AZERTY: & é " ' ( §
constexpr DefaultShortcut kDefaults[] = {
    { "mute1", 38 }, { "mute2", 233 }, { "mute3", 34 },
    { "mute4", 39 }, { "mute5", 40 },  { "mute6", 167 },
};
} // namespace

int ShortcutTable::keyFor (const juce::String& control) const
{
    // readXml can store a control with code 0; such an entry is passed over so that a later one
    // with a real code still answers.
    for (const auto& e : entries)
        if (e.keyCode != 0 && e.control == control)
            return e.keyCode;

    return 0;
}

juce::String ShortcutTable::controlFor (int code) const
{
    if (code != 0)
        for (const auto& e : entries)
            if (e.keyCode == code)
                return e.control;

    return {};
}

bool ShortcutTable::bind (const juce::String& control, int code)
{
    if (control.isEmpty() || code == 0)
        return false;

    // Decide before changing anything, so a full table stays as it was.
    int target = -1;

    // With mute1 on 38 in entry 0 and mute2 on 233 in entry 1, binding mute2 to 38 stops at entry
    // 0. Both entries are then cleared, the pair lands in entry 0 and entry 1 stays free.
    for (int i = 0; i < kNumShortcuts && target < 0; ++i)
    {
        const auto& e = entries[(size_t) i];

        if (e.isFree() || e.keyCode == code || e.control == control)
            target = i;
    }

    if (target < 0)
        return false;

    for (auto& e : entries)
        if (e.keyCode == code || e.control == control)
            e.clear();

    // Entries freed above count as free, so the first free one is target or earlier.
    for (auto& e : entries)
        if (e.isFree())
        {
            e.control = control;
            e.keyCode = code;
            return true;
        }

    // Not reached: the target entry was either free already or cleared by the loop above.
    jassertfalse;
    return false;
}

void ShortcutTable::unbind (const juce::String& control)
{
    for (auto& e : entries)
        if (e.control == control)
            e.clear();
}

void ShortcutTable::setDefaults()
{
    clearAll();

    for (size_t i = 0; i < std::size (kDefaults); ++i)
    {
        entries[i].control = kDefaults[i].control;
        entries[i].keyCode = kDefaults[i].keyCode;
    }
}

void ShortcutTable::clearAll()
{
    for (auto& e : entries)
        e.clear();
}

// Gaps are not saved: bindings in entries 0 and 2 come back from readXml in entries 0 and 1.
std::unique_ptr<juce::XmlElement> ShortcutTable::toXml() const
{
    auto root = std::make_unique<juce::XmlElement> ("SHORTCUTS");

    for (const auto& e : entries)
    {
        if (e.keyCode == 0 || e.control.isEmpty())
            continue;

        auto* key = root->createNewChildElement ("KEY");
        key->setAttribute ("controle", e.control);
        key->setAttribute ("code", e.keyCode);
    }

    return root;
}

void ShortcutTable::readXml (const juce::XmlElement& root)
{
    // Cleared first, so a root without KEY children leaves an empty table, not the defaults.
    clearAll();
    size_t next = 0;

    for (auto* key : root.getChildWithTagNameIterator ("KEY"))
    {
        if (next >= entries.size())
            break;

        const auto control = key->getStringAttribute ("controle");

        if (control.isEmpty())
            continue;

        entries[next].control = control.substring (0, kMaxControlNameLength);
        // An entry read with code 0 keeps its name but counts as free: bind may take it over and
        // toXml leaves it out.
        entries[next].keyCode = readIntAttribute (*key, "code", 0, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max());
        ++next;
    }
}

bool ShortcutTable::operator== (const ShortcutTable& other) const
{
    // Compared by position, so the same bindings in another order are unequal.
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].control != other.entries[i].control || entries[i].keyCode != other.entries[i].keyCode)
            return false;

    return true;
}

//==============================================================================
juce::File shortcutsFile()
{
    return SettingsFiles::settingsFolder().getChildFile ("Shortcuts.xml");
}

juce::String keyCodeText (int code)
{
    // Character keys beyond ASCII (é, §, °) have no key name of their own.
    if (code >= 176 && code <= 63231)
        return juce::String::charToString ((juce::juce_wchar) code);

    return juce::KeyPress (code).getTextDescription();
}

} // namespace zanto

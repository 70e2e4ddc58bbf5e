#include "ZantoAudioProcessor.h"

#include "GuardedXml.h"
#include "PatternXml.h"
#include "SettingsFiles.h"

#include <limits>

namespace zanto
{
namespace
{
constexpr GuardedXml::Limits kShortcutsLimits { 256 * 1024, 16 }; // SHORTCUTS > KEY
} // namespace

int ZantoAudioProcessor::getShortcutKey (const juce::String& control) const
{
    return shortcuts.keyFor (control);
}

juce::String ZantoAudioProcessor::getShortcutControl (int code) const
{
    return shortcuts.controlFor (code);
}

bool ZantoAudioProcessor::setShortcut (const juce::String& control, int code)
{
    if (! shortcuts.bind (control, code))
        return false;

    saveShortcuts();
    return true;
}

void ZantoAudioProcessor::removeShortcut (const juce::String& control)
{
    shortcuts.unbind (control);
    saveShortcuts();
}

void ZantoAudioProcessor::setDefaultShortcuts()
{
    shortcuts.setDefaults();
}

void ZantoAudioProcessor::resetShortcuts()
{
    setDefaultShortcuts();
    saveShortcuts();
}

void ZantoAudioProcessor::loadShortcuts()
{
    const auto file = shortcutsFile();

    // No file: the defaults, without writing one. A file that does not parse
    // leaves the table as it is.
    if (! file.existsAsFile())
    {
        setDefaultShortcuts();
        return;
    }

    // A table of 32 keys is a few kilobytes; the file is shared and may have
    // been written by anything, so a hostile one is refused before parsing.
    if (auto root = GuardedXml::readFile (file, kShortcutsLimits))
        shortcuts.readXml (*root);
}

void ZantoAudioProcessor::saveShortcuts()
{
    if (! writesSettingsFiles)
        return;

    // Every running instance shares the file: it is replaced whole. A failed
    // write is not reported; the table stays bound in memory.
    if (auto xml = shortcuts.toXml())
        SettingsFiles::replaceWithXml (shortcutsFile(), *xml);
}

//==============================================================================
// KEYLEARN, one per bound shortcut. Reading only happens while no
// "Shortcuts.xml" exists, and writes that file once per element that binds
// a key: the only user file a state may write.
void ZantoAudioProcessor::writeKeyLearnXml (juce::XmlElement& root) const
{
    for (const auto& e : shortcuts.entries)
    {
        if (e.keyCode == 0 || e.control.isEmpty())
            continue;

        auto* key = root.createNewChildElement ("KEYLEARN");
        key->setAttribute ("controle", e.control);
        key->setAttribute ("key", e.keyCode);
    }
}

void ZantoAudioProcessor::readKeyLearnXml (const juce::XmlElement& state)
{
    // Once the user's own file exists it governs; a state's bindings are
    // only a starting point for an instance that has none yet.
    if (shortcutsFile().exists())
        return;

    setDefaultShortcuts();

    for (auto* element : state.getChildWithTagNameIterator ("KEYLEARN"))
    {
        const auto control = element->getStringAttribute ("controle").substring (0, kMaxControlNameLength);
        const int code = readIntAttribute (*element, "key", 0, std::numeric_limits<int>::min(),
                                           std::numeric_limits<int>::max());

        if (control.isNotEmpty() && code != 0 && shortcuts.bind (control, code))
            saveShortcuts();
    }
}

} // namespace zanto

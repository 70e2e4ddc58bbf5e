// A document cut short or damaged never loads: presets, states loaded from
// a file, MIDI profiles, "MidiLearn.xml" and "Shortcuts.xml" each either
// report the failure or, at start, change nothing; the instrument is byte
// for byte what it was, and a damaged settings file is kept as it is.
#include "PatternRig.h"

#include "processor/MidiProfiles.h"
#include "processor/PresetLibrary.h"
#include "processor/SettingsFiles.h"
#include "processor/ShortcutTable.h"
#include "support/ScopedHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace zanto::test
{
namespace
{
struct Damage
{
    juce::String name;
    juce::MemoryBlock bytes;
};

juce::MemoryBlock prefix (const juce::String& text, int bytes)
{
    return { text.toRawUTF8(), (size_t) juce::jlimit (0, (int) text.getNumBytesAsUTF8(), bytes) };
}

/** The ways a whole document written by the instrument comes back damaged:
    cut inside its root's start tag, inside an attribute value, inside the
    last child element's start tag, after the last child (before the root's
    end tag); an empty file; bytes that are no text at all. Empty when the
    document lacks one of the places. */
std::vector<Damage> damagesOf (const juce::String& whole, const juce::String& root)
{
    // Byte offsets: the documents are ASCII.
    const int rootAt = whole.indexOf ("<" + root);
    const int firstValue = whole.indexOf (rootAt, "=\"");
    const int endTag = whole.lastIndexOf ("</" + root);
    int lastChild = -1;

    for (int i = whole.indexOf ("\n  <"); i >= 0 && i < endTag; i = whole.indexOf (i + 1, "\n  <"))
        if (whole[i + 4] != '/')
            lastChild = i + 4;

    if (rootAt < 0 || firstValue < 0 || lastChild < 0 || endTag < lastChild)
        return {};

    juce::MemoryBlock binary (4096);
    juce::Random random (16);
    for (size_t i = 0; i < binary.getSize(); ++i)
        binary[i] = (char) random.nextInt (256);

    return {
        { "cut in the root's start tag",   prefix (whole, rootAt + 1 + root.length()) },
        { "cut inside an attribute",       prefix (whole, firstValue + 3) },
        { "cut inside the last child",     prefix (whole, lastChild + 3) },
        { "cut after the last child",      prefix (whole, endTag) },
        { "empty",                         {} },
        { "binary",                        binary },
    };
}

/** Everything a damaged load could touch, as text: the whole state, and
    what the state does not carry (profile, soft takeover, the learn-file
    flag, the current preset and the last-preset file). */
juce::String describe (ZantoAudioProcessor& p)
{
    auto state = p.createStateXml();
    return state->toString()
         + "|profile " + p.midiLearn.currentMidiProfile
         + "|pickup " + juce::String ((int) p.midiLearn.pickupEnabled.load())
         + "|learn file " + juce::String ((int) p.midiLearn.learnFileRead)
         + "|preset " + p.currentPresetName + " " + p.currentPresetFile.getFullPathName()
         + "|last " + lastPresetFile().loadFileAsString();
}

/** An instrument with something everywhere: patterns, a song, learned
    controllers and names, shortcuts and a bank name. */
void fillSome (ProcessorRig& rig)
{
    auto& p = *rig.processor;
    rig.setParameter ("seq_bpm", 127.0f);

    for (int i : { 0, 3, 9, 127 })
        fillTrack0 (p.patternBank[i], 40 + i % 50);

    p.song.songLength = 3;
    for (int r = 0; r < 3; ++r)
    {
        p.song.rows[(size_t) r].pattern = (int16_t) (r * 3);
        p.song.rows[(size_t) r].repeats = (uint8_t) (r + 2);
    }

    for (int s : { 0, 3, 9, 12 })
        p.midiLearn.learnedCc[(size_t) s].store (20 + s);

    p.midiLearn.controlNames[0] = "mute1";
    p.midiLearn.learnedCc[16].store (64);
    p.midiLearn.currentMidiProfile = "Desk";
    ASSERT_TRUE (p.shortcuts.bind ("play", 'p'));
    p.trackBankNames[2] = "Kit";
}

struct Kind
{
    const char* name;
    juce::String root;

    /** Writes the good document of this kind from p and returns its file. */
    std::function<juce::File (ZantoAudioProcessor&)> writeGood;

    /** Loads the file: the load's result, or false for a load that has
        none (reading "MidiLearn.xml" or "Shortcuts.xml"). */
    std::function<bool (ZantoAudioProcessor&, const juce::File&)> load;

    bool reports() const { return root != "MIDIGLOBAL" && root != "SHORTCUTS"; }
};

const Kind kKinds[] = {
    { "preset", "ZANTO",
      [] (ZantoAudioProcessor& p) { p.savePreset ("Good"); return presetsFolder().getChildFile ("Good.xml"); },
      [] (ZantoAudioProcessor& p, const juce::File&) { return p.loadPreset ("Good", true); } },

    { "state loaded from a file", "ZANTO",
      [] (ZantoAudioProcessor& p)
      {
          const auto file = SettingsFiles::settingsFolder().getSiblingFile ("Elsewhere").getChildFile ("State.xml");
          SettingsFiles::replaceWithXml (file, *p.createStateXml());
          return file;
      },
      [] (ZantoAudioProcessor& p, const juce::File& file) { return p.loadPresetFile (file, true); } },

    { "MIDI profile", "MIDIPROFIL",
      [] (ZantoAudioProcessor& p)
      {
          p.saveMidiProfile ("Mine", "Desk Controller");
          p.midiLearn.currentMidiProfile = "Desk";
          return midiProfilesFolder().getChildFile ("Mine.xml");
      },
      [] (ZantoAudioProcessor& p, const juce::File&) { return p.loadMidiProfile ("Mine"); } },

    { "MidiLearn.xml", "MIDIGLOBAL",
      [] (ZantoAudioProcessor& p) { p.saveMidiLearn(); return midiLearnFile(); },
      [] (ZantoAudioProcessor& p, const juce::File&) { p.reloadMidiLearn(); return false; } },

    { "Shortcuts.xml", "SHORTCUTS",
      [] (ZantoAudioProcessor& p) { p.saveShortcuts(); return shortcutsFile(); },
      [] (ZantoAudioProcessor& p, const juce::File&) { p.loadShortcuts(); return false; } },
};

/** Writes the bytes, leaving an empty file for none (the framework's own
    writer deletes the file then). */
bool writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    if (bytes.isEmpty())
        return file.deleteFile() && file.create().wasOk() && file.existsAsFile();

    return file.replaceWithData (bytes.getData(), bytes.getSize());
}

/** True when the file holds exactly these bytes. */
bool holds (const juce::File& file, const juce::MemoryBlock& bytes)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);

    // Compared by hand: the framework's own comparison hands memcmp a null
    // pointer for an empty block.
    return block.getSize() == bytes.getSize()
        && (bytes.isEmpty() || std::memcmp (block.getData(), bytes.getData(), bytes.getSize()) == 0);
}
} // namespace

TEST (DamagedFiles, NoDamagedDocumentLoadsAndTheInstrumentStaysByteForByteAsItWas)
{
    for (const auto& kind : kKinds)
    {
        SCOPED_TRACE (kind.name);
        ScopedHome home;
        ProcessorRig rig;
        auto& p = *rig.processor;
        fillSome (rig);

        const auto file = kind.writeGood (p);
        const auto whole = file.loadFileAsString();
        ASSERT_TRUE (whole.contains ("<" + kind.root)) << whole;

        // The whole document loads.
        EXPECT_EQ (kind.load (p, file), kind.reports());
        EXPECT_TRUE (p.midiLearn.learnFileRead || kind.root != "MIDIGLOBAL");

        const auto damages = damagesOf (whole, kind.root);
        ASSERT_EQ (damages.size(), 6u) << whole;

        for (const auto& damage : damages)
        {
            SCOPED_TRACE (damage.name);
            ASSERT_TRUE (writeBytes (file, damage.bytes));
            const auto before = describe (p);

            EXPECT_FALSE (kind.load (p, file));
            EXPECT_EQ (describe (p), before);
            EXPECT_TRUE (holds (file, damage.bytes));
        }
    }
}

TEST (DamagedFiles, ADamagedLearnOrShortcutsFileAtStartChangesNothingAndIsKept)
{
    for (const auto& kind : kKinds)
    {
        if (kind.reports())
            continue;

        SCOPED_TRACE (kind.name);
        ScopedHome home;
        juce::String whole;
        juce::File file;
        {
            ProcessorRig writer;
            fillSome (writer);
            file = kind.writeGood (*writer.processor);
            whole = file.loadFileAsString();
        }

        const auto damages = damagesOf (whole, kind.root);
        ASSERT_EQ (damages.size(), 6u) << whole;

        for (const auto& damage : damages)
        {
            SCOPED_TRACE (damage.name);
            ASSERT_TRUE (writeBytes (file, damage.bytes));

            ProcessorRig rig;
            auto& p = *rig.processor;

            // The learn table stays as it starts (nothing bound) and does
            // not take over from the states; the shortcut table stays free.
            EXPECT_FALSE (p.midiLearn.learnFileRead);
            for (int s = 0; s < kNumLearnSlots; ++s)
                EXPECT_EQ (p.midiLearn.learnedCc[(size_t) s].load(), -1) << s;
            EXPECT_TRUE (p.midiLearn.currentMidiProfile.isEmpty());

            if (kind.root == "SHORTCUTS")
            {
                for (const auto& entry : p.shortcuts.entries)
                    EXPECT_TRUE (entry.isFree() && entry.control.isEmpty());
            }

            // Timer ticks write nothing over the damaged file.
            for (int i = 0; i < 3; ++i)
                p.timerCallback();

            EXPECT_TRUE (holds (file, damage.bytes));
        }
    }
}

TEST (DamagedFiles, ADamagedHostChunkChangesNothing)
{
    ScopedHome home;
    ProcessorRig rig;
    auto& p = *rig.processor;
    fillSome (rig);

    juce::MemoryBlock good;
    p.getStateInformation (good);
    const auto whole = juce::String::fromUTF8 (static_cast<const char*> (good.getData()) + 8, (int) good.getSize() - 9);
    ASSERT_TRUE (whole.startsWith ("<?xml"));

    // The chunk's own frame stays whole; the text inside it is damaged.
    const auto damages = damagesOf (whole.replace ("><", ">\n  <"), "ZANTO");
    ASSERT_EQ (damages.size(), 6u);
    const auto before = describe (p);

    for (const auto& damage : damages)
    {
        SCOPED_TRACE (damage.name);
        juce::MemoryOutputStream chunk;
        chunk.writeInt ((int) 0x21324356);
        chunk.writeInt ((int) damage.bytes.getSize());
        chunk.write (damage.bytes.getData(), damage.bytes.getSize());
        chunk.writeByte (0);

        p.setStateInformation (chunk.getData(), (int) chunk.getDataSize());
        EXPECT_EQ (describe (p), before);
    }

    // The whole chunk restores.
    p.setStateInformation (good.getData(), (int) good.getSize());
    EXPECT_EQ (describe (p), before);
}

} // namespace zanto::test

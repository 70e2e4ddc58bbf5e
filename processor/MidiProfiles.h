#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace zanto
{

/** One entry of the MIDI profile list. */
struct MidiProfileInfo
{
    juce::String name;
    juce::String deviceName;    // matched against connected inputs; may be empty
    bool builtIn = false;
};

/** "MidiLearn.xml" in the settings folder: the learn table of every instance. */
juce::File midiLearnFile();

/** "MidiProfiles" in the settings folder; not created here. */
juce::File midiProfilesFolder();

/** The built-in profiles (in their fixed order), then one entry per "*.xml"
    file directly in the profiles folder, in natural order of the file
    names. A file that does not parse is listed with no device name.
    Message thread. */
std::vector<MidiProfileInfo> listMidiProfiles();

/** True for the name of a built-in profile (read-only). */
bool isBuiltInMidiProfile (const juce::String& name);

/** The learn document of a built-in profile: the eight encoders on
    consecutive controllers; null for any other name. */
std::unique_ptr<juce::XmlElement> builtInMidiProfileXml (const juce::String& name);

/** A learn table or profile read from file, or null when it is missing, not
    a whole document (cut off, damaged), or far larger or more deeply built
    than any learn table (a hostile file never reaches the recursive parser). */
std::unique_ptr<juce::XmlElement> readLearnDocument (const juce::File& file);

/** The names of the connected MIDI inputs, one list for the whole process
    behind its own lock: the standalone shell sets it, the processor timer,
    the profile saver and the project panel read copies. Not for the audio
    thread. */
void setMidiInputDevices (const juce::StringArray& names);
juce::StringArray getMidiInputDevices();

} // namespace zanto

#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace zanto::test
{

/** Points HOME and the XDG folders at a fresh temporary folder while alive,
    so the settings folder, the Presets folder and the Link folder belong to
    this test alone: tests running in parallel never see each other's files,
    and none ever touches the real user folders. Restores the previous
    values and deletes the folder at the end. */
class ScopedHome
{
public:
    ScopedHome();
    ~ScopedHome();

    juce::File home;

    /** The settings folder under this home. */
    juce::File settings() const;

private:
    struct Saved
    {
        const char* name;
        bool had = false;
        std::string value;
    };
    Saved saved[4] { { "HOME" }, { "XDG_CONFIG_HOME" }, { "XDG_DATA_HOME" }, { "XDG_CACHE_HOME" } };
};

} // namespace zanto::test

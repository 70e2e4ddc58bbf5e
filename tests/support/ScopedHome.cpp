/*
 * Points the process's home and XDG variables at a fresh temporary folder for the object's
 * lifetime, then restores them and deletes the folder. The environment belongs to the whole
 * process, so overlapping instances must end in reverse order.
 */
#include "ScopedHome.h"

#include <cstdlib>

namespace zanto::test
{

ScopedHome::ScopedHome()
{
    for (auto& s : saved)
        if (const char* value = std::getenv (s.name))
        {
            // Remembers that the variable existed, so one that was set but empty is not later
            // removed as if it had been unset.
            s.had = true;
            s.value = value;
        }

    // A name no other test process can pick at the same moment (a
    // "nonexistent child" check races between parallel test processes).
    home = juce::File::getSpecialLocation (juce::File::tempDirectory)
               .getChildFile ("zanto-test-home-" + juce::Uuid().toString());
    home.createDirectory();

    const auto path = home.getFullPathName();
    ::setenv ("HOME", path.toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", (path + "/.config").toRawUTF8(), 1);
    ::setenv ("XDG_DATA_HOME", (path + "/.local/share").toRawUTF8(), 1);
    ::setenv ("XDG_CACHE_HOME", (path + "/.cache").toRawUTF8(), 1);
}

ScopedHome::~ScopedHome()
{
    for (auto& s : saved)
    {
        if (s.had)
            ::setenv (s.name, s.value.c_str(), 1);
        else
            ::unsetenv (s.name);
    }
    home.deleteRecursively();
}

juce::File ScopedHome::settings() const
{
    // The folder is looked up on each call, so ask for it while the temporary home is in force.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Brevane Audio")
        .getChildFile ("ZANTO");
}

} // namespace zanto::test

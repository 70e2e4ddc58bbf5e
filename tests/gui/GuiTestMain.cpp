// The GUI test binary's entry point: the framework's GUI is initialised once
// for the whole run, on the main thread, which is the message thread here.
#include "gui/XMouse.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
/** Fails the running test on every framework assertion. Assertions reach the
    logger only in a build with JUCE_LOG_ASSERTIONS (the AddressSanitizer
    build of scripts/test has it); elsewhere jassert is compiled out. A test
    that watches assertions itself (AssertionWatch) takes the logger over for
    its span. The loaded VST3 plug-in logs through its own copy of the
    framework, straight to stderr; CTest fails the run on those lines. */
struct AssertionsFailTests : juce::Logger
{
    void logMessage (const juce::String& message) override
    {
        std::fprintf (stderr, "%s\n", message.toRawUTF8());
        if (message.contains ("JUCE Assertion failure"))
            ADD_FAILURE() << message;
    }
};
} // namespace

int main (int argc, char** argv)
{
    // Unbuffered, so a crash under CTest still shows the test that was running.
    std::setvbuf (stdout, nullptr, _IONBF, 0);
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI gui;
    // The virtual display runs no window manager, so the window-manager
    // properties the framework reads and writes on a new top-level window
    // (a dialog, a menu) name atoms that do not exist; Xlib's default
    // handler would end the whole run on the first such error.
    zanto::test::installHostXErrorHandler();
    AssertionsFailTests assertions;
    juce::Logger::setCurrentLogger (&assertions);
    const int resultat = RUN_ALL_TESTS();
    juce::Logger::setCurrentLogger (nullptr);
    return resultat;
}

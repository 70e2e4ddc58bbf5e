// The GUI test binary's entry point: the framework's GUI is initialised once
// for the whole run, on the main thread, which is the message thread here.
#include "gui/XMouse.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <juce_gui_basics/juce_gui_basics.h>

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
    return RUN_ALL_TESTS();
}

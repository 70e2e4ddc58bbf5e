// The GUI test binary's entry point: the framework's GUI is initialised once
// for the whole run, on the main thread, which is the message thread here.
#include <gtest/gtest.h>
#include <cstdio>
#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    // Unbuffered, so a crash under CTest still shows the test that was running.
    std::setvbuf (stdout, nullptr, _IONBF, 0);
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI gui;
    return RUN_ALL_TESTS();
}

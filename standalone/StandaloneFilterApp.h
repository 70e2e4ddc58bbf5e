#pragma once

#include "standalone/SignauxArret.h"
#include "standalone/StandaloneFilterWindow.h"

namespace zanto
{
/** The standalone program: the application object that opens the window and
    saves the settings file at the end. The settings file is the one the
    framework's standalone keeps ("ZANTO.settings" in ~/.config here), so
    saved settings carry over. Message thread only. */
class StandaloneFilterApp : public juce::JUCEApplication
{
public:
    StandaloneFilterApp();

    const juce::String getApplicationName() override { return "ZANTO"; }
    const juce::String getApplicationVersion() override { return "1.0.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;

    /** A quit from the desktop or a signal: the state is saved as the close
        control saves it, then the program quits. */
    void systemRequestedQuit() override;

    /** The holder (processor, devices, saved state) and its window; none
        when the desktop has no display. */
    StandaloneFilterWindow* createWindow();

private:
    juce::ApplicationProperties appProperties;
    std::unique_ptr<SignauxArret> signaux;
    std::unique_ptr<StandaloneFilterWindow> mainWindow;
};
} // namespace zanto

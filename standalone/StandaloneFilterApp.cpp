#include "standalone/StandaloneFilterApp.h"

namespace zanto
{
StandaloneFilterApp::StandaloneFilterApp()
{
    juce::PropertiesFile::Options options;
    options.applicationName = getApplicationName();
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
   #if JUCE_LINUX || JUCE_BSD
    options.folderName = "~/.config";
   #endif
    appProperties.setStorageParameters (options);
}

void StandaloneFilterApp::initialise (const juce::String&)
{
    signaux = std::make_unique<SignauxArret> ([this] { systemRequestedQuit(); });

    mainWindow.reset (createWindow());
    if (mainWindow == nullptr)
    {
        std::fputs ("ZANTO: there is no display to open the window on\n", stderr);
        setApplicationReturnValue (1);
        quit();
        return;
    }

    mainWindow->setVisible (true);
}

void StandaloneFilterApp::shutdown()
{
    signaux = nullptr;
    mainWindow = nullptr;
    appProperties.saveIfNeeded();
}

void StandaloneFilterApp::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->pluginHolder->savePluginState();

    quitteQuandLibre();
}

StandaloneFilterWindow* StandaloneFilterApp::createWindow()
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return nullptr;

    // MIDI inputs are not opened automatically: the user enables them in the
    // settings dialog, and the window only lists their names.
    auto holder = std::make_unique<juce::StandalonePluginHolder> (appProperties.getUserSettings(), false);
    return new StandaloneFilterWindow (std::move (holder));
}
} // namespace zanto

// The framework's standalone entry point creates the application through this.
juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new zanto::StandaloneFilterApp();
}

#pragma once

#include "editor/Looks.h"
#include "standalone/ContenuFenetre.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <functional>
#include <memory>

namespace zanto
{
class ZantoAudioProcessor;

/** The standalone program's window: a title-less DocumentWindow titled
    "ZANTO" with no buttons of its own, exactly the size of the panel editor
    it holds. Its three controls are on the panel (ControlesFenetre), wired
    through hook slots 0 to 2 that the window fills before it builds the
    editor and empties first in its destructor; the panel's top bar moves it.

    The framework's StandalonePluginHolder, reused as it is, owns the
    processor, the audio and MIDI devices, the settings file ("filterState",
    "audioSetup", "windowX", "windowY", "lastStateFile") and the save-state
    dialog. The window adds the options menu (OptionsMenu.cpp), the settings
    dialog in the instrument's look, a checked state load, and a 500 ms poll
    that hands the names of the MIDI inputs to the processor.

    Message thread only (the hooks it installs are called there too). */
class StandaloneFilterWindow : public juce::DocumentWindow,
                               private juce::Timer
{
public:
    /** Takes the holder (processor created, state restored, audio started),
        fills hook slots 0 to 2, builds the content with the editor and
        places the window from its saved position. */
    explicit StandaloneFilterWindow (std::unique_ptr<juce::StandalonePluginHolder> holder);

    /** Empties every hook slot, closes its menu and dialogs, stores the
        window position, stops audio, deletes the editor, then the holder
        with the processor. */
    ~StandaloneFilterWindow() override;

    /** Slots 0 (options menu at a component), 1 (minimise) and 2 (close),
        each replacing what the slot held. */
    void installerCrochets();

    /** The close control: saves the instrument's state into the settings
        file, then asks the application to quit. */
    void closeButtonPressed() override;

    /** Options menu (OptionsMenu.cpp). The menu is built afresh at each
        opening from the hook states of that moment. */
    void afficherMenuOptions (juce::Component* anchor);
    juce::PopupMenu construitMenuOptions();
    void handleMenuResult (int result);

    /** The menu's result callback: calls handleMenuResult only while the
        window exists and for a chosen item. */
    static std::function<void (int)> rappelMenu (StandaloneFilterWindow& window);

    /** Deletes and rebuilds the processor with its default state; the new
        processor does not reopen the last preset. */
    void resetToDefaultState();

    /** Puts a saved state file into the processor. A file that is not a
        whole ZANTO state (damaged, cut off, another program's, too large)
        changes nothing: false, and an alert says so. */
    bool chargeEtat (const juce::File& file);

    /** The audio and MIDI settings dialog (one at a time). */
    void ouvreReglagesAudio();

    /** Where the window opens: the saved position ("windowX", "windowY")
        moved onto the display it is nearest to, else centred on the main
        display. */
    static juce::Rectangle<int> placementFenetre (const juce::PropertySet* settings, int width, int height,
                                                  const juce::Displays& displays);

    /** No frame either: the window is exactly its panel. */
    juce::BorderSize<int> getBorderThickness() override { return {}; }

    juce::AudioProcessor* getAudioProcessor() const noexcept { return pluginHolder->processor.get(); }
    ZantoAudioProcessor* processeur() const noexcept;
    juce::AudioProcessorEditor* editeur() const noexcept;

    /** Asks the application to quit; a seam for tests, which have none. */
    std::function<void()> quitte;

    std::unique_ptr<juce::StandalonePluginHolder> pluginHolder;
    ui::LookReglages lookReglages;               // the options menu's look
    juce::Component::SafePointer<juce::DialogWindow> fenetreReglages;
    juce::Component::SafePointer<juce::Component> alerteEtat;   // the last "could not load" alert
    juce::String texteEchec;                                    // and what it said

private:
    void timerCallback() override;   // the MIDI input names
    void metAJourContenu();
    void demandeChargementEtat();
    void signaleEchecChargement (const juce::String& texte);

    ContrainteFenetre contrainte;
    std::unique_ptr<juce::FileChooser> choixEtat;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneFilterWindow)
};

/** Quits the application once no modal dialog is left: open dialogs are
    cancelled first and the quit waits for them to go, so none outlives
    what it works on. */
void quitteQuandLibre();
} // namespace zanto

#include "standalone/StandaloneFilterWindow.h"

#include "processor/Crochets.h"
#include "processor/MidiProfiles.h"
#include "processor/ZantoAudioProcessor.h"

namespace zanto
{
namespace
{
constexpr int kPollMidiMs = 500;   // how often the MIDI input names are handed over
constexpr int kSansPosition = -100; // the settings file's "no saved position"
} // namespace

StandaloneFilterWindow::StandaloneFilterWindow (std::unique_ptr<juce::StandalonePluginHolder> holder)
    : juce::DocumentWindow ("ZANTO",
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            0, true),
      quitte (quitteQuandLibre),
      pluginHolder (std::move (holder))
{
    jassert (pluginHolder != nullptr && pluginHolder->processor != nullptr);

    setTitleBarHeight (0);
    setTitleBarButtonsRequired (0, false);
    setConstrainer (&contrainte);

    // The editor looks at slot 2 when it is built, to know it is in here.
    installerCrochets();
    metAJourContenu();

    const auto* settings = pluginHolder->settings.get();
    setBoundsConstrained (placementFenetre (settings, getWidth(), getHeight(), juce::Desktop::getInstance().getDisplays()));

    if (auto* editor = editeur())
        setResizable (editor->isResizable(), false);

    timerCallback();
    startTimer (kPollMidiMs);
}

StandaloneFilterWindow::~StandaloneFilterWindow()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // First: no hook may reach this window, or the processor about to go.
    crochets() = Crochets {};
    stopTimer();

    // An open menu or dialog lets go of the looks and devices before they go.
    juce::PopupMenu::dismissAllActiveMenus();
    delete alerteEtat.getComponent();
    delete fenetreReglages.getComponent();
    choixEtat = nullptr;

    if (auto* settings = pluginHolder->settings.get())
    {
        settings->setValue ("windowX", getX());
        settings->setValue ("windowY", getY());
    }

    pluginHolder->stopPlaying();
    clearContentComponent();
    pluginHolder = nullptr;
}

void StandaloneFilterWindow::installerCrochets()
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& hooks = crochets();
    hooks.menuOptions = [this] (juce::Component* anchor) { afficherMenuOptions (anchor); };
    hooks.minimiseFenetre = [this] { setMinimised (true); };
    hooks.fermeFenetre = [this] { closeButtonPressed(); };
}

void StandaloneFilterWindow::closeButtonPressed()
{
    pluginHolder->savePluginState();

    if (quitte)
        quitte();
}

ZantoAudioProcessor* StandaloneFilterWindow::processeur() const noexcept
{
    return dynamic_cast<ZantoAudioProcessor*> (getAudioProcessor());
}

juce::AudioProcessorEditor* StandaloneFilterWindow::editeur() const noexcept
{
    auto* contenu = dynamic_cast<ContenuFenetre*> (getContentComponent());
    return contenu != nullptr ? contenu->editeur() : nullptr;
}

void StandaloneFilterWindow::metAJourContenu()
{
    auto* contenu = new ContenuFenetre (*getAudioProcessor());
    contrainte.contenu = contenu;
    setContentOwned (contenu, true);
}

void StandaloneFilterWindow::resetToDefaultState()
{
    pluginHolder->stopPlaying();
    contrainte.contenu = nullptr;
    clearContentComponent();
    pluginHolder->deletePlugin();

    if (auto* settings = pluginHolder->settings.get())
        settings->removeValue ("filterState");

    pluginHolder->createPlugin();

    // A new processor reopens the last preset with its first editor, which
    // would bring the state just thrown away straight back.
    if (auto* p = processeur())
        p->lastPresetRecalled = true;

    metAJourContenu();
    pluginHolder->startPlaying();
}

juce::Rectangle<int> StandaloneFilterWindow::placementFenetre (const juce::PropertySet* settings, int width, int height,
                                                               const juce::Displays& displays)
{
    if (settings != nullptr)
    {
        const int x = settings->getIntValue ("windowX", kSansPosition);
        const int y = settings->getIntValue ("windowY", kSansPosition);

        // A position saved on a display that has gone (or edited by hand)
        // must not open the window where nobody can see it.
        if (x != kSansPosition && y != kSansPosition)
            if (const auto* display = displays.getDisplayForRect ({ x, y, width, height }))
            {
                const auto zone = display->userArea;
                return { juce::jlimit (zone.getX(), juce::jmax (zone.getX(), zone.getRight() - width), x),
                         juce::jlimit (zone.getY(), juce::jmax (zone.getY(), zone.getBottom() - height), y),
                         width, height };
            }
    }

    if (const auto* principal = displays.getPrimaryDisplay())
        return juce::Rectangle<int> (width, height).withCentre (principal->userArea.getCentre());

    return { 0, 0, width, height };
}

// The MIDI page's automatic profile choice needs the device names. Listing
// them opens no device: the inputs the user enabled stay the only ones open.
void StandaloneFilterWindow::timerCallback()
{
    juce::StringArray noms;
    for (const auto& device : juce::MidiInput::getAvailableDevices())
        noms.add (device.name);

    setMidiInputDevices (noms);
}

void quitteQuandLibre()
{
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        juce::Timer::callAfterDelay (100, [] { quitteQuandLibre(); });
    else
        juce::JUCEApplicationBase::quit();
}
} // namespace zanto

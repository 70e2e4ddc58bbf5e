/*
 * Builds the standalone window's options menu and carries out what is chosen from it. Opening the
 * menu builds it, shows it without blocking and returns; the choice comes back later as an item
 * number that leads to the matching action. The settings dialog, file chooser and failure alert
 * are asynchronous too, so the code holds them, and the window, through pointers that notice when
 * their target has gone. A state file has to pass its checks before the processor is touched.
 */
#include "standalone/StandaloneFilterWindow.h"
#include "standalone/ReglagesAudio.h"

#include "processor/Crochets.h"
#include "processor/StateLimits.h"
#include "processor/ZantoAudioProcessor.h"

namespace zanto
{
// The item numbers are a contract with handleMenuResult: one changed here must change in its
// switch too. They start at 1 because a dismissed menu returns 0.
juce::PopupMenu StandaloneFilterWindow::construitMenuOptions()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookReglages);

    menu.addItem (1, TRANS ("Audio/MIDI Settings..."));
    menu.addSeparator();
    menu.addItem (2, TRANS ("Save current state..."));
    menu.addItem (3, TRANS ("Load a saved state..."));
    menu.addSeparator();
    menu.addItem (4, TRANS ("Reset to default state"));

    // Link is reached through the processor's hooks only, and read now: the
    // tick and the peer count are those of this opening.
    const auto& hooks = crochets();
    // Both hooks must be set and Link reported available, or the item and its separator are left
    // out. With Link on and two peers the text ends in "(2 peer(s))".
    if (hooks.linkDisponible && hooks.linkDisponible() && hooks.linkActif)
    {
        const bool on = hooks.linkActif();
        juce::String texte ("Ableton Link sync");
        if (on && hooks.nombrePairsLink)
            texte << " (" << hooks.nombrePairsLink() << " peer(s))";

        menu.addSeparator();
        menu.addItem (5, texte, true, on);
    }

    return menu;
}

std::function<void (int)> StandaloneFilterWindow::rappelMenu (StandaloneFilterWindow& window)
{
    // The answer comes after afficherMenuOptions has returned, when the window may already be
    // destroyed, so the callback holds a pointer that turns null rather than a bare this.
    return [fenetre = juce::Component::SafePointer<StandaloneFilterWindow> (&window)] (int resultat)
    {
        if (fenetre != nullptr && resultat > 0)
            fenetre->handleMenuResult (resultat);
    };
}

void StandaloneFilterWindow::afficherMenuOptions (juce::Component* anchor)
{
    auto options = juce::PopupMenu::Options();
    if (anchor != nullptr)
        options = options.withTargetComponent (anchor);

    construitMenuOptions().showMenuAsync (options, rappelMenu (*this));
}

void StandaloneFilterWindow::handleMenuResult (int result)
{
    switch (result)
    {
        case 1: ouvreReglagesAudio(); break;
        case 2: pluginHolder->askUserToSaveState(); break;
        case 3: demandeChargementEtat(); break;
        case 4: resetToDefaultState(); break;
        case 5:
        {
            // The state is read again instead of trusting the tick: if Link was switched while the
            // menu was open, the choice inverts the present state.
            const auto& hooks = crochets();
            if (hooks.linkActif && hooks.activerLink)
                hooks.activerLink (! hooks.linkActif());
            break;
        }
        default: break;
    }
}

void StandaloneFilterWindow::ouvreReglagesAudio()
{
    // The pointer turns null once the dialog is deleted, so a request raises a dialog that is
    // still open and otherwise builds a new one.
    if (fenetreReglages != nullptr)
    {
        fenetreReglages->toFront (true);
        return;
    }

    auto* p = getAudioProcessor();
    int entrees = 0, sorties = 0;
    // The channel limits come from the default layout of the first bus each way, not the layout in
    // use. A missing bus leaves 0, so no channels are offered in that direction.
    if (auto* bus = p->getBus (true, 0))
        entrees = juce::jmax (0, bus->getDefaultLayout().size());
    if (auto* bus = p->getBus (false, 0))
        sorties = juce::jmax (0, bus->getDefaultLayout().size());

    auto panneau = std::make_unique<ReglagesAudio> (pluginHolder->deviceManager, entrees, sorties, p->producesMidi());

    juce::DialogWindow::LaunchOptions o;
    o.dialogTitle = TRANS ("Audio/MIDI Settings");
    // Read before the next line releases the panel to the dialog, since panneau is null from then
    // on.
    o.dialogBackgroundColour = panneau->lookReglages.findColour (juce::ResizableWindow::backgroundColourId);
    o.content.setOwned (panneau.release());
    o.escapeKeyTriggersCloseButton = true;
    o.useNativeTitleBar = true;
    o.resizable = false;
    fenetreReglages = o.launchAsync();
}

void StandaloneFilterWindow::demandeChargementEtat()
{
    // The chooser is a member because it must outlive this call: destroying it would end the
    // pending dialog.
    choixEtat = std::make_unique<juce::FileChooser> (TRANS ("Load a saved state"), pluginHolder->getLastFile());

    choixEtat->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                            [fenetre = juce::Component::SafePointer<StandaloneFilterWindow> (this)] (const juce::FileChooser& fc)
                            {
                                // A cancelled chooser gives an empty File, which leaves the state
                                // and the remembered file as they were.
                                if (fenetre == nullptr || fc.getResult() == juce::File())
                                    return;

                                // Remembered before the load is tried, so the next chooser starts
                                // from this file even when it is refused.
                                fenetre->pluginHolder->setLastFile (fc);
                                fenetre->chargeEtat (fc.getResult());
                            });
}

bool StandaloneFilterWindow::chargeEtat (const juce::File& file)
{
    auto* p = processeur();
    const auto pasUnEtat = file.getFileName() + ": not a saved ZANTO state. Nothing was changed.";

    if (p == nullptr || ! file.existsAsFile())
    {
        signaleEchecChargement (TRANS ("Couldn't read from the specified file!"));
        return false;
    }

    // Larger than any state the instrument writes: not read into memory at all.
    if (file.getSize() > kMaxStateFileBytes)
    {
        signaleEchecChargement (pasUnEtat);
        return false;
    }

    juce::MemoryBlock data;
    // An empty file skips the read and is judged by the chunk check below, with no data.
    if (file.getSize() > 0 && ! file.loadFileAsData (data))
    {
        signaleEchecChargement (TRANS ("Couldn't read from the specified file!"));
        return false;
    }

    // The processor would ignore a chunk it cannot take, silently: the user
    // must hear that nothing was loaded.
    const auto etat = ZantoAudioProcessor::readStateChunk (data.getData(), (int) data.getSize());
    // A chunk can be readable and still hold another kind of tree, so its type must also match the
    // processor's own parameter tree.
    if (etat == nullptr || ! etat->hasTagName (p->parameters.state.getType().toString()))
    {
        signaleEchecChargement (pasUnEtat);
        return false;
    }

    p->setStateInformation (data.getData(), (int) data.getSize());
    return true;
}

void StandaloneFilterWindow::signaleEchecChargement (const juce::String& texte)
{
    // At most one alert is on screen. Deleting null does nothing when the last one has already
    // gone.
    delete alerteEtat.getComponent();
    texteEchec = texte;

    auto* alerte = new juce::AlertWindow (TRANS ("Error whilst loading"), texte, juce::MessageBoxIconType::NoIcon);
    alerte->setLookAndFeel (&lookReglages);
    alerte->addButton (TRANS ("OK"), 1, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    alerteEtat = alerte;
    // The last argument makes the alert delete itself when dismissed, and alerteEtat then turns
    // null on its own.
    alerte->enterModalState (true, nullptr, true);
}
} // namespace zanto

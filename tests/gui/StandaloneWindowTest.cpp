// The standalone program's window, built as the program builds it: the
// framework's plug-in holder (here with no sound card at all) inside our
// title-less window, in a home of the test's own. Only the quit request is
// replaced, since a test binary has no application to quit.
#include "editor/PlaqueEditor.h"
#include "gui/XMouse.h"
#include "processor/Crochets.h"
#include "processor/MidiProfiles.h"
#include "processor/ZantoAudioProcessor.h"
#include "standalone/ReglagesAudio.h"
#include "standalone/StandaloneFilterWindow.h"
#include "support/ScopedHome.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace zanto;
using zanto::ui::plaque::PlaqueEditor;

namespace
{
/** An ALSA configuration with no device in it, for the whole test run: the
    holder opens no sound card, whatever the machine has. */
void sansCarteSon()
{
    // The initialiser of a static runs once per process, so later calls do nothing. The temporary
    // file is static as well, because the environment variable goes on naming its path after this
    // function returns.
    static const bool fait = []
    {
        static juce::TemporaryFile vide (".conf");
        vide.getFile().replaceWithText ({});
        ::setenv ("ALSA_CONFIG_PATH", vide.getFile().getFullPathName().toRawUTF8(), 1);
        return true;
    }();
    (void) fait;
}

struct WindowRig
{
    WindowRig()
    {
        // Comes before any holder is built, since a holder sets up its audio devices as it is
        // constructed.
        sansCarteSon();
        // As in the program, where the framework installs it: this display
        // has no window manager, so some of its atoms do not exist.
        test::installHostXErrorHandler();
        juce::PropertiesFile::Options o;
        o.applicationName = "ZANTO";
        o.filenameSuffix = ".settings";
        o.folderName = "~/.config";   // where the program keeps it, under this test's home
        settings = std::make_unique<juce::PropertiesFile> (o);
    }

    // The window goes first, while the settings it writes to still exist. The wrapper type is a
    // value shared by the whole process, so it is put back for processors made by later tests.
    ~WindowRig()
    {
        window = nullptr;
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
    }

    // Separate from the constructor so that a test can first save a preset or write settings for
    // the window to find. The false tells the holder that it does not own the settings, which the
    // rig keeps and reads after the window has gone.
    StandaloneFilterWindow& ouvre()
    {
        window = std::make_unique<StandaloneFilterWindow> (std::make_unique<juce::StandalonePluginHolder> (settings.get(), false));
        // Counts requests and closes nothing, so the window is still there for further checks
        // after a quit.
        window->quitte = [this] { ++quits; };
        return *window;
    }

    // Both accessors need an open window. A reset replaces the processor and its editor, so call
    // them again afterwards; a reference kept from before is no longer valid.
    PlaqueEditor& editeur() { return *dynamic_cast<PlaqueEditor*> (window->editeur()); }
    ZantoAudioProcessor& processeur() { return *window->processeur(); }

    // Members are destroyed in reverse order, so the home folder outlasts the settings stored in
    // it and the window that uses both.
    test::ScopedHome home;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<StandaloneFilterWindow> window;
    int quits = 0;
};

// This is the normalised value from 0 to 1, not beats per minute; the tempos written as numbers in
// these tests are on that scale.
float tempo (ZantoAudioProcessor& p) { return p.parameters.getParameter ("seq_bpm")->getValue(); }

void metTempo (ZantoAudioProcessor& p, float normalised)
{
    p.parameters.getParameter ("seq_bpm")->setValueNotifyingHost (normalised);
}

// Counts the filled hooks: three for the window and four for Link, so 3 with a window alone and 7
// with Link too. linkHooksOwner is a plain pointer and is left out.
int compteSlotsRemplis()
{
    const auto& h = crochets();
    return (int) (bool) h.menuOptions + (bool) h.minimiseFenetre + (bool) h.fermeFenetre + (bool) h.linkDisponible
         + (bool) h.linkActif + (bool) h.activerLink + (bool) h.nombrePairsLink;
}

struct Entree
{
    int id;
    juce::String texte;
    bool coche;
};

// A separator is written as id 0 and text "-", whatever its item holds, so that a whole menu can
// be compared row by row with a table.
std::vector<Entree> entreesDe (const juce::PopupMenu& menu)
{
    std::vector<Entree> entrees;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        entrees.push_back ({ item.isSeparator ? 0 : item.itemID, item.isSeparator ? "-" : item.text, item.isTicked });
    }
    return entrees;
}

// Looks through top-level desktop components, which is where menus and dialogs live, and returns
// the first with that name, or nullptr.
juce::Component* composantNomme (const juce::String& nom)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == nom)
            return c;
    return nullptr;
}
} // namespace

TEST (StandaloneWindow, IsTitleLessAndItsEditorShowsTheWindowControls)
{
    WindowRig rig;
    auto& w = rig.ouvre();

    EXPECT_EQ (w.getName(), "ZANTO");
    EXPECT_EQ (w.getTitleBarHeight(), 0);
    EXPECT_EQ (w.getCloseButton(), nullptr);
    EXPECT_EQ (w.getMinimiseButton(), nullptr);
    EXPECT_EQ (w.getMaximiseButton(), nullptr);
    for (auto* child : w.getChildren())
        EXPECT_EQ (dynamic_cast<juce::Button*> (child), nullptr) << "no options button of the window's own";

    // The window is exactly its panel, at the panel's start size.
    EXPECT_EQ (w.getWidth(), 1412);
    EXPECT_EQ (w.getHeight(), 738);
    EXPECT_EQ (w.getContentComponent()->getBounds(), w.getLocalBounds());

    auto& e = rig.editeur();
    EXPECT_TRUE (e.dansFenetreAutonome) << "slot 2 was filled before the editor was built";
    EXPECT_TRUE (e.controlesFenetre.isVisible());
    EXPECT_FLOAT_EQ (e.echelleBarre, 1412.0f / 1538.0f) << "the bar leaves room for the window controls";
    EXPECT_EQ (e.getBounds(), w.getLocalBounds());
    // The window's own three hooks; the four for Link are still empty.
    EXPECT_EQ (compteSlotsRemplis(), 3);

    // Resized, the window stays exactly its editor, in the editor's proportions.
    w.setBoundsConstrained ({ 10, 10, 1000, 700 });
    // The size asked for has a ratio of about 1.43 and the panel about 1.91, so the window cannot
    // take it as it stands. The tolerance allows for sides in whole pixels.
    EXPECT_EQ (e.getBounds(), w.getLocalBounds());
    EXPECT_NEAR ((double) w.getWidth() / w.getHeight(), 1412.0 / 738.0, 0.01);
    // And the editor's own corner resizer drags the window along.
    e.setSize (1100, 575);
    // 1100 by 575 already has the panel's proportions (1100 / 1.913 is about 575), so the window
    // is expected to take both numbers unchanged.
    EXPECT_EQ (w.getWidth(), 1100);
    EXPECT_EQ (w.getHeight(), 575);
}

TEST (StandaloneWindow, EveryHookGoesWithTheWindow)
{
    WindowRig rig;
    rig.ouvre();

    // The processor's Link hooks as audio would install them.
    auto& h = crochets();
    h.linkDisponible = [] { return true; };
    h.linkActif = [] { return false; };
    h.activerLink = [] (bool) {};
    h.nombrePairsLink = [] { return 0; };
    // The owner marks whose Link hooks these are. The processor goes with the window, and the four
    // hooks and this pointer must go with it, or they would be left behind for the next instance
    // in the process.
    h.linkHooksOwner = &rig.processeur();
    EXPECT_EQ (compteSlotsRemplis(), 7);

    rig.window = nullptr;
    EXPECT_EQ (compteSlotsRemplis(), 0);
    EXPECT_EQ (crochets().linkHooksOwner, nullptr);

    // A plug-in editor made afterwards in the same process is a plug-in editor.
    auto plugIn = std::make_unique<ZantoAudioProcessor>();
    // Declared after the processor, so the editor is destroyed before the processor it belongs to.
    std::unique_ptr<juce::AudioProcessorEditor> editeur (plugIn->createEditor());
    EXPECT_FALSE (dynamic_cast<PlaqueEditor&> (*editeur).dansFenetreAutonome);
}

TEST (StandaloneWindow, TheCloseControlSavesTheStateAndQuits)
{
    WindowRig rig;
    rig.ouvre();
    metTempo (rig.processeur(), 0.75f);
    // Read back instead of assumed to be 0.75, since a parameter may snap a value to its own
    // steps.
    const float attendu = tempo (rig.processeur());

    auto& controles = rig.editeur().controlesFenetre;
    const auto p = juce::Point<float> (100.0f, 20.0f);
    const auto now = juce::Time::getCurrentTime();
    // A single click made by hand: p serves as both the press and the release position, in the
    // coordinates of the window controls, and the event is marked as not dragged. The quit count
    // of 1 shows that it landed on the close control.
    controles.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                                         0.0f, &controles, &controles, now, p, now, 1, false));
    EXPECT_EQ (rig.quits, 1);

    // The saved state is the instrument's: a new processor restored from it has the edit.
    juce::MemoryBlock data;
    // The state is kept in the settings as base64 text and must be decoded before a processor can
    // read it.
    ASSERT_TRUE (data.fromBase64Encoding (rig.settings->getValue ("filterState")));
    auto relu = std::make_unique<ZantoAudioProcessor>();
    relu->setStateInformation (data.getData(), (int) data.getSize());
    EXPECT_FLOAT_EQ (tempo (*relu), attendu);

    // The position is checked after the window has gone, while the rig's settings are still there
    // to be read.
    rig.window = nullptr;
    EXPECT_TRUE (rig.settings->containsKey ("windowX"));
    EXPECT_TRUE (rig.settings->containsKey ("windowY"));
}

TEST (StandaloneWindow, OptionsMenuFollowsTheLinkHooks)
{
    // An empty hook and one that answers 0 are different cases, so -1 stands for the first.
    struct Cas
    {
        const char* quoi;
        int disponible;   // slot 3: -1 empty, else its answer
        int actif;        // slot 4: -1 empty, else its answer
        int pairs;        // slot 6: -1 empty, else its answer
        const char* texteLink;   // nullptr: no fifth item
        bool coche;
    };
    // The fifth item needs both the availability and the on/off hook, and availability must answer
    // yes. The peer count is added only when Link is on: the same 3 peers give no count when it is
    // off and "(3 peer(s))" when it is on.
    const Cas cas[] = {
        { "no Link hooks (audio never started)", -1, -1, -1, nullptr, false },
        { "Link not available", 0, 0, 3, nullptr, false },
        { "no on/off hook", 1, -1, 3, nullptr, false },
        { "Link off", 1, 0, 3, "Ableton Link sync", false },
        { "Link on with three peers", 1, 1, 3, "Ableton Link sync (3 peer(s))", true },
        { "Link on alone", 1, 1, 0, "Ableton Link sync (0 peer(s))", true },
        { "Link on, no peer count", 1, 1, -1, "Ableton Link sync", true },
    };

    WindowRig rig;
    auto& w = rig.ouvre();
    for (const auto& k : cas)
    {
        auto& h = crochets();
        // The hooks are shared by the process. Without this, a case that leaves a slot empty would
        // see the hook of the case before it.
        h.clearLinkHooks();
        if (k.disponible >= 0) h.linkDisponible = [v = k.disponible == 1] { return v; };
        if (k.actif >= 0) h.linkActif = [v = k.actif == 1] { return v; };
        if (k.pairs >= 0) h.nombrePairsLink = [v = k.pairs] { return v; };

        // The menu is built anew from the hooks on each call, so one window serves every case.
        const auto entrees = entreesDe (w.construitMenuOptions());
        std::vector<Entree> attendues {
            { 1, "Audio/MIDI Settings...", false }, { 0, "-", false },
            { 2, "Save current state...", false }, { 3, "Load a saved state...", false }, { 0, "-", false },
            { 4, "Reset to default state", false } };
        if (k.texteLink != nullptr)
        {
            attendues.push_back ({ 0, "-", false });
            attendues.push_back ({ 5, k.texteLink, k.coche });
        }
        // The sizes must match before the loop indexes both lists: six rows without the Link item,
        // eight with it and its separator.
        ASSERT_EQ (entrees.size(), attendues.size()) << k.quoi;
        for (size_t i = 0; i < entrees.size(); ++i)
        {
            EXPECT_EQ (entrees[i].id, attendues[i].id) << k.quoi;
            EXPECT_EQ (entrees[i].texte, attendues[i].texte) << k.quoi;
            EXPECT_EQ (entrees[i].coche, attendues[i].coche) << k.quoi;
        }
    }
    crochets().clearLinkHooks();
}

TEST (StandaloneWindow, MenuResultsActOnlyOnTheirItemsAndWhileTheWindowLives)
{
    WindowRig rig;
    auto& w = rig.ouvre();
    auto* avant = &rig.processeur();
    metTempo (*avant, 0.6f);
    const float tempoAvant = tempo (*avant);

    std::vector<bool> bascules;
    bool linkOn = false;
    crochets().linkActif = [&] { return linkOn; };
    crochets().activerLink = [&] (bool on) { bascules.push_back (on); };

    // None of these is an item: 0 is a dismissed menu, and the others lie outside 1 to 5. The
    // processor's address is compared because a reset would replace it.
    for (int r : { 0, -1, 6, 99 })
    {
        w.handleMenuResult (r);
        EXPECT_EQ (w.fenetreReglages, nullptr) << r;
        EXPECT_EQ (&rig.processeur(), avant) << r;
        EXPECT_FLOAT_EQ (tempo (rig.processeur()), tempoAvant) << r;
    }
    EXPECT_TRUE (bascules.empty());

    // Link sync toggles through the processor's hooks...
    w.handleMenuResult (5);
    // The test's hook records the request but does not switch Link, so the state is changed by
    // hand. Item 5 asks for the opposite of what linkActif answers: true first, then false.
    linkOn = true;
    w.handleMenuResult (5);
    EXPECT_EQ (bascules, (std::vector<bool> { true, false }));
    // ...and does nothing once one of them is gone.
    crochets().activerLink = nullptr;
    w.handleMenuResult (5);
    EXPECT_EQ (bascules.size(), 2u);
    // The hooks refer to bascules and linkOn, which are declared after rig and so are destroyed
    // before its window. Clearing here keeps the hooks from outliving what they refer to.
    crochets().clearLinkHooks();

    // The result callback: a dismissed menu does nothing; a chosen item acts.
    auto rappel = StandaloneFilterWindow::rappelMenu (w);
    rappel (0);
    EXPECT_EQ (w.fenetreReglages, nullptr);
    rappel (1);
    // Stops the test on failure, because the next line reads through this pointer.
    ASSERT_NE (w.fenetreReglages, nullptr);

    // The settings panel is drawn in the settings look, its own.
    auto* panneau = dynamic_cast<ReglagesAudio*> (w.fenetreReglages->getContentComponent());
    ASSERT_NE (panneau, nullptr);
    EXPECT_EQ (&panneau->getLookAndFeel(), &panneau->lookReglages);
    EXPECT_EQ (&panneau->selecteur.getLookAndFeel(), &panneau->lookReglages);
    const auto image = panneau->createComponentSnapshot (panneau->getLocalBounds(), true, 1.0f);
    // The snapshot is at scale 1, so image pixels match the panel's own units. A point by the
    // bottom left corner shows the background the panel paints.
    EXPECT_EQ (image.getPixelAt (2, image.getHeight() - 3),
               panneau->lookReglages.findColour (juce::ResizableWindow::backgroundColourId)) << "its background";

    // A result that arrives after the window is gone finds nothing to act on.
    juce::Component::SafePointer<juce::DialogWindow> dialogue (w.fenetreReglages);
    rig.window = nullptr;
    EXPECT_EQ (dialogue, nullptr) << "the settings dialog goes with the window";
    // With a window these would open the settings and reset the instrument. The search by title
    // then confirms that no dialog appeared.
    rappel (1);
    rappel (4);
    EXPECT_EQ (composantNomme (TRANS ("Audio/MIDI Settings")), nullptr);
}

TEST (StandaloneWindow, ClosingWithTheMenuOpenLeavesNoMenuBehind)
{
    WindowRig rig;
    rig.ouvre();
    auto& controles = rig.editeur().controlesFenetre;
    // Opens the menu through the hook the window installed, given the controls as its argument.
    // The call returns with the menu still showing.
    crochets().menuOptions (&controles);
    ASSERT_NE (composantNomme ("menu"), nullptr);

    rig.window = nullptr;
    // Checked at once, before any message is handled, so the menu must be closed during the
    // window's destruction. The loop then runs to let pending messages through before the second
    // look.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (composantNomme ("menu"), nullptr);
}

TEST (StandaloneWindow, ResetGivesTheDefaultStateEvenWithALastPresetOnDisk)
{
    WindowRig rig;
    float tempoDefaut = 0.0f;
    {
        // A preset saved before: ".dernier" names it.
        auto avant = std::make_unique<ZantoAudioProcessor>();
        // Read before the preset is saved, because a processor made afterwards starts from the
        // last preset and no longer shows the default.
        tempoDefaut = tempo (*avant);
        metTempo (*avant, 0.9f);
        ASSERT_TRUE (avant->savePreset ("Mine"));
    }
    rig.ouvre();
    ASSERT_EQ (rig.processeur().currentPresetName, "Mine") << "the program reopens the last preset";
    // Makes sure there is something to reset: were the tempo already the default, the check after
    // the reset would pass without it.
    ASSERT_NE (tempo (rig.processeur()), tempoDefaut);

    rig.window->handleMenuResult (4);

    // Asked for again because the reset makes a new processor. It must not take up "Mine" again,
    // though the preset is still on disk.
    auto& neuf = rig.processeur();
    EXPECT_TRUE (neuf.currentPresetName.isEmpty());
    EXPECT_FLOAT_EQ (tempo (neuf), tempoDefaut);
    EXPECT_FALSE (rig.settings->containsKey ("filterState"));
    EXPECT_TRUE (rig.editeur().dansFenetreAutonome) << "the new editor is built with the hooks in place";
    EXPECT_EQ (rig.window->getWidth(), 1412);
}

TEST (StandaloneWindow, ALoadedStateFileThatIsNoStateChangesNothingAndSaysSo)
{
    WindowRig rig;
    auto& w = rig.ouvre();

    // A real state, saved with another tempo.
    juce::MemoryBlock bon;
    {
        auto autre = std::make_unique<ZantoAudioProcessor>();
        metTempo (*autre, 0.3f);
        autre->getStateInformation (bon);
    }
    juce::MemoryBlock autreRacine;
    // Packed the way a plug-in state is, but with another root element, so it can be read and has
    // to be refused for its name.
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("NOT_ZANTO"), autreRacine);

    juce::MemoryBlock bruit (4096);
    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    juce::Random hasard (29);
    for (size_t i = 0; i < bruit.getSize(); ++i)
        bruit[i] = (char) hasard.nextInt (256);

    const auto dossier = rig.home.home.getChildFile ("states");
    dossier.createDirectory();
    struct Cas { const char* nom; juce::MemoryBlock data; };
    const Cas cas[] = {
        { "noise.bin", bruit },
        { "cut.state", juce::MemoryBlock (bon.getData(), bon.getSize() / 2) },
        { "other.state", autreRacine },
        { "empty.state", {} },
    };

    // Differs from the 0.3 in the saved state, so a tempo taken from the cut file would show.
    metTempo (rig.processeur(), 0.8f);
    const float present = tempo (rig.processeur());
    for (const auto& k : cas)
    {
        const auto f = dossier.getChildFile (k.nom);
        if (k.data.getSize() > 0)
            f.replaceWithData (k.data.getData(), k.data.getSize());
        else
            f.create();   // replaceWithData deletes a file it is given no data for
        ASSERT_TRUE (f.existsAsFile()) << k.nom;
        EXPECT_FALSE (w.chargeEtat (f)) << k.nom;
        EXPECT_FLOAT_EQ (tempo (rig.processeur()), present) << k.nom;
        // The alert is held by a pointer that may be null, so its presence is asserted before its
        // look is compared.
        auto* alerte = dynamic_cast<juce::AlertWindow*> (w.alerteEtat.getComponent());
        ASSERT_NE (alerte, nullptr) << k.nom;
        EXPECT_TRUE (w.texteEchec.contains ("Nothing was changed")) << k.nom;
        EXPECT_EQ (&alerte->getLookAndFeel(), &w.lookReglages);
    }
    // A file that cannot be read gets a message different from one that is read and refused.
    EXPECT_FALSE (w.chargeEtat (dossier.getChildFile ("missing.state")));
    EXPECT_TRUE (w.texteEchec.contains ("Couldn't read"));

    // The same window then accepts a whole state, so the refusals before it have not stopped it
    // from loading. The tolerance leaves room for rounding on the way through the file.
    const auto f = dossier.getChildFile ("good.state");
    f.replaceWithData (bon.getData(), bon.getSize());
    EXPECT_TRUE (w.chargeEtat (f));
    EXPECT_NEAR (tempo (rig.processeur()), 0.3f, 1e-4f);
}

TEST (StandaloneWindow, OpensOnTheDisplayWhereverItsSavedPositionLies)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto zone = displays.getPrimaryDisplay()->userArea;
    constexpr int w = 1412, h = 738;

    struct Cas { const char* quoi; int x, y; juce::Point<int> attendu; };
    // On a display area of 1920 by 1080 at 0, 0, the second case ends at 1920 - 1412 = 508 and
    // 1080 - 738 = 342. The pair -100, -100 means that nothing was saved: it centres the window at
    // 254, 171, where other positions off the display are moved to the nearest edge.
    const Cas cas[] = {
        { "far up and left", -5000, -4000, zone.getTopLeft() },
        { "far down and right", 100000, 90000, { zone.getRight() - w, zone.getBottom() - h } },
        { "on the display", zone.getX() + 40, zone.getY() + 30, zone.getTopLeft() + juce::Point<int> (40, 30) },
        { "no saved position", -100, -100, zone.getCentre() - juce::Point<int> (w / 2, h / 2) },
    };
    for (const auto& k : cas)
    {
        juce::PropertySet settings;
        settings.setValue ("windowX", k.x);
        settings.setValue ("windowY", k.y);
        EXPECT_EQ (StandaloneFilterWindow::placementFenetre (&settings, w, h, displays),
                   juce::Rectangle<int> (k.attendu.x, k.attendu.y, w, h)) << k.quoi;
    }

    // The window itself, opened from a position far off the display.
    WindowRig rig;
    // Written before the window is opened, since that is when the saved position is used.
    rig.settings->setValue ("windowX", -3000);
    rig.settings->setValue ("windowY", 50000);
    auto& fenetre = rig.ouvre();
    EXPECT_TRUE (zone.contains (fenetre.getBounds())) << fenetre.getBounds().toString();
}

TEST (StandaloneWindow, HandsTheMidiInputNamesToTheProcessorWithoutOpeningThem)
{
    juce::StringArray disponibles;
    for (const auto& d : juce::MidiInput::getAvailableDevices())
        disponibles.add (d.name);

    // A name that matches no device makes the replacement visible even on a machine with no MIDI
    // input, where the expected list is empty.
    setMidiInputDevices ({ "A device unplugged long ago" });
    WindowRig rig;
    auto& w = rig.ouvre();
    EXPECT_EQ (getMidiInputDevices(), disponibles) << "at once";

    setMidiInputDevices ({ "Another one" });
    // 700 ms is longer than one half-second period, so at least one refresh falls inside it.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (700);
    EXPECT_EQ (getMidiInputDevices(), disponibles) << "and every half second";

    // Being listed must not enable a device in the holder's device manager. With no device present
    // the loop checks nothing.
    for (const auto& d : juce::MidiInput::getAvailableDevices())
        EXPECT_FALSE (w.pluginHolder->deviceManager.isMidiInputDeviceEnabled (d.identifier)) << d.name;
    // The list does not belong to the rig, so it is emptied for the tests that follow.
    setMidiInputDevices ({});
}

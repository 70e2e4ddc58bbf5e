// The computer keyboard as the framework delivers it on this platform: the
// key's state change first, then its press, with this platform's KeyPress
// codes (letters by their typed character, the special keys by the
// KeyPress constants, Ctrl+letter by the letter with a control character
// typed). The key-down query and the real-time modifiers are injected.
#include "gui/EditorFixture.h"
#include "gui/MouseDriver.h"
#include "gui/PatternPeek.h"

#include "engine/ParamSlots.h"
#include "processor/ShortcutTable.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

using namespace zanto;
using namespace zanto::test;
using namespace zanto::ui::plaque;
using juce::KeyPress;
using juce::ModifierKeys;

namespace
{
/** Keys held down, as the framework's key-down query answers. */
struct Clavier
{
    explicit Clavier (PlaqueEditor& editeur) : e (editeur)
    {
        e.toucheEnfoncee = [this] (int code) { return enfoncees.count (code) != 0; };
        e.modificateursTempsReel = [this] { return mods; };
    }

    /** A letter or digit: the code is the typed character itself. */
    bool lettre (char c, ModifierKeys m = {}) { return appuie (c, m, (juce::juce_wchar) c); }

    /** Ctrl with a letter: the letter's code, a control character typed. */
    bool ctrl (char c, ModifierKeys autres = {})
    {
        return appuie (c, autres.withFlags (ModifierKeys::ctrlModifier), (juce::juce_wchar) (c - 'a' + 1));
    }

    bool appuie (int code, ModifierKeys m = {}, juce::juce_wchar texte = 0)
    {
        mods = m;
        enfoncees.insert (code);
        e.keyStateChanged (true);
        return e.keyPressed (KeyPress (code, m, texte));
    }

    /** The auto-repeat of a key still down: presses without a state change. */
    bool repete (int code, ModifierKeys m = {}, juce::juce_wchar texte = 0) { return e.keyPressed (KeyPress (code, m, texte)); }

    void relache (int code)
    {
        enfoncees.erase (code);
        mods = {};
        e.keyStateChanged (false);
    }

    PlaqueEditor& e;
    std::set<int> enfoncees;
    ModifierKeys mods;
};

/** The notes the editor plays into the processor's keyboard state. */
struct Notes : juce::MidiKeyboardState::Listener
{
    explicit Notes (juce::MidiKeyboardState& s) : etat (s) { etat.addListener (this); }
    ~Notes() override { etat.removeListener (this); }

    void handleNoteOn (juce::MidiKeyboardState*, int canal, int note, float) override { vus.emplace_back (true, canal, note); }
    void handleNoteOff (juce::MidiKeyboardState*, int canal, int note, float) override { vus.emplace_back (false, canal, note); }

    juce::MidiKeyboardState& etat;
    std::vector<std::tuple<bool, int, int>> vus;   // on, channel, note
};

using Note = std::tuple<bool, int, int>;
} // namespace

class Keyboard : public EditorFixture
{
};

TEST_F (Keyboard, ThePianoRowPlaysOneNoteForEachPhysicalKeyOnEitherLayout)
{
    struct Cas { int octave; const char* touches; std::vector<int> notes; };
    const Cas cas[] = {
        { 0, "aqwzsedftgyhujk", { 60, 60, 61, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72 } },
        { 0, "AQK", { 60, 60, 72 } },
        { 0, "xcvbnm1p", { -1, -1, -1, -1, -1, -1, -1, -1 } },
        { 4, "agk", { 108, 115, 120 } },
        { -4, "ak", { 12, 24 } },
    };
    for (const auto& c : cas)
    {
        e.octaveClavier = c.octave;
        for (size_t i = 0; c.touches[i] != 0; ++i)
            EXPECT_EQ (e.noteDeTouche ((juce::juce_wchar) c.touches[i]), c.notes[i]) << c.touches[i] << " at " << c.octave;
    }

    // At the top octave no key goes past 127.
    e.octaveClavier = 4;
    for (const char* k = "aqwzsedftgyhujk"; *k != 0; ++k)
        EXPECT_LE (e.noteDeTouche ((juce::juce_wchar) *k), 127);

    // Up and Down move the octave, no further than 4 either way.
    e.octaveClavier = 0;
    Clavier clavier (e);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_TRUE (clavier.appuie (KeyPress::upKey));
        clavier.relache (KeyPress::upKey);
    }
    EXPECT_EQ (e.octaveClavier, 4);
    EXPECT_EQ (e.texteStatut, "OCTAVE +4");
    for (int i = 0; i < 9; ++i)
        clavier.appuie (KeyPress::downKey);
    EXPECT_EQ (e.octaveClavier, -4);
    EXPECT_EQ (e.texteStatut, "OCTAVE -4");
}

TEST_F (Keyboard, APianoNoteEndsOnTheTrackThatStartedIt)
{
    Notes notes (p.keyboardState);
    Clavier clavier (e);

    EXPECT_TRUE (clavier.lettre ('d'));
    p.uiTrack.store (1);
    clavier.relache ('d');
    EXPECT_EQ (notes.vus, (std::vector<Note> { { true, 1, 64 }, { false, 1, 64 } }));

    // Two keys of one note sound it once, and it ends when the last comes up.
    notes.vus.clear();
    clavier.lettre ('a');
    clavier.lettre ('q');
    clavier.relache ('a');
    EXPECT_EQ (notes.vus, (std::vector<Note> { { true, 2, 60 } }));
    clavier.relache ('q');
    EXPECT_EQ (notes.vus.back(), Note (false, 2, 60));

    // Ctrl chords start nothing.
    notes.vus.clear();
    clavier.appuie ('e', ModifierKeys::ctrlModifier, 5);
    clavier.relache ('e');
    EXPECT_TRUE (notes.vus.empty());
}

TEST_F (Keyboard, OnTheTranspPageAPianoKeyTransposesAndSoundsNothing)
{
    Notes notes (p.keyboardState);
    Clavier clavier (e);
    p.transpPageOn.store (1);

    clavier.lettre ('s');
    EXPECT_EQ (e.texteStatut, "PAT +2");
    EXPECT_EQ (courant (p)->transpose, 2);
    clavier.relache ('s');
    EXPECT_TRUE (notes.vus.empty());

    // With FUNCTION the current track takes it.
    e.fonctionVerrouillee = true;
    clavier.lettre ('a');
    EXPECT_EQ (e.texteStatut, "T1 0");
    clavier.lettre ('k');
    EXPECT_EQ (e.texteStatut, "PAT +12");
    clavier.relache ('a');
    clavier.relache ('k');
    EXPECT_TRUE (notes.vus.empty());
}

TEST_F (Keyboard, WithAStepOpenThePianoWritesTheChosenSteps)
{
    Notes notes (p.keyboardState);
    Clavier clavier (e);
    e.ouvrePas (5);
    e.pasTenus |= uint64_t (1) << 9;

    clavier.lettre ('g');
    for (int s : { 5, 9 })
    {
        EXPECT_TRUE (courant (p)->tracks[0].steps[s].trig) << s;
        EXPECT_EQ (courant (p)->tracks[0].steps[s].note, 67) << s;
    }
    EXPECT_EQ (e.motifAffiche->tracks[0].steps[9].note, 67);
    EXPECT_EQ (e.derniereNoteClavier, 67);
    EXPECT_EQ (notes.vus, (std::vector<Note> { { true, 1, 67 } }));
}

TEST_F (Keyboard, NoPianoNoteOutlivesTheFocusOrTheEditor)
{
    Notes notes (p.keyboardState);
    {
        Clavier clavier (e);
        clavier.lettre ('a');
        p.uiTrack.store (2);
        clavier.lettre ('e');
        e.focusLost (juce::Component::focusChangedByMouseClick);
        EXPECT_EQ (notes.vus, (std::vector<Note> { { true, 1, 60 }, { true, 3, 63 }, { false, 1, 60 }, { false, 3, 63 } }));
        EXPECT_TRUE (e.notesClavier.empty());

        // The keys coming up later here release nothing twice.
        clavier.enfoncees.clear();
        e.keyStateChanged (false);
        EXPECT_EQ (notes.vus.size(), 4u);

        notes.vus.clear();
        p.uiTrack.store (1);
        clavier.lettre ('d');
        rig.editor.reset();
    }
    EXPECT_EQ (notes.vus, (std::vector<Note> { { true, 2, 64 }, { false, 2, 64 } }));
}

TEST_F (Keyboard, SpacePlaysAndStopsOnceAKeyAndIsLeftToAHostsTransport)
{
    {
        EditorRig seul (juce::AudioProcessor::wrapperType_Undefined);   // the standalone
        auto& ps = seul.processor();
        auto& es = *seul.editor;
        Clavier clavier (es);

        EXPECT_TRUE (clavier.appuie (KeyPress::spaceKey));
        EXPECT_EQ (es.texteStatut, "PLAY");
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE (clavier.repete (KeyPress::spaceKey));
        seul.rig.processBlock();
        EXPECT_TRUE (ps.sequencer.playing.load());

        clavier.relache (KeyPress::spaceKey);
        EXPECT_TRUE (clavier.appuie (KeyPress::spaceKey));
        EXPECT_EQ (es.texteStatut, "STOP");
        seul.rig.processBlock();
        EXPECT_FALSE (ps.sequencer.playing.load());
    }
    {
        // The fixture's editor is a plug-in's in a host.
        Clavier clavier (e);
        EXPECT_FALSE (clavier.appuie (KeyPress::spaceKey));
        rig.rig.processBlock();
        EXPECT_FALSE (p.sequencer.playing.load());
    }
}

TEST_F (Keyboard, AHeldShortcutPressesItsControlOnceAndReleasesItWhenTheKeyComesUp)
{
    Clavier clavier (e);
    ASSERT_TRUE (p.setShortcut ("mute1", 'm'));
    ASSERT_TRUE (p.setShortcut ("fill", 'p'));

    EXPECT_TRUE (clavier.lettre ('m'));
    for (int i = 0; i < 30; ++i)   // a second of auto-repeat
        EXPECT_TRUE (clavier.repete ('m', {}, 'm'));
    EXPECT_EQ (p.mixer.trackMuted[0].load(), 1);   // toggled once
    clavier.relache ('m');
    EXPECT_TRUE (e.raccourcisTenus.empty());

    clavier.lettre ('p');
    clavier.repete ('p', {}, 'p');
    EXPECT_TRUE (p.sequencer.fillActive.load());
    clavier.relache ('p');
    EXPECT_FALSE (p.sequencer.fillActive.load());

    // A held shortcut is let go when the editor loses the keyboard.
    clavier.lettre ('p');
    EXPECT_TRUE (p.sequencer.fillActive.load());
    e.focusLost (juce::Component::focusChangedDirectly);
    EXPECT_FALSE (p.sequencer.fillActive.load());
}

TEST_F (Keyboard, TheNextKeyBecomesTheShortcutOfTheControlWaitingForOne)
{
    Clavier clavier (e);

    e.controleAApprendre = "mute3";
    EXPECT_TRUE (clavier.lettre ('n'));
    EXPECT_EQ (e.texteStatut, "KEY " + nomCourtControle ("mute3"));
    EXPECT_EQ (p.getShortcutControl ('n'), "mute3");
    EXPECT_TRUE (e.controleAApprendre.isEmpty());
    EXPECT_EQ (p.mixer.trackMuted[2].load(), 0);   // learning is not pressing
    clavier.relache ('n');

    // With every entry taken the key is refused.
    for (int i = 0; i < kNumShortcuts; ++i)
        p.setShortcut ("step" + juce::String (i % 16 + 1) + (i < 16 ? "" : "x"), 2000 + i);
    e.controleAApprendre = "tempo";
    clavier.lettre ('b');
    EXPECT_EQ (e.texteStatut, "KEYS FULL");
    EXPECT_TRUE (p.getShortcutControl ('b').isEmpty());
}

TEST_F (Keyboard, AShortcutCodeThatNamesNoKeyHereBindsNothingAndStaysInTheFile)
{
    // Written on another platform: Windows' Delete (its virtual key plus 0x10000).
    shortcutsFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (shortcutsFile().replaceWithText ("<SHORTCUTS><KEY controle=\"mute2\" code=\"65582\"/></SHORTCUTS>"));
    p.loadShortcuts();
    ASSERT_EQ (p.getShortcutControl (65582), "mute2");
    ASSERT_NE (KeyPress::deleteKey, 65582);

    Clavier clavier (*rig.editor);
    clavier.appuie (KeyPress::deleteKey);
    EXPECT_EQ (p.mixer.trackMuted[1].load(), 0);
    EXPECT_EQ (rig.editor->texteStatut, "STEPS T1");   // Delete is this platform's EXIT key

    // Saving the table again keeps the foreign binding.
    ASSERT_TRUE (p.setShortcut ("mute4", 'm'));
    p.loadShortcuts();
    EXPECT_EQ (p.getShortcutControl (65582), "mute2");
}

TEST_F (Keyboard, CopyPasteAndClearKeysActOnTheControlUnderThePointer)
{
    Clavier clavier (e);
    Souris souris (e);
    juce::Point<float> pointeur;
    e.positionSouris = [&pointeur] { return pointeur; };
    prepare (p, [] (Motif& m) {
        m.tracks[0].length = 32;
        m.tracks[0].steps[20] = pasGarni (66);
    });
    e.rafraichitMotif();
    e.pageVue = 1;

    pointeur = souris.centre ("step5");
    EXPECT_TRUE (clavier.ctrl ('c'));
    EXPECT_EQ (e.texteStatut, "COPY NOTE 21");
    EXPECT_EQ (e.ligneFlash, indexOf (trouveControle ("step5")));
    EXPECT_EQ (e.couleurFlash, 0xfffd4633u);
    EXPECT_EQ (e.presse.pas, pasGarni (66));
    clavier.relache ('c');

    pointeur = souris.centre ("step6");
    clavier.ctrl ('v');
    EXPECT_EQ (e.texteStatut, "PASTE NOTE 22");
    EXPECT_EQ (e.couleurFlash, 0xff4fd46au);
    EXPECT_EQ (courant (p)->tracks[0].steps[21], pasGarni (66));
    clavier.relache ('v');

    pointeur = souris.centre ("track3");
    clavier.ctrl ('c');
    EXPECT_EQ (e.texteStatut, "COPY TRACK 3");
    EXPECT_EQ (p.uiTrack.load(), 2);
    clavier.relache ('c');

    // A paste of another kind than the clipboard's does not flash.
    e.ligneFlash = -1;
    pointeur = souris.centre ("step1");
    clavier.ctrl ('v');
    EXPECT_EQ (e.texteStatut, "PASTE NOTE ?");
    EXPECT_EQ (e.ligneFlash, -1);
    clavier.relache ('v');

    pointeur = souris.centre ("track1");
    p.uiTrack.store (0);
    clavier.ctrl ('x');
    EXPECT_EQ (e.texteStatut, "CLEAR TRACK 1");
    EXPECT_EQ (e.couleurFlash, 0xffffffffu);
    EXPECT_EQ (courant (p)->tracks[0].steps[21], Pas());
    clavier.relache ('x');

    pointeur = e.versEcran ({ 2.0f, 2.0f });   // the plate's corner: no control
    clavier.ctrl ('c');
    EXPECT_EQ (e.texteStatut, "NO TARGET");
}

TEST_F (Keyboard, ShiftWithUpOrDownTransposesTheTrackWhileRecordingIsArmed)
{
    Clavier clavier (e);
    p.sequencer.recordFlag.store (true);

    clavier.appuie (KeyPress::upKey, ModifierKeys::shiftModifier);
    EXPECT_EQ (e.texteStatut, "NOTES: NONE / LIMIT");   // no note to move
    EXPECT_EQ (e.octaveClavier, 0);
    clavier.relache (KeyPress::upKey);

    prepare (p, [] (Motif& m) { m.tracks[0].steps[0] = pasGarni (60); });
    clavier.appuie (KeyPress::upKey, ModifierKeys::shiftModifier);
    EXPECT_EQ (e.texteStatut, "NOTES +1");
    EXPECT_EQ (courant (p)->tracks[0].steps[0].note, 61);
    clavier.relache (KeyPress::upKey);
    clavier.appuie (KeyPress::downKey, ModifierKeys::shiftModifier);
    EXPECT_EQ (e.texteStatut, "NOTES -1");
    EXPECT_EQ (courant (p)->tracks[0].steps[0].note, 60);
    clavier.relache (KeyPress::downKey);

    // With a step open the arrows move its note instead, Shift by an octave.
    e.ouvrePas (0);
    clavier.appuie (KeyPress::upKey, ModifierKeys::shiftModifier);
    EXPECT_EQ (courant (p)->tracks[0].steps[0].note, 72);
}

TEST_F (Keyboard, CommandKeys)
{
    struct Cas
    {
        const char* quoi;
        int code;
        ModifierKeys mods;
        juce::juce_wchar texte;
        const char* statut;
    };
    const Cas cas[] = {
        { "Page Up selects the next pattern", KeyPress::pageUpKey, {}, 0, "A2" },
        { "Ctrl+Left the one before, round the bank", KeyPress::leftKey, ModifierKeys::ctrlModifier, 0, "H16" },
        { "digit 1 mutes track 1", '1', {}, '1', "TRK 1 MUTE" },
        { "and unmutes it", '1', {}, '1', "TRK 1 ON" },
        { "Ctrl+Z undoes", 'z', ModifierKeys::ctrlModifier, 26, "NO UNDO" },
        { "Ctrl+Shift+Z redoes", 'z', ModifierKeys::ctrlModifier | ModifierKeys::shiftModifier, 26, "NO REDO" },
        { "Shift+Delete clears the pointed knob's lock", KeyPress::deleteKey, ModifierKeys::shiftModifier, 0, "NO STEP" },
        { "Backspace is EXIT", KeyPress::backspaceKey, {}, 8, "STEPS T1" },
    };
    Clavier clavier (e);
    Souris souris (e);
    e.positionSouris = [&souris] { return souris.centre ("data8"); };
    for (const auto& c : cas)
    {
        e.texteStatut = {};
        EXPECT_TRUE (clavier.appuie (c.code, c.mods, c.texte)) << c.quoi;
        EXPECT_EQ (e.texteStatut, c.statut) << c.quoi;
        clavier.relache (c.code);
    }
    EXPECT_EQ (p.parameters.getParameter ("pattern_select")->convertFrom0to1 (
                   p.parameters.getParameter ("pattern_select")->getValue()), 127.0f);

    // An LCD mode takes Escape and the arrows as its panel keys.
    e.modeTempo = true;
    clavier.appuie (KeyPress::upKey);
    EXPECT_EQ (e.texteStatut, "BPM 121");
    clavier.appuie (KeyPress::escapeKey);
    EXPECT_FALSE (e.modeTempo);

    // Shift with Right rotates the track while recording is armed.
    p.sequencer.recordFlag.store (true);
    prepare (p, [] (Motif& m) { m.tracks[0].steps[0].trig = true; });
    clavier.appuie (KeyPress::rightKey, ModifierKeys::shiftModifier);
    EXPECT_EQ (e.texteStatut, "SHIFT >");
    EXPECT_TRUE (courant (p)->tracks[0].steps[1].trig);

    // The project panel keeps Escape.
    e.projet.ouvre();
    ASSERT_TRUE (e.projet.isVisible());
    clavier.appuie (KeyPress::escapeKey);
    EXPECT_FALSE (e.projet.isVisible());

    // A letter that plays nothing is not taken.
    EXPECT_FALSE (clavier.lettre ('o'));
    EXPECT_TRUE (clavier.lettre ('a'));
}

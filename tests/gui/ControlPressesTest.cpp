// The press dispatcher driven as a user drives it: mouse clicks at the keys'
// rectangles (Shift for FUNCTION, Ctrl at a step key), presses by command
// name as shortcuts send them, learned controllers through the MIDI-learn
// table, and the clock injected for long presses and tap tempo.
#include "gui/EditorRig.h"
#include "gui/MouseDriver.h"

#include "engine/ParamSlots.h"
#include "engine/machines/MachineRegistry.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zanto;
using namespace zanto::test;
using zanto::ui::plaque::PlaqueEditor;

namespace
{
const juce::ModifierKeys kShift (juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys kCtrl (juce::ModifierKeys::ctrlModifier);

/** A rig whose editor is laid out at its start size, with a mouse. */
struct Banc
{
    Banc()
    {
        // Clicks aim at the centres of the keys' rectangles, so the layout must exist before the
        // first press.
        rig.editor->setSize (1412, 738);
        // This and the next line replace the live keyboard state with "nothing held". Otherwise a
        // key pressed on the machine running the tests could change what a click does.
        rig.editor->modificateursTempsReel = [] { return juce::ModifierKeys(); };
        rig.editor->toucheEnfoncee = [] (int) { return false; };
    }

    PlaqueEditor& e() { return *rig.editor; }
    ZantoAudioProcessor& p() { return rig.processor(); }

    // A whole click, press and release at the same point. Without mods it is a plain click.
    void clic (const char* controle, juce::ModifierKeys mods = {}) { souris.clic (souris.centre (controle), mods); }

    /** A step key held for ms milliseconds of the injected clock. */
    void tientPas (int touche, juce::uint32 ms, juce::ModifierKeys mods = {})
    {
        // touche counts from zero and the key names from one: 4 presses "step5".
        const auto nom = "step" + std::to_string (touche + 1);
        souris.appuie (souris.centre (nom.c_str()), mods);
        // Only the injected clock moves between press and release, so a long press costs no real
        // time and its length is exact to the millisecond.
        rig.now += ms;
        souris.relache (souris.centre (nom.c_str()), mods);
    }

    // Reads a step back from the sequencer rather than from the editor's copy of the pattern, so a
    // check sees what was really stored. The step is returned by value and changing it alters
    // nothing.
    Pas pas (int piste, int s)
    {
        auto m = makeMotif();
        p().sequencer.snapshot (*m);
        return m->tracks[piste].steps[s];
    }

    // rig has to stay declared before souris: members are initialised in declaration order, and
    // souris dereferences rig.editor.
    EditorRig rig;
    Souris souris { *rig.editor };
};

/** One row of the press table: a state to start from, a press, and what it
    must show and change. */
struct Appui
{
    const char* quoi;
    // May be nullptr when a fresh rig is already the right starting state.
    std::function<void (Banc&)> avant;
    const char* controle;
    juce::ModifierKeys mods;
    const char* statut;                                // nullptr: the status must not change; kVuParVerifie: verifie checks it
    // Called for each row without a test, so it may not be left empty; vrai fills the place when
    // only the status counts.
    std::function<bool (Banc&)> verifie;               // the state change, the processor call
};

bool vrai (Banc&) { return true; }

// Recognised by its address, not by its content: the loop compares pointers, so a row must name
// this constant rather than write an equal literal.
const char* const kVuParVerifie = "";
} // namespace

TEST (ControlPresses, PressTable)
{
    // Texts and key names count tracks, pages and steps from one, the state from zero: "mute3"
    // sets trackMuted[2], and its solo is bit 2 of soloMask, 1 << 2 = 4. Banks are numbered 0 to 7
    // for A to H, with -1 for none held. Stepping a held bank stays within its half, so D (3)
    // wraps to A (0).
    const Appui table[] = {
        { "FUNCTION latched, then SCALE SETUP opens the SCALE page",
          [] (Banc& b) { b.clic ("function"); }, "scaleSetup", {}, "SCALE",
          [] (Banc& b) { return b.e().modeLongueur && ! b.e().fonctionVerrouillee; } },
        { "SCALE SETUP without FUNCTION steps the viewed page",
          [] (Banc& b) { b.p().extendPatternBars (1); b.e().rafraichitMotif(); }, "scaleSetup", {}, "PAGE 2/2",
          [] (Banc& b) { return b.e().pageVue == 1 && ! b.e().modeLongueur; } },
        { "SCALE SETUP with a bank held steps the bank within its half",
          [] (Banc& b) { b.e().banqueTenue = 3; }, "scaleSetup", {}, "BANK A ?",
          [] (Banc& b) { return b.e().banqueTenue == 0; } },
        { "UP with no step open and no mode", nullptr, "up", {}, "UP M4",
          [] (Banc& b) { return b.e().pasOuvert < 0 && b.p().uiPage.load() == 0; } },
        { "ENTER with nothing to do names what is still to come", nullptr, "enter", {}, "ENTER M4", vrai },
        { "MUTE 3 mutes track 3", nullptr, "mute3", {}, "MUTE 3 ON",
          [] (Banc& b) { return b.p().mixer.trackMuted[2].load() != 0 && b.p().mixer.soloMask.load() == 0; } },
        { "MUTE 3 with Shift solos track 3", nullptr, "mute3", kShift, "SOLO 3 ON",
          [] (Banc& b) { return b.p().mixer.soloMask.load() == 4 && b.p().mixer.trackMuted[2].load() == 0; } },
        { "a track key with FUNCTION mutes that track", nullptr, "track2", kShift, "TRK 2 MUTE",
          [] (Banc& b) { return b.p().mixer.trackMuted[1].load() != 0 && b.p().uiTrack.load() == 0; } },
        { "a track key selects the track", nullptr, "track4", {}, nullptr,
          [] (Banc& b) { return b.p().uiTrack.load() == 3 && b.e().pisteNoteSouris < 0; } },
        { "a page key chooses the page and closes the ARP page",
          [] (Banc& b) { b.p().arpPageOn.store (1); b.e().pasArpChoisi = 4; }, "pageFltr", {}, nullptr,
          [] (Banc& b) { return b.p().uiPage.load() == 2 && b.p().arpPageOn.load() == 0 && b.e().pasArpChoisi == -1; } },
        { "EDIT - wraps to LFO 3", nullptr, "pagePrev", {}, nullptr, [] (Banc& b) { return b.p().uiPage.load() == 6; } },
        { "TRIG SELECT steps the trigger kind", nullptr, "trigSelect", {}, "TRIG AMP",
          [] (Banc& b) { return b.e().declencheurChoisi == 1; } },
        { "BANK switches to banks E-H", nullptr, "bank", {}, "BANK E-H", [] (Banc& b) { return ! b.e().moitieBanques; } },
        { "ARP without FUNCTION holds bank A", nullptr, "arp", {}, "BANK A ?", [] (Banc& b) { return b.e().banqueTenue == 0; } },
        { "SLIDE in the E-H half holds bank H", [] (Banc& b) { b.e().moitieBanques = false; }, "slide", {}, "BANK H ?",
          [] (Banc& b) { return b.e().banqueTenue == 7; } },
        { "the held bank's key again lets it go", [] (Banc& b) { b.e().banqueTenue = 1; }, "transp", {}, "BANK OFF",
          [] (Banc& b) { return b.e().banqueTenue == -1; } },
        { "ARP with FUNCTION opens the ARP page and switches the arpeggiator on", nullptr, "arp", kShift, "ARP ON",
          [] (Banc& b) { return b.p().arpPageOn.load() != 0 && b.e().motifAffiche->tracks[0].arpActiveMode != 0; } },
        { "TRANSP with FUNCTION opens the TRANSP page and closes ARP",
          [] (Banc& b) { b.p().arpPageOn.store (1); }, "transp", kShift, "TRANSPOSE",
          [] (Banc& b) { return b.p().transpPageOn.load() != 0 && b.p().arpPageOn.load() == 0; } },
        { "SWING with FUNCTION makes the step keys toggle swing", nullptr, "swing", kShift, "SWING ON",
          [] (Banc& b) { return b.e().modeEditionPas == 4; } },
        { "UP in SWING mode raises the pattern's swing",
          [] (Banc& b) { b.e().modeEditionPas = 4; }, "up", {}, "SWING 51%",
          [] (Banc& b) { auto m = makeMotif(); b.p().sequencer.snapshot (*m); return m->swing == 51; } },
        { "MUTE MODE mutes with the track keys", nullptr, "muteMode", {}, "MUTE TRACKS", [] (Banc& b) { return b.e().muetPistes; } },
        { "MUTE MODE with FUNCTION toggles step mutes", nullptr, "muteMode", kShift, "MUTE STEPS",
          [] (Banc& b) { return b.e().modeEditionPas == 1 && ! b.e().muetPistes; } },
        { "POLY switches song mode on", nullptr, "poly", {}, "SONG MODE", [] (Banc& b) { return b.p().liveMode.load(); } },
        { "POLY with FUNCTION", nullptr, "poly", kShift, "POLY V2", [] (Banc& b) { return ! b.p().liveMode.load(); } },
        { "GLOBAL opens its menu", nullptr, "global", {}, nullptr, [] (Banc& b) { return b.e().menuGlobal && b.e().choixGlobal == 0; } },
        { "GLOBAL with the menu open closes it", [] (Banc& b) { b.e().menuGlobal = true; }, "global", {}, "KIT OFF",
          [] (Banc& b) { return ! b.e().menuGlobal; } },
        { "GLOBAL in song mode shows the song", [] (Banc& b) { b.p().setLiveMode (true); }, "global", {}, "EDIT SONG",
          [] (Banc& b) { return b.e().vueSong; } },
        { "ENTER on MACHINE opens the chooser",
          [] (Banc& b) { b.e().menuGlobal = true; }, "enter", {}, "KIT: SW-RAMP",
          [] (Banc& b) { return b.e().choixMachine && ! b.e().menuGlobal && b.e().machineCandidate == 0; } },
        { "DOWN in the GLOBAL menu moves to OUTPUT",
          [] (Banc& b) { b.e().menuGlobal = true; b.e().choixGlobal = 1; }, "down", {}, nullptr,
          [] (Banc& b) { return b.e().choixGlobal == 2; } },
        { "ENTER on OUTPUT opens the OUTPUT page",
          [] (Banc& b) { b.e().menuGlobal = true; b.e().choixGlobal = 2; }, "enter", {}, nullptr,
          [] (Banc& b) { return b.p().pageMode.load() == 2 && ! b.e().menuGlobal; } },
        { "GLOBAL on the OUTPUT page leaves it", [] (Banc& b) { b.p().pageMode.store (2); }, "global", {}, "OUTPUT OFF",
          [] (Banc& b) { return b.p().pageMode.load() == -1; } },
        { "LEFT on an ASSIGN page turns to the other one", [] (Banc& b) { b.p().pageMode.store (0); }, "left", {}, nullptr,
          [] (Banc& b) { return b.p().pageMode.load() == 1; } },
        { "UP in the machine chooser shows the next machine",
          [] (Banc& b) { b.e().choixMachine = true; b.e().machineCandidate = 0; }, "up", {}, kVuParVerifie,
          [] (Banc& b) {
              // The neighbour is computed, not written down, so the row survives changes to the
              // machine list. That is also why its status cannot be a constant in the table and is
              // checked here.
              const int suivante = PlaqueEditor::machineSuivante (0, 1);
              return b.e().machineCandidate == suivante && b.e().texteStatut == "KIT: " + machineInfo (suivante).displayName;
          } },
        { "ENTER in the machine chooser gives the track that machine",
          [] (Banc& b) { b.e().choixMachine = true; b.e().machineCandidate = findMachine ("dp_bbox"); }, "enter", {}, "MACHINE ZO-RUZUR",
          [] (Banc& b) { return ! b.e().choixMachine && (int) b.rig.rig.rawValue (trackMachineId (0)) == findMachine ("dp_bbox"); } },
        { "TEMPO opens the TEMPO page", nullptr, "tempo", {}, "BPM 120", [] (Banc& b) { return b.e().modeTempo; } },
        { "UP on the TEMPO page with FUNCTION adds 10", [] (Banc& b) { b.e().modeTempo = true; }, "up", kShift, "BPM 130",
          [] (Banc& b) { return std::abs (b.e().tempo() - 130.0f) < 0.01f; } },
        { "COPY arms recording while stopped", nullptr, "copy", {}, "REC ON",
          [] (Banc& b) { return b.p().sequencer.recordFlag.load() && ! b.p().lockRecording.load(); } },
        { "COPY again disarms", [] (Banc& b) { b.p().sequencer.recordFlag.store (true); }, "copy", {}, "REC OFF",
          [] (Banc& b) { return ! b.p().sequencer.recordFlag.load(); } },
        { "CLEAR starts playback", nullptr, "clear", {}, nullptr, [] (Banc& b) { return b.p().sequencer.internalPlaying.load(); } },
        { "FILL starts the fill until released", nullptr, "fill", {}, "FILL",
          [] (Banc& b) { return ! b.p().sequencer.fillActive.load() && ! b.e().fillSouris; } },
        { "FUNCTION latches", nullptr, "function", {}, nullptr, [] (Banc& b) { return b.e().fonctionVerrouillee; } },
        { "RIGHT with a step open moves its micro-timing",
          [] (Banc& b) { b.tientPas (4, 400); }, "right", {}, "MICRO +1/24",
          [] (Banc& b) { return b.pas (0, 4).micro == 1; } },
        { "LEFT with a step open and FUNCTION moves it by 6",
          [] (Banc& b) { b.tientPas (4, 400); }, "left", kShift, "MICRO -6/24",
          [] (Banc& b) { return b.pas (0, 4).micro == -6; } },
        { "UP with a step open raises its note",
          [] (Banc& b) { b.tientPas (2, 400); }, "up", {}, nullptr, [] (Banc& b) { return b.pas (0, 2).note == 61; } },
        { "RIGHT with recording armed and FUNCTION rotates the track",
          [] (Banc& b) { b.tientPas (0, 10); b.p().sequencer.recordFlag.store (true); }, "right", kShift, "SHIFT >",
          [] (Banc& b) { return b.pas (0, 1).trig && ! b.pas (0, 0).trig; } },
        { "UP on the SCALE page lengthens the track",
          [] (Banc& b) { b.e().modeLongueur = true; }, "up", {}, nullptr,
          [] (Banc& b) { auto m = makeMotif(); b.p().sequencer.snapshot (*m); return m->tracks[0].length == 17; } },
        { "RIGHT on the SCALE page chooses the speed row", [] (Banc& b) { b.e().modeLongueur = true; }, "right", {}, nullptr,
          [] (Banc& b) { return b.e().ligneEchelle == 1; } },
    };

    for (const auto& ligne : table)
    {
        // A new rig for each row, because modes, latches and mutes would otherwise carry over to
        // the next press.
        Banc b;
        // Calling an empty std::function throws, so rows without a preparation are skipped here.
        if (ligne.avant)
            ligne.avant (b);
        // The marker is set after the preparation, which may press keys and write a status of its
        // own. If "-" is still there after the click, the press wrote nothing, and that is what a
        // nullptr status demands.
        b.e().texteStatut = "-";
        // The click includes the release. The FILL row therefore finds the fill already over,
        // while the status still shows what the press wrote.
        b.clic (ligne.controle, ligne.mods);
        // A pointer comparison, which is enough because rows that want this use the constant
        // itself.
        if (ligne.statut != kVuParVerifie)
        {
            EXPECT_EQ (b.e().texteStatut, ligne.statut != nullptr ? ligne.statut : "-") << ligne.quoi;
        }
        EXPECT_TRUE (ligne.verifie (b)) << ligne.quoi;
    }
}

TEST (ControlPresses, StepKeysShortAndLongPresses)
{
    // One rig serves the whole test, and later presses build on the state left by earlier ones:
    // the step opened by the second press is the one the third press closes.
    Banc b;
    b.tientPas (0, 349);
    EXPECT_TRUE (b.pas (0, 0).trig) << "349 ms is a tap: the trigger toggles";
    EXPECT_EQ (b.e().pasOuvert, -1);

    // Together with the 349 ms above this fixes the limit: a hold of 350 ms already counts as
    // long.
    b.tientPas (1, 350);
    EXPECT_FALSE (b.pas (0, 1).trig) << "350 ms opens the step instead";
    EXPECT_EQ (b.e().pasOuvert, 1);
    // The processor is told which step is open as well, and goes back to -1 when it closes.
    EXPECT_EQ (b.p().selectedStep.load(), 1);

    // The tap is used up by the closing, so the trigger of this step stays off, as the check below
    // confirms.
    b.tientPas (1, 10);
    EXPECT_EQ (b.e().pasOuvert, -1) << "a tap on the open step closes it";
    EXPECT_EQ (b.p().selectedStep.load(), -1);
    EXPECT_FALSE (b.pas (0, 1).trig);

    // A key held across the press draws pressed until its release.
    b.souris.appuie (b.souris.centre ("step3"));
    EXPECT_EQ (b.e().nomAppuye, "step3");
    EXPECT_EQ (b.e().decompteAppuye, 1000000);
    // The clock has not moved since the press, so this release ends a tap of 0 ms on step 3. The
    // rest of the test works on other steps.
    b.souris.relache (b.souris.centre ("step3"));
    EXPECT_TRUE (b.e().nomAppuye.isEmpty());

    // A tap with Shift resets the step's details and leaves its trigger alone.
    auto m = makeMotif();
    // The usual way to edit a pattern: take a copy, change it, and store the whole of it back as
    // pattern 0.
    b.p().sequencer.snapshot (*m);
    // 50 is away from the default of 100, so the reset is visible. The trigger is switched on as
    // well, because a tap that toggled it would then show as off.
    m->tracks[0].steps[5].probability = 50;
    m->tracks[0].steps[5].trig = true;
    b.p().storePattern (0, *m);
    // tientPas passes no modifier here, so Shift reaches the editor only through this hook.
    b.e().modificateursTempsReel = [] { return kShift; };   // Shift held on the keyboard
    b.tientPas (5, 10);
    // Put back at once, or the taps below would count as Shift taps and reset steps instead of
    // toggling or opening them.
    b.e().modificateursTempsReel = [] { return juce::ModifierKeys(); };
    EXPECT_EQ (b.e().texteStatut, "STEP 6 CLEARED");
    EXPECT_EQ (b.pas (0, 5).probability, 100);
    EXPECT_TRUE (b.pas (0, 5).trig);

    // The millisecond counter wraps while a key is held: the hold is still
    // measured in unsigned arithmetic.
    b.rig.now = 0xffffff00u;
    b.tientPas (7, 0x150);   // 336 ms
    EXPECT_TRUE (b.pas (0, 7).trig) << "a tap across the wrap";
    // Set back again, since the previous hold has already carried the clock past zero. This time
    // 0x160 ends at 0x60, which is 352 ms and so a long press.
    b.rig.now = 0xffffff00u;
    b.tientPas (8, 0x160);   // 352 ms
    EXPECT_EQ (b.e().pasOuvert, 8) << "a long press across the wrap";
}

TEST (ControlPresses, StepKeyModes)
{
    // Like a row of the press table, but for step keys: the press is given by key index and
    // duration, and the preparation is called without a test, so each case needs one.
    struct Cas
    {
        const char* quoi;
        std::function<void (Banc&)> avant;
        int touche;
        juce::uint32 ms;
        juce::ModifierKeys mods;
        const char* statut;
        std::function<bool (Banc&)> verifie;
    };
    // A pattern number is bank * 16 + key, so bank B (1) with key index 2 is 18, shown as "B3".
    // "CHAIN 2" gives the chain's length: pattern 0, which is playing, and 18. In the note cases
    // 64 reads E4 and 62 D4. Swing flags and arpeggiator gates of the steps used here start
    // switched on, which is why their first tap reports OFF.
    const Cas cas[] = {
        { "bank B held, key 3 selects pattern 18", [] (Banc& b) { b.e().banqueTenue = 1; }, 2, 10, {}, "B3",
          [] (Banc& b) { return b.rig.rig.rawValue ("pattern_select") == 18.0f && b.p().song.liveChain.empty(); } },
        { "with Ctrl it joins the chain, which starts from the pattern playing",
          [] (Banc& b) { b.e().banqueTenue = 1; }, 2, 10, kCtrl, "CHAIN 2",
          [] (Banc& b) { return b.p().song.liveChain == std::vector<int> { 0, 18 }; } },
        { "never twice in a row", [] (Banc& b) { b.e().banqueTenue = 1; b.tientPas (2, 10, kCtrl); }, 2, 10, kCtrl, "CHAIN 2",
          [] (Banc& b) { return b.p().song.liveChain == std::vector<int> { 0, 18 }; } },
        { "the SCALE page sets the length", [] (Banc& b) { b.e().modeLongueur = true; }, 11, 10, {}, "LEN 12",
          [] (Banc& b) { auto m = makeMotif(); b.p().sequencer.snapshot (*m); return m->tracks[0].length == 12; } },
        { "MUTE STEPS toggles the step's mute", [] (Banc& b) { b.e().modeEditionPas = 1; }, 4, 10, {}, "MUTE 5 ON",
          [] (Banc& b) { return b.pas (0, 4).mute && ! b.pas (0, 4).trig; } },
        { "SWING toggles the step's swing flag", [] (Banc& b) { b.e().modeEditionPas = 4; }, 1, 10, {}, "SWING 2 OFF",
          [] (Banc& b) { auto m = makeMotif(); b.p().sequencer.snapshot (*m); return ! m->tracks[0].swingSteps[1]; } },
        { "TRIG AMP switches an off step on with AMP only", [] (Banc& b) { b.e().declencheurChoisi = 1; }, 6, 10, {}, "AMP 7 ON",
          [] (Banc& b) { const auto s = b.pas (0, 6); return s.trig && s.trigAmp && ! s.trigFilter && ! s.trigLfo; } },
        { "a note held on the computer keyboard is written into the tapped step",
          [] (Banc& b) { b.e().notesClavier = { 62, 64 }; b.e().derniereNoteClavier = 64; }, 2, 10, {}, "S3 E4",
          [] (Banc& b) { return b.pas (0, 2).trig && b.pas (0, 2).note == 64; } },
        { "... but not one pressed on the TRANSP page: the highest other one",
          [] (Banc& b) { b.e().notesClavier = { 62, 64 }; b.e().notesTransposition = { 64 }; b.e().derniereNoteClavier = 64; },
          2, 10, {}, "S3 D4",
          [] (Banc& b) { return b.pas (0, 2).note == 62; } },
        { "ARP page: a tap toggles a gate", [] (Banc& b) { b.p().arpPageOn.store (1); }, 3, 10, {}, "ARP S4 OFF",
          [] (Banc& b) { return ! b.e().motifAffiche->tracks[0].arpGates[3]; } },
        { "ARP page: a long press chooses the step", [] (Banc& b) { b.p().arpPageOn.store (1); }, 3, 400, {}, nullptr,
          [] (Banc& b) { return b.e().pasArpChoisi == 3 && b.e().motifAffiche->tracks[0].arpGates[3]; } },
        { "ARP page: a tap on the chosen step lets it go",
          [] (Banc& b) { b.p().arpPageOn.store (1); b.e().pasArpChoisi = 3; }, 3, 10, {}, nullptr,
          [] (Banc& b) { return b.e().pasArpChoisi == -1 && b.e().motifAffiche->tracks[0].arpGates[3]; } },
    };
    for (const auto& c : cas)
    {
        Banc b;
        c.avant (b);
        // Placed after the preparation because the "never twice" case already taps there and
        // leaves a status behind.
        b.e().texteStatut = "-";
        b.tientPas (c.touche, c.ms, c.mods);
        EXPECT_EQ (b.e().texteStatut, c.statut != nullptr ? c.statut : "-") << c.quoi;
        EXPECT_TRUE (c.verifie (b)) << c.quoi;
    }
}

TEST (ControlPresses, TapTempoAcrossTheCounterWrap)
{
    Banc b;
    // One tap: the clock moves on by apres milliseconds since the last one, then TEMPO is clicked
    // with Shift, and the status is returned for comparison.
    auto tape = [&] (juce::uint32 apres) {
        b.rig.now += apres;
        b.clic ("tempo", kShift);
        return b.e().texteStatut;
    };
    // The first tap is 701 ms before the wrap and the second 201 ms before it, so the third, at
    // 299 after zero, measures its interval across the wrap.
    b.rig.now = 0xffffffffu - 700u;   // the millisecond counter wraps between the taps
    EXPECT_EQ (tape (0), "TAP ...");
    // One interval is enough for an estimate: 60000 / 500 = 120.
    EXPECT_EQ (tape (500), "TAP 120");
    EXPECT_EQ (tape (500), "TAP 120") << "0.4 * 120 + 0.6 * 120";
    EXPECT_NEAR (b.e().tempo(), 120.0f, 0.01f);
    EXPECT_EQ (tape (250), "TAP ...") << "250 ms is too fast: the estimate restarts";
    EXPECT_EQ (tape (3000), "TAP ...") << "a 3 s pause restarts";
    // 60000 / 400 = 150 stands unmixed. Had the old estimate survived the restart, the result
    // would have been 0.4 * 150 + 0.6 * 120 = 132.
    EXPECT_EQ (tape (400), "TAP 150");
    // The newest interval weighs 0.4 and the estimate so far 0.6: 48 + 90 = 138. An order the
    // other way round would give 132.
    EXPECT_EQ (tape (500), "TAP 138") << "0.4 * 120 + 0.6 * 150";
    // Shift acts as FUNCTION for the one press only and must not leave it latched.
    EXPECT_FALSE (b.e().fonctionVerrouillee);
}

TEST (ControlPresses, TheCurrentTracksKeyPlaysItsLastNoteUntilReleased)
{
    Banc b;
    auto& clavier = b.p().keyboardState;
    const auto centre = b.souris.centre ("track1");
    b.souris.appuie (centre);
    // Channels count from one in the keyboard state, so track 0 plays on channel 1.
    EXPECT_TRUE (clavier.isNoteOn (1, 60)) << "no note played yet: 60 on a synth track";
    b.souris.relache (centre);
    EXPECT_FALSE (clavier.isNoteOn (1, 60));

    // The note is stored plus one, which leaves 0 free to mean that nothing has been played.
    b.p().lastNoteOn[0].store (65);   // the last note played was 64
    b.souris.appuie (centre);
    EXPECT_TRUE (clavier.isNoteOn (1, 64));
    b.souris.relache (centre);
    EXPECT_FALSE (clavier.isNoteOn (1, 64));

    // On a ZO-RUZUR track with nothing played, note 48; the learned key's release stops it too.
    b.p().lastNoteOn[1].store (0);
    // The choice is written straight to the processor's field, without going through the
    // parameter. Track 2 must also be the current one before the press, because a key of another
    // track selects it instead of playing.
    b.p().machineChoice[1].store (findMachine ("dp_bbox"));
    b.p().uiTrack.store (1);
    // Press and release by name, with no mouse involved; the release has to be sent explicitly or
    // the note would go on sounding.
    b.e().appuieControle ("track2");
    EXPECT_TRUE (clavier.isNoteOn (2, 48));
    b.e().relacheControle ("track2");
    EXPECT_FALSE (clavier.isNoteOn (2, 48));

    // Selecting another track plays nothing.
    b.clic ("track5");
    // The mask 0xffff covers all sixteen channels, so a note on any track would be found.
    for (int n = 0; n < 128; ++n)
        EXPECT_FALSE (clavier.isNoteOnForChannels (0xffff, n));
}

TEST (ControlPresses, ExitResetsEveryMode)
{
    Banc b;
    auto& e = b.e();
    // This comes first because the modes set below change what a step key does; afterwards the
    // same press would no longer open a step.
    b.tientPas (3, 400);
    // The modes are set directly as fields, including combinations that key presses would exclude,
    // since one EXIT has to clear them all together.
    e.modeEditionPas = 2;
    e.muetPistes = true;
    e.banqueTenue = 5;
    e.modeTempo = true;
    e.modeLongueur = true;
    b.p().arpPageOn.store (1);
    b.p().transpPageOn.store (1);
    e.pasArpChoisi = 2;
    e.choixMachine = true;
    e.menuGlobal = true;
    b.p().pageMode.store (2);
    e.vueSong = e.songExtra = true;
    e.modeSample = true;
    e.declencheurChoisi = 3;
    e.fonctionVerrouillee = true;
    // Not the track the step was opened on, so the status "STEPS T3" and selectedStepTrack show
    // that EXIT goes by the current track.
    b.p().uiTrack.store (2);

    b.clic ("exit");
    EXPECT_EQ (e.texteStatut, "STEPS T3");
    EXPECT_EQ (e.pasOuvert, -1);
    EXPECT_EQ (e.pasTenus, 0u);
    EXPECT_EQ (b.p().selectedStep.load(), -1);
    EXPECT_EQ (b.p().selectedStepTrack.load(), 2);
    EXPECT_EQ (e.modeEditionPas, 0);
    // Joined with || so that a single mode left on is enough to fail.
    EXPECT_FALSE (e.muetPistes || e.modeTempo || e.modeLongueur || e.choixMachine || e.menuGlobal || e.vueSong
                  || e.songExtra || e.modeSample || e.fonctionVerrouillee);
    EXPECT_EQ (e.banqueTenue, -1);
    EXPECT_EQ (e.pasArpChoisi, -1);
    EXPECT_EQ (e.declencheurChoisi, 0);
    EXPECT_EQ (b.p().arpPageOn.load() + b.p().transpPageOn.load(), 0);
    // -1 means that neither an ASSIGN page nor the OUTPUT page is showing.
    EXPECT_EQ (b.p().pageMode.load(), -1);

    // With a learn armed EXIT clears that learn instead.
    b.p().armMidiLearn (2);
    // Switched on as a witness: if it is still on after EXIT, the general reset did not run and
    // the press went to the learn alone.
    e.modeTempo = true;
    b.clic ("exit");
    EXPECT_EQ (e.texteStatut, "LEARN C CLEARED");
    EXPECT_TRUE (e.modeTempo);
    // -1 means that no slot is waiting for a controller.
    EXPECT_EQ (b.p().midiLearn.learnArmSlot.load(), -1);
}

TEST (ControlPresses, BarCommandsByNameAreHeldAMomentAndTheReleaseTouchesNothingThatIsGone)
{
    {
        Banc b;
        auto& e = b.e();
        e.appuieControle ("barMode");
        EXPECT_TRUE (e.modeEffacement) << "the click action ran";
        // The held look is a property on the button itself, which the release sets back.
        EXPECT_TRUE ((bool) e.barMode.getProperties()["tenu"]);
        // The delayed release arrives through the message loop, so the loop has to run; merely
        // waiting would not deliver it.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        e.appuieControle ("barEtendue");
        juce::MessageManager::getInstance()->runDispatchLoopUntil (120);
        // Counted from the first press, the loop has run about 220 ms: barMode was due at 170.
        // barEtendue was pressed at 100 and is due at 270, so each button needs a release of its
        // own that a later press does not replace.
        EXPECT_FALSE ((bool) e.barMode.getProperties()["tenu"]) << "released after 170 ms";
        EXPECT_TRUE ((bool) e.barEtendue.getProperties()["tenu"]) << "the later press is still held";
        juce::MessageManager::getInstance()->runDispatchLoopUntil (120);
        EXPECT_FALSE ((bool) e.barEtendue.getProperties()["tenu"]);

        // barFill is held exactly as long as its command.
        e.appuieControle ("barFill");
        // Unlike the buttons above this one has no delay: the fill and the held look both last
        // until relacheControle.
        EXPECT_TRUE (b.p().sequencer.fillActive.load());
        EXPECT_TRUE ((bool) e.barFill.getProperties()["tenu"]);
        e.relacheControle ("barFill");
        EXPECT_FALSE (b.p().sequencer.fillActive.load());
        EXPECT_FALSE ((bool) e.barFill.getProperties()["tenu"]);

        // Pressed and the editor closed before its release is due.
        e.appuieControle ("barAll");
        e.appuieControle ("barLink");
        // Two releases are pending at this moment, and the buttons they would reset are destroyed
        // with the editor.
        b.rig.editor.reset();
    }
    // The delayed releases run after the editor is gone: they must touch nothing.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (250);
    // The 250 ms above outlast the 170 ms delay, so both releases have come due. Passing simply
    // means getting here without a crash.
    SUCCEED();
}

TEST (ControlPresses, LearnedControlsReplayPressesAndReleasesInOrder)
{
    Banc b;
    auto& p = b.p();
    auto& table = p.midiLearn;
    auto apprend = [&] (const char* nom, int cc) {
        // Arms the slot that belongs to the named control and hands it back, because the checks
        // below index the table with it.
        const int slot = p.armMidiLearnForControl (nom);
        table.takeController (cc, 0);    // the armed slot learns the controller
        return slot;
    };

    // A press and a release in one tick: pressed, then released (a tap on step 1).
    apprend ("step1", 20);
    // Both messages arrive before the editor looks at the table, which keeps counts of presses and
    // releases. The tick must replay the press first: a release without its press would not toggle
    // the step.
    table.takeController (20, 127);
    table.takeController (20, 0);
    b.e().timerCallback();   // the refresh tick replays them
    EXPECT_TRUE (b.pas (0, 0).trig) << "the press came first, so the release toggled the step";
    EXPECT_TRUE (b.e().pasAppuye.isEmpty());

    // Two presses without a release between: acted on once.
    const int i = apprend ("mute2", 21) - 16;
    // i is the slot less 16, the index used by the press and release counters; learnedValue
    // further down takes the slot itself. Adding 2 at once stands for two presses that arrived
    // between two ticks.
    table.pressCount[(size_t) i].fetch_add (2);
    b.e().appliqueControlesAppris();
    EXPECT_NE (p.mixer.trackMuted[1].load(), 0) << "toggled once, not twice";
    EXPECT_EQ (b.e().texteStatut, "MUTE 2 ON");
    // The release is applied in a call of its own, before the next press is counted. That ends the
    // held state, so the second press is a new one and toggles the mute back off.
    table.releaseCount[(size_t) i].fetch_add (1);
    b.e().appliqueControlesAppris();
    table.pressCount[(size_t) i].fetch_add (1);
    b.e().appliqueControlesAppris();
    EXPECT_EQ (p.mixer.trackMuted[1].load(), 0) << "after its release a press acts again";

    // LEVEL goes through soft takeover: a controller far from the knob is refused.
    auto* niveau = p.parameters.getParameter (paramIdLev (0));
    // The normalised position, 0 to 1, the same scale as the learned value.
    const float present = niveau->getValue();
    const int slotNiveau = apprend ("level", 22);
    // The far end of the range is chosen, at least half of it away from the knob, so the refusal
    // does not depend on where the level starts.
    table.learnedValue[(size_t) slotNiveau].store (present > 0.5f ? 0.0f : 1.0f);
    b.e().appliqueControlesAppris();
    EXPECT_FLOAT_EQ (niveau->getValue(), present) << "not picked up yet";
    // One step of a 7-bit controller away from the knob, close enough to be picked up. From then
    // on the parameter follows the learned value.
    table.learnedValue[(size_t) slotNiveau].store (present + 1.0f / 127.0f);
    b.e().appliqueControlesAppris();
    EXPECT_NEAR (niveau->getValue(), present + 1.0f / 127.0f, 1e-4f) << "within reach: taken";
}

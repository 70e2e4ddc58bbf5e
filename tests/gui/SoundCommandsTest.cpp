// The sound tools of the LCD as a user drives them: the sound browser,
// SAMPLE mode, the auditions and the save-sound dialog.
#include "gui/EditorRig.h"
#include "gui/LcdProbe.h"

#include "engine/Banque.h"
#include "engine/UserBanks.h"
#include "engine/machines/MachineRegistry.h"
#include "engine/ParamSlots.h"
#include "processor/SoundFiles.h"
#include "processor/ZantoAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace zanto;
using namespace zanto::test;
using namespace zanto::ui::plaque;

namespace
{
/** Every note the panel sends to the processor's keyboard state, in order. */
struct Notes : juce::MidiKeyboardState::Listener
{
    // Listening starts here and ends in the destructor, so notes sent before this object exists
    // are not recorded. A test therefore creates it after its set-up and before the action it
    // checks. The keyboard state is held by reference and must outlive it.
    explicit Notes (juce::MidiKeyboardState& s) : etat (s) { etat.addListener (this); }
    ~Notes() override { etat.removeListener (this); }

    void handleNoteOn (juce::MidiKeyboardState*, int canal, int note, float) override { journal.push_back ({ canal, note, true }); }
    void handleNoteOff (juce::MidiKeyboardState*, int canal, int note, float) override { journal.push_back ({ canal, note, false }); }

    // Counts the note-ons recorded so far and takes nothing off for note-offs: on, off, on gives
    // 2. An unchanged count after more ticks thus means no new note was started, not that the note
    // is still sounding; aucuneNote answers that.
    int allumees() const
    {
        int n = 0;
        for (const auto& e : journal)
            n += e.on;
        return n;
    }

    struct Evenement
    {
        int canal, note;
        bool on;
    };
    juce::MidiKeyboardState& etat;
    std::vector<Evenement> journal;
};

// The mask 0xffff has one bit for each of the 16 MIDI channels, so a note left on by another
// track's channel is found too.
bool aucuneNote (juce::MidiKeyboardState& etat)
{
    for (int note = 0; note < 128; ++note)
        if (etat.isNoteOnForChannels (0xffff, note))
            return false;
    return true;
}

// Runs the message loop for that many milliseconds, so that callbacks posted to it, such as the
// result of a modal dialog, are delivered before the test goes on.
void pompe (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

// The description is expected to be the window's name, a full stop and a space, then the message.
// Cutting after the first such prefix leaves the message; without the prefix the result is empty.
juce::String message (const juce::AlertWindow& w) { return w.getDescription().fromFirstOccurrenceOf (w.getName() + ". ", false, false); }

// The parameter holds a normalised 0 to 1 value, so it is turned back into its own range and
// rounded to get the machine index that findMachine returns. -1 stands for a missing parameter.
int machineDe (ZantoAudioProcessor& p, int piste)
{
    auto* parametre = p.parameters.getParameter (trackMachineId (piste));
    return parametre != nullptr ? juce::roundToInt (parametre->convertFrom0to1 (parametre->getValue())) : -1;
}

// The whole sound as text, so one string comparison covers everything createSoundXml writes.
juce::String sonDe (ZantoAudioProcessor& p, int piste) { return p.createSoundXml (piste)->toString(); }

/** A short mono WAV file. */
void ecritWav (const juce::File& f)
{
    // A failed assertion here leaves this helper alone; the calling test runs on with the failure
    // recorded.
    ASSERT_TRUE (f.getParentDirectory().createDirectory());
    juce::WavAudioFormat wav;
    // Once made, the writer owns the stream, and the file is closed when the writer goes at the
    // end of the function. At 48000 Hz the 480 samples below last 10 ms.
    std::unique_ptr<juce::AudioFormatWriter> ecrivain (wav.createWriterFor (new juce::FileOutputStream (f), 48000.0, 1, 16, {}, 0));
    ASSERT_TRUE (ecrivain != nullptr);
    juce::AudioBuffer<float> b (1, 480);
    for (int i = 0; i < b.getNumSamples(); ++i)
        b.setSample (0, i, 0.5f * std::sin ((float) i * 0.1f));
    ASSERT_TRUE (ecrivain->writeFromAudioSampleBuffer (b, 0, b.getNumSamples()));
}

// Calls the editor's timer callback by hand, so that delays counted in ticks can be checked
// exactly, without waiting on the clock.
void tics (PlaqueEditor& e, int n)
{
    for (int i = 0; i < n; ++i)
        e.timerCallback();
}
} // namespace

//==============================================================================
TEST (SoundBrowser, OpensOnTheFirstCategoryWithSoundsAndCountsThem)
{
    EditorRig r;
    auto& p = r.processor();
    auto& e = *r.editor;
    // With no sound saved by the user, category 0 is empty, which is why the browser is expected
    // to open on category 1.
    ASSERT_TRUE (listSounds().isEmpty());
    if (auto* niveau = p.parameters.getParameter (paramIdLev (0)))   // a sound of its own: default ones are not listed
        niveau->setValueNotifyingHost (0.37f);
    ASSERT_TRUE (p.savePreset ("Kit One"));
    const auto attendus = p.buildSoundCatalogue (kSoundCategoryPresets).size();
    ASSERT_GT (attendus, 0u);

    // Both views are switched on first, so that the check below proves opening the browser
    // switches them off.
    e.modeSample = e.vueSong = true;
    e.ouvreNavigateurSons();
    ASSERT_TRUE (e.navigateurSons);
    EXPECT_EQ (e.categorieSons, 1);
    // -1 means no row is chosen yet; the counter on the screen then shows dashes in place of a
    // number.
    EXPECT_EQ (e.sonChoisi, -1);
    EXPECT_FALSE (e.modeSample || e.vueSong);
    EXPECT_EQ (e.listeSons.size(), attendus);

    const auto& ecran = construitEcran (e);
    EXPECT_TRUE (afficheTexte (ecran, "T1 PRESETS"));
    EXPECT_TRUE (afficheTexte (ecran, "--/" + juce::String ((int) attendus)));
    EXPECT_TRUE (afficheTexte (ecran, "ENTER KEEP  EXIT UNDO  FN:SRC"));

    // The categories turn round; an empty one says so.
    e.changeCategorieSons (-1);
    // Category 1 less one is 0, the empty MY SOUNDS. The next step back goes from 0 round to 2,
    // FACTORY.
    EXPECT_EQ (e.texteStatut, "MY SOUNDS");
    EXPECT_TRUE (e.listeSons.empty());
    EXPECT_TRUE (afficheTexte (construitEcran (e), "(EMPTY)"));
    e.changeCategorieSons (-1);
    EXPECT_EQ (e.texteStatut, "FACTORY");
    e.gardeSon();
    EXPECT_EQ (e.texteStatut, "SOUND") << "kept with nothing chosen";
}

TEST (SoundBrowser, MovesApplyAtOnceAndOneTestNoteFollowsTheLastMove)
{
    EditorRig r;
    auto& p = r.processor();
    auto& e = *r.editor;
    e.ouvreNavigateurSons();
    while (e.categorieSons != 2)
        e.changeCategorieSons (1);   // FACTORY: one machine per entry
    const int n = (int) e.listeSons.size();
    ASSERT_GT (n, 5);
    Notes notes (p.keyboardState);

    // The choice starts at -1, so three moves give entries 0, 1 and 2. The two ticks after each
    // move are fewer than the four a test note waits for, so every move starts the wait again
    // before a note can sound.
    for (int k = 0; k < 3; ++k)
    {
        e.deplaceSonChoisi (1);
        EXPECT_EQ (e.sonChoisi, k);
        EXPECT_EQ (machineDe (p, 0), findMachine (e.listeSons[(size_t) k].machine)) << "entry " << k << " applied";
        tics (e, 2);
    }
    // The last pass of the loop already gave two ticks. This one makes three, still silent, and
    // the next makes the four that start the note.
    tics (e, 1);
    EXPECT_EQ (notes.allumees(), 0) << "three ticks after the last move";
    tics (e, 1);
    ASSERT_EQ (notes.allumees(), 1);
    EXPECT_EQ (notes.journal.back().canal, 1);
    tics (e, 10);
    EXPECT_EQ (notes.allumees(), 1);

    // Round both ends.
    e.sonChoisi = -1;
    // From no choice, a step back must land on the last entry, n - 1, and not on -2.
    e.deplaceSonChoisi (-1);
    EXPECT_EQ (e.sonChoisi, n - 1);
    e.deplaceSonChoisi (1);
    EXPECT_EQ (e.sonChoisi, 0);
    e.deplaceSonChoisi (-1);
    EXPECT_EQ (e.sonChoisi, n - 1);

    // Keeping ends the test note and names the sound.
    e.gardeSon();
    EXPECT_FALSE (e.navigateurSons);
    // The status holds "SND " and at most seven characters of the label in capitals, eleven in
    // all.
    EXPECT_EQ (e.texteStatut, "SND " + e.listeSons[(size_t) (n - 1)].label.toUpperCase().substring (0, 7));
    EXPECT_TRUE (aucuneNote (p.keyboardState));
}

TEST (SoundBrowser, TheWindowFollowsTheChoiceWithAScrollThumb)
{
    EditorRig r;
    auto& p = r.processor();
    auto& e = *r.editor;
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE (p.saveSound (0, "Sound " + juce::String (i)));
    e.ouvreNavigateurSons();
    ASSERT_EQ (e.categorieSons, 0);
    ASSERT_EQ (e.listeSons.size(), 10u);

    // Five rows are visible, so showing entry 6 on the last one puts entry 6 - 4 = 2 at the top.
    e.choisitSon (6);
    EXPECT_EQ (e.premierSonVisible, 2);
    const auto& ecran = construitEcran (e);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (texteEn (ecran, 3.0f, 11.0f + 8.0f * (float) i).texte, "SOUND " + juce::String (2 + i));
    // Rows are 8 pixels apart from y = 11, so the fifth is at 11 + 4 * 8 = 43.
    EXPECT_EQ (texteEn (ecran, 3.0f, 43.0f).teinte, 0) << "the chosen row is the fifth, drawn light on ink";
    EXPECT_EQ (pixelsAllumes (ecran, 1, 42, 122, 1, 2), 122) << "its band stops short of the scroll bar";
    EXPECT_TRUE (afficheTexte (ecran, "7/10"));
    // Five of ten sounds are visible, so the thumb takes half of the 40-pixel track. The top entry
    // is 2 of a possible 5, which moves it 2/5 of the remaining 20 pixels: 10 + 8 = 18. Finding
    // the same 20 pixels in both checks shows that nothing is lit above or below the thumb.
    EXPECT_EQ (pixelsAllumes (ecran, 125, 10, 1, 40, 2), 20) << "a 20-pixel thumb";
    EXPECT_EQ (pixelsAllumes (ecran, 125, 18, 1, 20, 2), 20) << "two fifths of the way down";
    e.gardeSon();
}

TEST (SoundBrowser, CancelGivesTheTrackItsSoundBackExactly)
{
    EditorRig r;
    auto& p = r.processor();
    auto& e = *r.editor;
    if (auto* niveau = p.parameters.getParameter (paramIdLev (0)))
        niveau->setValueNotifyingHost (0.37f);
    // Run by hand before the two snapshots, as it is again before each later comparison, so that
    // both sides are taken after the processor's timer work.
    p.timerCallback();
    const auto avant = sonDe (p, 0);
    const auto autrePiste = sonDe (p, 3);

    e.ouvreNavigateurSons();
    while (e.categorieSons != 2)
        e.changeCategorieSons (1);
    for (int k = 0; k < 4; ++k)
    {
        e.deplaceSonChoisi (1);
        p.timerCallback();   // the machines change hands as they would
        tics (e, 5);
    }
    // Without a real change of sound, the comparisons after the cancel would prove nothing.
    ASSERT_NE (sonDe (p, 0), avant);

    // The current track changes while the browser is open: the track left
    // gets its own sound back, and cancel gives the new one its own.
    p.uiTrack.store (3);
    e.deplaceSonChoisi (1);
    p.timerCallback();
    EXPECT_EQ (sonDe (p, 0), avant);
    EXPECT_NE (sonDe (p, 3), autrePiste);
    e.annuleSon();
    p.timerCallback();
    EXPECT_FALSE (e.navigateurSons);
    EXPECT_EQ (sonDe (p, 0), avant);
    EXPECT_EQ (sonDe (p, 3), autrePiste);
    EXPECT_TRUE (aucuneNote (p.keyboardState));
}

//==============================================================================
TEST (SampleMode, OnlyOnADrumTrackAndFromTheOpenStep)
{
    EditorRig r;
    auto& p = r.processor();
    auto& e = *r.editor;

    e.entreModeSample();
    EXPECT_FALSE (e.modeSample);
    EXPECT_EQ (e.texteStatut, "NOT ZO-RUZUR");

    // From here track 0 is a drum track, which entering SAMPLE mode needs. Its bank has 24
    // samples, so the pads run from 0 to 23.
    p.machineChoice[0].store (findMachine ("dp_bbox"));
    const int n = (int) p.getTrackBank (0)->samples.size();
    ASSERT_EQ (n, 24);

    // A step open with note 50 chooses pad 2.
    appliqueEdition (p, [] (Motif& m) { edition::metNotePas (m, 0, 4, 50); });
    // The step is opened before the mode is entered because entering is what picks the pad: note
    // 50 less 48 gives pad 2.
    e.ouvrePas (4);
    e.vueSong = true;
    e.entreModeSample();
    ASSERT_TRUE (e.modeSample);
    EXPECT_FALSE (e.vueSong);
    EXPECT_EQ (e.padSelectionne, 2);

    // "left": pad 1's note goes into the step and plays.
    Notes notes (p.keyboardState);
    e.appuieControle ("left");
    EXPECT_EQ (e.padSelectionne, 1);
    // The pattern is read through the editor's own view of it, which is refreshed first to show
    // the edit. Pad 1 is written as note 48 + 1 = 49.
    e.rafraichitMotif();
    EXPECT_EQ (e.motifAffiche->tracks[0].steps[4].note, 49);
    ASSERT_FALSE (notes.journal.empty());
    EXPECT_TRUE (notes.journal.back().on);
    EXPECT_EQ (notes.journal.back().note, 49);

    // Without a step the pads turn round the bank and each plays 48 + pad.
    e.ouvrePas (-1);
    e.padSelectionne = 23;
    e.changePad (1);
    EXPECT_EQ (e.padSelectionne, 0);
    EXPECT_EQ (notes.journal.back().note, 48);
    e.changePad (-1);
    EXPECT_EQ (e.padSelectionne, 23);
    EXPECT_EQ (notes.journal.back().note, 71);
    // The note being auditioned is also published to the processor for its track: pad 23 gives 48
    // + 23 = 71.
    EXPECT_EQ (p.auditionNote[0].load(), 71);
}

TEST (SampleMode, BanksTurnRoundToTheBuiltInBankWithThePadClamped)
{
    EditorRig r;
    auto& p = r.processor();
    auto& e = *r.editor;
    const auto dossier = userSamplesFolder().getChildFile ("Kit");
    for (int i = 0; i < 3; ++i)
        ecritWav (dossier.getChildFile ("Hit " + juce::String (i + 1) + ".wav"));
    p.machineChoice[0].store (findMachine ("dp_bbox"));

    e.entreModeSample();   // rescans: the new folder appears
    ASSERT_EQ (p.bankList.size(), 2u);
    // Pad 20 exists among the 24 built-in samples but not in a folder of three, so it is brought
    // down to the last pad, 2. Going back to the built-in bank keeps 2; the old 20 is not
    // restored.
    e.padSelectionne = 20;
    e.changeBanquePad (1);
    EXPECT_EQ (p.trackBankNames[0], "Kit");
    EXPECT_EQ (e.padSelectionne, 2);

    Notes notes (p.keyboardState);
    tics (e, 3);
    EXPECT_EQ (notes.allumees(), 0);
    tics (e, 1);
    ASSERT_EQ (notes.allumees(), 1) << "the pad plays 4 ticks after the bank changed";
    EXPECT_EQ (notes.journal.back().note, 50);

    // With two banks, a step forward from the second and a step back from the first both go round
    // the end.
    e.changeBanquePad (1);
    EXPECT_EQ (p.trackBankNames[0], "ROM");
    EXPECT_EQ (e.padSelectionne, 2);
    e.changeBanquePad (-1);
    EXPECT_EQ (p.trackBankNames[0], "Kit");

    // A bank name no bank carries goes to the first bank.
    p.trackBankNames[0] = "Gone";
    e.changeBanquePad (1);
    EXPECT_EQ (p.trackBankNames[0], "ROM");
    dossier.deleteRecursively();
}

//==============================================================================
// Every audition ends on the track it started on, whatever the current track
// has become since, and clears that track's audition note.
TEST (Auditions, EndOnTheTrackThatStartedThem)
{
    struct Cas
    {
        const char* nom;
        std::function<void (PlaqueEditor&)> lance;
    };
    // Three ways to start one audition. The first two play at once; the browser's note needs the
    // four ticks given at the end of its entry.
    const Cas cas[] = {
        { "open step", [] (PlaqueEditor& e) { e.ouvrePas (2); e.auditionnePasOuvert(); } },
        { "pad", [] (PlaqueEditor& e) { e.modeSample = true; e.padSelectionne = 5; e.auditionnePad(); } },
        { "browser test note", [] (PlaqueEditor& e) { e.ouvreNavigateurSons(); e.deplaceSonChoisi (1); tics (e, 4); } },
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        EditorRig r;
        auto& p = r.processor();
        auto& e = *r.editor;
        p.machineChoice[1].store (findMachine ("dp_bbox"));
        p.uiTrack.store (1);
        Notes notes (p.keyboardState);
        c.lance (e);
        ASSERT_EQ (notes.allumees(), 1);
        const int note = notes.journal.back().note;
        // Channels count from 1 and tracks from 0, so track 1 plays on channel 2.
        EXPECT_EQ (notes.journal.back().canal, 2);
        EXPECT_EQ (p.auditionNote[1].load(), note);

        // Changing track between start and stop is the point of the test: a note-off sent for the
        // current track would go to channel 4 and leave the note on channel 2 sounding.
        p.uiTrack.store (3);
        e.arreteAudition();
        ASSERT_FALSE (notes.journal.back().on);
        EXPECT_EQ (notes.journal.back().canal, 2);
        EXPECT_EQ (notes.journal.back().note, note);
        EXPECT_EQ (p.auditionNote[1].load(), -1);
        EXPECT_TRUE (aucuneNote (p.keyboardState));
        if (e.navigateurSons)
            e.annuleSon();
    }
}

TEST (Auditions, ClosingTheEditorEndsTheAudition)
{
    EditorRig r;
    auto& p = r.processor();
    p.uiTrack.store (2);
    r.editor->ouvrePas (0);
    r.editor->auditionnePasOuvert();
    ASSERT_FALSE (aucuneNote (p.keyboardState));
    // Destroys the editor alone. The processor stays with the rig, so p can still be read
    // afterwards.
    r.editor.reset();
    EXPECT_TRUE (aucuneNote (p.keyboardState));
    EXPECT_EQ (p.auditionNote[2].load(), -1);
}

//==============================================================================
TEST (SaveSound, TheDialogNamesTheTrackAndSavesUnderTheTypedName)
{
    EditorRig r;
    auto& p = r.processor();
    auto& e = *r.editor;
    p.machineChoice[2].store (findMachine ("dp_bbox"));

    e.promptAndSaveSound (2);
    ASSERT_NE (e.dialogue, nullptr);
    EXPECT_EQ (e.dialogue->getName(), "Sound");
    EXPECT_EQ (message (*e.dialogue), "Sound name (track 3, ZO-RUZUR):");
    EXPECT_EQ (e.dialogue->getTextEditorContents ("name"), "");
    // Compares addresses: the dialog must use this very look object, not one that resembles it.
    EXPECT_EQ (&e.dialogue->getLookAndFeel(), &e.lookReglages.get());
    e.dialogue->getTextEditor ("name")->setText ("  kick 808 ");
    // Closes the dialog as if accepted. The result comes through the message loop, so nothing is
    // saved until pompe has run.
    e.dialogue->exitModalState (1);
    pompe (50);
    EXPECT_EQ (e.dialogue, nullptr);
    // The typed name loses its outer blanks, giving "kick 808"; the status then shows its first
    // five characters in capitals, the last being the space.
    EXPECT_EQ (e.texteStatut, "SAVED KICK ");
    EXPECT_TRUE (soundsFolder().getChildFile ("kick 808.xml").existsAsFile());
    EXPECT_TRUE (listSounds().contains ("kick 808"));

    // Cancel, an empty name: nothing.
    e.texteStatut = "-";
    // The first argument is the dialog's result, 0 for cancel and 1 for accept. The name in the
    // second call is only blanks, which counts as empty once trimmed.
    e.resultatSauveSon (0, 2, "snare");
    e.resultatSauveSon (1, 2, "   ");
    EXPECT_EQ (e.texteStatut, "-");
    EXPECT_FALSE (listSounds().contains ("snare"));
    e.removeFromDesktop();
}

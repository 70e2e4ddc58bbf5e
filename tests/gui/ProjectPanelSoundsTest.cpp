// The SOUNDS page and the sound list: auditions compared on the track's sound
// (tried, kept, given back, also when the editor goes), the delayed test
// note, and the sound files' save, rename and delete into the system trash.
#include "gui/PanelAuditionRig.h"

#include "engine/ParamSlots.h"
#include "engine/machines/MachineRegistry.h"
#include "processor/SoundFiles.h"
#include "project_panel/CorbeilleSysteme.h"

using namespace zanto;
using namespace zanto::test;

namespace
{
// The track's whole sound as XML text: a snapshot that later changes to the track leave alone, so
// a test can compare against it or put it back.
juce::String sonDe (ZantoAudioProcessor& p, int piste) { return p.createSoundXml (piste)->toString(); }

// Compares the parsed sounds through soundsEqual and not the texts themselves. A text that does
// not parse equals nothing, not even itself, so a false result alone does not prove that two valid
// sounds differ.
bool memeSon (const juce::String& a, const juce::String& b)
{
    auto xa = juce::parseXML (a), xb = juce::parseXML (b);
    return xa != nullptr && xb != nullptr && soundsEqual (*xa, *xb);
}

/** A sound file: track 1's sound with its level and attack moved. */
juce::String ecritSon (ZantoAudioProcessor& p, const juce::String& nom, float niveau, float attaque)
{
    // Taken before the two parameters move and applied again at the end: the file holds the moved
    // sound while the track goes back to its own. Callers can thus write several files in a row
    // and still read the track's first sound afterwards.
    const auto avant = sonDe (p, 0);
    // Both values are normalised, 0 to 1, as the host sees them, not in the units of the level or
    // the attack.
    p.parameters.getParameter (paramIdLev (0))->setValueNotifyingHost (niveau);
    p.parameters.getParameter (paramId (0, 1, 0))->setValueNotifyingHost (attaque);
    EXPECT_TRUE (p.saveSound (0, nom));
    // Read back from the track after the save, so the returned text is what an audition of this
    // file should leave on a track.
    const auto son = sonDe (p, 0);
    p.applySoundXml (0, *juce::parseXML (avant));
    return son;
}

// The panel opened on page 3 with its clock under the test's control. Clicks go through the list
// box, so they follow the same path as a user's selection, unlike selectionSon, which chooses a
// row without playing it.
struct SonsRig
{
    SonsRig()
    {
        r.ouvrePage (3);
    }

    /** A click on a row of the sound list, as the list delivers it. */
    void clicLigne (int ligne, int clics = 1)
    {
        // The list box has to count its rows again first: after rechargeListes the names may have
        // changed, and a click on a row it does not know yet would reach nothing.
        r.panel.boiteSons.updateContent();
        PanelRig::clicLigneListe (r.panel.boiteSons, ligne, clics);
    }

    // The name must already be in nomsSons, since indexOf gives -1 for one that is not. Files
    // written through the processor need a rechargeListes before this.
    void clicSon (const juce::String& nom) { clicLigne (r.panel.nomsSons.indexOf (nom)); }

    PanelRig r;
    // Declared after r because it is built from r's panel; members are constructed in the order
    // they are declared.
    Horaire horaire { r.panel };
};
} // namespace

// Each case auditions A, then B, and leaves the audition by a different way out. Track 1 must end
// with its original sound, except where LOAD SOUND has kept B.
TEST (ProjectPanelSounds, AuditionsLendTheTrackASoundAndGiveItBack)
{
    struct Cas
    {
        const char* quoi;
        std::function<void (SonsRig&)> apres;   // after A then B were auditioned on track 1
        bool garde;                             // track 1 keeps B
        const char* statut;                     // empty: not checked
    };
    // The LOAD SOUND case closes the panel after keeping: if the audition were still running,
    // closing would give the original back and the comparison with B would fail.
    const Cas cas[] = {
        { "closing the panel", [] (SonsRig& s) { s.r.panel.ferme(); }, false, "" },
        { "another page", [] (SonsRig& s) { s.r.clic (s.r.panel.onglets[1]); }, false, "" },
        { "LOAD SOUND keeps it", [] (SonsRig& s) { s.r.clicBouton ("sndLoad"); s.r.panel.ferme(); }, true, "PATCH KEPT ON TRACK 1" },
        { "the editor goes", [] (SonsRig& s) { s.r.editorRig.editor.reset(); }, false, "" },
        { "DELETE gives back first", [] (SonsRig& s) { s.r.clicBouton ("sndDelete"); }, false, "IN THE TRASH: B" },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.quoi);
        // A new rig for each case, since the cases leave the panel closed, on another page or
        // destroyed along with its editor.
        SonsRig s;
        auto& p = s.r.p;
        const auto a = ecritSon (p, "A", 0.3f, 0.7f);
        const auto b = ecritSon (p, "B", 0.9f, 0.1f);
        const auto original = sonDe (p, 0);
        // Without this difference the later checks would prove nothing: a track that never changed
        // would pass both as auditioned and as given back.
        ASSERT_FALSE (memeSon (original, a));
        s.r.panel.rechargeListes();

        s.clicSon ("A");
        EXPECT_TRUE (memeSon (sonDe (p, 0), a));
        EXPECT_EQ (s.r.panel.texteStatut, "LISTEN: A  --  LOAD PATCH KEEPS IT");
        // Takes the clock beyond the 600 ms that a repeated play of a row has to wait, so the next
        // click is not held back by time.
        s.horaire.avance (700);
        // The track holds A at this point. If the second audition set the track's sound aside
        // again, it would save A, and the original would be lost.
        s.clicSon ("B");
        EXPECT_TRUE (memeSon (sonDe (p, 0), b));
        EXPECT_TRUE (s.r.panel.ecouteEnCours);
        EXPECT_TRUE (memeSon (s.r.panel.sonSauvegarde, original)) << "the first saved sound stays";

        c.apres (s);
        // Read from the processor, which is still there when the editor is gone.
        EXPECT_TRUE (memeSon (sonDe (p, 0), c.garde ? b : original));
        // The empty text also keeps the case that resets the editor from reading a status on a
        // panel that went with it.
        if (juce::String (c.statut).isNotEmpty())
        {
            EXPECT_EQ (s.r.panel.texteStatut, c.statut);
        }
    }
}

// The audition belongs to the track it began on. Changing track must end it there before the panel
// turns to the new one, otherwise the sound set aside would go back to the wrong track.
TEST (ProjectPanelSounds, AnotherTrackGetsItsSoundBackFirstAndADoubleClickKeeps)
{
    SonsRig s;
    auto& p = s.r.p;
    const auto a = ecritSon (p, "A", 0.3f, 0.7f);
    // Both tracks are noted before anything plays: track 1 must come back to its snapshot, while
    // track 2 must end up different from its own.
    const auto piste1 = sonDe (p, 0), piste2 = sonDe (p, 1);
    s.r.panel.rechargeListes();

    s.clicSon ("A");
    s.r.clic (s.r.panel.cellulesPistesPage[1]);
    // uiTrack counts from 0, so 1 is the track the status texts call TRACK 2.
    EXPECT_EQ (p.uiTrack.load(), 1);
    EXPECT_TRUE (memeSon (sonDe (p, 0), piste1));
    EXPECT_FALSE (s.r.panel.ecouteEnCours);

    // On track 2 a double-click on the (unselected) row auditions, then keeps.
    s.r.panel.boiteSons.deselectAllRows();
    s.horaire.avance (700);
    s.clicLigne (0, 2);
    EXPECT_EQ (s.r.panel.texteStatut, "PATCH KEPT ON TRACK 2");
    // Closing gives back a sound that is still on loan, so a track 2 that differs from its
    // snapshot after this shows that the double-click really kept A.
    s.r.panel.ferme();
    EXPECT_FALSE (memeSon (sonDe (p, 1), piste2));
    EXPECT_TRUE (memeSon (sonDe (p, 0), piste1));
}

TEST (ProjectPanelSounds, FailuresKeepWhatWasSetAside)
{
    SonsRig s;
    auto& p = s.r.p;
    ecritSon (p, "A", 0.3f, 0.7f);
    // Well-formed XML with a root that is not a sound: the text parses, so the refusal has to come
    // from the sound loading itself.
    soundsFolder().getChildFile ("Broken.xml").replaceWithText ("<NOT_A_SOUND/>");
    const auto original = sonDe (p, 0);
    s.r.panel.rechargeListes();

    s.clicSon ("A");
    s.horaire.avance (700);
    s.clicSon ("Broken");
    EXPECT_EQ (s.r.panel.texteStatut, "PATCH NOT LOADED");
    // The failed load leaves the audition of A as it was, with the original still set aside, so a
    // later close can give it back.
    EXPECT_TRUE (s.r.panel.ecouteEnCours);
    EXPECT_TRUE (memeSon (s.r.panel.sonSauvegarde, original));

    // A saved text that no longer parses gives nothing back, and still ends the audition.
    s.r.panel.sonSauvegarde = "<ZANTO_SOUND";
    // What the track holds just before closing. With nothing usable to give back, the panel has to
    // leave exactly this in place.
    const auto prete = sonDe (p, 0);
    s.r.panel.ferme();
    EXPECT_FALSE (s.r.panel.ecouteEnCours);
    // -1 stands for no track under audition; it has to be reset along with the flag even though
    // the giving back failed.
    EXPECT_EQ (s.r.panel.pisteEcoute, -1);
    EXPECT_TRUE (memeSon (sonDe (p, 0), prete));
}

// The note goes on 160 ms after the click and off 1100 ms later. The editor may go before the
// first step or between the two, and in neither case may a key stay down.
TEST (ProjectPanelSounds, TheTestNoteStartsLateAndEndsEvenWhenTheEditorGoes)
{
    struct Cas
    {
        const char* quoi;
        bool ruzur;
        juce::uint32 fermeApres;   // ms after the request the editor goes; 0 never
        // The pitch expected for the machine: 48 with dp_bbox on the track, 60 with the machine
        // the rig starts with.
        int note;
        std::vector<NotesClavier::Note> notes;
    };
    // Closing at 100 ms comes before the start at 160 ms, so no note is logged at all. Closing at
    // 500 ms falls between the start and the end at 1260 ms, so the note on needs its note off
    // from the closing itself.
    const Cas cas[] = {
        { "a plain machine", false, 0, 60, { { true, 1, 60, 0.8f }, { false, 1, 60, 0.0f } } },
        { "ZO-RUZUR", true, 0, 48, { { true, 1, 48, 0.8f }, { false, 1, 48, 0.0f } } },
        { "editor gone before the note", false, 100, 60, {} },
        { "editor gone while it sounds", true, 500, 48, { { true, 1, 48, 0.8f }, { false, 1, 48, 0.0f } } },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.quoi);
        SonsRig s;
        auto& p = s.r.p;
        if (c.ruzur)
            p.mixer.chains[0].machineIndex.store (findMachine ("dp_bbox"));
        NotesClavier notes (p.keyboardState);

        s.r.clicBouton ("sndPlay");
        // Only the start is queued by the click. The end is queued once the note has begun, which
        // the 1100 below shows, so a start that never happens leaves no end behind.
        EXPECT_EQ (s.horaire.enAttente(), std::vector<juce::uint32> { 160 });
        if (c.fermeApres == 0)
        {
            // Both limits are tested to the millisecond: nothing at 159 and the note at 160, then
            // still one event after 1099 and the note off at 1100.
            s.horaire.avance (159);
            EXPECT_TRUE (notes.notes.empty());
            s.horaire.avance (1);
            EXPECT_EQ (p.auditionNote[0].load(), c.note);
            EXPECT_EQ (s.horaire.enAttente(), std::vector<juce::uint32> { 1100 });
            s.horaire.avance (1099);
            EXPECT_EQ (notes.notes.size(), 1u);
            s.horaire.avance (1);
        }
        else
        {
            s.horaire.avance (c.fermeApres);
            s.r.editorRig.editor.reset();
            // 5000 ms is well beyond 160 + 1100, so every step that was still queued comes due
            // after the panel has gone.
            s.horaire.avance (5000);   // the steps still due find no panel
        }
        // The whole log is compared, so a second note off from a late step would fail as surely as
        // a missing one.
        EXPECT_EQ (notes.notes, c.notes);
        EXPECT_EQ (p.auditionNote[0].load(), -1);
        EXPECT_FALSE (p.keyboardState.isNoteOn (1, c.note));
    }
}

// With t counted from the first click, the notes start at 160 and 760 and end at 1260 and 1860.
// The first end must not clear the track's audition note, which by then belongs to the second.
TEST (ProjectPanelSounds, OverlappingTestNotesEachEndAndTheTrackKeepsTheOneStillSounding)
{
    SonsRig s;
    auto& p = s.r.p;
    NotesClavier notes (p.keyboardState);
    // Chain 2 is the third track, so its notes go out on MIDI channel 3, the channel asked about
    // at the end.
    p.mixer.chains[2].machineIndex.store (findMachine ("dp_bbox"));
    s.r.clic (s.r.panel.cellulesPistesPage[2]);

    s.r.clicBouton ("sndPlay");
    s.horaire.avance (600);
    s.r.clicBouton ("sndPlay");
    // 600 ms have already gone by, so this advances 660 ms and lands exactly on 1260; the 600 ms
    // after it reach 1860, the second note's end.
    s.horaire.avance (160 + 1100 - 600);   // the first note's end
    EXPECT_EQ (p.auditionNote[2].load(), 48) << "the second note still sounds";
    s.horaire.avance (600);
    EXPECT_EQ (p.auditionNote[2].load(), -1);
    EXPECT_TRUE (s.r.panel.notesAudition.empty());
    ASSERT_EQ (notes.notes.size(), 3u);   // the second on is the same key again: the state keeps it on
    EXPECT_FALSE (p.keyboardState.isNoteOn (3, 48));
}

// One table for the three buttons: each row gives the folder, the chosen sound and the typed name
// before a click, then the status, the files and the selection that must follow.
TEST (ProjectPanelSounds, SaveRenameAndDeleteTheSoundFiles)
{
    struct Cas
    {
        const char* quoi;
        std::vector<const char*> fichiers;   // the Sounds folder before
        const char* selection;               // empty: none
        const char* tape;
        const char* bouton;
        const char* statut;
        std::vector<juce::String> apres;     // listSounds after
        const char* selectionApres;          // empty: not checked
    };
    // Names are cleaned before they reach the disk. Outer spaces and the colon go, so "  Bass: low
    // " becomes "Bass low"; the slashes go too, so "a/../../C" becomes the plain name "a....C"
    // inside the folder. What is left as ".." is refused and the files stay as they were.
    const Cas cas[] = {
        { "save under the typed name", { "A" }, "", "  Bass: low  ", "sndSave", "SOUND SAVED: Bass low", { "A", "Bass low" }, "Bass low" },
        { "save with no name", {}, "", "", "sndSave", "SOUND SAVED: ZO-RUZUR T1", { "ZO-RUZUR T1" }, "ZO-RUZUR T1" },
        { "save as ..", { "A" }, "", "..", "sndSave", "SAVE FAILED", { "A" }, "" },
        { "save over an existing file", { "A", "B" }, "", "B", "sndSave", "SOUND SAVED: B", { "A", "B" }, "B" },
        { "load with none chosen", {}, "", "", "sndLoad", "NO PATCH CHOSEN", {}, "" },
        { "rename", { "A", "B" }, "A", "C", "sndRename", "RENAMED: C", { "B", "C" }, "C" },
        { "rename to a taken name", { "A", "B" }, "A", "B", "sndRename", "NAME TAKEN: B", { "A", "B" }, "A" },
        { "rename to its own name", { "A", "B" }, "A", "A", "sndRename", "NAME TAKEN: A", { "A", "B" }, "A" },
        { "rename with no name", { "A" }, "A", "   ", "sndRename", "CHOOSE A SOUND, THEN TYPE ITS NEW NAME", { "A" }, "" },
        { "rename with none chosen", {}, "", "C", "sndRename", "CHOOSE A SOUND, THEN TYPE ITS NEW NAME", {}, "" },
        { "rename out of the folder", { "A" }, "A", "a/../../C", "sndRename", "RENAMED: a....C", { "a....C" }, "" },
        { "rename to ..", { "A" }, "A", "..", "sndRename", "RENAME FAILED", { "A" }, "" },
        { "delete with none chosen", {}, "", "", "sndDelete", "CHOOSE A SOUND", {}, "" },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.quoi);
        SonsRig s;
        auto& p = s.r.p;
        // Set in each case because saving without a typed name builds the name from the machine
        // and the track: ZO-RUZUR T1.
        p.mixer.chains[0].machineIndex.store (findMachine ("dp_bbox"));
        for (auto* nom : c.fichiers)
            ASSERT_TRUE (p.saveSound (0, nom));
        s.r.panel.rechargeListes();
        if (juce::String (c.selection).isNotEmpty())
            s.r.panel.selectionSon (s.r.panel.nomsSons.indexOf (c.selection));
        s.r.tape (c.tape);

        s.r.clicBouton (c.bouton);
        EXPECT_EQ (s.r.panel.texteStatut, c.statut);
        juce::StringArray attendus;
        for (const auto& nom : c.apres)
            attendus.add (nom);
        // The folder and the panel's own list are checked separately: a button that changed the
        // files without reading the list again would pass here and fail on the next check.
        EXPECT_EQ (listSounds(), attendus);
        EXPECT_EQ (s.r.panel.nomsSons, attendus) << "the list is read again";
        if (juce::String (c.selectionApres).isNotEmpty())
        {
            EXPECT_EQ (s.r.panel.nomsSons[s.r.panel.ligneSonSelectionnee()], c.selectionApres);
        }
        EXPECT_FALSE (s.r.panel.ecouteEnCours) << "selecting by code auditions nothing";
        // Nothing is ever written beside the Sounds folder.
        EXPECT_EQ (soundsFolder().getParentDirectory().findChildFiles (juce::File::findFiles, false, "*C*").size(), 0);
    }
}

// The file goes after the list was read, as when another program removes it. The rename has to
// fail with a message and still refresh the list, so that the stale row disappears.
TEST (ProjectPanelSounds, RenamingAFileThatVanishedSaysSo)
{
    SonsRig s;
    ASSERT_TRUE (s.r.p.saveSound (0, "A"));
    s.r.panel.rechargeListes();
    s.r.panel.selectionSon (0);
    // Deleted on disk alone: the panel still shows A and has it selected when the button is
    // pressed.
    listedSoundFile ("A").deleteFile();
    s.r.tape ("C");
    s.r.clicBouton ("sndRename");
    EXPECT_EQ (s.r.panel.texteStatut, "RENAME FAILED");
    EXPECT_TRUE (listSounds().isEmpty());
    EXPECT_TRUE (s.r.panel.nomsSons.isEmpty());
}

// The same sound is saved and deleted twice, so the second round meets a trash that already holds
// a file of that name. Each trashed file must keep its contents and have its own information file.
TEST (ProjectPanelSounds, DeleteMovesTheFileIntoTheSystemTrashWithItsRestoreInformation)
{
    SonsRig s;
    auto& p = s.r.p;
    // The trash is looked for under the rig's own home folder, so the test does not touch the
    // trash of the account that runs it.
    const auto corbeille = s.r.editorRig.home.home.getChildFile (".local/share/Trash");
    ASSERT_FALSE (corbeille.exists()) << "a fresh account has no trash yet";
    ASSERT_EQ (ui::dossierCorbeille(), corbeille);

    ASSERT_TRUE (p.saveSound (0, "Kick (1)"));
    // Path and contents are taken while the file exists; after the delete they are what the
    // trashed copy and its Path line are compared with.
    const auto fichier = listedSoundFile ("Kick (1)");
    const auto contenu = fichier.loadFileAsString();

    // The date in the trash file has whole seconds, so it can read slightly earlier than the real
    // moment of deletion. Two seconds of margin absorb that rounding.
    const auto avant = juce::Time::getCurrentTime() - juce::RelativeTime::seconds (2.0);
    for (int fois = 1; fois <= 2; ++fois)
    {
        SCOPED_TRACE (fois);
        ASSERT_TRUE (p.saveSound (0, "Kick (1)"));
        s.r.panel.rechargeListes();
        s.r.panel.selectionSon (0);
        s.r.clicBouton ("sndDelete");
        EXPECT_EQ (s.r.panel.texteStatut, "IN THE TRASH: Kick (1)");
        EXPECT_FALSE (fichier.exists());
        EXPECT_TRUE (s.r.panel.nomsSons.isEmpty());

        // The second file of that name gets a free name of its own.
        const juce::String nom = fois == 1 ? "Kick (1).xml" : "Kick (1) 2.xml";
        const auto jete = corbeille.getChildFile ("files").getChildFile (nom);
        EXPECT_EQ (jete.loadFileAsString(), contenu);

        juce::StringArray lignes;
        lignes.addLines (corbeille.getChildFile ("info").getChildFile (nom + ".trashinfo").loadFileAsString());
        lignes.removeEmptyStrings();
        ASSERT_EQ (lignes.size(), 3);
        EXPECT_EQ (lignes[0], "[Trash Info]");
        EXPECT_EQ (lignes[1], "Path=" + ui::cheminTrashInfo (fichier));
        // The check above uses the helper under test on both sides, so this one spells the result
        // out: the space becomes %20 and the brackets %28 and %29.
        EXPECT_TRUE (lignes[1].endsWith ("/Sounds/Kick%20%281%29.xml")) << lignes[1];
        ASSERT_TRUE (lignes[2].startsWith ("DeletionDate="));
        const auto date = lignes[2].fromFirstOccurrenceOf ("=", false, false);
        // 19 characters are a date of 10, the T and a time of 8, with no fraction and no zone
        // after them.
        EXPECT_EQ (date.length(), 19);
        const auto quand = juce::Time::fromISO8601 (date);   // local time, as the trash wants it
        EXPECT_GE (quand.toMilliseconds(), avant.toMilliseconds());
    }
}

// Calls the trash functions directly, without a panel, for the path encoding, a file that does not
// exist and a trash folder that cannot be created.
TEST (ProjectPanelSounds, TheTrashHelperEncodesThePathAndCountsAGoneFileAsMoved)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    ScopedHome home;
    // The encoding works on UTF-8 bytes, so the accented letter gives two groups, %C3%A9. The
    // percent sign itself becomes %25, while the slash and - _ . ~ stay as they are.
    EXPECT_EQ (ui::cheminTrashInfo (juce::File (juce::String::fromUTF8 ("/tmp/a b/%/\xc3\xa9-_.~x"))), "/tmp/a%20b/%25/%C3%A9-_.~x");
    EXPECT_TRUE (ui::metALaCorbeille (home.home.getChildFile ("never there.xml")));
    EXPECT_FALSE (ui::dossierCorbeille().exists()) << "nothing to move, nothing created";

    // A trash that cannot be made: the file stays where it was.
    const auto fichier = home.home.getChildFile ("keep.xml");
    ASSERT_TRUE (fichier.replaceWithText ("x"));
    // The fresh home has no parent folder for the trash yet. It is made first so that a plain file
    // can then take the trash's own place and block its creation.
    ASSERT_TRUE (ui::dossierCorbeille().getParentDirectory().createDirectory());
    ASSERT_TRUE (ui::dossierCorbeille().replaceWithText ("not a folder"));
    EXPECT_FALSE (ui::metALaCorbeille (fichier));
    EXPECT_TRUE (fichier.existsAsFile());
}

// The patch buttons and the editor's arrows move through the same selection, and each real move
// auditions the row it lands on. At either end a step changes nothing and plays nothing.
TEST (ProjectPanelSounds, StepsAndTheSelectionChoose)
{
    SonsRig s;
    auto& p = s.r.p;
    for (auto* nom : { "A", "B", "C" })
        ASSERT_TRUE (p.saveSound (0, nom));
    s.r.panel.choisitPage (0);
    s.r.panel.rechargeListes();
    s.r.panel.resized();

    s.r.clicBouton ("patchDown");
    EXPECT_EQ (s.r.panel.ligneSonSelectionnee(), 0);
    EXPECT_EQ (s.r.panel.texteStatut, "LISTEN: A  --  LOAD PATCH KEEPS IT");
    // Cleared before each step that should do nothing: an unwanted audition would write its LISTEN
    // text again and show up.
    s.r.panel.texteStatut.clear();
    s.r.clicBouton ("patchUp");
    EXPECT_EQ (s.r.panel.texteStatut, "") << "the first row stays and plays nothing";
    EXPECT_FALSE (s.r.panel.presetsActifs);

    // The editor's arrows now step the sound list.
    s.r.panel.deplaceSelection (+1);
    // Two steps go from row 0 to row 2, the last of the three sounds, so the third step below has
    // nowhere to go.
    s.r.panel.deplaceSelection (+1);
    s.r.panel.texteStatut.clear();
    s.r.panel.deplaceSelection (+1);
    EXPECT_EQ (s.r.panel.ligneSonSelectionnee(), 2);
    EXPECT_EQ (s.r.panel.texteStatut, "");

    // A click on the selected row plays it again once 600 ms have passed.
    s.horaire.avance (599);
    s.clicLigne (2);
    EXPECT_EQ (s.r.panel.texteStatut, "");
    // The clock has not moved since C was played by the second step, so this millisecond makes it
    // exactly 600.
    s.horaire.avance (1);
    s.clicLigne (2);
    EXPECT_EQ (s.r.panel.texteStatut, "LISTEN: C  --  LOAD PATCH KEEPS IT");

    // SAVE PATCH names the file after the machine and the time.
    p.mixer.chains[0].machineIndex.store (findMachine ("dp_bbox"));
    s.r.clicBouton ("saveSound");
    // Only the start of the name is compared, up to the first digits of the year, because the rest
    // depends on when the test runs.
    EXPECT_TRUE (s.r.panel.texteStatut.startsWith ("SAVED PATCH OF TRACK 1: ZO-RUZUR 20")) << s.r.panel.texteStatut;
    EXPECT_EQ (s.r.panel.nomsSons.size(), 4);
}

// Checks which controls the page shows, then reads single pixels of a rendered image: the current
// track's cell is filled with the text colour and the next one keeps the background colour.
TEST (ProjectPanelSounds, ThePageDrawsItsTrackColumnListAndHelp)
{
    SonsRig s;
    s.r.p.saveSound (0, "A");
    s.r.panel.rechargeListes();
    s.r.panel.resized();
    EXPECT_TRUE (s.r.panel.boiteSons.isVisible());
    EXPECT_TRUE (s.r.panel.champNom.isVisible());
    EXPECT_FALSE (s.r.panel.boitePresets.isVisible());

    const auto image = s.r.panel.createComponentSnapshot (s.r.panel.getLocalBounds());
    const auto piste = s.r.panel.cellulesPistesPage[0];
    EXPECT_EQ (image.getPixelAt (piste.getRight() - 3, piste.getCentreY()), s.r.panel.couleurTexte) << "the panel's track is filled";
    const auto autre = s.r.panel.cellulesPistesPage[1];
    EXPECT_EQ (image.getPixelAt (autre.getRight() - 3, autre.getCentreY()), s.r.panel.couleurFond);
    const auto liste = s.r.panel.boiteSons.getBounds();
    EXPECT_EQ (image.getPixelAt (liste.getCentreX(), liste.getY() - 4), s.r.panel.couleurTexte) << "the title's rule";
}

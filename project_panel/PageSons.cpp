// The SOUNDS page, the sound list it shares with the PROJECT page, and the
// auditions of both the SOUNDS and the SAMPLES page: a listed sound tried on
// a track (the track's own sound set aside and given back unless kept), the
// delayed test note, and the sound files' save, rename and delete.
#include "project_panel/ProjetZanto.h"

#include "engine/machines/MachineRegistry.h"
#include "processor/SoundFiles.h"
#include "processor/ZantoAudioProcessor.h"
#include "project_panel/CorbeilleSysteme.h"

namespace zanto::ui
{
namespace
{
constexpr int kMsAvantNote = 160;      // the test note starts once the new sound is in place
constexpr int kMsNoteTest = 1100;      // and lasts this long
constexpr juce::uint32 kMsReecoute = 600;   // a click on the selected row auditions again after this
constexpr float kVelociteAudition = 0.8f;
} // namespace

//==============================================================================
int ModeleSons::getNumRows() { return panneau.nomsSons.size(); }

// The highlighted row is drawn as an exact inverse of the others: the ink colour fills it and the
// background colour writes the name.
void ModeleSons::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // A list box also asks for the rows below the last entry when the list is shorter than its
    // frame; those have no name and stay unpainted.
    if (! juce::isPositiveAndBelow (row, panneau.nomsSons.size()))
        return;
    if (selected)
    {
        g.setColour (panneau.couleurTexte);
        g.fillRect (0, 0, width, height);
    }
    g.setColour (selected ? panneau.couleurFond : panneau.couleurTexte);
    g.setFont (ProjetZanto::policePanneau (16.0f));
    g.drawText (panneau.nomsSons[row], juce::Rectangle<int> (6, 0, juce::jmax (0, width - 12), juce::jmax (0, height)),
                juce::Justification::centredLeft, true);
}

// Runs for a mouse click, for deplaceSon and for every selectRow that really changes the row. Code
// that moves the highlight itself raises sansEcoute first, otherwise each such move would start an
// audition; a cleared selection arrives as row -1 and stops at the range test.
void ModeleSons::selectedRowsChanged (int row)
{
    if (panneau.sansEcoute || ! juce::isPositiveAndBelow (row, panneau.nomsSons.size()))
        return;
    panneau.presetsActifs = false;
    panneau.ecoutePatch (row);
}

// The elapsed time is an unsigned difference, so it stays right when the millisecond counter
// wraps: from 0xFFFFFF00 to 0x00000200 it gives 768, which is past 600, and the row plays again.
void ModeleSons::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    panneau.presetsActifs = false;
    // The click that changed the selection has auditioned already (the
    // selection change comes first); one on the selected row plays again.
    if (panneau.horloge() - panneau.heureEcoute >= kMsReecoute)
        panneau.ecoutePatch (row);
}

// By now the clicks have normally put the sound on the track, and chargePatch only has to make it
// permanent. If no audition could start, chargePatch loads the selected row instead, which is why
// the row is selected first.
void ModeleSons::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    // The earlier value is put back at the end instead of a plain false, so a silent section
    // inside another one does not end the outer one too soon.
    const bool avant = panneau.sansEcoute;
    panneau.sansEcoute = true;
    if (panneau.nomsSons.size() > 0)
        panneau.boiteSons.selectRow (juce::jlimit (0, panneau.nomsSons.size() - 1, row));
    panneau.sansEcoute = avant;
    panneau.chargePatch();
}

//==============================================================================
juce::String ProjetZanto::nomMachinePiste (int t) const
{
    // The track is clamped to 0..5 before it indexes the mixer's chains, so a stray number names
    // the nearest end track instead of reading outside them.
    return machineInfo (processeur.mixer.chains[(size_t) juce::jlimit (0, 5, t)].machineIndex.load()).displayName;
}

bool ProjetZanto::pisteRuzur (int t) const
{
    // The test is on the machine's registry id, not on its displayed name. It decides the pitch of
    // the test note and which tracks are dimmed in the track column.
    return machineInfo (processeur.mixer.chains[(size_t) juce::jlimit (0, 5, t)].machineIndex.load()).id == "dp_bbox";
}

// Gives -1 both when nothing is selected and when the selected row lies past the end of the
// current names, so callers may index nomsSons with any result that is not negative.
int ProjetZanto::ligneSonSelectionnee() const
{
    const int r = boiteSons.getSelectedRow();
    return juce::isPositiveAndBelow (r, nomsSons.size()) ? r : -1;
}

juce::String ProjetZanto::texteNom() const { return champNom.getText(); }

void ProjetZanto::ecritNom (const juce::String& texte) { champNom.setText (texte, juce::dontSendNotification); }

// Moves the highlight without playing. An index of -1, as indexOf returns for a name that is not
// listed, leaves the selection where it was.
void ProjetZanto::selectionSon (int ligne)
{
    const bool avant = sansEcoute;
    sansEcoute = true;
    if (juce::isPositiveAndBelow (ligne, nomsSons.size()))
        boiteSons.selectRow (ligne);
    sansEcoute = avant;
}

void ProjetZanto::deplaceSon (int delta)
{
    // Selecting another row auditions it; at either end the row stays and
    // nothing plays.
    const int n = nomsSons.size();
    if (n == 0)
        return;
    // With nothing selected the current row counts as -1, so a step down goes to row 0, and a step
    // up gives -2, which is clamped to row 0 as well.
    boiteSons.selectRow (juce::jlimit (0, n - 1, boiteSons.getSelectedRow() + delta));
}

//==============================================================================
void ProjetZanto::ecoutePatch (int ligne)
{
    // The selectRow below would come back here through selectedRowsChanged, so auditions are muted
    // until the end of the method.
    const bool avant = sansEcoute;
    sansEcoute = true;
    const int n = nomsSons.size();
    // The highlight is clamped but the sound is not: asked for row 7 of 5, the list shows row 4
    // and the range test below lets nothing play.
    if (n > 0)
        boiteSons.selectRow (juce::jlimit (0, n - 1, ligne));
    // Stamped on every call, before anything is loaded, so that the click event which follows the
    // selection change falls inside the 600 ms and does not load the same sound twice.
    heureEcoute = horloge();

    if (juce::isPositiveAndBelow (ligne, n))
    {
        // This must come before pisteEcoute is overwritten, since restaureSon gives the sound back
        // to the track named there. It also clears ecouteEnCours, so the new track's own sound is
        // then saved as for a first audition.
        if (ecouteEnCours && pisteEcoute != piste)
            restaureSon();   // the other track gets its own sound back first

        bool pret = ecouteEnCours;   // a further audition keeps the first saved sound
        // Listening to A and then to B on one track saves only once: sonSauvegarde still holds the
        // sound from before A, and that is what comes back, not A.
        if (! pret)
        {
            // The track's sound is set aside before anything is loaded over it. When no
            // description of it can be made, nothing is loaded either, because there would be no
            // way to give it back.
            if (auto son = processeur.createSoundXml (piste))
            {
                sonSauvegarde = son->toString();
                pisteEcoute = piste;
                ecouteEnCours = true;
                pret = true;
            }
            else
            {
                afficheMessage ("THIS TRACK CANNOT LISTEN TO A PATCH");
            }
        }

        if (pret)
        {
            const auto& nom = nomsSons[ligne];
            if (processeur.loadSound (piste, nom))
            {
                // The note is only scheduled here; it starts 160 ms later, after this method has
                // returned.
                jouerApres (piste);
                afficheMessage ("LISTEN: " + nom + "  --  LOAD PATCH KEEPS IT");
            }
            else
            {
                afficheMessage ("PATCH NOT LOADED");
            }
        }
    }
    sansEcoute = avant;
}

bool ProjetZanto::chargePatch()
{
    // During an audition the sound is already on the track, so keeping it means forgetting the
    // saved one. Nothing is loaded again, and a later restaureSon finds nothing to give back.
    if (ecouteEnCours)
    {
        sonSauvegarde.clear();
        pisteEcoute = -1;
        ecouteEnCours = false;
        afficheMessage ("PATCH KEPT ON TRACK " + juce::String (piste + 1));
        return true;
    }

    // Without an audition the selected row is loaded directly and the track's former sound is not
    // set aside, so closing the panel does not undo it.
    const int ligne = ligneSonSelectionnee();
    if (ligne < 0)
    {
        afficheMessage ("NO PATCH CHOSEN");
        return false;
    }

    const auto nom = nomsSons[ligne];
    const bool ok = processeur.loadSound (piste, nom);
    afficheMessage (ok ? "LOADED ON TRACK " + juce::String (piste + 1) + ": " + nom : juce::String ("PATCH NOT LOADED"));
    return ok;
}

void ProjetZanto::restaureSon()
{
    // The target is pisteEcoute, not piste, because the panel may be about to show another track.
    // Text that does not parse is dropped without touching the track.
    if (sonSauvegarde.isNotEmpty() && pisteEcoute >= 0)
        if (auto son = juce::parseXML (sonSauvegarde))
            processeur.applySoundXml (pisteEcoute, *son);
    // The three fields are cleared together whatever happened above, so a second call does
    // nothing.
    sonSauvegarde.clear();
    pisteEcoute = -1;
    ecouteEnCours = false;
}

bool ProjetZanto::sauvePatch()
{
    // The time down to the second tells one save from the next, so this button needs no typed name
    // and ignores the name field.
    const auto nom = nomMachinePiste (piste) + " " + juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H%M%S");
    const bool ok = processeur.saveSound (piste, nom);
    afficheMessage (ok ? "SAVED PATCH OF TRACK " + juce::String (piste + 1) + ": " + nom : juce::String ("PATCH NOT SAVED"));
    rechargeListes();
    return ok;
}

bool ProjetZanto::sauveSon()
{
    // Characters that a file name cannot hold are removed first. If nothing is left, the name
    // falls back to the machine's name and the track number counted from 1, so track index 2 ends
    // in T3.
    auto nom = juce::File::createLegalFileName (texteNom().trim());
    if (nom.isEmpty())
        nom = nomMachinePiste (piste) + " T" + juce::String (piste + 1);

    // The processor keeps the file directly inside the Sounds folder: a
    // name such as ".." is refused there and reported as a failed save.
    const bool ok = processeur.saveSound (piste, nom);
    // The names are read again before the lookup below, as the new sound would not be found in the
    // old list.
    rechargeListes();
    if (ok)
    {
        selectionSon (nomsSons.indexOf (nom));
        afficheMessage ("SOUND SAVED: " + nom);
    }
    else
    {
        afficheMessage ("SAVE FAILED");
    }
    return ok;
}

bool ProjetZanto::renommeSon()
{
    const auto nom = juce::File::createLegalFileName (texteNom().trim());
    const int ligne = ligneSonSelectionnee();
    // Unlike a save, a rename has no fallback name: an empty field stops it here with the same
    // message as a missing selection.
    if (ligne < 0 || nom.isEmpty())
    {
        afficheMessage ("CHOOSE A SOUND, THEN TYPE ITS NEW NAME");
        return false;
    }

    // Both ends stay directly inside the Sounds folder, whatever was typed.
    const auto source = listedSoundFile (nomsSons[ligne]);
    const auto cible = soundFile (nom);
    // moveFileTo replaces a file that is already at the target, so this test is what keeps another
    // sound from being overwritten.
    if (cible.exists())
    {
        afficheMessage ("NAME TAKEN: " + nom);
        return false;
    }

    // The tests run from left to right and the move comes last, so an empty File on either side,
    // or a source that has gone since the list was read, ends in RENAME FAILED with nothing moved.
    const bool ok = source != juce::File() && cible != juce::File() && source.existsAsFile() && source.moveFileTo (cible);
    rechargeListes();
    if (ok)
    {
        // The renamed sound may now stand at another row, so it is looked up by name; when it is
        // not found the highlight stays where it is.
        selectionSon (nomsSons.indexOf (cible.getFileNameWithoutExtension()));
        afficheMessage ("RENAMED: " + nom);
    }
    else
    {
        afficheMessage ("RENAME FAILED");
    }
    return ok;
}

bool ProjetZanto::supprimeSon()
{
    const int ligne = ligneSonSelectionnee();
    if (ligne < 0)
    {
        afficheMessage ("CHOOSE A SOUND");
        return false;
    }
    // The audition ends first, so the track has its own sound back and does not keep one whose
    // file is about to go.
    if (ecouteEnCours)
        restaureSon();

    // This is a copy, not a reference: rechargeListes replaces nomsSons before the final message
    // uses the name.
    const auto nom = nomsSons[ligne];
    const auto fichier = listedSoundFile (nom);
    const bool ok = fichier != juce::File() && metALaCorbeille (fichier);
    rechargeListes();
    afficheMessage (ok ? "IN THE TRASH: " + nom : juce::String ("DELETE FAILED"));
    return ok;
}

//==============================================================================
void ProjetZanto::rejoueSon() { jouerApres (piste); }

void ProjetZanto::jouerApres (int pisteNote)
{
    // The track is fixed now, so choosing another one during the delay does not move the note.
    const int t = juce::jlimit (0, 5, pisteNote);
    // The delayed call cannot be cancelled and may outlive the panel; the SafePointer turns null
    // when the panel is deleted and the step then does nothing.
    juce::Component::SafePointer<ProjetZanto> moi (this);
    planifie (kMsAvantNote, [moi, t]
    {
        // The pitch is chosen when the note starts, not when it was asked for, so it follows the
        // machine the track has by then.
        if (moi != nullptr)
            moi->lanceNoteAudition (t, moi->pisteRuzur (t) ? 48 : 60, kMsNoteTest);
    });
}

void ProjetZanto::lanceNoteAudition (int t, int note, int dureeMs)
{
    // Two overlapping auditions can share both track and pitch, so each gets its own number and a
    // note-off ends exactly the entry it was scheduled for.
    const int id = prochaineNote++;
    notesAudition.push_back ({ id, t, note });
    processeur.auditionNote[(size_t) t].store (note);
    // Tracks count from 0 and MIDI channels from 1, so track 0 plays on channel 1.
    processeur.keyboardState.noteOn (t + 1, note, kVelociteAudition);

    juce::Component::SafePointer<ProjetZanto> moi (this);
    planifie (dureeMs, [moi, id]
    {
        if (moi != nullptr)
            moi->relacheNoteAudition (id);
    });
}

void ProjetZanto::relacheNoteAudition (int id)
{
    const auto it = std::find_if (notesAudition.begin(), notesAudition.end(), [id] (const NoteAudition& n) { return n.id == id; });
    // termineAuditions may have released the note already; its delayed note-off then finds no
    // entry and must send nothing.
    if (it == notesAudition.end())
        return;
    // Copied because erase invalidates the iterator, and the track and pitch are still needed
    // below.
    const auto fin = *it;
    notesAudition.erase (it);
    processeur.keyboardState.noteOff (fin.piste + 1, fin.note, 0.0f);

    // Overlapping auditions of one track: the note still sounding stays the
    // track's audition note.
    int encore = -1;
    // Entries stand in the order they started and the last match wins, so the newest remaining
    // note of the track is stored, or -1 when there is none.
    for (const auto& n : notesAudition)
        if (n.piste == fin.piste)
            encore = n.note;
    processeur.auditionNote[(size_t) fin.piste].store (encore);
}

void ProjetZanto::termineAuditions()
{
    if (ecouteEnCours)
        restaureSon();
    // Each release erases its own entry, so the list shrinks with every pass and the loop ends.
    while (! notesAudition.empty())
        relacheNoteAudition (notesAudition.front().id);
}

//==============================================================================
void ProjetZanto::disposePistesPage()
{
    const auto corps = corpsPage();
    const int x0 = corps.getX(), y0 = corps.getY(), W = corps.getWidth(), H = corps.getHeight();

    const int TW = W / 4;
    const int P = juce::jmin (H, 30);
    const int A = H - P;

    // Every cell and gap is taken from the height still left. With 100 px the cells get 32, 32,
    // 28, 0, 0 and 0, and an empty cell can be neither seen nor clicked.
    int y = y0 + P, reste = A;
    for (auto& cellule : cellulesPistesPage)
    {
        const int h = juce::jmin (32, reste);
        cellule = { x0, y, TW, h };
        y += h;
        reste -= h;
        const int ecart = juce::jmin (4, reste);
        y += ecart;
        reste -= ecart;
    }
}

void ProjetZanto::disposePageSons()
{
    disposePistesPage();

    const auto corps = corpsPage();
    const int x0 = corps.getX(), y0 = corps.getY(), W = corps.getWidth(), H = corps.getHeight();
    const int TW = W / 4;
    const int G = juce::jmin (W - TW, 16);
    const int P = juce::jmin (H, 30);
    const int A = H - P;

    const int RW = W - TW - G;
    const int S = RW / 3;
    // With a body 800 wide, the track column takes 200 and the gap 16, leaving 584. A third of
    // that, 194, goes to the right column, and the list gets the other 390 less a 16 px gap, 374.
    boiteSons.setBounds (x0 + TW + G, y0 + P, (RW - S) - juce::jmin (RW - S, 16), A);

    const int xc = x0 + TW + G + RW - S;
    // Title, field, gap and help text share the height in that order of priority: with only 40 px
    // the title takes 22, the field 18, and nothing is left for the text.
    const int L = juce::jmin (A, 22);
    const int F = juce::jmin (A - L, 30);
    const juce::Rectangle<int> champ { xc, y0 + P + L, S, F };
    champNom.setBounds (champ);
    const int ecart = juce::jmin (A - L - F, 10);
    zoneTexteSons = { xc, champ.getBottom() + ecart, S, A - L - F - ecart };
}

void ProjetZanto::dessinePistesPage (juce::Graphics& g, const juce::String& titre, bool grisePasRuzur) const
{
    const auto& premiere = cellulesPistesPage[0];
    // The title goes into the strip of up to 30 px that disposePistesPage leaves above the first
    // cell.
    dessineTitre (g, titre, { premiere.getX(), premiere.getY() - 30, premiere.getWidth(), 22 });

    g.setFont (policePanneau (14.0f));
    for (int i = 0; i < 6; ++i)
    {
        const auto& cellule = cellulesPistesPage[(size_t) i];
        if (i == piste)
        {
            g.setColour (couleurTexte);
            g.fillRect (cellule);
            g.setColour (couleurFond);
        }
        else
        {
            g.setColour (grisePasRuzur && ! pisteRuzur (i) ? couleurAccent : couleurTexte);
        }
        g.drawText ("T" + juce::String (i + 1) + "  " + nomMachinePiste (i),
                    juce::Rectangle<int> (cellule.getX() + 6, cellule.getY(), juce::jmax (0, cellule.getWidth() - 12),
                                          juce::jmax (0, cellule.getHeight())),
                    juce::Justification::centredLeft, true);
    }
}

// The result tells the caller whether the click landed on a track. Clicking the track under
// audition keeps the audition going, while another track makes choisitPiste end it.
bool ProjetZanto::cliquePistePage (juce::Point<int> point)
{
    for (int i = 0; i < 6; ++i)
        if (cellulesPistesPage[(size_t) i].contains (point))
        {
            choisitPiste (i);
            repaint();
            return true;
        }
    return false;
}

void ProjetZanto::dessinePageSons (juce::Graphics& g)
{
    dessinePistesPage (g, "TARGET TRACK", false);

    const auto liste = boiteSons.getBounds();
    dessineTitre (g, "SOUNDS (" + juce::String (nomsSons.size()) + ")   click = listen",
                  { liste.getX(), liste.getY() - 30, liste.getWidth(), 22 });
    const auto champ = champNom.getBounds();
    // The field lies 30 plus 22 px below the top of the body, so going up 52 puts this title level
    // with those of the other two columns.
    dessineTitre (g, "NAME", { champ.getX(), champ.getY() - 52, champ.getWidth(), 22 });

    const auto t = juce::String (piste + 1);
    const juce::String lignes[] = {
        "SAVE SOUND keeps track T" + t + " under this name",
        "(" + nomMachinePiste (piste) + ", its 56 cells, level, ASSIGN)",
        "click a sound: you hear it on T" + t,
        "LOAD SOUND keeps it, closing gives the old one back",
        "RENAME: type the new name first",
        "DELETE moves the file to the Trash",
    };
    g.setColour (couleurAccent);
    g.setFont (policePanneau (14.0f));
    // The six lines need 132 px; in a lower zone the last ones shrink to nothing instead of
    // running over the bottom buttons.
    int y = zoneTexteSons.getY(), reste = zoneTexteSons.getHeight();
    for (const auto& ligne : lignes)
    {
        const int h = juce::jmin (22, reste);
        g.drawText (ligne, juce::Rectangle<int> (zoneTexteSons.getX(), y, zoneTexteSons.getWidth(), h),
                    juce::Justification::centredLeft, true);
        y += h;
        reste -= h;
    }
}

void ProjetZanto::cliquePageSons (juce::Point<int> point) { cliquePistePage (point); }
} // namespace zanto::ui

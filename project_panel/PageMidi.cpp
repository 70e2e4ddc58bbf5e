// The MIDI page: the learn profiles (the supplied ones, then those saved in
// the MidiProfiles folder), loading, saving and deleting them, the soft
// takeover switch, and a text block naming the profile in use and the MIDI
// inputs seen. The device names come from the standalone; a plug-in sees
// none and says so plainly. Every refusal is a status text and changes
// nothing.
#include "project_panel/ProjetZanto.h"

#include "processor/ZantoAudioProcessor.h"

namespace zanto::ui
{
int ModeleMidi::getNumRows() { return panneau.nomsProfils.size(); }

void ModeleMidi::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (! juce::isPositiveAndBelow (row, panneau.nomsProfils.size()))
        return;
    if (selected)
    {
        g.setColour (panneau.couleurTexte);
        g.fillRect (0, 0, width, height);
    }
    const auto& nom = panneau.nomsProfils[row];
    const bool courant = nom == panneau.processeur.midiLearn.currentMidiProfile;
    g.setColour (selected ? panneau.couleurFond : panneau.couleurTexte);
    g.setFont (ProjetZanto::policePanneau (16.0f));
    g.drawText ((courant ? ">  " : "   ") + nom, juce::Rectangle<int> (6, 0, juce::jmax (0, width - 12), juce::jmax (0, height)),
                juce::Justification::centredLeft, true);
}

void ModeleMidi::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    panneau.selectionProfil (row);
    panneau.chargeProfil();
}

//==============================================================================
int ProjetZanto::ligneProfilSelectionnee() const
{
    const int ligne = boiteMidi.getSelectedRow();
    return juce::isPositiveAndBelow (ligne, nomsProfils.size()) ? ligne : -1;
}

void ProjetZanto::selectionProfil (int ligne)
{
    boiteMidi.selectRow (ligne);   // deselects the others and scrolls it into view
    repaint();
}

bool ProjetZanto::chargeProfil()
{
    const int ligne = ligneProfilSelectionnee();
    if (ligne < 0)
    {
        afficheMessage ("CHOOSE A PROFILE");
        return false;
    }
    const auto nom = nomsProfils[ligne];
    const bool ok = processeur.loadMidiProfile (nom);
    boiteMidi.repaint();
    afficheMessage (ok ? "MIDI PROFILE: " + nom : juce::String ("LOAD FAILED"));
    return ok;
}

bool ProjetZanto::sauveProfil()
{
    const auto nom = juce::File::createLegalFileName (champNom.getText().trim());
    if (nom.isEmpty())
    {
        afficheMessage ("TYPE A NAME FIRST");
        return false;
    }
    // No device given: the processor tags the profile with the first input seen.
    const bool ok = processeur.saveMidiProfile (nom, {});
    rechargeListes();
    if (ok)
    {
        // The processor's name, which is this one unless legalising left a
        // blank at an end.
        const auto enregistre = processeur.midiLearn.currentMidiProfile;
        if (const int ligne = nomsProfils.indexOf (enregistre); ligne >= 0)
            selectionProfil (ligne);
        afficheMessage ("PROFILE SAVED: " + enregistre);
    }
    else
    {
        afficheMessage ("SAVE FAILED (NAME OF A SUPPLIED PROFILE?)");
    }
    return ok;
}

bool ProjetZanto::supprimeProfil()
{
    const int ligne = ligneProfilSelectionnee();
    if (ligne < 0)
    {
        afficheMessage ("CHOOSE A PROFILE");
        return false;
    }
    const auto nom = nomsProfils[ligne];
    const bool ok = processeur.deleteMidiProfile (nom);
    rechargeListes();
    afficheMessage (ok ? "IN THE TRASH: " + nom : juce::String ("SUPPLIED PROFILES CANNOT BE DELETED"));
    return ok;
}

void ProjetZanto::basculePickup()
{
    // The processor saves "MidiLearn.xml" on its own timer once the flag changed.
    const bool maintenant = ! processeur.midiLearn.pickupEnabled.load();
    processeur.midiLearn.pickupEnabled.store (maintenant);
    if (auto* b = bouton ("midiPickup"))
        b->libelle = maintenant ? "PICKUP: ON" : "PICKUP: OFF";
    afficheMessage (maintenant ? "PICKUP ON" : "PICKUP OFF");
}

juce::StringArray ProjetZanto::lignesTexteMidi() const
{
    const auto& courant = processeur.midiLearn.currentMidiProfile;
    const auto appareils = getMidiInputDevices();
    return {
        "CURRENT: " + (courant.isNotEmpty() ? courant : juce::String ("(your own links)")),
        "DEVICES: " + (appareils.isEmpty() ? juce::String ("none seen (a plug-in does not see them)")
                                           : appareils.joinIntoString (", ")),
        "A profile for a device you plug in loads",
        "by itself, once (Standalone only).",
        "SAVE AS PROFILE keeps your current links,",
        "tagged with the first device seen.",
        "Supplied profiles: knobs only, to check.",
        "PICKUP: a knob waits until it reaches the",
        "current value (no jumps). Screen: A 87>64.",
    };
}

//==============================================================================
void ProjetZanto::disposePageMidi()
{
    const auto corps = corpsPage();
    const int x0 = corps.getX(), y0 = corps.getY(), W = corps.getWidth(), H = corps.getHeight();

    const int P = juce::jmin (H, 30);
    const int A = H - P;
    const int D = W / 3;
    boiteMidi.setBounds (x0, y0 + P, (W - D) - juce::jmin (W - D, 16), A);

    const int L = juce::jmin (A, 22);
    const int F = juce::jmin (A - L, 30);
    const juce::Rectangle<int> champ { x0 + W - D, y0 + P + L, D, F };
    champNom.setBounds (champ);
    const int ecart = juce::jmin (A - L - F, 10);
    zoneTexteMidi = { x0 + W - D, champ.getBottom() + ecart, D, A - L - F - ecart };
}

void ProjetZanto::dessinePageMidi (juce::Graphics& g)
{
    // A switch changed elsewhere (a saved learn table read again) shows here.
    if (auto* b = bouton ("midiPickup"))
        b->libelle = processeur.midiLearn.pickupEnabled.load() ? "PICKUP: ON" : "PICKUP: OFF";

    const auto liste = boiteMidi.getBounds();
    g.setColour (couleurTexte);
    g.setFont (policePanneau (16.0f));
    g.drawText ("MIDI PROFILES (" + juce::String (nomsProfils.size()) + ")   double-click = load",
                juce::Rectangle<int> (liste.getX(), liste.getY() - 30, liste.getWidth(), 22), juce::Justification::centredLeft, true);
    g.fillRect (liste.getX(), liste.getY() - 5, liste.getWidth(), 2);

    const auto champ = champNom.getBounds();
    g.drawText ("NAME", juce::Rectangle<int> (champ.getX(), champ.getY() - 52, champ.getWidth(), 22), juce::Justification::centredLeft, true);
    g.fillRect (champ.getX(), champ.getY() - 27, champ.getWidth(), 2);

    g.setColour (couleurAccent);
    g.setFont (policePanneau (14.0f));
    int y = zoneTexteMidi.getY();
    for (const auto& ligne : lignesTexteMidi())
    {
        const int h = juce::jmin (22, zoneTexteMidi.getBottom() - y);
        if (h <= 0)
            break;
        g.drawText (ligne, juce::Rectangle<int> (zoneTexteMidi.getX(), y, zoneTexteMidi.getWidth(), h), juce::Justification::centredLeft, true);
        y += h;
    }
}
} // namespace zanto::ui

// A helper of the standalone program's end-to-end test, so the script asks
// the program's own code instead of repeating its numbers:
//
//   zanto_standalone_probe where <name>...
//       prints "<name> <x> <y>" for each panel control, top-bar button,
//       "etiquetteLogo" (the ZANTO logo), "close" (the window's close
//       control), "projet:champNom" (the project panel's name field) or
//       "projet:<button id>" (a button of the open project panel's PROJECT
//       page, "projet:saveAs"): the centre of it in the
//       standalone window at its start size, in window pixels.
//   zanto_standalone_probe steps <settings file> <track 1..6>
//       prints the steps (1..64) that are on in that track of the current
//       pattern of the state the settings file holds ("filterState").
//
// Needs a display (the editor is built). Run it with a HOME of its own: a
// processor installs its settings folder there.
#include "editor/PlaqueEditor.h"
#include "processor/Crochets.h"
#include "processor/ZantoAudioProcessor.h"

#include <iostream>

using namespace zanto;

namespace
{
int ouSont (int argc, char** argv)
{
    // The editor lays its bar out for the standalone window when slot 2 is filled.
    crochets().fermeFenetre = [] {};
    auto processeur = std::make_unique<ZantoAudioProcessor>();
    std::unique_ptr<ui::plaque::PlaqueEditor> editeur (static_cast<ui::plaque::PlaqueEditor*> (processeur->createEditor()));

    // The project panel's buttons are laid out while it is open.
    auto& projet = editeur->projet;
    projet.ouvre();

    int inconnus = 0;
    for (int i = 2; i < argc; ++i)
    {
        const juce::String nom (argv[i]);
        juce::Point<float> centre;
        const auto* boutonProjet = [&]() -> const ui::BoutonProjet* {
            for (const auto& b : projet.boutons)
                if ("projet:" + b.id == nom && ! b.zone.isEmpty())
                    return &b;
            return nullptr;
        }();

        if (nom == "projet:champNom")
            centre = editeur->getLocalArea (&projet.champNom, projet.champNom.getLocalBounds().toFloat()).getCentre();
        else if (boutonProjet != nullptr)
            centre = editeur->getLocalArea (&projet, boutonProjet->zone.toFloat()).getCentre();
        else if (nom == "close")
            centre = editeur->getLocalArea (&editeur->controlesFenetre, juce::Rectangle<float> (92.0f, 0.0f, 28.0f, 44.0f)).getCentre();
        else if (nom == "etiquetteLogo")
            centre = editeur->getLocalArea (&editeur->etiquetteLogo, editeur->etiquetteLogo.getLocalBounds().toFloat()).getCentre();
        else if (auto* bouton = editeur->boutonBarre (nom))
            centre = editeur->getLocalArea (bouton, bouton->getLocalBounds().toFloat()).getCentre();
        else if (auto* c = ui::plaque::trouveControle (nom))
            centre = editeur->versEcran (juce::Rectangle<float> ((float) c->x, (float) c->y, (float) c->w, (float) c->h).getCentre());
        else
        {
            std::cerr << "no control named " << nom << "\n";
            ++inconnus;
            continue;
        }
        std::cout << nom << " " << juce::roundToInt (centre.x) << " " << juce::roundToInt (centre.y) << "\n";
    }

    editeur = nullptr;
    crochets() = Crochets {};
    return inconnus == 0 ? 0 : 1;
}

int pasAllumes (const juce::File& fichier, int piste)
{
    juce::PropertiesFile reglages (fichier, juce::PropertiesFile::Options());
    juce::MemoryBlock etat;
    if (! etat.fromBase64Encoding (reglages.getValue ("filterState")) || etat.getSize() == 0)
    {
        std::cerr << "no saved state in " << fichier.getFullPathName() << "\n";
        return 1;
    }

    auto processeur = std::make_unique<ZantoAudioProcessor>();
    if (ZantoAudioProcessor::readStateChunk (etat.getData(), (int) etat.getSize()) == nullptr)
    {
        std::cerr << "the saved state does not read\n";
        return 1;
    }
    processeur->setStateInformation (etat.getData(), (int) etat.getSize());

    auto motif = makeMotif();
    processeur->sequencer.snapshot (*motif);
    const auto& p = motif->tracks[juce::jlimit (0, kTracksPerMotif - 1, piste - 1)];

    juce::StringArray allumes;
    for (int i = 0; i < kStepsPerPiste; ++i)
        if (p.steps[i].trig)
            allumes.add (juce::String (i + 1));

    std::cout << allumes.joinIntoString (" ") << "\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const juce::String commande (argc > 1 ? argv[1] : "");

    if (commande == "where" && argc > 2)
        return ouSont (argc, argv);
    if (commande == "steps" && argc == 4)
        return pasAllumes (juce::File (argv[2]), juce::String (argv[3]).getIntValue());

    std::cerr << "usage: zanto_standalone_probe where <name>... | steps <settings file> <track>\n";
    return 2;
}

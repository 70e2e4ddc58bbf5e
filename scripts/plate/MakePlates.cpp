// Draws the two front-plate pictures into a folder (resources/ by the
// zanto_update_plates target): zanto_make_plates <folder>
#include "scripts/plate/PlateArtwork.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

// Returns 2 for a wrong argument count and 1 when a plate fails.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: zanto_make_plates <output folder>\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI gui;
    // An absolute argument is taken as it is; a relative one is resolved against the working
    // directory.
    const juce::File dossier (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    for (bool sombre : { true, false })
    {
        const auto png = zanto::plate::pngPlaque (sombre);
        const auto fichier = dossier.getChildFile (zanto::plate::nomFichierPlaque (sombre));
        // The size is tested first, so a failed drawing never replaces an existing picture with an
        // empty file.
        if (png.getSize() == 0 || ! fichier.replaceWithData (png.getData(), png.getSize()))
        {
            std::cerr << "zanto_make_plates: cannot draw or write " << fichier.getFullPathName() << "\n";
            return 1;
        }
        std::cout << fichier.getFullPathName() << ": " << png.getSize() << " bytes\n";
    }
    return 0;
}

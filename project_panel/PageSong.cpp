// The SONG page. The frame keeps its selection inside the song whenever it
// changes page; the grid, its editing and its buttons are still to come, so
// for now the page shows the frame and its bottom button row only.
#include "project_panel/ProjetZanto.h"

#include "processor/ZantoAudioProcessor.h"

namespace zanto::ui
{
int ProjetZanto::lignesVisibles() const
{
    return juce::jmax (1, (grilleSong.getHeight() - 28) / 28);   // a 28-px header, then 28-px rows
}

void ProjetZanto::borneSelectionSong()
{
    const int longueur = processeur.song.songLength;
    const int n = lignesVisibles();

    ligneSong = ligneSong < 0 ? 0 : juce::jmin (ligneSong, juce::jmax (0, longueur - 1));
    if (ligneSong < premiereLigne)
        premiereLigne = ligneSong;
    else if (ligneSong >= premiereLigne + n)
        premiereLigne = ligneSong - n + 1;
    premiereLigne = premiereLigne < 0 ? 0 : juce::jmin (premiereLigne, juce::jmax (0, longueur - n));
}

void ProjetZanto::disposePageSong() {}
void ProjetZanto::dessinePageSong (juce::Graphics&) {}
void ProjetZanto::cliquePageSong (const juce::MouseEvent&) {}
void ProjetZanto::glissePageSong (const juce::MouseEvent&) {}
void ProjetZanto::molettePageSong (const juce::MouseEvent&, const juce::MouseWheelDetails&) {}
} // namespace zanto::ui

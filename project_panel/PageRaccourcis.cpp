// The SHORTCUTS page: the on-screen keyboard and its key menus are still to
// come. The page draws its buttons itself; until it lays them out they have
// no bounds, so the page shows the frame only.
#include "project_panel/ProjetZanto.h"

namespace zanto::ui
{
void ProjetZanto::disposePageRaccourcis() {}
void ProjetZanto::dessinePageRaccourcis (juce::Graphics& g) { dessineBoutons (g); }
void ProjetZanto::cliquePageRaccourcis (juce::Point<int>) {}
} // namespace zanto::ui

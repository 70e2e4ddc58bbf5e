// The SAMPLES page: the banks, their pads and the track column are still to
// come; for now the page shows the frame and its bottom button row only.
#include "project_panel/ProjetZanto.h"

namespace zanto::ui
{
void ProjetZanto::disposePageSamples() {}
void ProjetZanto::dessinePageSamples (juce::Graphics&) {}
void ProjetZanto::cliquePageSamples (juce::Point<int>) {}
} // namespace zanto::ui

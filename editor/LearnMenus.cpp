#include "editor/PlaqueEditor.h"

namespace zanto::ui::plaque
{
// The learn menus come with the editor's menus; until then a right click on
// a bar button or on a learnable knob opens nothing (and clicks nothing).
void PlaqueEditor::menuMidiSeul (const juce::String&, juce::Point<int>, juce::Component*) {}
} // namespace zanto::ui::plaque

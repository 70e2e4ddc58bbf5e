#include "editor/PlaqueEditor.h"

namespace zanto::ui::plaque
{
// The learn menus come with the editor's menus; until then a right click on
// a bar button or on a learnable knob opens nothing (and clicks nothing),
// and a learn item of the context menu does nothing.
void PlaqueEditor::menuMidiSeul (const juce::String&, juce::Point<int>, juce::Component*) {}
void PlaqueEditor::executeApprentissage (int, const juce::String&) {}
} // namespace zanto::ui::plaque

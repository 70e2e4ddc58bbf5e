#include "editor/PlaqueEditor.h"

namespace zanto::ui::plaque
{
// The press dispatcher comes with the panel keys; until then a press does nothing.
void PlaqueEditor::actionneControle (const Control&) {}
void PlaqueEditor::appuiePas (int) {}
void PlaqueEditor::relachePas (int) {}
void PlaqueEditor::appuieControle (const juce::String&) {}
void PlaqueEditor::relacheControle (const juce::String&) {}
} // namespace zanto::ui::plaque

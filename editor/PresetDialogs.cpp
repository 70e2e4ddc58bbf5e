#include "editor/PlaqueEditor.h"

namespace zanto::ui::plaque
{
// The naming dialog comes with the preset menu; until then SAVE with no
// preset loaded and SAVE AS ask nothing and save nothing.
void PlaqueEditor::promptAndSavePreset() {}
} // namespace zanto::ui::plaque

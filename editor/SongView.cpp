#include "editor/PlaqueEditor.h"

namespace zanto::ui::plaque
{
// The song view's cells come with the song view; until then its row mutes
// and the LEVEL knob's song cell change nothing.
void PlaqueEditor::basculeMuetLigne (int) {}
void PlaqueEditor::metCelluleSongNormalisee (float) {}
} // namespace zanto::ui::plaque

#include "editor/PlaqueEditor.h"

namespace zanto::ui::plaque
{
// The clipboard comes with its own concern; until then FUNCTION with COPY,
// CLEAR or PASTE copies, clears and pastes nothing.
bool PlaqueEditor::copie (GenreCible, int) { return false; }
bool PlaqueEditor::efface (GenreCible, int) { return false; }
bool PlaqueEditor::colle (GenreCible, int) { return false; }
} // namespace zanto::ui::plaque

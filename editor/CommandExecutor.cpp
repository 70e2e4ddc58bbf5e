#include "editor/PlaqueEditor.h"

namespace zanto::ui::plaque
{
// The menu command executor and the song-row operations come with their own
// concern; until then a menu id or a song-row key does nothing.
void PlaqueEditor::executeCommande (int, int) {}
void PlaqueEditor::deplaceLigneVue (int) {}
void PlaqueEditor::ligneAuCurseur (bool) {}
} // namespace zanto::ui::plaque

#include "editor/PlaqueEditor.h"

namespace zanto::ui::plaque
{
// The held-step random and lock commands come with the step commands; until
// then a random key pressed while steps are held, or with Ctrl on the sound
// or machine page, changes nothing.
void PlaqueEditor::pasAleatoires (bool, uint64_t) {}
void PlaqueEditor::verrousAleatoires (bool, uint64_t) {}
void PlaqueEditor::verrouilleOuAleaPage (bool, bool) {}
} // namespace zanto::ui::plaque

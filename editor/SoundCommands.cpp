#include "editor/PlaqueEditor.h"

namespace zanto::ui::plaque
{
// The sound browser and SAMPLE mode come with the sound commands; until then
// KIT opens no browser, SAMPLE enters no mode and the track menu's
// save-sound item opens no dialog.
void PlaqueEditor::ouvreNavigateurSons() {}
void PlaqueEditor::deplaceSonChoisi (int) {}
void PlaqueEditor::changeCategorieSons (int) {}
void PlaqueEditor::gardeSon() {}
void PlaqueEditor::annuleSon() {}
void PlaqueEditor::entreModeSample() {}
void PlaqueEditor::changePad (int) {}
void PlaqueEditor::changeBanquePad (int) {}
void PlaqueEditor::promptAndSaveSound (int) {}
} // namespace zanto::ui::plaque

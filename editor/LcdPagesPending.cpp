#include "editor/PlaqueEditor.h"

// The LCD page whose concern has not landed yet: the sound browser. Until
// it does, the LCD shows its frame there.
namespace zanto::ui::plaque
{
void PlaqueEditor::dessineNavigateurSons (EcranLcd&) {}
} // namespace zanto::ui::plaque

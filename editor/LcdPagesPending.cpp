#include "editor/PlaqueEditor.h"

// The LCD pages whose concerns have not landed yet: the song view and the
// sound browser. Until they do, the LCD shows its frame there; each body
// goes when its concern brings its own.
namespace zanto::ui::plaque
{
void PlaqueEditor::dessinePageSong (EcranLcd&) {}
void PlaqueEditor::dessineNavigateurSons (EcranLcd&) {}
} // namespace zanto::ui::plaque

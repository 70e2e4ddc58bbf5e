#include "editor/PlaqueEditor.h"

// Steps of the refresh tick whose work belongs to other concerns: the
// SAMPLE mode's pad audition. The body here only holds the place; it goes
// when the concern that owns the step brings its own.
namespace zanto::ui::plaque
{
void PlaqueEditor::auditionnePad() {}
} // namespace zanto::ui::plaque

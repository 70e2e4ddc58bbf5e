#include "editor/Looks.h"

namespace zanto::ui::plaque
{
LookZanto::LookZanto() = default;
LookOption::LookOption() = default;
LookReglages::LookReglages() = default;
} // namespace zanto::ui::plaque

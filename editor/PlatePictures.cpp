#include "editor/PlatePictures.h"

namespace zanto::ui::plaque
{
// The pictures are not embedded yet: the plate shows its fill colour.
juce::Image imagePanneau (bool) { return {}; }
} // namespace zanto::ui::plaque

#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zanto::ui::plaque
{
/** The embedded front-plate picture of a theme (3404 x 1674, twice the
    plate's units): "panel_neuf_noir.png" for DARK, "panel_neuf_gris.png"
    for LIGHT. An invalid image when it cannot be decoded. Message thread. */
juce::Image imagePanneau (bool sombre);

/** The embedded PNG file of a theme's picture, as committed in resources/. */
juce::MemoryBlock fichierPanneau (bool sombre);
} // namespace zanto::ui::plaque

#pragma once

#include <juce_graphics/juce_graphics.h>

/*  The front-plate pictures, drawn from the panel control table: the plate,
    its printed labels, the knob bodies, the key caps, the unlit LED sockets,
    the RELOAD zone and the LCD bezel. What changes while the instrument runs
    (pointers, lit LEDs, pressed keys, badges, the LCD, the step brackets and
    the RANDOMIZE / CLEAR legend) is the editor's to paint and stays out.
    The output is committed in resources/ and embedded; a GUI test checks the
    embedded files still equal what this code draws, so the drawing must be
    deterministic: no time, no randomness, no system font lookup. */
namespace zanto::plate
{
constexpr int kEchellePixels = 2;   // picture pixels per panel unit
constexpr int kLargeurImage = 3404, kHauteurImage = 1674;

/** The file name of a theme's picture: "panel_neuf_noir.png" (DARK) or "panel_neuf_gris.png" (LIGHT). */
const char* nomFichierPlaque (bool sombre);

/** The picture of a theme, 3404 x 1674 RGB; invalid when the label font is missing. */
juce::Image dessinePlaque (bool sombre);

/** The picture encoded as PNG, byte for byte what is committed; empty on failure. */
juce::MemoryBlock pngPlaque (bool sombre);
} // namespace zanto::plate

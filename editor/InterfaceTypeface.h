#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zanto::ui
{
/** The symbols the top bar and the menus print: the favourite star, the
    command, Shift and erase key glyphs of shortcut hints, and the chevron of
    the machine line. */
extern const juce::String symbolesInterface;

/** True when the font draws every character of the text with a glyph of its
    own, not with its missing-glyph box (or nothing). */
bool aTousLesGlyphes (const juce::Font& police, const juce::String& texte);

/** The typeface of the editor's widget texts. It is the default sans-serif
    face when that face has every symbol of symbolesInterface, which it has
    or not depending on the fonts of the machine (on Linux the framework
    picks the first of several families that is installed). Otherwise it is
    the embedded DejaVu Sans Bold, which has them, so a label never shows
    a box. Held by the looks through a juce::SharedResourcePointer, so it is
    chosen once while any look lives and nothing of it outlives the
    framework when a plug-in is unloaded. Message thread only. */
class PolicesInterface
{
public:
    PolicesInterface();

    /** With secoursToujours the embedded face is used whatever the system has. */
    explicit PolicesInterface (bool secoursToujours);

    /** The widget font at a height and style (juce::Font::bold or plain). */
    juce::Font police (float hauteur, int style = juce::Font::plain) const;

    /** True when the default face lacked a symbol and the embedded one is used. */
    bool utiliseSecours() const noexcept { return secoursGras != nullptr; }

private:
    juce::Typeface::Ptr secoursGras, secoursNormal;
};

} // namespace zanto::ui

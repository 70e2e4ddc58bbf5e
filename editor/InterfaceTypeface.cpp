/*
 * Decides whether the default sans-serif font can draw the interface symbols and supplies the
 * embedded one if it cannot. The constructor tests bold and plain by comparing glyph outlines, and
 * the result is kept only as secoursGras: null means the default font, which is what police checks
 * on each call.
 */
#include "editor/InterfaceTypeface.h"

#include "ZantoUiData.h"

namespace zanto::ui
{
const juce::String symbolesInterface = juce::String::fromUTF8 ("\xe2\x98\x85"      // ★ favourite
                                                               "\xe2\x8c\x98"      // ⌘ command
                                                               "\xe2\x87\xa7"      // ⇧ Shift
                                                               "\xe2\x8c\xab"      // ⌫ erase
                                                               "\xe2\x80\xba");    // › machine line

namespace
{
// The path is empty both when the face returns no glyph and when the glyph has no outline.
juce::Path contourDe (juce::Typeface& face, juce::juce_wchar caractere)
{
    juce::Array<int> glyphes;
    juce::Array<float> positions;
    face.getGlyphPositions (juce::String::charToString (caractere), glyphes, positions);
    juce::Path contour;
    if (! glyphes.isEmpty())
        face.getOutlineForGlyph (glyphes.getFirst(), contour);
    return contour;
}
} // namespace

bool aTousLesGlyphes (const juce::Font& police, const juce::String& texte)
{
    auto face = police.getTypefacePtr();
    if (face == nullptr)
        return false;

    // A character no face maps: whatever the face draws for it is its
    // missing-glyph shape (a box, or nothing).
    const auto manquant = contourDe (*face, (juce::juce_wchar) 0x10fffd).toString();
    for (auto p = texte.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto contour = contourDe (*face, *p);
        // An empty outline counts as missing, so a text containing a space fails: pass only
        // characters with a visible shape.
        if (contour.isEmpty() || contour.toString() == manquant)
            return false;
    }
    return true;
}

PolicesInterface::PolicesInterface() : PolicesInterface (false) {}

PolicesInterface::PolicesInterface (bool secoursToujours)
{
    // Both styles must pass, since the system may use a different face for each.
    if (! secoursToujours && aTousLesGlyphes (juce::Font (14.0f, juce::Font::bold), symbolesInterface)
        && aTousLesGlyphes (juce::Font (14.0f, juce::Font::plain), symbolesInterface))
        return;

    // The embedded DejaVu Sans Bold has every symbol; plain texts take it too.
    secoursGras = juce::Typeface::createSystemTypefaceFor (BinaryData::DejaVuSansBold_ttf,
                                                           (size_t) BinaryData::DejaVuSansBold_ttfSize);
    secoursNormal = secoursGras;
}

juce::Font PolicesInterface::police (float hauteur, int style) const
{
    if (secoursGras == nullptr)
        return juce::Font (hauteur, style);
    // Only the bold bit of the style is looked at here; other style flags have no effect with the
    // embedded face.
    return juce::Font ((style & juce::Font::bold) != 0 ? secoursGras : secoursNormal).withHeight (hauteur);
}
} // namespace zanto::ui

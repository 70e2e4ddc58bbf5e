#include "editor/InterfaceTypeface.h"

namespace zanto::ui
{
const juce::String symbolesInterface = juce::String::fromUTF8 ("\xe2\x98\x85"      // ★ favourite
                                                               "\xe2\x8c\x98"      // ⌘ command
                                                               "\xe2\x87\xa7"      // ⇧ Shift
                                                               "\xe2\x8c\xab"      // ⌫ erase
                                                               "\xe2\x80\xba");    // › machine line

namespace
{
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

/** A face by family name, when the machine has that family at all (the
    framework otherwise hands back its default face). */
juce::Typeface::Ptr faceNommee (const juce::String& famille, int style)
{
    if (! juce::Font::findAllTypefaceNames().contains (famille))
        return nullptr;
    return juce::Font (famille, 16.0f, style).getTypefacePtr();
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
        if (contour.isEmpty() || contour.toString() == manquant)
            return false;
    }
    return true;
}

PolicesInterface::PolicesInterface()
{
    if (aTousLesGlyphes (juce::Font (14.0f, juce::Font::bold), symbolesInterface)
        && aTousLesGlyphes (juce::Font (14.0f, juce::Font::plain), symbolesInterface))
        return;

    // The DejaVu family has every symbol; the embedded copy comes with the
    // program's resources, an installed one is taken until then.
    secoursGras = faceNommee ("DejaVu Sans", juce::Font::bold);
    secoursNormal = faceNommee ("DejaVu Sans", juce::Font::plain);
    if (secoursGras == nullptr || ! aTousLesGlyphes (juce::Font (secoursGras), symbolesInterface))
        secoursGras = secoursNormal = nullptr;
    if (secoursNormal == nullptr)
        secoursNormal = secoursGras;
}

juce::Font PolicesInterface::police (float hauteur, int style) const
{
    if (secoursGras == nullptr)
        return juce::Font (hauteur, style);
    return juce::Font ((style & juce::Font::bold) != 0 ? secoursGras : secoursNormal).withHeight (hauteur);
}
} // namespace zanto::ui

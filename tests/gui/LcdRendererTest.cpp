// The LCD as data: what each primitive leaves in the pixel grid and in the
// recorded ops; then, with pixels, how the dot cells and the pixelated mode
// are painted (sampled colours, never text pixels).
#include "editor/LcdRenderer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace zanto::ui::plaque;

namespace
{
/** A fresh LCD that records, as every page build starts. On the heap: the
    record is 16 KB and tests make several. */
std::unique_ptr<EcranLcd> recording()
{
    auto e = std::make_unique<EcranLcd>();
    e->reinitialise();
    e->enregistreTraces = true;
    return e;
}

/** The w x h pixels from (x, y) as rows of '#' (lit) and '.'. */
juce::StringArray picture (const EcranLcd& e, int x, int y, int w, int h)
{
    juce::StringArray rows;
    for (int j = 0; j < h; ++j)
    {
        juce::String row;
        for (int i = 0; i < w; ++i)
            row << (e.teinteEn (x + i, y + j) != 0 ? "#" : ".");
        rows.add (row);
    }
    return rows;
}

int litCount (const EcranLcd& e)
{
    int n = 0;
    for (auto t : e.pixels)
        n += t != 0 ? 1 : 0;
    return n;
}

bool allLitCovered (const EcranLcd& e, bool covered)
{
    for (int i = 0; i < kLargeurLcd * kHauteurLcd; ++i)
        if (e.pixels[i] != 0 && (e.couverts[i] != 0) != covered)
            return false;
    return true;
}
} // namespace

TEST (LcdRenderer, GlyphTableHasFortySixWithTheBlankLast)
{
    juce::String seen;
    for (int i = 0; i < kNombreGlyphes; ++i)
    {
        const auto c = glyphesLcd()[i].caractere;
        EXPECT_FALSE (seen.containsChar (c)) << (char) c;
        seen << juce::String::charToString (c);
    }
    EXPECT_EQ (seen, "0123456789>ABCDEFGHIKLMNOPQRSTUVWXY.-+:</JZ%* ");
    const auto& blank = glyphesLcd()[kNombreGlyphes - 1];
    EXPECT_EQ (blank.caractere, (juce::juce_wchar) ' ');
    for (auto row : blank.lignes)
        EXPECT_EQ (row, 0);
    EXPECT_EQ (glypheDe ('a'), nullptr);   // callers upper-case first
    EXPECT_EQ (glypheDe ('~'), nullptr);
}

TEST (LcdRenderer, GlyphsAtSizesOneAndTwo)
{
    struct Case
    {
        const char* text;
        int size;
        juce::StringArray expected;
    };
    const Case cases[] = {
        { "4", 1, { "#.#", "#.#", "###", "..#", "..#" } },
        { "g", 1, { ".##", "#..", "#.#", "#.#", ".##" } },   // upper-cased first
        { "j", 2, { "....##", "....##", "....##", "....##", "....##", "....##", "##..##", "##..##", "..##..", "..##.." } },
        { "-1", 1, { "....##..", ".....#..", "###..#..", ".....#..", "....###." } },
        { "A~B", 1, { "###.....###", "#.#.....#.#", "###.....###", "#.#.....#.#", "#.#.....###" } },   // a gap for '~'
        { "+ %", 1, { "........#.#", ".#........#", "###......#.", ".#......#..", "........#.#" } },
    };
    for (const auto& c : cases)
    {
        auto e = recording();
        texteLcd (*e, 10, 20, c.text, 2, c.size);
        const int w = c.expected[0].length(), h = c.expected.size();
        EXPECT_EQ (picture (*e, 10, 20, w, h), c.expected) << c.text;
        // Nothing outside the glyph boxes, and the op is the whole text.
        int inside = 0;
        for (auto row : c.expected)
            inside += row.retainCharacters ("#").length();
        EXPECT_EQ (litCount (*e), inside) << c.text;
        ASSERT_EQ (e->traces.size(), 1u) << c.text;
        EXPECT_EQ (e->traces[0].genre, TraceLcd::Texte);
        EXPECT_EQ (e->traces[0].texte, juce::String (c.text).toUpperCase());
        EXPECT_EQ (e->traces[0].taille, c.size);
        EXPECT_TRUE (allLitCovered (*e, true)) << c.text;
    }
}

TEST (LcdRenderer, TextWidthIsTheTypefacesAndAnEmptyTextIsNothing)
{
    struct Case { const char* text; int size, width; };
    const Case cases[] = { { "ABC", 1, 8 }, { "ABC", 2, 18 }, { "ABC", 3, 18 }, { "A", 1, 3 }, { "", 2, 0 } };
    for (const auto& c : cases)
    {
        auto e = recording();
        EXPECT_EQ (texteLcd (*e, 0, 0, c.text, 2, c.size), c.width) << c.text << " " << c.size;
        EXPECT_EQ (e->traces.size(), juce::String (c.text).isEmpty() ? 0u : 1u);
    }
    auto e = recording();
    texteLcd (*e, 0, 0, "", 2, 1);
    EXPECT_EQ (litCount (*e), 0);
}

TEST (LcdRenderer, PrimitivesRecordOneOpAndTheirPixels)
{
    struct Case
    {
        const char* what;
        std::function<void (EcranLcd&)> draw;
        TraceLcd op;
        int lit;
    };
    auto op = [] (uint8_t genre, float x, float y, float w, float h, int teinte, int pas = 1) {
        TraceLcd t;
        t.genre = genre;
        t.x = x;
        t.y = y;
        t.largeur = w;
        t.hauteur = h;
        t.teinte = (uint8_t) teinte;
        t.pas = pas;
        return t;
    };
    const Case cases[] = {
        { "rectPlein", [] (EcranLcd& e) { rectPlein (e, 2, 3, 4, 5, 2); }, op (TraceLcd::RectPlein, 2, 3, 4, 5, 2), 20 },
        { "rectPlein off the grid", [] (EcranLcd& e) { rectPlein (e, 125, 62, 10, 10, 1); },
          op (TraceLcd::RectPlein, 125, 62, 10, 10, 1), 6 },
        { "cadre", [] (EcranLcd& e) { cadre (e, 0, 0, 5, 4, 2); }, op (TraceLcd::Cadre, 0, 0, 5, 4, 2), 14 },
        { "cadre off the grid", [] (EcranLcd& e) { cadre (e, -2, -2, 5, 5, 2); }, op (TraceLcd::Cadre, -2, -2, 5, 5, 2), 5 },
        { "ligneH dotted", [] (EcranLcd& e) { ligneH (e, 0, 10, 7, 2, 2); }, op (TraceLcd::LigneH, 0, 10, 7, 1, 2, 2), 4 },
        { "ligneV", [] (EcranLcd& e) { ligneV (e, 127, 60, 10, 1); }, op (TraceLcd::LigneV, 127, 60, 1, 10, 1), 4 },
        { "cercle", [] (EcranLcd& e) { cercle (e, 64, 32, 2); }, op (TraceLcd::Cercle, 64, 32, 0, 0, 2), 28 },
        { "aiguille", [] (EcranLcd& e) { aiguille (e, 64, 32, 0.0f, 2); }, op (TraceLcd::Aiguille, 64, 32, 0, 0, 2), 4 },
    };
    for (const auto& c : cases)
    {
        auto e = recording();
        c.draw (*e);
        ASSERT_EQ (e->traces.size(), 1u) << c.what;
        EXPECT_EQ (e->traces[0], c.op) << c.what;
        EXPECT_EQ (litCount (*e), c.lit) << c.what;
        EXPECT_TRUE (allLitCovered (*e, true)) << c.what;
        EXPECT_EQ (e->imbrication, 0) << c.what;
    }

    // The needle at angle 0 is the four pixels right of the centre; at a
    // quarter turn (clockwise, y down) the four below it.
    auto e = recording();
    aiguille (*e, 20, 30, 0.0f, 2);
    EXPECT_EQ (picture (*e, 19, 29, 7, 3), juce::StringArray ({ ".......", "..####.", "......." }));
    e = recording();
    aiguille (*e, 20, 30, juce::MathConstants<float>::halfPi, 2);
    EXPECT_EQ (picture (*e, 19, 30, 3, 6), juce::StringArray ({ "...", ".#.", ".#.", ".#.", ".#.", "..." }));
}

TEST (LcdRenderer, NestedPrimitivesRecordNoOpOfTheirOwn)
{
    // The dial records its circle and needle two rows above the pixel circle.
    auto e = recording();
    cadran (*e, 40, 30, 0.0f, 2);
    ASSERT_EQ (e->traces.size(), 2u);
    EXPECT_EQ (e->traces[0].genre, TraceLcd::Cercle);
    EXPECT_EQ (e->traces[0].x, 40.0f);
    EXPECT_EQ (e->traces[0].y, 28.0f);
    EXPECT_EQ (e->traces[1].genre, TraceLcd::Aiguille);
    EXPECT_EQ (e->traces[1].y, 28.0f);
    EXPECT_EQ (e->traces[1].largeur, 0.0f);
    EXPECT_EQ (e->teinteEn (40, 22), 2);          // the top dot
    EXPECT_EQ (e->teinteEn (40, 25), 2);          // the circle's top row
    EXPECT_EQ (litCount (*e), 28 + 1 + 4);
    EXPECT_TRUE (allLitCovered (*e, true));
    EXPECT_EQ (e->imbrication, 0);

    // Aligned text: one op, anchored in the box; the glyphs where the caller put them.
    struct Case { int alignment; float anchor; };
    for (const auto& c : { Case { 0, 10.0f }, Case { 1, 60.0f }, Case { 2, 110.0f }, Case { 7, 110.0f } })
    {
        e = recording();
        texteAligne (*e, 50, 5, "ok", 1, 10, 100, c.alignment, 2);
        ASSERT_EQ (e->traces.size(), 1u);
        EXPECT_EQ (e->traces[0].x, c.anchor) << c.alignment;
        EXPECT_EQ (e->traces[0].alignement, (uint8_t) juce::jlimit (0, 2, c.alignment));
        EXPECT_EQ (e->traces[0].texte, "OK");
        EXPECT_EQ (e->traces[0].taille, 2);
        EXPECT_EQ (e->teinteEn (50, 5), 1);        // O's corner at the caller's x
    }
    e = recording();
    texteAligne (*e, 0, 0, "", 2, 0, 128, 1);
    EXPECT_TRUE (e->traces.empty());
}

TEST (LcdRenderer, WithoutRecordingPixelsStayDotsAndResetClearsEverything)
{
    auto e = std::make_unique<EcranLcd>();
    e->reinitialise();
    rectPlein (*e, 0, 0, 3, 3, 2);
    texteLcd (*e, 10, 0, "A", 1);
    EXPECT_TRUE (e->traces.empty());
    EXPECT_EQ (litCount (*e), 9 + 12);
    EXPECT_TRUE (allLitCovered (*e, false));

    e->enregistreTraces = true;
    e->gras = 2.5f;
    e->txt = 1.5f;
    cadran (*e, 60, 30, 1.0f, 2);
    e->reinitialise();
    EXPECT_EQ (litCount (*e), 0);
    for (auto c : e->couverts)
        ASSERT_EQ (c, 0);
    EXPECT_TRUE (e->traces.empty());
    EXPECT_EQ (e->imbrication, 0);
    EXPECT_FLOAT_EQ (e->gras, 1.0f);
    EXPECT_FLOAT_EQ (e->txt, 1.0f);
    EXPECT_FALSE (e->enregistreTraces);
}

//==============================================================================
namespace
{
constexpr int kCell = 10;   // pixels per LCD pixel in the dot renders below

/** The dot layer alone, painted at 10 image pixels per LCD pixel over the
    background colour. */
juce::Image paintDots (const EcranLcd& e, float gras)
{
    juce::Image image (juce::Image::ARGB, kLargeurLcd * kCell, kHauteurLcd * kCell, true);
    juce::Graphics g (image);
    const auto palette = paletteEcran (true);
    g.fillAll (palette.fond);
    ReglagesEcran r;
    r.gras = gras;
    r.echelle = 1.0f;
    auto copy = std::make_unique<EcranLcd> (e);
    copy->gras = gras;
    peintPixels (g, *copy, image.getBounds().toFloat(), 1.0f, r);
    return image;
}
} // namespace

TEST (LcdRenderer, DotCellsShrinkBelowWeightTwoAndGrowAbove)
{
    auto e = std::make_unique<EcranLcd>();
    e->reinitialise();
    e->ecrit (3, 3, 2);   // one lone dot: cell 30..40 in both directions
    const auto ink = paletteEcran (true).encre;
    const auto paper = paletteEcran (true).fond;

    struct Case { float gras; bool edgeInk, outsideInk; };
    const Case cases[] = {
        { 2.0f, true, false },    // no inset: the cell's edge pixel is ink
        { 1.0f, false, false },   // half a pixel in on every free edge
        { 4.0f, true, true },     // a pixel out
    };
    for (const auto& c : cases)
    {
        const auto image = paintDots (*e, c.gras);
        EXPECT_EQ (image.getPixelAt (35, 35), ink) << c.gras;
        EXPECT_EQ (image.getPixelAt (30, 35) == ink, c.edgeInk) << c.gras;
        EXPECT_EQ (image.getPixelAt (29, 35) == ink, c.outsideInk) << c.gras;
        EXPECT_EQ (image.getPixelAt (20, 35), paper) << c.gras;
    }

    // Below 2 the shrunk edge is a blend, lighter than ink and darker than paper.
    const auto edge = paintDots (*e, 1.0f).getPixelAt (30, 35);
    EXPECT_GT (edge.getBrightness(), ink.getBrightness());
    EXPECT_LT (edge.getBrightness(), paper.getBrightness());

    // A pixel an op covers is never a dot.
    auto covered = recording();
    rectPlein (*covered, 3, 3, 1, 1, 2);
    EXPECT_EQ (paintDots (*covered, 2.0f).getPixelAt (35, 35), paper);
}

TEST (LcdRenderer, PixelatedModeDrawsSmallThenScalesUp)
{
    const juce::Rectangle<float> zone (224, 148, 426, 206);
    struct Case { float e, pix; juce::Point<int> size; };
    const Case cases[] = {
        { 1.0f, 4.0f, { 107, 52 } },
        { 2.0f, 4.0f, { 213, 103 } },
        { 1.0f, 8.0f, { 53, 26 } },
        { 0.05f, 4.0f, { 8, 8 } },   // never below 8 x 8
    };
    for (const auto& c : cases)
        EXPECT_EQ (tailleImagePixelisee (zone, c.e, c.pix), c.size) << c.e << " " << c.pix;

    // Painted in place: the display's rectangle at one pixel per unit, with
    // its left half lit as dots; pixelated and not, the lit half is ink and
    // the other half paper.
    auto e = std::make_unique<EcranLcd>();
    e->reinitialise();
    for (int y = 0; y < kHauteurLcd; ++y)
        for (int x = 0; x < kLargeurLcd / 2; ++x)
            e->ecrit (x, y, 2);
    for (float pix : { 0.0f, 4.0f })
    {
        juce::Image image (juce::Image::ARGB, 700, 400, true);
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::translation (-200.0f, -100.0f));
            ReglagesEcran r;
            r.pix = pix;
            r.themeSombre = false;
            peintEcran (g, *e, r);
        }
        EXPECT_LT (image.getPixelAt (224 - 200 + 100, 148 - 100 + 100).getBrightness(), 0.2f) << pix;   // ink, with seams
        const auto right = image.getPixelAt (224 - 200 + 350, 148 - 100 + 100);
        EXPECT_GT (right.getBrightness(), 0.8f) << pix;   // paper, under the faint vignette
        EXPECT_FLOAT_EQ (e->gras, 2.5f);                   // the paint's settings went into the record
        EXPECT_FLOAT_EQ (e->txt, 1.5f);
    }
}

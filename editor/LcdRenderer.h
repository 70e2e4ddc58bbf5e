#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

/*  The front plate's 128 x 64 LCD as data, and how it is painted.

    The page code draws each tick into an EcranLcd through the primitives
    below, never into graphics. Every primitive leaves two traces: tints in
    the pixel grid (which is what the display model compares to decide
    whether the LCD must be repainted) and, when it is not called from
    inside another primitive, one recorded drawing op. peintEcran paints the
    ops with smooth strokes and the embedded typeface, and every lit pixel
    that no op covers as a dot cell, like a dot-matrix LCD.

    Coordinates are LCD pixels: x 0..127 from the left, y 0..63 from the top.
    Tints: 0 background, 1 dim, 2 ink. Message thread only. */
namespace zanto::ui::plaque
{
constexpr int kLargeurLcd = 128;   // LCD pixels
constexpr int kHauteurLcd = 64;

/** One recorded drawing op. */
struct TraceLcd
{
    enum Genre : uint8_t
    {
        RectPlein = 0,
        Cadre = 1,
        LigneH = 2,
        LigneV = 3,
        Cercle = 4,
        Aiguille = 5,
        Texte = 6
    };

    uint8_t genre = RectPlein;
    float x = 0.0f, y = 0.0f;   // the op's anchor
    float largeur = 0.0f;       // RectPlein, Cadre, LigneH: width; LigneV: 1; Aiguille: the angle (radians)
    float hauteur = 0.0f;       // RectPlein, Cadre, LigneV: height; LigneH: 1
    uint8_t teinte = 0;
    int pas = 1;                // dot step of a line: 1 solid, 2 dotted
    juce::String texte;         // Texte: upper case
    int taille = 1;             // Texte: glyph blocks of taille x taille pixels
    uint8_t alignement = 0;     // Texte: the anchor is 0 the left edge, 1 the centre, 2 the right edge

    bool operator== (const TraceLcd& o) const noexcept
    {
        return genre == o.genre && x == o.x && y == o.y && largeur == o.largeur && hauteur == o.hauteur
            && teinte == o.teinte && pas == o.pas && texte == o.texte && taille == o.taille
            && alignement == o.alignement;
    }
};

/** The LCD image one tick of page code builds. */
struct EcranLcd
{
    uint8_t pixels[kHauteurLcd * kLargeurLcd] {};     // tint per pixel, index y * 128 + x
    uint8_t couverts[kHauteurLcd * kLargeurLcd] {};   // 1: an op paints this pixel, no dot
    float gras = 1.0f;                                // stroke weight (the editor's grasLcd at paint)
    float txt = 1.0f;                                 // text scale (the editor's txtLcd at paint)
    bool enregistreTraces = false;
    std::vector<TraceLcd> traces;
    int imbrication = 0;                              // primitives under way

    /** All tints and covers 0, no ops, settings 1.0, recording off. Keeps
        the op array's storage, so a tick's rebuild allocates nothing. */
    void reinitialise() noexcept;

    /** The pixel write every primitive goes through; outside the grid, nothing. */
    void ecrit (int x, int y, int teinte) noexcept
    {
        if (x < 0 || x >= kLargeurLcd || y < 0 || y >= kHauteurLcd)
            return;
        const int i = y * kLargeurLcd + x;
        pixels[i] = (uint8_t) teinte;
        couverts[i] = imbrication > 0 ? 1 : 0;
    }

    /** Appends an op, unless recording is off or a primitive is under way. */
    void ajouteTrace (const TraceLcd& op);

    uint8_t teinteEn (int x, int y) const noexcept
    {
        return x < 0 || x >= kLargeurLcd || y < 0 || y >= kHauteurLcd ? 0 : pixels[y * kLargeurLcd + x];
    }
};

//==============================================================================
// The primitives. Each records its op first, then writes its pixels as
// covered while recording is on; a primitive inside another records nothing.

void rectPlein (EcranLcd& e, int x, int y, int largeur, int hauteur, int teinte);
void cadre (EcranLcd& e, int x, int y, int largeur, int hauteur, int teinte);
void ligneH (EcranLcd& e, int x, int y, int longueur, int teinte, int pas = 1);
void ligneV (EcranLcd& e, int x, int y, int longueur, int teinte, int pas = 1);

/** An 11 x 11 circle centred on (cx, cy). */
void cercle (EcranLcd& e, int cx, int cy, int teinte);

/** A needle from (cx, cy); angle in radians, 0 pointing right, clockwise. */
void aiguille (EcranLcd& e, int cx, int cy, float angle, int teinte);

/** A knob dial: circle, top dot and needle. Its two ops are recorded two
    rows above the pixel circle, where the smooth circle sits on the glyphs
    around it. */
void cadran (EcranLcd& e, int cx, int cy, float angle, int teinte);

/** Text in the 3 x 5 glyph font at size 1..3 (a character every 4 x size
    pixels); returns the width the text takes in the typeface. */
int texteLcd (EcranLcd& e, int x, int y, const juce::String& texte, int teinte, int taille = 1);

/** The same glyphs at x, with the op anchored in the box by alignment
    (0 left, 1 centre, 2 right), so the typeface text lines up in the box. */
void texteAligne (EcranLcd& e, int x, int y, const juce::String& texte, int teinte,
                  int boiteX, int boiteLargeur, int alignement, int taille = 1);

//==============================================================================
/** One glyph of the 3 x 5 font: five rows of three bits, top row first, the
    high bit the leftmost column. */
struct GlypheLcd
{
    juce::juce_wchar caractere;
    uint8_t lignes[5];
};

constexpr int kNombreGlyphes = 46;

/** The 46 glyphs in look-up order (the blank, which draws nothing, last). */
const GlypheLcd* glyphesLcd() noexcept;

/** The glyph of a character (upper case), or none. */
const GlypheLcd* glypheDe (juce::juce_wchar c) noexcept;

//==============================================================================
/** The three LCD colours of a theme. */
struct PaletteEcran
{
    juce::Colour fond, encre, pale;   // background, ink, dim
};

PaletteEcran paletteEcran (bool themeSombre) noexcept;

/** How the LCD is painted: the editor's settings at paint time. */
struct ReglagesEcran
{
    float gras = 2.5f;                  // "ZANTO_GRAS"
    float pix = 0.0f;                   // "ZANTO_PIX": above 1, drawn at 1/pix of the resolution
    float txt = 1.5f;                   // "ZANTO_TXT"
    float echelle = 1.0f;               // panel units to component pixels (dot edges snap to those)
    bool themeSombre = true;
    juce::Typeface::Ptr police;         // the LCD typeface; the default monospaced bold when null
};

/** The LCD's rectangle on the plate, in panel units: the "display" row. */
juce::Rectangle<float> rectangleEcran() noexcept;

/** Paints the LCD into the display row's rectangle of a context that draws
    in panel units. Copies the stroke weight and text scale into the record. */
void peintEcran (juce::Graphics& g, EcranLcd& ecran, const ReglagesEcran& reglages);

/** The size of the small image the pixelated LCD is drawn into: the
    drawing area at e / pix device pixels per unit, never below 8 x 8. */
juce::Point<int> tailleImagePixelisee (juce::Rectangle<float> zone, float e, float pix) noexcept;

/** Where the typeface draws a text op, in LCD pixels (a cell is one unit
    each way): the line from its start to its end and its cap height, on
    the baseline. */
struct PlaceTexte
{
    float debut = 0.0f, largeur = 0.0f;         // columns
    float ligneBase = 0.0f, capitale = 0.0f;    // rows
    float hauteurPolice = 0.0f;                 // the font height that gives that cap height, in rows
};

/** The text scale (ZANTO_TXT) lifts the typeface towards the glyphs' own
    size, but a text never runs wider than the room the dot layout gives it:
    one glyph advance (4 x size pixels) a character, and at size 2 the width
    texteLcd reports for it, since the main page places the tempo's tenths
    by that width. cw and ch are the cell's size in the units the text is
    painted in. */
PlaceTexte placeTexte (const TraceLcd& op, float txt, const juce::Font& police, float cw, float ch);

/** The font the text ops are painted with: the LCD typeface, or the
    default monospaced bold when there is none. */
juce::Font policeTraces (const ReglagesEcran& reglages);

/** The two layers on their own, into any area (cell = area / 128 x 64);
    p is one device pixel in the area's units. */
void peintPixels (juce::Graphics& g, const EcranLcd& ecran, juce::Rectangle<float> zone, float p,
                  const ReglagesEcran& reglages);
void peintTraces (juce::Graphics& g, const EcranLcd& ecran, juce::Rectangle<float> zone,
                  const ReglagesEcran& reglages);
} // namespace zanto::ui::plaque

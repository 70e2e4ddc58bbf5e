/*
 * Turns drawing calls into a tint grid plus a list of ops, then paints both as the display. With
 * recording on, a primitive called from page code appends its op first and then holds an Imbrique,
 * so the pixels it writes are marked covered and the primitives it calls record nothing.
 * peintEcran fills the background, paints the uncovered lit pixels as cells with peintPixels, then
 * the ops in recorded order with peintTraces, either directly or through a small image that is
 * scaled up. The nesting count in EcranLcd decides which layer shows a pixel, so recording must
 * come before the count is raised.
 */
#include "editor/LcdRenderer.h"

#include "editor/ControlTable.h"

#include <cmath>

namespace zanto::ui::plaque
{
namespace
{
// The 3 x 5 font in look-up order: digits, '>' and most letters, then the
// signs with J and Z; the blank closes the table and draws nothing.
const GlypheLcd glyphes[kNombreGlyphes] = {
    { '0', { 0b111, 0b101, 0b101, 0b101, 0b111 } },
    { '1', { 0b110, 0b010, 0b010, 0b010, 0b111 } },
    { '2', { 0b111, 0b001, 0b111, 0b100, 0b111 } },
    { '3', { 0b111, 0b001, 0b111, 0b001, 0b111 } },
    { '4', { 0b101, 0b101, 0b111, 0b001, 0b001 } },
    { '5', { 0b111, 0b100, 0b111, 0b001, 0b111 } },
    { '6', { 0b111, 0b100, 0b111, 0b101, 0b111 } },
    { '7', { 0b111, 0b001, 0b001, 0b001, 0b001 } },
    { '8', { 0b111, 0b101, 0b111, 0b101, 0b111 } },
    { '9', { 0b111, 0b101, 0b111, 0b001, 0b001 } },
    { '>', { 0b100, 0b110, 0b111, 0b110, 0b100 } },
    { 'A', { 0b111, 0b101, 0b111, 0b101, 0b101 } },
    { 'B', { 0b111, 0b101, 0b111, 0b101, 0b111 } },
    { 'C', { 0b111, 0b101, 0b100, 0b101, 0b111 } },
    { 'D', { 0b110, 0b101, 0b101, 0b101, 0b110 } },
    { 'E', { 0b111, 0b100, 0b111, 0b100, 0b111 } },
    { 'F', { 0b111, 0b100, 0b111, 0b100, 0b100 } },
    { 'G', { 0b011, 0b100, 0b101, 0b101, 0b011 } },
    { 'H', { 0b101, 0b101, 0b111, 0b101, 0b101 } },
    { 'I', { 0b111, 0b010, 0b010, 0b010, 0b111 } },
    { 'K', { 0b101, 0b101, 0b110, 0b101, 0b101 } },
    { 'L', { 0b100, 0b100, 0b100, 0b100, 0b111 } },
    { 'M', { 0b101, 0b111, 0b101, 0b101, 0b101 } },
    { 'N', { 0b110, 0b101, 0b101, 0b101, 0b101 } },
    { 'O', { 0b111, 0b101, 0b101, 0b101, 0b111 } },
    { 'P', { 0b110, 0b101, 0b110, 0b100, 0b100 } },
    { 'Q', { 0b010, 0b101, 0b101, 0b101, 0b011 } },
    { 'R', { 0b111, 0b101, 0b110, 0b101, 0b101 } },
    { 'S', { 0b111, 0b100, 0b111, 0b001, 0b111 } },
    { 'T', { 0b111, 0b010, 0b010, 0b010, 0b010 } },
    { 'U', { 0b101, 0b101, 0b101, 0b101, 0b111 } },
    { 'V', { 0b101, 0b101, 0b101, 0b101, 0b110 } },
    { 'W', { 0b101, 0b101, 0b101, 0b111, 0b101 } },
    { 'X', { 0b101, 0b101, 0b010, 0b101, 0b101 } },
    { 'Y', { 0b101, 0b101, 0b111, 0b001, 0b111 } },
    { '.', { 0b000, 0b000, 0b000, 0b000, 0b010 } },
    { '-', { 0b000, 0b000, 0b111, 0b000, 0b000 } },
    { '+', { 0b000, 0b010, 0b111, 0b010, 0b000 } },
    { ':', { 0b000, 0b010, 0b000, 0b010, 0b000 } },
    { '<', { 0b001, 0b010, 0b100, 0b010, 0b001 } },
    { '/', { 0b001, 0b001, 0b010, 0b100, 0b100 } },
    { 'J', { 0b001, 0b001, 0b001, 0b101, 0b010 } },
    { 'Z', { 0b111, 0b001, 0b010, 0b100, 0b111 } },
    { '%', { 0b101, 0b001, 0b010, 0b100, 0b101 } },
    { '*', { 0b000, 0b101, 0b010, 0b101, 0b000 } },
    { ' ', { 0, 0, 0, 0, 0 } },
};

// The 11 x 11 circle of cercle, rows top to bottom.
const char* const bitmapCercle[11] = {
    "....###....", "..##...##..", ".#.......#.", ".#.......#.", "#.........#", "#.........#",
    "#.........#", ".#.......#.", ".#.......#.", "..##...##..", "....###....",
};

/** Raises the nesting while a primitive writes its pixels (only while
    recording: pixels drawn with recording off stay dots). */
struct Imbrique
{
    explicit Imbrique (EcranLcd& ecran) : e (ecran), actif (ecran.enregistreTraces)
    {
        if (actif)
            ++e.imbrication;
    }
    ~Imbrique()
    {
        if (actif)
            --e.imbrication;
    }
    EcranLcd& e;
    // Read once at construction, so the destructor lowers the count exactly when the constructor
    // raised it, even if the recording flag changes in between.
    const bool actif;
};

// Fills the fields shared by all ops. The dot step, text, size and alignment keep their defaults
// of solid, empty, 1 and left until the caller sets them.
TraceLcd trace (uint8_t genre, float x, float y, float largeur, float hauteur, int teinte)
{
    TraceLcd t;
    t.genre = genre;
    t.x = x;
    t.y = y;
    t.largeur = largeur;
    t.hauteur = hauteur;
    t.teinte = (uint8_t) teinte;
    return t;
}

void pixelsCercle (EcranLcd& e, int cx, int cy, int teinte)
{
    // The bitmap's centre is index 5, so the circle spans cx - 5 to cx + 5. The '.' cells write
    // nothing and leave what was drawn there before.
    for (int r = 0; r < 11; ++r)
        for (int c = 0; c < 11; ++c)
            if (bitmapCercle[r][c] == '#')
                e.ecrit (cx - 5 + c, cy - 5 + r, teinte);
}

void pixelsAiguille (EcranLcd& e, int cx, int cy, float angle, int teinte)
{
    const float co = std::cos (angle), si = std::sin (angle);
    for (int k = -5; k <= 5; ++k)
        for (int i = -5; i <= 5; ++i)
        {
            // Rotates the offset (k, i) into the needle's own axes: le is the distance along it,
            // travers the distance to its side. At angle 0 the test keeps k = 1 to 4 on the centre
            // row, since a row away gives 1.0, above 0.8. Rows grow downwards, so a positive angle
            // turns clockwise.
            const float le = (float) k * co + (float) i * si;
            const float travers = std::abs ((float) i * co - (float) k * si);
            if (le >= 1.0f && le <= 4.2f && travers <= 0.8f)
                e.ecrit (cx + k, cy + i, teinte);
        }
}

// Sizes 2 and 3 share the same capital height; what differs between them is the room a character
// gets in placeTexteAvec.
float hauteurCapitale (int taille) { return taille <= 1 ? 3.3f : 7.4f; }   // LCD pixels

/** The height of a capital per unit of font height. */
float hauteurCapitaleDe (const juce::Font& police)
{
    auto* face = police.getTypefacePtr().get();
    if (face != nullptr)
    {
        // The outline is given at a font height of 1, so the height of its bounds is already the
        // ratio wanted. A face that is null, has no 'H' or returns an empty outline falls through
        // to the constant, about 0.55.
        juce::Array<int> numeros;
        juce::Array<float> decalages;
        face->getGlyphPositions ("H", numeros, decalages);
        juce::Path contour;
        if (! numeros.isEmpty() && face->getOutlineForGlyph (numeros[0], contour) && ! contour.isEmpty())
            return contour.getBounds().getHeight();
    }
    return 0.73f / 1.32f;   // the typeface's own proportions: cap 0.73 em, ascent plus descent 1.32 em
}

/** placeTexte with the capital's height per unit of font height measured
    once per paint. */
PlaceTexte placeTexteAvec (const TraceLcd& op, float txt, const juce::Font& police, float capitaleParHauteur,
                           float cw, float ch)
{
    PlaceTexte place;
    const int n = op.texte.length();
    // An empty text or a cell without size gives an all-zero placement, and keeps the division by
    // cw below defined.
    if (n == 0 || cw <= 0.0f || ch <= 0.0f)
        return place;

    float v = hauteurCapitale (op.taille) * txt;   // rows
    // Cap height over the ratio gives the font height in rows; times ch it is in painted units,
    // where the string can be measured. Dividing by cw brings the width back to columns.
    float largeur = police.withHeight (v / capitaleParHauteur * ch).getStringWidthFloat (op.texte) / cw;

    // Columns a character: the glyph advance, but for size 2 the width
    // texteLcd reports, which the tempo readout places its tenths by.
    const float avance = op.taille == 2 ? 0.6f * hauteurCapitale (2) / 0.73f : 4.0f * (float) op.taille;
    // A size 1 character has 4 columns. At size 2 it has 0.6 * 7.4 / 0.73, about 6.08, so five
    // characters may take 30.4 columns.
    const float permise = avance * (float) n;
    if (largeur > permise)
    {
        // Text width grows in proportion to font height, so one factor fits both. A text of 50
        // columns with 40 allowed gets 0.8 of its cap height.
        v *= permise / largeur;
        largeur = permise;
    }

    place.capitale = v;
    place.hauteurPolice = v / capitaleParHauteur;
    place.largeur = largeur;
    // op.x is the left edge, centre or right edge of the text. Centred on 64 with a width of 20,
    // it starts at 54.
    place.debut = op.x - (op.alignement == 1 ? largeur / 2.0f : op.alignement == 2 ? largeur : 0.0f);
    place.ligneBase = op.y + 2.5f * (float) op.taille + v / 2.0f;   // the cap height centred on the glyph box
    return place;
}
} // namespace

//==============================================================================
void EcranLcd::reinitialise() noexcept
{
    std::fill (std::begin (pixels), std::end (pixels), (uint8_t) 0);
    std::fill (std::begin (couverts), std::end (couverts), (uint8_t) 0);
    traces.clear();
    imbrication = 0;
    gras = 1.0f;
    txt = 1.0f;
    // Whoever fills the record next must turn this back on, or the primitives leave no ops and
    // their pixels are painted as dots.
    enregistreTraces = false;
}

void EcranLcd::ajouteTrace (const TraceLcd& op)
{
    // The depth is still 0 when an outermost primitive gets here, because it raises the count
    // afterwards. The primitives it calls find 1 or more and are dropped.
    if (enregistreTraces && imbrication == 0)
        traces.push_back (op);
}

void rectPlein (EcranLcd& e, int x, int y, int largeur, int hauteur, int teinte)
{
    e.ajouteTrace (trace (TraceLcd::RectPlein, (float) x, (float) y, (float) largeur, (float) hauteur, teinte));
    // Lives until the function returns, so each pixel written below is marked covered while
    // recording is on.
    Imbrique n (e);
    for (int j = 0; j < hauteur; ++j)
        for (int i = 0; i < largeur; ++i)
            e.ecrit (x + i, y + j, teinte);
}

void cadre (EcranLcd& e, int x, int y, int largeur, int hauteur, int teinte)
{
    e.ajouteTrace (trace (TraceLcd::Cadre, (float) x, (float) y, (float) largeur, (float) hauteur, teinte));
    Imbrique n (e);
    // The corners are written twice with the same tint, which changes nothing. The inside is left
    // alone, so a frame can go round existing content.
    for (int i = 0; i < largeur; ++i)
    {
        e.ecrit (x + i, y, teinte);
        e.ecrit (x + i, y + hauteur - 1, teinte);
    }
    for (int j = 0; j < hauteur; ++j)
    {
        e.ecrit (x, y + j, teinte);
        e.ecrit (x + largeur - 1, y + j, teinte);
    }
}

void ligneH (EcranLcd& e, int x, int y, int longueur, int teinte, int pas)
{
    auto op = trace (TraceLcd::LigneH, (float) x, (float) y, (float) longueur, 1.0f, teinte);
    // The op keeps the step as given, and peintTraces draws 2 or more as a thin, faint line. In
    // the grid, a length of 7 with step 2 lights offsets 0, 2, 4 and 6, and the gaps keep their
    // earlier tint and cover.
    op.pas = pas;
    e.ajouteTrace (op);
    Imbrique n (e);
    for (int k = 0; k < longueur; k += juce::jmax (1, pas))   // a step below 1 would never end
        e.ecrit (x + k, y, teinte);
}

void ligneV (EcranLcd& e, int x, int y, int longueur, int teinte, int pas)
{
    auto op = trace (TraceLcd::LigneV, (float) x, (float) y, 1.0f, (float) longueur, teinte);
    op.pas = pas;
    e.ajouteTrace (op);
    Imbrique n (e);
    for (int k = 0; k < longueur; k += juce::jmax (1, pas))
        e.ecrit (x, y + k, teinte);
}

void cercle (EcranLcd& e, int cx, int cy, int teinte)
{
    // The sizes are 0 because the painter uses a fixed radius around the anchor.
    e.ajouteTrace (trace (TraceLcd::Cercle, (float) cx, (float) cy, 0.0f, 0.0f, teinte));
    Imbrique n (e);
    pixelsCercle (e, cx, cy, teinte);
}

void aiguille (EcranLcd& e, int cx, int cy, float angle, int teinte)
{
    // The angle travels in the width field, where peintTraces reads it back.
    e.ajouteTrace (trace (TraceLcd::Aiguille, (float) cx, (float) cy, angle, 0.0f, teinte));
    Imbrique n (e);
    pixelsAiguille (e, cx, cy, angle, teinte);
}

void cadran (EcranLcd& e, int cx, int cy, float angle, int teinte)
{
    // Both ops are recorded here, before the guard, because cercle and aiguille run nested below
    // and record nothing. Left to record themselves, they would anchor at cy instead of two rows
    // higher. The pixels stay around cy.
    e.ajouteTrace (trace (TraceLcd::Cercle, (float) cx, (float) (cy - 2), 0.0f, 0.0f, teinte));
    e.ajouteTrace (trace (TraceLcd::Aiguille, (float) cx, (float) (cy - 2), angle, 0.0f, teinte));
    Imbrique n (e);
    cercle (e, cx, cy, teinte);
    e.ecrit (cx, cy - 8, teinte);
    aiguille (e, cx, cy, angle, teinte);
}

int texteLcd (EcranLcd& e, int x, int y, const juce::String& texte, int teinte, int taille)
{
    // The glyph table has capitals only, so lower case would find no glyph. The op stores the same
    // capitals, which keeps both layers alike.
    const auto haut = texte.toUpperCase();
    const int s = juce::jlimit (1, 3, taille);
    if (haut.isNotEmpty())
    {
        auto op = trace (TraceLcd::Texte, (float) x, (float) y, 0.0f, 0.0f, teinte);
        op.texte = haut;
        op.taille = s;
        e.ajouteTrace (op);
    }

    Imbrique n (e);
    // Ends as the number of characters, unknown ones included, and the returned width is computed
    // from it. Five characters at size 2 return 30, although their dot glyphs advance 40 columns.
    int i = 0;
    for (auto p = haut.getCharPointer(); ! p.isEmpty(); ++i)
    {
        const auto* g = glypheDe (p.getAndAdvance());
        if (g == nullptr)
            continue;   // an unknown character leaves its place empty
        // The fourth character at size 2 starts 4 * 2 * 3 = 24 columns after x.
        const int x0 = x + 4 * s * i;
        // Bit 2 - c of a row is column c, so the high bit lands on the left. Each set bit becomes
        // a block of s x s pixels.
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 3; ++c)
                if ((g->lignes[r] >> (2 - c)) & 1)
                    for (int dj = 0; dj < s; ++dj)
                        for (int di = 0; di < s; ++di)
                            e.ecrit (x0 + c * s + di, y + r * s + dj, teinte);
    }

    // The width in the typeface: 0.6 em a character, the cap height 0.73 em.
    return i == 0 ? 0 : juce::roundToInt ((float) i * 0.6f * hauteurCapitale (s) / 0.73f);
}

void texteAligne (EcranLcd& e, int x, int y, const juce::String& texte, int teinte,
                  int boiteX, int boiteLargeur, int alignement, int taille)
{
    // Two positions are kept apart here: x places the dot glyphs in the grid, while the op is
    // anchored on the box alone. For a box of 128 columns from 0 the anchor is 0, 64 or 128. The
    // caller must choose an x that agrees with the alignment.
    if (texte.isNotEmpty())
    {
        const int a = juce::jlimit (0, 2, alignement);
        const float ancre = a == 0 ? (float) boiteX : a == 1 ? (float) boiteX + (float) boiteLargeur / 2.0f
                                                            : (float) (boiteX + boiteLargeur);
        auto op = trace (TraceLcd::Texte, ancre, (float) y, 0.0f, 0.0f, teinte);
        op.texte = texte.toUpperCase();
        op.taille = juce::jlimit (1, 3, taille);
        op.alignement = (uint8_t) a;
        e.ajouteTrace (op);
    }
    // Raised before texteLcd is called, so that its own left-anchored op is dropped and the text
    // is not painted twice.
    Imbrique n (e);
    texteLcd (e, x, y, texte, teinte, taille);
}

const GlypheLcd* glyphesLcd() noexcept { return glyphes; }

const GlypheLcd* glypheDe (juce::juce_wchar c) noexcept
{
    // A linear search for an exact match. Lower case returns null, so the text has to be put in
    // capitals first.
    for (const auto& g : glyphes)
        if (g.caractere == c)
            return &g;
    return nullptr;
}

//==============================================================================
PaletteEcran paletteEcran (bool themeSombre) noexcept
{
    // Both themes put dark ink on a light background; the flag changes the shades.
    if (themeSombre)
        return { juce::Colour (0xffffffd8), juce::Colour (0xff000000), juce::Colour (0xff6a6a55) };
    return { juce::Colour (0xfff3f3ef), juce::Colour (0xff1b1d1c), juce::Colour (0xff6c706c) };
}

juce::Rectangle<float> rectangleEcran() noexcept
{
    const auto* d = trouveControle ("display");
    return { (float) d->x, (float) d->y, (float) d->w, (float) d->h };
}

void peintPixels (juce::Graphics& g, const EcranLcd& ecran, juce::Rectangle<float> zone, float p,
                  const ReglagesEcran& reglages)
{
    const auto palette = paletteEcran (reglages.themeSombre);
    const float cw = zone.getWidth() / (float) kLargeurLcd, ch = zone.getHeight() / (float) kHauteurLcd;
    const float x0 = zone.getX(), y0 = zone.getY();
    // A scale near zero falls back to 1, since aligne divides by it.
    const float s = reglages.echelle > 0.01f ? reglages.echelle : 1.0f;
    // At a weight of 2.5 and p = 1 the inset is -0.25, so a free edge moves out by a quarter of a
    // device pixel. A weight of 2 leaves cells at their full size, and less shrinks them.
    const float inset = (2.0f - ecran.gras) * p / 2.0f;   // negative: cells grow
    // Rounds to whole component pixels and returns panel units: at s = 1.5, 3.4 becomes round
    // (5.1) / 1.5 = 3.33. Neighbouring cells round the same edge to the same value, so no gap
    // opens between them.
    auto aligne = [s] (float v) { return (float) juce::roundToInt (s * v) / s; };

    for (int y = 0; y < kHauteurLcd; ++y)
        for (int x = 0; x < kLargeurLcd; ++x)
        {
            const int i = y * kLargeurLcd + x;
            const auto t = ecran.pixels[i];
            if (t == 0 || ecran.couverts[i] != 0)
                continue;

            const auto c = t >= 2 ? palette.encre : palette.pale;
            // Off the grid the tint is 0, so a cell on the border has a free edge there. Covered
            // neighbours count as lit, as only the tint is looked at.
            const bool gauche = ecran.teinteEn (x - 1, y) != 0, droite = ecran.teinteEn (x + 1, y) != 0;
            const bool dessus = ecran.teinteEn (x, y - 1) != 0, dessous = ecran.teinteEn (x, y + 1) != 0;

            float l = aligne (x0 + (float) x * cw), r = aligne (x0 + (float) (x + 1) * cw);
            float h = aligne (y0 + (float) y * ch), b = aligne (y0 + (float) (y + 1) * ch);
            if (! gauche) l += inset;
            if (! droite) r -= inset;
            if (! dessus) h += inset;
            if (! dessous) b -= inset;

            // The seam between lit neighbours is the cell blended 10% to the background.
            g.setColour (c.interpolatedWith (palette.fond, 0.1f));
            // The maxima keep the width and height from going negative when the insets exceed a
            // very small cell.
            g.fillRect (juce::Rectangle<float>::leftTopRightBottom (l, h, juce::jmax (l, r), juce::jmax (h, b)));
            // With a positive inset the solid cell stops short of its right and lower lit
            // neighbours, and the blended colour shows between them. With a negative one it
            // reaches past the shared edge instead.
            if (droite) r -= inset;
            if (dessous) b -= inset;
            g.setColour (c);
            g.fillRect (juce::Rectangle<float>::leftTopRightBottom (l, h, juce::jmax (l, r), juce::jmax (h, b)));
        }
}

void peintTraces (juce::Graphics& g, const EcranLcd& ecran, juce::Rectangle<float> zone,
                  const ReglagesEcran& reglages)
{
    const auto palette = paletteEcran (reglages.themeSombre);
    const float cw = zone.getWidth() / (float) kLargeurLcd, ch = zone.getHeight() / (float) kHauteurLcd;
    const float x0 = zone.getX(), y0 = zone.getY();
    const float w = 1.0f + (ecran.gras - 1.0f) / 2.0f;
    const float f = w * 0.42f * cw;

    // Tint 0 paints in the background colour, which lets text stand out of a filled bar.
    auto couleur = [&palette] (uint8_t t) { return t >= 2 ? palette.encre : t == 1 ? palette.pale : palette.fond; };

    const auto police = policeTraces (reglages);
    const float capitaleParHauteur = hauteurCapitaleDe (police);

    // Order matters, since later ops paint over earlier ones: a title bar has to be recorded
    // before the text on it.
    for (const auto& op : ecran.traces)
    {
        auto c = couleur (op.teinte);
        switch (op.genre)
        {
            case TraceLcd::RectPlein:
                g.setColour (c);
                g.fillRect (x0 + op.x * cw, y0 + op.y * ch, op.largeur * cw, op.hauteur * ch);
                break;

            case TraceLcd::Cadre:
            {
                // The outline runs through the centres of the edge pixels.
                g.setColour (c);
                // drawRect puts its stroke inside the rectangle, so starting f / 2 outside the
                // pixel centres leaves the stroke centred on them. A frame 128 wide at x = 0 runs
                // from column 0.5 to 127.5. The maxima keep an empty frame from getting a negative
                // size.
                const juce::Rectangle<float> r (x0 + (op.x + 0.5f) * cw - f / 2.0f, y0 + (op.y + 0.5f) * ch - f / 2.0f,
                                                juce::jmax (0.0f, f + (op.largeur - 1.0f) * cw),
                                                juce::jmax (0.0f, f + (op.hauteur - 1.0f) * ch));
                g.drawRect (r, f);
                break;
            }

            case TraceLcd::LigneH:
            case TraceLcd::LigneV:
            {
                float t = f;
                if (op.pas >= 2)
                {
                    // A dotted line reads as a thinner, fainter continuous one.
                    t = w * 0.22f * cw;
                    c = c.withMultipliedAlpha (0.75f);
                }
                g.setColour (c);
                if (op.genre == TraceLcd::LigneH)
                    g.fillRect (x0 + op.x * cw, y0 + (op.y + 0.5f) * ch - t / 2.0f, op.largeur * cw, t);
                else
                    g.fillRect (x0 + (op.x + 0.5f) * cw - t / 2.0f, y0 + op.y * ch, t, op.hauteur * ch);
                break;
            }

            case TraceLcd::Cercle:
            {
                // The radius uses cw on both axes, so the circle stays round when cells are not
                // square. Its stroke does not follow the weight.
                const float cx = x0 + (op.x + 0.5f) * cw, cy = y0 + (op.y + 0.5f) * ch, r = 4.6f * cw;
                g.setColour (c);
                g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, 0.42f * cw);
                break;
            }

            case TraceLcd::Aiguille:
            {
                const float cx = x0 + (op.x + 0.5f) * cw, cy = y0 + (op.y + 0.5f) * ch, a = op.largeur;
                juce::Path chemin;
                // The needle starts 0.6 of a cell from the centre and ends at 3.9, inside the
                // circle's radius of 4.6.
                chemin.startNewSubPath (cx + std::cos (a) * 0.6f * cw, cy + std::sin (a) * 0.6f * ch);
                chemin.lineTo (cx + std::cos (a) * 3.9f * cw, cy + std::sin (a) * 3.9f * ch);
                g.setColour (c);
                g.strokePath (chemin, juce::PathStrokeType (1.15f * f, juce::PathStrokeType::curved,
                                                            juce::PathStrokeType::rounded));
                break;
            }

            case TraceLcd::Texte:
            {
                const auto place = placeTexteAvec (op, ecran.txt, police, capitaleParHauteur, cw, ch);
                g.setColour (c);
                g.setFont (police.withHeight (place.hauteurPolice * ch));
                // This call takes whole coordinates, so the placement, turned from cells into
                // painted units, is rounded to the nearest unit.
                g.drawSingleLineText (op.texte, juce::roundToInt (x0 + place.debut * cw),
                                      juce::roundToInt (y0 + place.ligneBase * ch));
                break;
            }

            default:
                break;
        }
    }
}


juce::Font policeTraces (const ReglagesEcran& reglages)
{
    // The height of 10 is a placeholder: measuring and painting both go through withHeight.
    return reglages.police != nullptr ? juce::Font (reglages.police)
                                      : juce::Font (juce::Font::getDefaultMonospacedFontName(), 10.0f, juce::Font::bold);
}

PlaceTexte placeTexte (const TraceLcd& op, float txt, const juce::Font& police, float cw, float ch)
{
    // Sized by the cap height (0.73 em in this typeface). The framework's
    // font height is ascent plus descent, not the em, so the capital's
    // height per unit of font height is measured on an 'H'.
    return placeTexteAvec (op, txt, police, hauteurCapitaleDe (police), cw, ch);
}

juce::Point<int> tailleImagePixelisee (juce::Rectangle<float> zone, float e, float pix) noexcept
{
    // Device pixels of the small image per panel unit. A height of 206 with e = 1 and pix = 4
    // gives 51.5, hence 52. The floor of 8 keeps the image from being empty when the plate is
    // drawn tiny.
    const float ep = e / pix;
    // Halves round up, as the sizes are given (106.5 pixels make 107).
    return { juce::jmax ((int) std::lround (zone.getWidth() * ep), 8), juce::jmax ((int) std::lround (zone.getHeight() * ep), 8) };
}

void peintEcran (juce::Graphics& g, EcranLcd& ecran, const ReglagesEcran& reglages)
{
    const auto rect = rectangleEcran();
    const auto palette = paletteEcran (reglages.themeSombre);

    g.setColour (palette.fond);
    g.fillRect (rect);
    // A radial shade, clear at the centre and 10% black at the corners. It goes on before the two
    // layers, so the ink is not darkened.
    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, rect.getCentre(),
                                             juce::Colours::black.withAlpha (0.1f), rect.getTopLeft(), true));
    g.fillRect (rect);

    const auto zone = rect.reduced (4.0f);   // 426 x 206 units
    // Both painters read these from the record, not from the settings, so the copy has to come
    // before either is called.
    ecran.gras = reglages.gras;
    ecran.txt = reglages.txt;

    const float e = g.getInternalContext().getPhysicalPixelScaleFactor();

    if (e > 0.01f && reglages.pix > 1.0f)
    {
        // Coarse pixels: drawn small, then scaled up without smoothing.
        const float ep = e / reglages.pix;
        const auto taille = tailleImagePixelisee (zone, e, reglages.pix);
        // Starts transparent, so the background and shade already painted show through between the
        // strokes.
        juce::Image image (juce::Image::ARGB, taille.x, taille.y, true);
        {
            // The inner scope ends this context before the image is drawn, so that its drawing is
            // complete by then.
            juce::Graphics gi (image);
            gi.addTransform (juce::AffineTransform::scale (ep));
            // Worked back from the rounded image size, so the drawing fills it exactly. With e = 1
            // and pix = 4, 107 pixels make 428 units instead of 426, and the stretch below brings
            // them back to the zone.
            const juce::Rectangle<float> zoneImage (0.0f, 0.0f, (float) image.getWidth() / ep, (float) image.getHeight() / ep);
            // 1 / ep is one pixel of the small image in panel units, so cell insets follow the
            // coarse pixels.
            peintPixels (gi, ecran, zoneImage, 1.0f / ep, reglages);
            peintTraces (gi, ecran, zoneImage, reglages);
        }
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImage (image, zone, juce::RectanglePlacement::stretchToFit);
        return;
    }

    // One device pixel in panel units; a scale near zero falls back to 1 to avoid dividing by it.
    const float p = e > 0.01f ? 1.0f / e : 1.0f;
    peintPixels (g, ecran, zone, p, reglages);
    peintTraces (g, ecran, zone, reglages);
}
} // namespace zanto::ui::plaque

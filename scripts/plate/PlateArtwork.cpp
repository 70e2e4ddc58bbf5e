/*
 * Paints an instrument's front plate from the panel control table and encodes it as PNG, in a dark
 * or a light theme. pngPlaque calls dessinePlaque, which loads the label font, sets the picture
 * scale and runs Peintre::tout on a new image. From there on coordinates are in panel units.
 * Nothing but the order of calls decides what covers what, so the painting steps go from back to
 * front and cannot be swapped freely. A font that cannot be loaded gives an invalid image and then
 * an empty block, not a picture in another typeface.
 */
#include "scripts/plate/PlateArtwork.h"

#include "editor/ControlTable.h"

#include <cmath>

namespace zanto::plate
{
namespace
{
using juce::Colour;
using juce::Rectangle;
using ui::plaque::Control;

// Printed labels are set in DejaVu Sans Bold, read from Debian's
// fonts-dejavu-core package (scripts/setup installs it).
constexpr const char* kFichierPolice = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

/** Everything that differs between the two plates. The keys and knobs are
    dark on both: the editor paints white pointers and badges over them. */
struct Teinte
{
    Colour plaqueHaut, plaqueBas;   // plate gradient, top to bottom
    float grain;                    // brushed-finish stripe strength (alpha)
    Colour encre;                   // printed labels
    Colour encreDouce;              // the small legends beside LEDs
    Colour marque;                  // the name of the instrument
    Colour creux;                   // the recess round keys, knobs and the bezel
};

// The values are matched to the fields of Teinte by position, so a field added or moved there must
// be added or moved in both lists here.
Teinte teinte (bool sombre)
{
    if (sombre)
        return { Colour (0xff303236), Colour (0xff1f2124), 0.035f,
                 Colour (0xffd8d4cb), Colour (176, 156, 108), Colour (0xffe0402f), Colour (0xff141518) };
    return { Colour (0xffd3d4d1), Colour (0xffb9bbb8), 0.05f,
             Colour (0xff2e3034), Colour (66, 68, 72), Colour (206, 48, 38), Colour (0xff8e908e) };
}

// Gives null when the file is missing or empty. There is no fallback to another typeface, because
// the picture would then depend on the machine that draws it.
juce::Typeface::Ptr policeEtiquettes()
{
    juce::MemoryBlock donnees;
    if (! juce::File (kFichierPolice).loadFileAsData (donnees) || donnees.getSize() == 0)
        return {};
    return juce::Typeface::createSystemTypefaceFor (donnees.getData(), donnees.getSize());
}

/** A deterministic hash of an integer to 0..1, for the brushed finish. */
float bruit (int n)
{
    // The product is taken in unsigned arithmetic, where overflow wraps by definition; a signed
    // product could overflow, which is undefined. The low 16 bits are then scaled, so both 0 and 1
    // can occur, and n = 0 gives exactly 0.
    auto x = (juce::uint32) n * 2654435761u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    return (float) (x & 0xffffu) / 65535.0f;
}

// The result stays in panel units; the transform set in dessinePlaque turns it into pixels.
Rectangle<float> rect (const Control& c)
{
    return { (float) c.x, (float) c.y, (float) c.w, (float) c.h };
}

// Paints one plate in one theme. It keeps a reference to the graphics context, so it must not
// outlive it, and the helpers leave their last colour, gradient or font set there: each step sets
// its own before drawing.
class Peintre
{
public:
    Peintre (juce::Graphics& graphics, bool estSombre, juce::Typeface::Ptr p)
        : g (graphics), sombre (estSombre), t (teinte (estSombre)), police (std::move (p)) {}

    // The background comes first because it fills the whole plate and would hide anything painted
    // earlier.
    void tout()
    {
        fondPlaque();
        vis();
        marqueEtBezel();
        zoneRecharge();
        // Controls of other kinds fall through here: LEDs wait for the second pass, and the
        // display has been painted with its bezel.
        for (int i = 0; i < ui::plaque::kNumControls; ++i)
        {
            const auto& c = ui::plaque::controlTable()[i];
            if (c.kind == ui::plaque::kindKnob)
                potard (c);
            else if (c.kind == ui::plaque::kindButton || c.kind == ui::plaque::kindSelector)
                touche (c);
        }
        // Sockets last: the page LEDs sit on their selectors' caps.
        for (int i = 0; i < ui::plaque::kNumControls; ++i)
            if (ui::plaque::controlTable()[i].kind == ui::plaque::kindLed)
                douille (rect (ui::plaque::controlTable()[i]));
        legendesLeds();
    }

private:
    // The height is in panel units, so 12.5 comes out as 25 pixels. The default squeeze is the
    // same as in texte, which lets touche measure a label with this font and get the width that
    // texte will draw.
    juce::Font fonte (float hauteur, float etroit = 0.92f, float espace = 0.04f) const
    {
        return juce::Font (police).withHeight (hauteur).withHorizontalScale (etroit).withExtraKerningFactor (espace);
    }

    // The last argument of drawText turns ellipses off, so a label too long for its box is not
    // marked with dots.
    void texte (const juce::String& s, Rectangle<float> r, float hauteur, Colour c,
                juce::Justification j = juce::Justification::centred, float etroit = 0.92f)
    {
        g.setColour (c);
        g.setFont (fonte (hauteur, etroit));
        g.drawText (s, r, j, false);
    }

    //==========================================================================
    void fondPlaque()
    {
        const Rectangle<float> plaque (0.0f, 0.0f, (float) ui::plaque::kPlateWidth, (float) ui::plaque::kPlateHeight);
        g.setGradientFill (juce::ColourGradient (t.plaqueHaut, 0.0f, 0.0f, t.plaqueBas, 0.0f, plaque.getBottom(), false));
        g.fillRect (plaque);

        // Brushed finish: faint horizontal stripes, one per picture row.
        const float ligne = 1.0f / (float) kEchellePixels;
        // Rows are counted in pixels, not panel units: 1674 rows of half a unit cover a height of
        // 837.
        for (int y = 0; y < kHauteurImage; ++y)
        {
            // One part changes with each row and the other is shared by seven rows, which gives
            // fine lines within broader bands. Adding 100000 keeps the band inputs apart from the
            // row numbers. The weights add up to 1, so v stays within 0..1.
            const float v = bruit (y) * 0.6f + bruit (y / 7 + 100000) * 0.4f;
            // The distance from 0.5 sets the strength and the side sets black or white. On the
            // dark plate v = 0.8 gives white at 0.035 * 0.3 * 2 = 0.021 alpha, and v = 0.5 leaves
            // the gradient as it was.
            g.setColour ((v > 0.5f ? Colour (0xffffffff) : Colour (0xff000000)).withAlpha (t.grain * std::abs (v - 0.5f) * 2.0f));
            g.fillRect (0.0f, (float) y * ligne, plaque.getWidth(), ligne);
        }

        // A soft darkening towards the edges, then the plate's chamfer.
        juce::ColourGradient vignette (Colour (0x00000000), plaque.getCentreX(), plaque.getCentreY(),
                                       Colour (0x00000000).withAlpha (sombre ? 0.28f : 0.16f), 0.0f, 0.0f, true);
        // The gradient is radial, from the centre to the corner at 0, 0, so the full alpha is
        // reached just at the corners. On a plate of 1702 by 837 units the middle of the left edge
        // lies at 851 / 948 of that radius and gets about 0.25 of alpha in the dark theme.
        g.setGradientFill (vignette);
        g.fillRect (plaque);

        g.setColour (Colour (0xffffffff).withAlpha (sombre ? 0.10f : 0.45f));
        g.fillRect (0.0f, 0.0f, plaque.getWidth(), 1.5f);
        g.fillRect (0.0f, 0.0f, 1.5f, plaque.getHeight());
        // Light edges at the top and left against dark ones at the bottom and right make the plate
        // look raised and lit from the upper left.
        g.setColour (Colour (0xff000000).withAlpha (sombre ? 0.6f : 0.3f));
        g.fillRect (0.0f, plaque.getBottom() - 1.5f, plaque.getWidth(), 1.5f);
        g.fillRect (plaque.getRight() - 1.5f, 0.0f, 1.5f, plaque.getHeight());
    }

    void vis()
    {
        // The screw centres are fixed numbers, 13 units in from the edges of a 1702 by 837 plate:
        // 1702 - 13 = 1689 and 837 - 13 = 824. They do not follow a change of plate size.
        for (auto c : { juce::Point<float> (13, 13), juce::Point<float> (1689, 13),
                        juce::Point<float> (13, 824), juce::Point<float> (1689, 824) })
        {
            const float r = 6.0f;
            g.setColour (Colour (0xff000000).withAlpha (0.35f));
            // The shadow shows 1 unit at the sides, 0.5 above and 2 below the head, which places
            // the light above.
            g.fillEllipse (c.x - r - 1.0f, c.y - r - 0.5f, 2 * r + 2.0f, 2 * r + 2.5f);
            g.setGradientFill (juce::ColourGradient (Colour (0xffb8babd), c.x - 3, c.y - 4, Colour (0xff55585d), c.x + 3, c.y + 5, false));
            g.fillEllipse (c.x - r, c.y - r, 2 * r, 2 * r);
            juce::Path fente;
            fente.addRectangle (-r + 1.5f, -0.8f, 2 * r - 3.0f, 1.6f);
            // The slot is built round the origin, so it turns about its own middle before it is
            // moved to the screw. Moving it first would swing it round the plate's corner.
            fente.applyTransform (juce::AffineTransform::rotation (0.6f).translated (c.x, c.y));
            g.setColour (Colour (0xff2a2c2f));
            g.fillPath (fente);
        }
    }

    //==========================================================================
    void marqueEtBezel()
    {
        // Without a "display" entry in the table, neither the bezel nor the three printed names
        // are drawn, since their positions hang on its rectangle.
        const auto* ecran = ui::plaque::trouveControle ("display");
        if (ecran == nullptr)
            return;
        const auto d = rect (*ecran);
        // The names take their x from this frame but their y from fixed numbers, so moving the
        // display up or down does not carry them along.
        const auto cadre = d.expanded (18.0f);

        texte ("ZANTO", { cadre.getX() + 2.0f, 58.0f, 240.0f, 50.0f }, 46.0f, t.marque,
               juce::Justification::centredLeft, 1.0f);
        texte ("SIX-TRACK GROOVEBOX", { cadre.getRight() - 260.0f, 78.0f, 258.0f, 20.0f }, 12.0f, t.encreDouce,
               juce::Justification::centredRight);
        texte ("BREVANE AUDIO", { cadre.getRight() - 260.0f, 94.0f, 258.0f, 20.0f }, 12.0f, t.encre,
               juce::Justification::centredRight);

        // The bezel: a recess, a raised frame with a lit top edge, a black gasket, the glass.
        g.setColour (t.creux);
        // The layers shrink inwards, each covering the middle of the one before. Measured outwards
        // from the display, the recess ends at 21 units, the frame at 18, the inner slope at 11
        // and the gasket at 4, and the glass fills the display's rectangle exactly.
        g.fillRoundedRectangle (cadre.expanded (3.0f), 13.0f);
        g.setColour (Colour (0xff000000).withAlpha (0.5f));
        g.fillRoundedRectangle (cadre.translated (0.0f, 2.5f), 11.0f);
        g.setGradientFill (juce::ColourGradient (Colour (0xff3a3d42), 0.0f, cadre.getY(),
                                                 Colour (0xff111214), 0.0f, cadre.getBottom(), false));
        g.fillRoundedRectangle (cadre, 11.0f);
        g.setColour (Colour (0xffffffff).withAlpha (0.16f));
        g.drawRoundedRectangle (cadre.reduced (0.75f), 10.5f, 1.0f);
        // This gradient runs against the frame's, dark at the top and lighter at the bottom, so
        // the inner part looks sunken.
        g.setGradientFill (juce::ColourGradient (Colour (0xff0c0d0e), 0.0f, cadre.getY() + 8.0f,
                                                 Colour (0xff26282c), 0.0f, cadre.getBottom() - 8.0f, false));
        g.fillRoundedRectangle (cadre.reduced (7.0f), 7.0f);
        g.setColour (Colour (0xff050506));
        g.fillRoundedRectangle (d.expanded (4.0f), 4.0f);
        g.setColour (Colour (0xff101210));
        g.fillRect (d);
    }

    void zoneRecharge()
    {
        // The printed RELOAD zone: a frame with its name, no key.
        const Rectangle<float> z (1194.0f, 24.0f, 70.0f, 42.0f);
        g.setColour (t.encre.withAlpha (0.85f));
        g.drawRoundedRectangle (z.reduced (2.0f), 6.0f, 1.6f);
        texte ("RELOAD", z.reduced (2.0f).withTrimmedBottom (2.0f), 12.5f, t.encre);
        // texte has left the opaque ink colour set, so the alpha is applied again for the bar to
        // match the frame.
        g.setColour (t.encre.withAlpha (0.85f));
        g.fillRect (z.getX() + 14.0f, z.getBottom() - 11.0f, z.getWidth() - 28.0f, 1.6f);
    }

    //==========================================================================
    void potard (const Control& c)
    {
        const auto r = rect (c);
        const auto centre = r.getCentre();
        // The "master" knob is recognised by its name in the table and gets finer knurling, a
        // wider cap and an extra ring.
        const bool maitre = juce::String (c.name) == "master";
        const float rayon = r.getWidth() * 0.5f;

        // The printed scale: eleven ticks over the knob's 270 degrees.
        for (int i = 0; i <= 10; ++i)
        {
            // Angles grow clockwise because y points down. Tick 0 at -225 degrees is at the lower
            // left, tick 5 at -225 + 135 = -90 is straight up, and tick 10 at 45 is at the lower
            // right.
            const float a = juce::degreesToRadians (-225.0f + 27.0f * (float) i);
            const bool majeur = i == 0 || i == 5 || i == 10;
            const float r0 = rayon + 3.5f, r1 = rayon + (majeur ? 9.0f : 6.5f);
            g.setColour (t.encre.withAlpha (majeur ? 0.9f : 0.6f));
            g.drawLine (centre.x + r0 * std::cos (a), centre.y + r0 * std::sin (a),
                        centre.x + r1 * std::cos (a), centre.y + r1 * std::sin (a), majeur ? 1.8f : 1.3f);
        }
        // The box is 30 units wider than the knob on both sides, so a label may be longer than the
        // knob is wide. The gap in the scale is at the bottom, which keeps the ticks clear of it:
        // with a radius of 30 they reach about 28 units below the centre and the label starts at
        // 35.
        texte (c.label, { r.getX() - 30.0f, r.getBottom() + 5.0f, r.getWidth() + 60.0f, 16.0f }, 13.0f, t.encre);

        // Recess and shadow.
        g.setColour (t.creux.withAlpha (0.9f));
        g.fillEllipse (r.expanded (1.0f));
        // Four faint discs, each larger and lower than the last, imitate a blurred shadow. Where
        // all four overlap the black adds up to 1 - 0.84^4, about 0.5; at the rim fewer overlap
        // and it fades.
        for (int i = 0; i < 4; ++i)
        {
            g.setColour (Colour (0xff000000).withAlpha (0.16f));
            g.fillEllipse (r.reduced (1.0f - 0.5f * (float) i).translated (0.0f, 1.0f + (float) i));
        }

        // Skirt: a metallic ring lit from above, with knurling.
        const auto jupe = r.reduced (1.0f);
        g.setGradientFill (juce::ColourGradient (Colour (0xff6a6e74), 0.0f, jupe.getY(),
                                                 Colour (0xff121315), 0.0f, jupe.getBottom(), false));
        g.fillEllipse (jupe);
        // Both counts are even, so the alternating dark and light notches meet without two of a
        // kind side by side where the circle closes.
        const int crans = maitre ? 48 : 40;
        const float rj = jupe.getWidth() * 0.5f;
        for (int i = 0; i < crans; ++i)
        {
            const float a = juce::MathConstants<float>::twoPi * (float) i / (float) crans;
            g.setColour (i % 2 == 0 ? Colour (0xff000000).withAlpha (0.35f) : Colour (0xffffffff).withAlpha (0.07f));
            g.drawLine (centre.x + (rj - 0.5f) * std::cos (a), centre.y + (rj - 0.5f) * std::sin (a),
                        centre.x + (rj - 3.5f) * std::cos (a), centre.y + (rj - 3.5f) * std::sin (a), 1.0f);
        }
        g.setColour (Colour (0xff000000).withAlpha (0.7f));
        g.drawEllipse (jupe, 1.0f);

        // Cap: a dished top lit from the upper left.
        const float rc = r.getWidth() * (maitre ? 0.445f : 0.40f);
        const Rectangle<float> chapeau (centre.x - rc, centre.y - rc, 2 * rc, 2 * rc);
        g.setColour (Colour (0xff000000).withAlpha (0.55f));
        g.fillEllipse (chapeau.expanded (1.2f).translated (0.0f, 1.2f));
        g.setGradientFill (juce::ColourGradient (Colour (0xff4a4d53), centre.x - rc * 0.45f, centre.y - rc * 0.55f,
                                                 Colour (0xff1b1c1f), centre.x + rc * 0.6f, centre.y + rc * 0.9f, true));
        g.fillEllipse (chapeau);
        // The gradient has faded out by the cap's middle, so the stroke lights just the upper half
        // of the rim.
        g.setGradientFill (juce::ColourGradient (Colour (0xffffffff).withAlpha (0.18f), 0.0f, chapeau.getY(),
                                                 Colour (0x00ffffff), 0.0f, chapeau.getCentreY(), false));
        g.drawEllipse (chapeau.reduced (0.6f), 1.2f);
        if (maitre)
        {
            g.setColour (Colour (0xff000000).withAlpha (0.35f));
            g.drawEllipse (chapeau.reduced (rc * 0.5f), 1.0f);
        }
    }

    //==========================================================================
    void touche (const Control& c)
    {
        const auto r = rect (c);
        const juce::String nom (c.name);
        const bool pas = nom.startsWith ("step");
        const bool fonction = nom == "function";
        // The shape counts as well as the name: a mute selector that is not taller than it is wide
        // gets its label printed level, like an ordinary key.
        const bool sourdine = c.kind == ui::plaque::kindSelector && nom.startsWith ("mute") && c.h > c.w;
        const bool page = nom.startsWith ("page") && c.kind == ui::plaque::kindSelector;

        Colour haut (0xff4a4d53), bas (0xff2a2c30), ecrit (0xffe4e0d6);
        if (pas)
        {
            haut = Colour (0xff55595f);
            bas = Colour (0xff33363b);
        }
        if (fonction)
        {
            haut = Colour (0xffa33a2e);
            bas = Colour (0xff6e221b);
            ecrit = Colour (0xfffff3e8);
        }

        const auto capuchon = r.reduced (2.0f);
        // The radius is held to half the cap's shorter side, so a cap 8 units high gets 4 instead
        // of 6.
        const float coin = juce::jmin (6.0f, capuchon.getHeight() * 0.5f, capuchon.getWidth() * 0.5f);

        // The opening in the plate, the shadow, the cap and its lit edge.
        g.setColour (t.creux);
        g.fillRoundedRectangle (r.expanded (0.5f), coin + 1.5f);
        g.setColour (Colour (0xff000000).withAlpha (0.55f));
        g.fillRoundedRectangle (capuchon.translated (0.0f, 1.8f), coin);
        g.setGradientFill (juce::ColourGradient (haut, 0.0f, capuchon.getY(), bas, 0.0f, capuchon.getBottom(), false));
        g.fillRoundedRectangle (capuchon, coin);
        // The extra trim at the bottom leaves a thicker lip there, as if the key were seen
        // slightly from the front.
        const auto face = capuchon.reduced (2.5f).withTrimmedBottom (1.5f);
        // The colours are swapped against the cap's own gradient, darker at the top, which makes
        // the face look dished.
        g.setGradientFill (juce::ColourGradient (bas.brighter (0.08f), 0.0f, face.getY(),
                                                 haut.brighter (0.05f), 0.0f, face.getBottom(), false));
        // On a very small cap coin can be less than 2, and the radius must not become negative.
        g.fillRoundedRectangle (face, juce::jmax (0.0f, coin - 2.0f));
        g.setColour (Colour (0xffffffff).withAlpha (0.16f));
        g.drawRoundedRectangle (capuchon.reduced (0.6f), coin, 1.0f);
        g.setColour (Colour (0xff000000).withAlpha (0.6f));
        g.drawRoundedRectangle (capuchon, coin, 0.8f);

        const juce::String legende (c.label);
        if (legende.isEmpty())
            return;
        if (sourdine)
        {
            // The narrow mute keys carry their label along the cap.
            juce::Graphics::ScopedSaveState etat (g);
            // A quarter turn to the left about the key's centre makes the label read upwards. The
            // saved state undoes it on return; otherwise the controls drawn afterwards would be
            // turned as well.
            g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, r.getCentreX(), r.getCentreY()));
            // The sides are swapped to suit the turn: for a key 20 by 60 the box is 60 by 20 round
            // the same centre, and once turned it lies exactly on the key.
            const Rectangle<float> couche (r.getCentreX() - r.getHeight() * 0.5f, r.getCentreY() - r.getWidth() * 0.5f,
                                           r.getHeight(), r.getWidth());
            texte (legende, couche, 9.5f, ecrit, juce::Justification::centred, 0.85f);
            return;
        }
        if (page)
        {
            // The left 24 units are kept free for the LED socket that tout later paints on this
            // cap.
            texte (legende, face.withTrimmedLeft (24.0f).withTrimmedRight (4.0f), 12.0f, ecrit,
                   juce::Justification::centredLeft);
            return;
        }
        if (pas)
        {
            // The number sits high: the editor draws badges in the key's lower part.
            texte (legende, { r.getX(), r.getY() + 8.0f, r.getWidth(), 30.0f }, 22.0f, ecrit);
            return;
        }
        const float hauteur = r.getHeight() < 24.0f ? 10.0f : 12.5f;
        auto zone = face.reduced (2.0f, 0.0f);
        if (fonte (hauteur).getStringWidthFloat (legende) > zone.getWidth())
        {
            // Two words on two lines ("TRIG SELECT", "SCALE SETUP").
            const auto mots = juce::StringArray::fromTokens (legende, " ", "");
            // A label that is too wide but has one word, or more than two, is not split and goes
            // on to the single line below.
            if (mots.size() == 2)
            {
                // Each word has half the zone, and 42 percent of its height leaves a little air: a
                // zone 20 high gives 8.4 in a half of 10. From about 26 units the limit of 11
                // applies.
                const float h2 = juce::jmin (11.0f, zone.getHeight() * 0.42f);
                texte (mots[0], zone.withTrimmedBottom (zone.getHeight() * 0.5f).withTrimmedTop (1.0f), h2, ecrit,
                       juce::Justification::centredBottom);
                texte (mots[1], zone.withTrimmedTop (zone.getHeight() * 0.5f + 1.0f), h2, ecrit,
                       juce::Justification::centredTop);
                return;
            }
        }
        texte (legende, zone, hauteur, ecrit);
    }

    //==========================================================================
    void douille (Rectangle<float> r)
    {
        // An unlit LED: a dark bezel ring, a dim lens and a speck of light on it.
        const auto c = r.getCentre();
        const float rl = r.getWidth() * 0.5f;
        // The light disc lies 0.8 units lower than the dark one painted over it, so a thin bright
        // crescent stays visible below and the socket looks set into the plate.
        g.setColour (Colour (0xffffffff).withAlpha (sombre ? 0.07f : 0.3f));
        g.fillEllipse (c.x - rl - 2.2f, c.y - rl - 1.6f, 2 * rl + 4.4f, 2 * rl + 4.4f);
        g.setColour (Colour (0xff0a0a0b));
        g.fillEllipse (c.x - rl - 2.2f, c.y - rl - 2.4f, 2 * rl + 4.4f, 2 * rl + 4.4f);
        const float rv = rl - 0.6f;
        g.setGradientFill (juce::ColourGradient (Colour (0xff4a3430), c.x - rv * 0.3f, c.y - rv * 0.35f,
                                                 Colour (0xff1c1413), c.x + rv, c.y + rv, true));
        g.fillEllipse (c.x - rv, c.y - rv, 2 * rv, 2 * rv);
        g.setColour (Colour (0xffffffff).withAlpha (0.22f));
        // The speck lies up and to the left of the centre, on the same side as the bright point of
        // the lens gradient.
        g.fillEllipse (c.x - rv * 0.55f, c.y - rv * 0.7f, rv * 0.6f, rv * 0.45f);
    }

    /** Small printed legends beside the LEDs that say what each one tells. */
    void legendesLeds()
    {
        // dx runs from the LED's left edge to the legend's left edge, so an LED at x = 100 with dx
        // = 20 has its text start at 120.
        struct Legende { const char* led; const char* texte; float dx; };
        const Legende legendes[] = {
            { "ledTrigAmp", "AMP", 20.0f }, { "ledTrigFilter", "FILTER", 20.0f }, { "ledTrigLfo", "LFO", 20.0f },
            { "ledPattern", "PATTERN", 20.0f }, { "ledSong", "SONG", 20.0f },
            { "ledBankD", "A-D", 20.0f }, { "ledBankH", "E-H", 20.0f },
            { "ledRec", "REC", 20.0f },
        };
        // The LEDs are looked up by name, and a name that is not in the table is passed over
        // without its legend.
        for (const auto& l : legendes)
            if (auto* c = ui::plaque::trouveControle (l.led))
                texte (l.texte, { (float) c->x + l.dx, (float) c->y - 3.0f, 80.0f, (float) c->h + 6.0f }, 11.0f,
                       t.encre, juce::Justification::centredLeft);

        // The scale LEDs have their numbers below them; the box is 5 units wider on both sides,
        // which keeps the digit centred under the LED.
        for (int i = 1; i <= 4; ++i)
            if (auto* c = ui::plaque::trouveControle ("ledScale" + juce::String (i)))
                texte (juce::String (i), { (float) c->x - 5.0f, (float) (c->y + c->h) + 4.0f, (float) c->w + 10.0f, 12.0f },
                       10.0f, t.encre);
    }

    juce::Graphics& g;
    const bool sombre;
    const Teinte t;
    juce::Typeface::Ptr police;
};
} // namespace

// Both names are string literals, so the pointer stays valid and the caller has nothing to free.
const char* nomFichierPlaque (bool sombre)
{
    return sombre ? "panel_neuf_noir.png" : "panel_neuf_gris.png";
}

juce::Image dessinePlaque (bool sombre)
{
    auto police = policeEtiquettes();
    if (police == nullptr)
        return {};
    // The software image type makes JUCE's own renderer draw into plain memory instead of the
    // platform's native graphics, whose pixels could differ from one system to another.
    juce::Image image (juce::Image::RGB, kLargeurImage, kHauteurImage, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    // This must come before any painting, as it is what maps panel units to pixels: 1702 units
    // become 3404.
    g.addTransform (juce::AffineTransform::scale ((float) kEchellePixels));
    Peintre (g, sombre, police).tout();
    return image;
}

juce::MemoryBlock pngPlaque (bool sombre)
{
    const auto image = dessinePlaque (sombre);
    juce::MemoryBlock png;
    if (! image.isValid())
        return png;
    // false makes the stream start from an empty block instead of appending.
    juce::MemoryOutputStream flux (png, false);
    // A failed encoding returns a new empty block, so part of a PNG never reaches the caller, who
    // tests the size alone.
    if (! juce::PNGImageFormat().writeImageToStream (image, flux))
        return {};
    // The stream may make its block larger than what has been written. flush trims it to the real
    // length, and it has to happen here because flux is still alive when png is returned.
    flux.flush();
    return png;
}
} // namespace zanto::plate

/*
 * Paints the whole editor from a cached background and the current state. paint builds the model
 * on its first call, has reconstruitFond redraw the cached image when it no longer fits, then
 * draws the top bar in window coordinates. After that it switches to panel units, the coordinates
 * of the control table, and lays on hover veils, the flash, pressed frames, step badges, the LCD,
 * the pointers and finally the LEDs. Later layers cover earlier ones, so the order of the blocks
 * matters. Setting fond to an empty image is enough to force a rebuild at the next paint.
 */
#include "editor/PlaqueEditor.h"
#include "editor/PlateIndicators.h"

#include "processor/ZantoAudioProcessor.h"

namespace zanto::ui::plaque
{
namespace
{
juce::Rectangle<float> rectangleDe (const Control& c)
{
    return { (float) c.x, (float) c.y, (float) c.w, (float) c.h };
}

// An empty name means no control, and callers test for null before drawing.
const Control* ligneNommee (const juce::String& nom) { return nom.isEmpty() ? nullptr : trouveControle (nom); }

/** The frame of a pressed key: a dark veil and an accent outline. */
void cadreAppuye (juce::Graphics& g, juce::Rectangle<float> r)
{
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillRoundedRectangle (r.reduced (2.0f), 6.0f);
    g.setColour (juce::Colour (kAccentAppui).withAlpha (0.95f));
    g.drawRoundedRectangle (r.reduced (1.5f), 6.0f, 2.2f);   // reduced never goes below 0
}

void voileSurvol (juce::Graphics& g, juce::Rectangle<float> r)
{
    g.setColour (juce::Colours::white.withAlpha (0.13f));
    g.fillRoundedRectangle (r.reduced (2.0f), 6.0f);
}

} // namespace

void PlaqueEditor::reconstruitFond (float s)
{
    if (largeurPlaque <= 0 || hauteurPlaque <= 0)
        return;
    if (s <= 0.0f)
        s = 1.0f;
    echelleFond = s;
    fond = juce::Image (juce::Image::ARGB, juce::roundToInt ((float) largeurPlaque * s),
                        juce::roundToInt ((float) hauteurPlaque * s), true);

    juce::Graphics g (fond);
    // Maps window coordinates to image pixels: the panel's corner moves to 0, then everything is
    // scaled. With origineX 10 and s 2, window x 15 lands on pixel (15 - 10) * 2 = 10. Drawing
    // code below can thus keep using window positions.
    g.addTransform (juce::AffineTransform::translation ((float) -origineX, (float) -origineY).scaled (s));
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    const juce::Rectangle<float> plaque ((float) origineX, (float) origineY, (float) largeurPlaque, (float) hauteurPlaque);
    // Without a valid picture the image stays transparent there, and paint's window fill shows
    // through under the brackets.
    if (const auto& image = themeSombre ? panneauNoir : panneauGris; image.isValid())
        g.drawImage (image, plaque, juce::RectanglePlacement::stretchToFit);

    // The brackets under each group of four step keys.
    g.setColour (themeSombre ? juce::Colour (238, 210, 140) : juce::Colour (206, 48, 38));
    const float epaisseur = juce::jmax (2.0f * echelle, 1.0f);
    for (int groupe = 0; groupe < 4; ++groupe)
    {
        // Group 0 runs from step1 to step4, group 1 from step5 to step8. The results are
        // dereferenced untested, so the control table must keep all sixteen step names.
        const auto& a = *trouveControle ("step" + juce::String (groupe * 4 + 1));
        const auto& b = *trouveControle ("step" + juce::String (groupe * 4 + 4));
        // The horizontal line lies 33 panel units below the keys and its two ends rise 6 units:
        // keys ending at y 500 give a line at 533 with ends up to 527.
        const auto haut = versEcran ({ (float) a.x + 3.0f, (float) (a.y + a.h + 33) - 6.0f });
        const auto gauche = versEcran ({ (float) a.x + 3.0f, (float) (a.y + a.h + 33) });
        const auto droite = versEcran ({ (float) (b.x + b.w) - 3.0f, (float) (a.y + a.h + 33) });
        g.drawLine (gauche.x, gauche.y, droite.x, droite.y, epaisseur);
        g.drawLine (gauche.x, haut.y, gauche.x, gauche.y, epaisseur);
        g.drawLine (droite.x, haut.y, droite.x, droite.y, epaisseur);
    }
    zoneRecharge = { 1194.0f, 24.0f, 70.0f, 42.0f };
}

void PlaqueEditor::peintEcran (juce::Graphics& g)
{
    ReglagesEcran r;
    r.gras = grasLcd;
    r.pix = pixLcd;
    r.txt = txtLcd;
    r.echelle = echelle;
    r.themeSombre = themeSombre;
    r.police = policeLcd->police;
    // The namespace is spelled out because inside the class the plain name finds this one-argument
    // member and hides the free function.
    plaque::peintEcran (g, modele.ecran, r);
}

void PlaqueEditor::paint (juce::Graphics& g)
{
    // The model must exist before anything below reads its step words, LED colours or screen.
    if (! modeleConstruit)
    {
        construitModele();
        modeleConstruit = true;
    }

    // The background is cached at the screen's own resolution: each paint only blits it.
    const float s = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    // The scale changes when the window moves to a display of another density, the size when the
    // panel is resized at the same scale; either one makes the cache stale. The small tolerance
    // keeps rounding noise in the scale from causing a rebuild.
    if (! fond.isValid() || std::abs (echelleFond - s) > 0.001f
        || fond.getWidth() != juce::roundToInt ((float) largeurPlaque * s)
        || fond.getHeight() != juce::roundToInt ((float) hauteurPlaque * s))
        reconstruitFond (s);

    g.fillAll (juce::Colour (kFondFenetre));
    if (fond.isValid())
        g.drawImage (fond, juce::Rectangle<int> (origineX, origineY, largeurPlaque, hauteurPlaque).toFloat());

    // The top bar.
    const int hauteurBarre = juce::roundToInt (echelleBarre * (float) kHauteurBarre);
    if (getWidth() > 0 && hauteurBarre > 0)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (kBarreHaut), 0.0f, 0.0f,
                                                 juce::Colour (kBarreBas), 0.0f, (float) hauteurBarre, false));
        g.fillRect (0, 0, getWidth(), hauteurBarre);
        g.setColour (juce::Colours::white.withAlpha (0.06f));
        g.fillRect (0, 0, getWidth(), 1);
        g.setColour (juce::Colour (kBarreLigne));
        g.fillRect (0, hauteurBarre - 1, getWidth(), 1);
    }
    g.setColour (juce::Colour (kSeparateur).withAlpha (0.14f));
    const int hautSeparateur = juce::roundToInt ((float) zoneBarre.getY() * echelleBarre) + 5;
    const int basSeparateur = juce::roundToInt ((float) zoneBarre.getBottom() * echelleBarre) - 5;
    for (const int x : separateursBarre)
        g.fillRect (juce::roundToInt ((float) x * echelleBarre), hautSeparateur, 1, juce::jmax (0, basSeparateur - hautSeparateur));

    // Everything below is drawn in panel units.
    juce::Graphics::ScopedSaveState etat (g);
    g.addTransform (juce::AffineTransform::scale (echelle).translated ((float) origineX, (float) origineY));
    // Taken after the transform, so the clip is in panel units too and can be compared directly
    // with the controls' rectangles.
    const auto clip = g.getClipBounds();
    auto visible = [&clip] (const Control& c) { return clip.intersects (juce::Rectangle<int> (c.x, c.y, c.w, c.h)); };

    if (controleSurvole != nullptr && controleSurvole->kind != kindKnob)
        voileSurvol (g, rectangleDe (*controleSurvole));

    // The row is checked against the table's bounds because it is used as an index just below.
    if (decompteFlash > 0 && ligneFlash >= 0 && ligneFlash < kNumControls)
    {
        g.setColour (juce::Colour (couleurFlash).withAlpha (0.55f));
        g.fillRoundedRectangle (rectangleDe (controlTable()[ligneFlash]).reduced (2.0f), 5.0f);
    }

    const bool fonction = fonctionEnCours();
    if (const auto zone = zoneEtiquetteAleatoire(); ! zone.isEmpty())
    {
        const bool efface = modeEffacement || fonction;
        const auto couleur = themeSombre ? (efface ? juce::Colour (222, 58, 46) : juce::Colour (176, 156, 108))
                                         : (efface ? juce::Colour (206, 48, 38) : juce::Colour (66, 68, 72));
        const juce::String texte (efface ? "CLEAR" : "RANDOMIZE");
        const juce::Font fonte ("Helvetica Neue", 13.7f, juce::Font::bold);
        g.setColour (couleur);
        g.setFont (fonte);
        g.drawText (texte, zone, juce::Justification::centredLeft, false);
        // The rule fills what the text leaves free, after a gap of 10: a zone at x 100 with a text
        // 80 wide starts it at 190. If the text leaves no room, no rule is drawn.
        const float debut = zone.getX() + fonte.getStringWidthFloat (texte) + 10.0f;
        g.setColour (themeSombre ? juce::Colour (238, 210, 140) : juce::Colour (206, 48, 38));
        if (zone.getRight() > debut)
            g.fillRect (debut, zone.getY() + 10.5f, zone.getRight() - debut, 2.0f);
    }

    // Pressed wins over hovered, so the two effects never add up on this button.
    if (rechargeAppuye)
        cadreAppuye (g, zoneRecharge);
    else if (rechargeSurvole)
        voileSurvol (g, zoneRecharge);
    if (const auto* c = ligneNommee (nomAppuye))
        cadreAppuye (g, rectangleDe (*c));
    if (fonction)
        cadreAppuye (g, rectangleDe (*trouveControle ("function")));
    if (processeur.sequencer.fillActive.load())
        cadreAppuye (g, rectangleDe (*trouveControle ("fill")));
    // The open step is counted over the whole track, the keys only over one page: step 21 is on
    // page index 1 and frames key 21 % 16 + 1 = step6. pageVue is limited here because the track
    // may have become shorter since the page was chosen.
    if (pasOuvert >= 0 && pasOuvert / 16 == juce::jlimit (0, nombrePages() - 1, pageVue))
        cadreAppuye (g, rectangleDe (*trouveControle ("step" + juce::String (pasOuvert % 16 + 1))));

    for (int i = 0; i < 16; ++i)
    {
        if (modele.motsPas[i] == kMotPasSansBadge)
            continue;
        const auto& touche = *trouveControle ("step" + juce::String (i + 1));
        if (! visible (touche))
            continue;
        dessineBadgePas (g, rectangleDe (touche).reduced (2.0f), badgeDuMot (modele.motsPas[i]),
                         juce::Colour (kBadgeAccent), juce::Colour (kBadgeClair));
    }

    if (visible (*trouveControle ("display")))
        peintEcran (g);

    dessinePointeurs (g, clip);

    // LED colours share the index of the control table, and 0 means nothing to draw. Coming last,
    // a lit LED stays on top of the veils and frames.
    for (int i = 0; i < kNumControls; ++i)
        if (const auto c = modele.couleursLed[i]; c != 0 && visible (controlTable()[i]))
            dessineLed (g, rectangleDe (controlTable()[i]), juce::Colour (c));
}
} // namespace zanto::ui::plaque

// The three looks rendered into images: what a held, toggled or disabled bar
// button, a popup item, a tick box and a combo box look like, sampled by
// colour (never by text pixels), and the widget font's symbols.
#include "editor/Looks.h"
#include "gui/AssertionWatch.h"
#include "gui/EditorRig.h"

#include <gtest/gtest.h>

using namespace zanto;
using namespace zanto::ui;
using zanto::test::AssertionWatch;
using zanto::test::EditorRig;

namespace
{
const juce::Colour kFondTest (0xff000000);   // images start opaque black, so alphas show as blends

juce::Image rendBouton (juce::LookAndFeel& look, juce::TextButton& b)
{
    b.setLookAndFeel (&look);
    b.setBounds (0, 0, 80, 30);
    juce::Image image (juce::Image::ARGB, 80, 30, true);
    juce::Graphics g (image);
    g.fillAll (kFondTest);
    b.paintEntireComponent (g, false);
    b.setLookAndFeel (nullptr);
    return image;
}

bool memesPixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

/** A colour blended over the test background as the renderer does, give or take rounding. */
void expectCouleur (juce::Colour attendue, juce::Colour lue, const char* quoi)
{
    const auto fondue = kFondTest.overlaidWith (attendue);
    EXPECT_NEAR (fondue.getRed(), lue.getRed(), 2) << quoi;
    EXPECT_NEAR (fondue.getGreen(), lue.getGreen(), 2) << quoi;
    EXPECT_NEAR (fondue.getBlue(), lue.getBlue(), 2) << quoi;
}

juce::Image rendItem (LookZanto& look, int largeur, bool surligne, bool coche, const juce::String& texte,
                      const juce::String& raccourci)
{
    juce::Image image (juce::Image::ARGB, largeur, 24, true);
    juce::Graphics g (image);
    g.fillAll (kFondTest);
    look.drawPopupMenuItem (g, { 0, 0, largeur, 24 }, false, true, surligne, coche, false, texte, raccourci,
                            nullptr, nullptr);
    return image;
}

/** The rightmost column left of 'avant' holding any pixel brighter than the background. */
int derniereColonneEclairee (const juce::Image& image, int avant)
{
    for (int x = avant - 1; x >= 0; --x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getBrightness() > 0.2f)
                return x;
    return -1;
}
} // namespace

TEST (Looks, AHeldBarButtonDrawsExactlyLikeAToggledOne)
{
    LookZanto look;
    for (const char* texte : { "", "UNDO" })
    {
        juce::TextButton tenu (texte), bascule (texte), repos (texte);
        tenu.getProperties().set ("tenu", true);
        bascule.setToggleState (true, juce::dontSendNotification);
        const auto imageTenu = rendBouton (look, tenu);
        EXPECT_TRUE (memesPixels (imageTenu, rendBouton (look, bascule))) << "text '" << texte << "'";
        EXPECT_FALSE (memesPixels (imageTenu, rendBouton (look, repos))) << "text '" << texte << "'";
    }

    // Lit: accent fill at 0.3 inside, accent frame at 0.85 on the edge.
    juce::TextButton tenu;
    tenu.getProperties().set ("tenu", true);
    const auto image = rendBouton (look, tenu);
    expectCouleur (juce::Colour (couleurs::accent).withAlpha (0.3f), image.getPixelAt (40, 15), "fill");
    const auto bord = image.getPixelAt (40, 0);
    EXPECT_GT (bord.getRed(), 150) << "the accent frame";
    EXPECT_LT (bord.getGreen(), 80) << "the accent frame";
}

TEST (Looks, ADisabledToggledButtonKeepsItsFillAndDimsItsFrame)
{
    LookZanto look;
    juce::TextButton actif, inactif;
    actif.setToggleState (true, juce::dontSendNotification);
    inactif.setToggleState (true, juce::dontSendNotification);
    inactif.setEnabled (false);
    const auto imageActif = rendBouton (look, actif);
    const auto imageInactif = rendBouton (look, inactif);
    EXPECT_EQ (imageActif.getPixelAt (40, 15), imageInactif.getPixelAt (40, 15));
    expectCouleur (juce::Colour (couleurs::accent).withAlpha (0.3f), imageInactif.getPixelAt (40, 15), "fill");
    EXPECT_GT (imageActif.getPixelAt (40, 0).getRed(), imageInactif.getPixelAt (40, 0).getRed() + 60)
        << "the frame drops from 0.85 to 0.1";
}

TEST (Looks, PopupItemHighlightAndShortcutArea)
{
    LookZanto look;

    // A 20-pixel item: the highlight is 12 wide (x 4..15) and the text area empty.
    const auto etroit = rendItem (look, 20, true, false, "LONG TEXT", {});
    expectCouleur (juce::Colour (couleurs::creme), etroit.getPixelAt (4, 12), "highlight start");
    expectCouleur (juce::Colour (couleurs::creme), etroit.getPixelAt (15, 12), "highlight end");
    expectCouleur (kFondTest, etroit.getPixelAt (16, 12), "right of the highlight");
    expectCouleur (kFondTest, etroit.getPixelAt (3, 12), "left of the highlight");

    // A ticked item's shortcut ends 16 pixels further left than an unticked one's.
    const auto simple = rendItem (look, 200, false, false, {}, "X");
    const auto coche = rendItem (look, 200, false, true, {}, "X");
    const int finSimple = derniereColonneEclairee (simple, 200);
    const int finCoche = derniereColonneEclairee (coche, 181);   // left of the tick square
    ASSERT_GT (finSimple, 150);
    EXPECT_EQ (finSimple - finCoche, 16);
    // The tick: a 6 x 6 square at (width - 18, height / 2 - 3).
    expectCouleur (juce::Colour (couleurs::creme), coche.getPixelAt (182, 9), "tick");
    expectCouleur (juce::Colour (couleurs::creme), coche.getPixelAt (187, 14), "tick");
    expectCouleur (kFondTest, coche.getPixelAt (188, 12), "right of the tick");

    int largeur = 0, hauteur = 0;
    look.getIdealPopupMenuItemSize ({}, true, 20, largeur, hauteur);
    EXPECT_EQ (largeur, 50);
    EXPECT_EQ (hauteur, 9);
    look.getIdealPopupMenuItemSize ("ABC", false, 20, largeur, hauteur);
    EXPECT_EQ (hauteur, 24);
    EXPECT_EQ (largeur, look.getPopupMenuFont().getStringWidth ("ABC") + 64);
}

TEST (Looks, SettingsTickBoxAndComboBox)
{
    LookReglages look;
    juce::ToggleButton bouton;
    for (bool coche : { false, true })
    {
        juce::Image image (juce::Image::ARGB, 20, 20, true);
        juce::Graphics g (image);
        g.fillAll (kFondTest);
        look.drawTickBox (g, bouton, 0.0f, 0.0f, 20.0f, 20.0f, coche, true, false, false);
        expectCouleur (coche ? juce::Colour (couleurs::creme) : kFondTest, image.getPixelAt (10, 10), "centre");
        expectCouleur (kFondTest, image.getPixelAt (0, 0), "outside the box (inset 2.4)");
    }

    // With its button down the frame is full cream and 2 pixels wide.
    juce::ComboBox boite;
    boite.setBounds (0, 0, 100, 24);
    auto rend = [&] (bool enfonce) {
        juce::Image image (juce::Image::ARGB, 100, 24, true);
        juce::Graphics g (image);
        g.fillAll (kFondTest);
        look.drawComboBox (g, 100, 24, enfonce, 0, 0, 100, 24, boite);
        return image;
    };
    const auto bas = rend (true), haut = rend (false);
    expectCouleur (juce::Colour (couleurs::creme), bas.getPixelAt (1, 12), "pressed frame");
    EXPECT_GT (bas.getPixelAt (2, 12).getBrightness(), 0.4f) << "the second pixel of a 2-pixel frame";
    EXPECT_LT (haut.getPixelAt (2, 12).getBrightness(), 0.1f) << "a 1-pixel frame stops at x 1";
}

TEST (Looks, TheSymbolsOfTheBarAndMenusHaveGlyphsInTheWidgetFont)
{
    LookZanto look;
    for (int style : { (int) juce::Font::plain, (int) juce::Font::bold })
    {
        const auto police = look.polices->police (14.0f, style);
        EXPECT_TRUE (aTousLesGlyphes (police, symbolesInterface))
            << police.getTypefaceName() << " lacks one of " << symbolesInterface;
    }
    // Where the system's face lacks them, the embedded one has them all.
    const PolicesInterface secours (true);
    EXPECT_TRUE (secours.utiliseSecours());
    for (int style : { (int) juce::Font::plain, (int) juce::Font::bold })
    {
        const auto police = secours.police (14.0f, style);
        EXPECT_EQ (police.getTypefaceName(), "DejaVu Sans");
        EXPECT_FLOAT_EQ (police.getHeight(), 14.0f);
        EXPECT_TRUE (aTousLesGlyphes (police, symbolesInterface));
    }

    // The check itself tells a missing glyph from a drawn one.
    EXPECT_FALSE (aTousLesGlyphes (juce::Font (14.0f), juce::String::charToString ((juce::juce_wchar) 0x10fff0)));
    EXPECT_TRUE (aTousLesGlyphes (juce::Font (14.0f), "AZ09"));
    if (juce::Font::findAllTypefaceNames().contains ("JetBrains Mono"))   // a face without the star
    {
        EXPECT_FALSE (aTousLesGlyphes (juce::Font ("JetBrains Mono", 14.0f, juce::Font::bold),
                                       juce::String::fromUTF8 ("\xe2\x98\x85")));
    }
}

TEST (Looks, EveryComponentDropsTheEditorsLooksAtClose)
{
    AssertionWatch assertions;
    {
        EditorRig ferme;   // built and closed: no look goes while a component uses it
    }
    EXPECT_TRUE (assertions.collected().isEmpty()) << assertions.collected().joinIntoString ("\n");

    EditorRig rig;
    auto& e = *rig.editor;
    EXPECT_EQ (&e.boutonTheme.getLookAndFeel(), &e.lookOption);
    EXPECT_EQ (&e.boutonBarre ("barUndo")->getLookAndFeel(), &e.lookPrincipal);
    EXPECT_EQ (&e.barSave.getLookAndFeel(), &e.lookPrincipal);

    e.lacheLooks();
    std::function<void (juce::Component&)> verifie = [&] (juce::Component& c) {
        EXPECT_NE (&c.getLookAndFeel(), &e.lookPrincipal) << c.getName();
        EXPECT_NE (&c.getLookAndFeel(), &e.lookOption) << c.getName();
        for (auto* enfant : c.getChildren())
            verifie (*enfant);
    };
    verifie (e);
}

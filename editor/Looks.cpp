/*
 * Paints buttons, popup menus, combo boxes, tick boxes and alert boxes in three styles. The
 * constructors of LookZanto and LookReglages fill the colour table that framework components
 * consult, while the draw methods here take their colours straight from couleurs or, in
 * LookOption, from couleurTexte; a table change alone therefore does not alter what they paint.
 * The framework calls the font, size and text-position methods during layout and the draw methods
 * later, so the margins and fonts of both sides have to agree. Fonts come from polices throughout.
 */
#include "editor/Looks.h"

#include "editor/InterfaceTypeface.h"

namespace zanto::ui
{
namespace
{
// withAlpha replaces the alpha stored in the constant, so a colour without a second argument is
// always opaque.
juce::Colour c (juce::uint32 argb, float alpha = 1.0f) { return juce::Colour (argb).withAlpha (alpha); }

/** The local bounds moved by half a pixel and one pixel smaller, so a
    one-pixel outline falls on whole pixels. */
juce::Rectangle<float> cadreBouton (const juce::Component& b)
{
    // A 100 by 24 button gives 99 by 23 at (0.5, 0.5). A one-pixel stroke centred on that edge
    // covers 0 to 100 across and is not clipped by the component. The size is held at zero or
    // above for a button that has not been laid out.
    auto r = b.getLocalBounds().toFloat().translated (0.5f, 0.5f);
    return r.withSize (juce::jmax (0.0f, r.getWidth() - 1.0f), juce::jmax (0.0f, r.getHeight() - 1.0f));
}

// Strokes the open path a, b, d with b as the tip. The mitred joint keeps the tip sharp, and the
// caller picks how the two ends are capped.
void chevron (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, juce::Point<float> d,
              float epaisseur, juce::PathStrokeType::EndCapStyle bouts)
{
    juce::Path p;
    p.startNewSubPath (a);
    p.lineTo (b);
    p.lineTo (d);
    g.strokePath (p, juce::PathStrokeType (epaisseur, juce::PathStrokeType::mitered, bouts));
}

// Insets can exceed a very small component; the size then becomes zero instead of negative. The
// position is left as given.
juce::Rectangle<int> positif (int x, int y, int w, int h) { return { x, y, juce::jmax (0, w), juce::jmax (0, h) }; }

// The framework ids are set by name; their values are the ones the look was designed with.
static_assert (juce::ComboBox::backgroundColourId == 0x1000b00 && juce::ComboBox::textColourId == 0x1000a00
               && juce::ComboBox::outlineColourId == 0x1000c00 && juce::ComboBox::arrowColourId == 0x1000e00);
static_assert (juce::PopupMenu::backgroundColourId == 0x1000700 && juce::PopupMenu::textColourId == 0x1000600
               && juce::PopupMenu::highlightedBackgroundColourId == 0x1000900);
static_assert (juce::TextButton::buttonColourId == 0x1000100 && juce::TextButton::buttonOnColourId == 0x1000101
               && juce::TextButton::textColourOffId == 0x1000102 && juce::TextButton::textColourOnId == 0x1000103);
static_assert (juce::ResizableWindow::backgroundColourId == 0x1005700 && juce::Label::textColourId == 0x1000281);
static_assert (juce::ListBox::backgroundColourId == 0x1002800 && juce::ListBox::outlineColourId == 0x1002810
               && juce::ListBox::textColourId == 0x1002820);
static_assert (juce::ToggleButton::textColourId == 0x1006501 && juce::ToggleButton::tickColourId == 0x1006502
               && juce::ToggleButton::tickDisabledColourId == 0x1006503);
static_assert (juce::ScrollBar::thumbColourId == 0x1000400);
static_assert (juce::TextEditor::backgroundColourId == 0x1000200 && juce::TextEditor::textColourId == 0x1000201
               && juce::TextEditor::outlineColourId == 0x1000205 && juce::TextEditor::focusedOutlineColourId == 0x1000206);
static_assert (juce::AlertWindow::backgroundColourId == 0x1001800 && juce::AlertWindow::textColourId == 0x1001810
               && juce::AlertWindow::outlineColourId == 0x1001820);
} // namespace

using namespace couleurs;

// A button counts as lit through its toggle state or its "tenu" property. A property that was
// never set reads as false, so ordinary buttons need no setup.
bool estAllume (const juce::Button& bouton)
{
    return static_cast<bool> (bouton.getProperties()["tenu"]) || bouton.getToggleState();
}

//==============================================================================
LookZanto::LookZanto()
{
    setColour (juce::ComboBox::backgroundColourId, c (gris));
    setColour (juce::ComboBox::textColourId, c (sable));
    // Fully transparent because drawComboBox draws an underline of its own and no frame.
    setColour (juce::ComboBox::outlineColourId, juce::Colour (0x00000000));
    setColour (juce::PopupMenu::backgroundColourId, c (gris));
    setColour (juce::PopupMenu::textColourId, c (sable));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, c (accent, 0.35f));
    // Both stay transparent: drawButtonBackground ignores the colour the framework passes and
    // paints the button's states itself.
    setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));
    setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x00000000));
    setColour (juce::TextButton::textColourOffId, c (sable, 0.92f));
    setColour (juce::TextButton::textColourOnId, c (accent));
}

void LookZanto::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool survole, bool enfonce)
{
    const auto r = cadreBouton (b);
    const bool allume = estAllume (b);
    // Lit and pressed share one fill and come before hover, so a lit button does not change its
    // fill when the mouse passes over it.
    if (allume || enfonce)
    {
        g.setColour (c (accent, 0.3f));
        g.fillRoundedRectangle (r, 4.0f);
    }
    else if (survole)
    {
        g.setColour (c (sable, 0.1f));
        g.fillRoundedRectangle (r, 4.0f);
    }
    // Disabled is tested first and fades the outline even when the button is lit; the hue still
    // follows the lit state. Pressing alone fills the button but leaves the outline at 0.28.
    const float alpha = ! b.isEnabled() ? 0.1f : allume ? 0.85f : 0.28f;
    g.setColour (c (allume ? accent : sable, alpha));
    g.drawRoundedRectangle (r, 4.0f, 1.0f);
}

// The height argument is ignored, so the text keeps one size on tall and low buttons.
juce::Font LookZanto::getTextButtonFont (juce::TextButton&, int) { return polices->police (14.0f, juce::Font::bold); }

void LookZanto::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool, bool enfonce)
{
    g.setFont (getTextButtonFont (b, b.getHeight()));
    // A pressed or lit button keeps the full accent text even when disabled; only the unlit text
    // fades from 0.92 to 0.28.
    if (enfonce || estAllume (b))
        g.setColour (c (accent));
    else
        g.setColour (c (sable, b.isEnabled() ? 0.92f : 0.28f));
    g.drawText (b.getButtonText(), b.getLocalBounds(), juce::Justification::centred, true);
}

void LookZanto::drawPopupMenuBackground (juce::Graphics& g, int largeur, int hauteur)
{
    // The background goes first and the 2-pixel frame on top of it, since fillAll covers the whole
    // menu.
    g.fillAll (c (noir));
    g.setColour (c (creme));
    g.drawRect (0, 0, largeur, hauteur, 2);
}

void LookZanto::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& zone, bool separateur, bool actif,
                                   bool surligne, bool coche, bool sousMenu, const juce::String& texte,
                                   const juce::String& raccourci, const juce::Drawable*, const juce::Colour*)
{
    const int x = zone.getX(), y = zone.getY(), w = zone.getWidth(), h = zone.getHeight();
    if (separateur)
    {
        g.setColour (c (creme, 0.3f));
        g.fillRect (positif (x + 10, y + h / 2, w - 20, 1));
        return;
    }

    // A disabled row is never highlighted, even under the mouse. The highlight is an opaque light
    // bar, so the text has to turn dark with it.
    const bool eclaire = surligne && actif;
    juce::Colour couleur;
    if (eclaire)
    {
        g.setColour (c (creme));
        g.fillRect (positif (x + 4, y + 1, w - 8, h - 2));
        couleur = c (noir);
    }
    else
    {
        couleur = c (creme, actif ? 1.0f : 0.32f);
    }

    g.setColour (couleur);
    g.setFont (getPopupMenuFont());
    // The 12-pixel margins on both sides are the ones getIdealPopupMenuItemSize allows for; text
    // that is still too wide ends in an ellipsis.
    g.drawText (texte, positif (x + 12, y, w - 24, h), juce::Justification::centredLeft, true);

    // The tick is a 6 by 6 square in the text colour still set above, so it stays readable on the
    // highlight bar. It covers 18 to 12 pixels from the right edge.
    if (coche)
        g.fillRect (x + w - 18, y + h / 2 - 3, 6, 6);

    if (sousMenu)
    {
        const float cx = (float) (x + w), cy = (float) (y + h / 2);
        // Points right, with its tip 14 pixels from the row's right edge, in the same column as
        // the tick.
        chevron (g, { cx - 18.0f, cy - 5.0f }, { cx - 14.0f, cy }, { cx - 18.0f, cy + 5.0f },
                 2.0f, juce::PathStrokeType::square);
    }

    if (raccourci.isNotEmpty())
    {
        // The shortcut is right-aligned and gives way to a tick or arrow. In a row 200 wide it
        // ends at 188, or at 172 with a mark, whose column begins at 182.
        int largeurRaccourci = w - 24;
        if (coche || sousMenu)
            largeurRaccourci -= 16;
        // Set again because the shortcut is fainter than the row text, and dark when it lies on
        // the highlight bar.
        g.setColour (eclaire ? c (noir, 0.6f) : c (creme, 0.45f));
        g.setFont (polices->police (12.0f));
        g.drawText (raccourci, positif (x + 12, y, largeurRaccourci, h), juce::Justification::centredRight, true);
    }
}

void LookZanto::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& zone, const juce::String& nom)
{
    const int x = zone.getX(), y = zone.getY(), w = zone.getWidth(), h = zone.getHeight();
    g.setColour (c (creme, 0.55f));
    g.setFont (polices->police (12.0f, juce::Font::bold));
    // The text box starts 4 pixels lower and is 4 shorter, which moves the title down towards the
    // rule drawn under it in the same colour.
    g.drawText (nom.toUpperCase(), positif (x + 12, y + 4, w - 24, h - 4), juce::Justification::centredLeft, true);
    g.fillRect (positif (x + 10, y + h - 2, w - 20, 1));
}

// Used both to measure and to draw the rows; a different font in only one of the two places would
// cut texts or leave gaps.
juce::Font LookZanto::getPopupMenuFont() { return polices->police (14.0f, juce::Font::bold); }

void LookZanto::getIdealPopupMenuItemSize (const juce::String& texte, bool separateur, int, int& largeur, int& hauteur)
{
    // At 9 pixels high the separator's line falls on pixel 4 (9 / 2 rounded down), the exact
    // middle.
    if (separateur)
    {
        largeur = 50;
        hauteur = 9;
        return;
    }
    hauteur = 24;
    // Of the 64 extra pixels, 24 are the text margins of drawPopupMenuItem; the other 40 leave
    // room for a tick, an arrow or a short shortcut.
    largeur = getPopupMenuFont().getStringWidth (texte) + 64;
}

void LookZanto::drawComboBox (juce::Graphics& g, int largeur, int hauteur, bool enfonce, int, int, int, int,
                              juce::ComboBox& boite)
{
    // False means that only focus on the box itself counts, not focus on one of its children.
    if (boite.hasKeyboardFocus (false))
    {
        g.setColour (c (sable, 0.08f));
        g.fillRoundedRectangle (0.5f, 0.5f, (float) largeur - 1.0f, (float) hauteur - 1.0f, 4.0f);
    }
    // The underline is the only border: accent while pressed, faint otherwise.
    g.setColour (enfonce ? c (accent) : c (sable, 0.28f));
    g.fillRect (positif (2, hauteur - 2, largeur - 4, 1));

    g.setColour (c (sable, 0.65f));
    // The chevron's centre lies 12 pixels from the right edge, so its arms begin at 15.5.
    // positionComboBoxText has to end the text before that.
    const float cx = (float) largeur - 12.0f, cy = (float) hauteur * 0.5f;
    chevron (g, { cx - 3.5f, cy - 2.0f }, { cx, cy + 2.0f }, { cx + 3.5f, cy - 2.0f }, 1.4f, juce::PathStrokeType::butt);
}

juce::Font LookZanto::getComboBoxFont (juce::ComboBox&) { return polices->police (13.5f); }

void LookZanto::positionComboBoxText (juce::ComboBox& boite, juce::Label& etiquette)
{
    // Starting at 4 and 24 narrower than the box, the label ends 20 pixels from the right edge,
    // clear of the chevron.
    etiquette.setBounds (positif (4, 1, boite.getWidth() - 24, boite.getHeight() - 2));
    etiquette.setFont (getComboBoxFont (boite));
}

//==============================================================================
LookReglages::LookReglages()
{
    // A two-colour scheme, light on dark. States differ by swapping the two colours or by opacity:
    // 0.55 for resting outlines, full for the focused one, 0.32 for an inactive tick.
    setColour (juce::ResizableWindow::backgroundColourId, c (noir));
    setColour (juce::Label::textColourId, c (creme));
    setColour (juce::ComboBox::backgroundColourId, c (noir));
    setColour (juce::ComboBox::textColourId, c (creme));
    setColour (juce::ComboBox::arrowColourId, c (creme));
    setColour (juce::ListBox::backgroundColourId, c (noir));
    setColour (juce::ListBox::outlineColourId, c (creme, 0.55f));
    setColour (juce::ListBox::textColourId, c (creme));
    setColour (juce::TextButton::textColourOffId, c (creme));
    // Dark, because a button that is on is filled with the light colour.
    setColour (juce::TextButton::textColourOnId, c (noir));
    setColour (juce::ToggleButton::textColourId, c (creme));
    setColour (juce::ToggleButton::tickColourId, c (creme));
    setColour (juce::ToggleButton::tickDisabledColourId, c (creme, 0.32f));
    setColour (juce::ScrollBar::thumbColourId, c (creme, 0.45f));
    setColour (juce::TextEditor::backgroundColourId, c (noir));
    setColour (juce::TextEditor::textColourId, c (creme));
    setColour (juce::TextEditor::outlineColourId, c (creme, 0.55f));
    setColour (juce::TextEditor::focusedOutlineColourId, c (creme));
    setColour (juce::AlertWindow::backgroundColourId, c (noir));
    setColour (juce::AlertWindow::textColourId, c (creme));
    setColour (juce::AlertWindow::outlineColourId, c (creme));
}

void LookReglages::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool survole, bool enfonce)
{
    const auto r = cadreBouton (b);
    // Unlike LookZanto, this looks at the toggle state alone; the "tenu" property has no effect
    // here.
    if (enfonce || b.getToggleState())
    {
        g.setColour (c (creme));
        g.fillRect (r);
    }
    else if (survole)
    {
        g.setColour (c (creme, 0.12f));
        g.fillRect (r);
    }
    // Drawn after the fill, so the outline shows in every state and fades only when the button is
    // disabled.
    g.setColour (c (creme, b.isEnabled() ? 0.85f : 0.25f));
    g.drawRect (r, 1.0f);
}

juce::Font LookReglages::getTextButtonFont (juce::TextButton&, int) { return polices->police (13.0f, juce::Font::bold); }

void LookReglages::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool, bool enfonce)
{
    g.setFont (polices->police (13.0f, juce::Font::bold));
    // The same condition as the solid fill in drawButtonBackground. The two must change together,
    // or light text would land on the light fill and vanish.
    if (enfonce || b.getToggleState())
        g.setColour (c (noir));
    else
        g.setColour (c (creme, b.isEnabled() ? 1.0f : 0.32f));
    g.drawText (b.getButtonText(), b.getLocalBounds(), juce::Justification::centred, true);
}

void LookReglages::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h,
                                bool coche, bool actif, bool, bool)
{
    g.setColour (c (creme, actif ? 1.0f : 0.32f));
    // The inset is 12% of the width but at least one pixel. A 20 by 20 area gives 2.4 and a box of
    // 15.2; the tick below is then inset by 3.95 and measures about 7.3.
    const float i = juce::jmax (w * 0.12f, 1.0f);
    const juce::Rectangle<float> boite (x + i, y + i, juce::jmax (0.0f, w - 2.0f * i), juce::jmax (0.0f, h - 2.0f * i));
    g.drawRect (boite, 1.5f);
    // The mark is a filled square in the colour already set, so it fades with the frame when the
    // box is inactive.
    if (coche)
    {
        const float j = boite.getWidth() * 0.26f;
        g.fillRect (boite.getX() + j, boite.getY() + j, juce::jmax (0.0f, boite.getWidth() - 2.0f * j),
                    juce::jmax (0.0f, boite.getHeight() - 2.0f * j));
    }
}

void LookReglages::drawAlertBox (juce::Graphics& g, juce::AlertWindow& fenetre, const juce::Rectangle<int>& zoneTexte,
                                 juce::TextLayout& mise)
{
    // The whole window is filled first, which erases anything underneath; the frames and the text
    // must follow.
    const auto b = fenetre.getLocalBounds().toFloat();
    g.setColour (c (noir));
    g.fillRect (b);
    g.setColour (c (creme));
    g.drawRect (juce::Rectangle<float> (b.getX() + 0.5f, b.getY() + 0.5f, juce::jmax (0.0f, b.getWidth() - 1.0f),
                                        juce::jmax (0.0f, b.getHeight() - 1.0f)), 1.0f);
    // A second, fainter frame lies 4 pixels inside the first.
    g.setColour (c (creme, 0.25f));
    g.drawRect (juce::Rectangle<float> (b.getX() + 4.5f, b.getY() + 4.5f, juce::jmax (0.0f, b.getWidth() - 9.0f),
                                        juce::jmax (0.0f, b.getHeight() - 9.0f)), 1.0f);
    // The layout arrives already broken into lines for this area, so it is only drawn here, last
    // and on top of the frames.
    mise.draw (g, zoneTexte.toFloat());
}

int LookReglages::getAlertWindowButtonHeight() { return 26; }
// The title is one point larger than the message and button text; all three are bold.
juce::Font LookReglages::getAlertWindowTitleFont() { return polices->police (14.0f, juce::Font::bold); }
juce::Font LookReglages::getAlertWindowMessageFont() { return polices->police (13.0f, juce::Font::bold); }
juce::Font LookReglages::getAlertWindowFont() { return polices->police (13.0f, juce::Font::bold); }

void LookReglages::drawComboBox (juce::Graphics& g, int largeur, int hauteur, bool enfonce, int, int, int, int,
                                 juce::ComboBox& boite)
{
    const juce::Rectangle<float> r (0.5f, 0.5f, juce::jmax (0.0f, (float) largeur - 1.0f),
                                    juce::jmax (0.0f, (float) hauteur - 1.0f));
    // An opaque base first, so the focus tint is mixed with the dark colour and not with whatever
    // lies behind the box.
    g.setColour (c (noir));
    g.fillRect (r);
    // True also counts focus held by a child, such as the text label inside the box.
    if (boite.hasKeyboardFocus (true))
    {
        g.setColour (c (creme, 0.1f));
        g.fillRect (r);
    }
    // Pressed is tested before enabled and also doubles the frame to 2 pixels; otherwise the frame
    // is 0.7, or 0.25 when disabled.
    g.setColour (c (creme, enfonce ? 1.0f : boite.isEnabled() ? 0.7f : 0.25f));
    g.drawRect (r, enfonce ? 2.0f : 1.0f);

    g.setColour (c (creme));
    // The arms start 18 pixels from the right edge; the label set by positionComboBoxText ends at
    // 24.
    const float cx = (float) largeur - 14.0f, cy = (float) hauteur * 0.5f;
    chevron (g, { cx - 4.0f, cy - 2.5f }, { cx, cy + 2.5f }, { cx + 4.0f, cy - 2.5f }, 2.0f, juce::PathStrokeType::square);
}

juce::Font LookReglages::getComboBoxFont (juce::ComboBox&) { return polices->police (13.0f, juce::Font::bold); }

void LookReglages::positionComboBoxText (juce::ComboBox& boite, juce::Label& etiquette)
{
    etiquette.setBounds (positif (6, 1, boite.getWidth() - 30, boite.getHeight() - 2));
    // The same font as getComboBoxFont; both have to change together for the label to match it.
    etiquette.setFont (polices->police (13.0f, juce::Font::bold));
}

juce::Font LookReglages::getLabelFont (juce::Label&) { return polices->police (13.0f, juce::Font::bold); }

//==============================================================================
LookOption::LookOption() = default;

// Only the mouse-over state changes the look: the pressed argument is unnamed, and the toggle and
// enabled states are not read.
void LookOption::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool survole, bool)
{
    // Inset by 1 pixel at the sides and 2 at top and bottom: a 100 by 24 button paints 98 by 20,
    // so stacked buttons keep a gap.
    const auto l = b.getLocalBounds().toFloat();
    const juce::Rectangle<float> r (l.getX() + 1.0f, l.getY() + 2.0f, juce::jmax (0.0f, l.getWidth() - 2.0f),
                                    juce::jmax (0.0f, l.getHeight() - 4.0f));
    // Without the mouse over it the fill is transparent and paints nothing; the outline alone
    // marks the button.
    g.setColour (survole ? juce::Colours::white.withAlpha (0.1f) : juce::Colours::transparentBlack);
    g.fillRoundedRectangle (r, 4.0f);
    // withAlpha replaces any alpha couleurTexte has, so the outline's strength depends on hover
    // alone.
    g.setColour (couleurTexte.withAlpha (survole ? 0.9f : 0.45f));
    g.drawRoundedRectangle (r, 4.0f, 1.0f);
}

void LookOption::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool survole, bool)
{
    // Under the mouse the text turns near white whatever couleurTexte is; otherwise that colour is
    // used as it stands, its own alpha included.
    g.setColour (survole ? juce::Colours::white.withAlpha (0.92f) : couleurTexte);
    g.setFont (polices->police (11.5f, juce::Font::bold));
    g.drawText (b.getButtonText(), b.getLocalBounds(), juce::Justification::centred, true);
}
} // namespace zanto::ui

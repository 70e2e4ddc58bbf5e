#pragma once

#include "editor/InterfaceTypeface.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zanto::ui
{
/** The instrument's widget colours (ARGB). */
namespace couleurs
{
constexpr juce::uint32 gris = 0xff2e3034;
constexpr juce::uint32 sable = 0xffd8d4cb;
constexpr juce::uint32 accent = 0xfffd4633;
constexpr juce::uint32 noir = 0xff050505;
constexpr juce::uint32 creme = 0xfffffbd8;
} // namespace couleurs

/** The editor's main look: the dark-grey top-bar buttons, combo boxes and
    every popup menu of the editor. A button whose component property "tenu"
    is true (a bar command held from a shortcut or a learned controller) is
    drawn lit exactly like a toggled-on one. Message thread only. */
class LookZanto : public juce::LookAndFeel_V4
{
public:
    LookZanto();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& fond,
                               bool survole, bool enfonce) override;
    juce::Font getTextButtonFont (juce::TextButton&, int hauteur) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool survole, bool enfonce) override;

    void drawPopupMenuBackground (juce::Graphics&, int largeur, int hauteur) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& zone, bool separateur, bool actif,
                            bool surligne, bool coche, bool sousMenu, const juce::String& texte,
                            const juce::String& raccourci, const juce::Drawable* icone,
                            const juce::Colour* couleurTexte) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& zone,
                                     const juce::String& nom) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& texte, bool separateur, int hauteurStandard,
                                    int& largeur, int& hauteur) override;

    void drawComboBox (juce::Graphics&, int largeur, int hauteur, bool enfonce, int boutonX, int boutonY,
                       int boutonL, int boutonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    /** The widget typeface, chosen once for every look alive. */
    juce::SharedResourcePointer<PolicesInterface> polices;
};

/** The near-black and cream look of the naming and confirmation dialogs,
    alert windows and the standalone program's settings. One instance is
    shared by the editor's dialogs through a juce::SharedResourcePointer (so
    nothing outlives the framework when a plug-in is unloaded); the
    standalone's settings panel and window hold their own. */
class LookReglages : public LookZanto
{
public:
    LookReglages();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& fond,
                               bool survole, bool enfonce) override;
    juce::Font getTextButtonFont (juce::TextButton&, int hauteur) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool survole, bool enfonce) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float l, float h,
                      bool coche, bool actif, bool survole, bool enfonce) override;

    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& zoneTexte,
                       juce::TextLayout&) override;
    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    void drawComboBox (juce::Graphics&, int largeur, int hauteur, bool enfonce, int boutonX, int boutonY,
                       int boutonL, int boutonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    juce::Font getLabelFont (juce::Label&) override;
};

/** The look of the single LIGHT / DARK theme button: an outline and a text
    in one colour. */
class LookOption : public juce::LookAndFeel_V4
{
public:
    LookOption();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& fond,
                               bool survole, bool enfonce) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool survole, bool enfonce) override;

    juce::Colour couleurTexte { 0xff8d979f };
    juce::SharedResourcePointer<PolicesInterface> polices;
};

/** True when the button is drawn lit by LookZanto: toggled on, or marked
    held through its "tenu" property. */
bool estAllume (const juce::Button& bouton);

} // namespace zanto::ui

namespace zanto::ui::plaque
{
// The plate editor's code names the looks from its own namespace.
using ui::LookOption;
using ui::LookReglages;
using ui::LookZanto;
} // namespace zanto::ui::plaque

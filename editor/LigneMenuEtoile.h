#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zanto::ui
{
/** One preset row of the preset menu: a star column that marks or unmarks
    the preset as a favourite without closing the menu, the row's number
    and name, and a dot when it is the loaded preset. A click right of the
    star chooses the row; a right click closes the menu and then runs
    surClicDroit (posted, so whatever it opens comes after the menu has
    gone). The popup menu owns the row and destroys it when it closes, so
    neither callable may rely on the row: they are copied before they run.
    Message thread only. */
class LigneMenuEtoile : public juce::PopupMenu::CustomComponent
{
public:
    LigneMenuEtoile (juce::String texte, bool favori, bool courant);

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void getIdealSize (int& largeur, int& hauteur) override;

    /** The row text: the 1-based number with at least two digits, two blanks and the name in upper case. */
    static juce::String texteDe (int numero, const juce::String& nom);

    static constexpr int kFinEtoile = 25;   // x of the star column's right edge: clicks up to here toggle the star

    juce::String texte;
    bool favori = false;
    bool courant = false;
    std::function<void (bool favori)> surEtoile;
    std::function<void()> surClicDroit;

private:
    static juce::Font police();
};
} // namespace zanto::ui

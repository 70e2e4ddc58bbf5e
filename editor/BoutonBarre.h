#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zanto::ui::plaque
{
/** A top-bar button: a text button that carries the command name MIDI
    learn and shortcuts store, and a callback for a right press (which opens
    the learn menu instead of clicking). */
class BoutonBarre : public juce::TextButton
{
public:
    BoutonBarre() = default;

    juce::String nomCommande;
    std::function<void()> surClicDroit;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    bool pressionDroite = false;
};
} // namespace zanto::ui::plaque

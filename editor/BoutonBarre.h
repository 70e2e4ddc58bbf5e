#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zanto::ui::plaque
{
/** A top-bar button: a text button that carries the command name MIDI
    learn and shortcuts store, and a callback for a right press, which opens
    the command's learn menu instead of clicking the button. Message thread. */
struct BoutonBarre : public juce::TextButton
{
    juce::String nomCommande;            // empty until the editor names it
    std::function<void()> surClicDroit;  // run by a right press; empty until set

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
};
} // namespace zanto::ui::plaque

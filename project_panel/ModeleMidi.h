#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zanto::ui
{
class ProjetZanto;

/** The model of the MIDI page's profile list: the supplied profiles, then
    the saved ones, the one in use marked. A click only selects a row; a
    double-click loads its profile. Message thread. */
class ModeleMidi : public juce::ListBoxModel
{
public:
    explicit ModeleMidi (ProjetZanto& p) : panneau (p) {}
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;

private:
    ProjetZanto& panneau;
};
} // namespace zanto::ui

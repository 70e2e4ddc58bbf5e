#include "editor/PlaqueEditor.h"

// The LED model and the knob and badge painters. Until the LED model is
// here the plate's lamps stay dark, the knobs show no needle and the step
// keys no badge.
namespace zanto::ui::plaque
{
void PlaqueEditor::metAJourLeds() {}
void PlaqueEditor::metAJourLedsPas() {}
void PlaqueEditor::peintPotards (juce::Graphics&, juce::Rectangle<int>) {}
void PlaqueEditor::peintBadgePas (juce::Graphics&, const Pas&, juce::Rectangle<float>) {}
} // namespace zanto::ui::plaque

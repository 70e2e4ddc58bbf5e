#include "editor/ControlesFenetre.h"

namespace brevane
{
void ControlesFenetre::paint (juce::Graphics&) {}
} // namespace brevane

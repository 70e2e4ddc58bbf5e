#include "editor/LcdPageParts.h"
#include "editor/PlaqueEditor.h"

#include "engine/machines/MachineRegistry.h"
#include "processor/ZantoAudioProcessor.h"

// The GLOBAL page: the track's machine, its modulation assignments and its
// output, chosen with the arrows and ENTER or a click.
namespace zanto::ui::plaque
{
void PlaqueEditor::dessinePageGlobal (EcranLcd& e) const
{
    const int t = juce::jlimit (0, kTracksPerMotif - 1, processeur.uiTrack.load());
    titrePage (e, "GLOBAL T" + juce::String (t + 1));

    const auto& machine = machineInfo (usableMachineIndex (processeur.machineChoice[(size_t) t].load()));
    const juce::String items[3] = { "MACHINE " + machine.displayName, "ASSIGN", "OUTPUT" };
    lignesChoix (e, items, choixGlobal);
    indicePage (e, 36, 58, "CLICK OR ENTER");
}
} // namespace zanto::ui::plaque

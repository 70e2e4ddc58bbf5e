#include "editor/LcdTexts.h"
#include "editor/PlaqueEditor.h"

#include "engine/machines/MachineRegistry.h"
#include "processor/ZantoAudioProcessor.h"

/*  The save-sound dialog: the current track's sound written to the Sounds
    folder under a typed name. The result goes through resultatSauveSon, so
    tests can hand it a result as the dialog would. */
namespace zanto::ui::plaque
{
void PlaqueEditor::promptAndSaveSound (int piste)
{
    const int t = juce::jlimit (0, kTracksPerMotif - 1, piste);
    const auto& machine = machineInfo (usableMachineIndex (processeur.machineChoice[(size_t) t].load()));
    auto w = fenetreDialogue ("Sound", "Sound name (track " + juce::String (t + 1) + ", " + machine.displayName + "):", "Save");
    w->addTextEditor ("name", {}, {}, false);
    juce::Component::SafePointer<PlaqueEditor> moi (this);
    ouvreDialogue (std::move (w), "name", [moi, t] (int code, const juce::String& texte) { moi->resultatSauveSon (code, t, texte); });
}

void PlaqueEditor::resultatSauveSon (int code, int piste, const juce::String& texte)
{
    if (code != 1)
        return;
    const auto nom = texte.trim();
    // An empty name or a failed write shows nothing and changes nothing.
    if (nom.isNotEmpty() && processeur.saveSound (piste, nom))
        afficheStatut ("SAVED " + texteAfficheable (nom).substring (0, 5));
}
} // namespace zanto::ui::plaque

#include "editor/LcdTexts.h"
#include "editor/PlaqueEditor.h"

#include "engine/machines/MachineRegistry.h"
#include "processor/ZantoAudioProcessor.h"

namespace zanto::ui::plaque
{
juce::Rectangle<float> PlaqueEditor::zoneEcran() const noexcept
{
    static const Control* const ecran = trouveControle ("display");
    return juce::Rectangle<float> ((float) ecran->x, (float) ecran->y, (float) ecran->w, (float) ecran->h).reduced (4.0f);
}

bool PlaqueEditor::pixelEcranSous (juce::Point<float> p, juce::Point<float>& lcd) const noexcept
{
    const auto zone = zoneEcran();
    if (zone.isEmpty() || p.x < zone.getX() || p.y < zone.getY() || p.x >= zone.getRight() || p.y >= zone.getBottom())
        return false;
    lcd = { (p.x - zone.getX()) / (zone.getWidth() / 128.0f), (p.y - zone.getY()) / (zone.getHeight() / 64.0f) };
    return true;
}

const Control* PlaqueEditor::potardEcranSous (juce::Point<float> p) const noexcept
{
    if (vueSong || modeSample || navigateurSons || menuGlobal || modeLongueur || modeTempo || choixMachine)
        return nullptr;
    juce::Point<float> lcd;
    if (! pixelEcranSous (p, lcd) || lcd.x < 47.0f || lcd.x >= 127.0f)
        return nullptr;
    const int colonne = juce::jlimit (0, 3, (int) ((lcd.x - 47.0f) / 20.0f));
    const int potard = (lcd.y >= 32.0f ? 4 : 0) + colonne + 1;
    return trouveControle ("data" + juce::String (potard));
}

bool PlaqueEditor::clavierPasLibre() const noexcept
{
    return banqueTenue < 0 && ! (vueSong && songExtra) && processeur.arpPageOn.load() == 0 && ! modeLongueur;
}

bool PlaqueEditor::estPisteDrums (int piste) const
{
    static const int drums = findMachine ("dp_bbox");
    const int t = juce::jlimit (0, kTracksPerMotif - 1, piste);
    return drums >= 0 && usableMachineIndex (processeur.machineChoice[(size_t) t].load()) == drums;
}

int PlaqueEditor::nombrePasEdites() const noexcept
{
    if (pasOuvert < 0)
        return 0;
    return juce::jmax (1, juce::countNumberOfBits ((juce::uint64) pasTenus));
}

juce::String PlaqueEditor::texteNotePiste (int piste, int note) const
{
    if (! estPisteDrums (piste))
        return nomNote (note);
    const auto banque = processeur.getTrackBank (juce::jlimit (0, kTracksPerMotif - 1, piste));
    return texteAfficheable (nomPad (juce::jlimit (0, 127, note), banque.get()));
}
} // namespace zanto::ui::plaque

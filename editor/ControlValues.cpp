/*
 * Links panel controls to the processor's parameters and works out the position each knob should
 * show. The parameter lookup follows the current track and knob assignment at the moment of the
 * call, so its result should not be kept across a change of either. The value lookup puts special
 * pages and step locks ahead of that parameter.
 */
#include "editor/PlaqueEditor.h"

#include "engine/ParamSlots.h"
#include "processor/ZantoAudioProcessor.h"

namespace zanto::ui::plaque
{
namespace
{
/** 1..8 for "data1".."data8", 0 otherwise. */
int numeroPotard (const Control* c)
{
    const juce::String n (c->name);
    if (n.length() != 5 || ! n.startsWith ("data"))
        return 0;
    const int k = n.getTrailingIntValue();
    return k >= 1 && k <= 8 ? k : 0;
}
} // namespace

juce::RangedAudioParameter* PlaqueEditor::parametreDuControle (const Control* c) const
{
    if (c == nullptr)
        return nullptr;
    juce::String id;
    const juce::String n (c->name);
    if (const int k = numeroPotard (c); k > 0)
        id = processeur.getKnobParamId (k - 1);
    else if (n == "level")
        id = paramIdLev (processeur.uiTrack.load());
    else if (n == "master")
        id = "kit_lev";
    return id.isEmpty() ? nullptr : processeur.parameters.getParameter (id);
}

// Returns -1 when there is no position to show; parameter values are normalised to 0..1, so the
// two cannot be confused. Level and master skip the numbered-knob cases and go straight to their
// parameter.
float PlaqueEditor::valeurDuControle (const Control* c) const
{
    if (c == nullptr || c->kind != kindKnob)
        return -1.0f;
    if (const int k = numeroPotard (c); k > 0)
    {
        if (processeur.isKnobUnused (k - 1))
            return -1.0f;
        if (processeur.arpPageOn.load() != 0 || processeur.transpPageOn.load() != 0)
            return processeur.getSpecialKnobValue (k - 1);
        if (pasOuvert >= 0 && processeur.pageMode.load() < 0)
        {
            // The open step's lock, as the knob would sit when the step plays.
            const int piste = juce::jlimit (0, 5, processeur.uiTrack.load());
            // Lock targets count eight knobs per page: page 2 with data3 gives 2 * 8 + 3 - 1 = 18.
            // The clamps cap the result at 55, which fits the uint8_t cast. Without a matching
            // lock, the parameter's own value is used below.
            const int cible = juce::jlimit (0, 6, processeur.uiPage.load()) * 8 + k - 1;
            const auto& pas = motifAffiche->tracks[piste].steps[juce::jlimit (0, 63, pasOuvert)];
            if (const auto* verrou = findStepLock (pas, (uint8_t) cible))
                return valeurVerrou (piste, *verrou);
        }
    }
    if (auto* p = parametreDuControle (c))
        return p->getValue();
    return -1.0f;
}
} // namespace zanto::ui::plaque

/*
 * Copies one display model into another field by field and packs a step's badges into a single
 * word, so that the editor can keep the previous tick's picture and compare it with the new one by
 * value.
 */
#include "editor/DisplayModel.h"

#include <algorithm>
#include <cstring>

namespace zanto::ui::plaque
{
void copieEcran (ModeleAffichage& modele, const EcranLcd& ecran)
{
    auto& e = modele.ecran;
    std::memcpy (e.pixels, ecran.pixels, sizeof (e.pixels));
    std::memcpy (e.couverts, ecran.couverts, sizeof (e.couverts));
    e.gras = ecran.gras;
    e.txt = ecran.txt;
    e.enregistreTraces = ecran.enregistreTraces;
    e.traces = ecran.traces;   // vector assignment keeps the capacity it has
    e.imbrication = ecran.imbrication;
}

void copieModele (ModeleAffichage& vers, const ModeleAffichage& depuis)
{
    // memcpy must not be given overlapping source and destination, so copying a model onto itself
    // stops here.
    if (&vers == &depuis)
        return;
    copieEcran (vers, depuis.ecran);
    std::memcpy (vers.couleursLed, depuis.couleursLed, sizeof (vers.couleursLed));
    std::memcpy (vers.valeursPotards, depuis.valeursPotards, sizeof (vers.valeursPotards));
    std::memcpy (vers.motsPas, depuis.motsPas, sizeof (vers.motsPas));
    vers.nomAppuye = depuis.nomAppuye;
    vers.ligneSurvol = depuis.ligneSurvol;
    vers.pasOuvertVisible = depuis.pasOuvertVisible;
    vers.ligneFlash = depuis.ligneFlash;
    vers.couleurFlash = depuis.couleurFlash;
    vers.rechargeAppuye = depuis.rechargeAppuye;
    vers.rechargeSurvole = depuis.rechargeSurvole;
    vers.fonctionActive = depuis.fonctionActive;
    vers.themeSombre = depuis.themeSombre;
    vers.fillActif = depuis.fillActif;
    vers.effacementActif = depuis.effacementActif;
}

void remplitValeurs (ModeleAffichage& modele, float v) noexcept
{
    std::fill (std::begin (modele.valeursPotards), std::end (modele.valeursPotards), v);
}

uint16_t motDuPas (bool mute, bool accent, int ratchet, int condition) noexcept
{
    // The ratchet is clamped to at least 1, so a plain step packs to 1 << 2 = 4, which is
    // kMotPasSansBadge. An accented step with ratchet 3 and condition 2 gives 2 | 12 | 128 = 142.
    return (uint16_t) ((mute ? 1 : 0) | (accent ? 2 : 0) | (std::clamp (ratchet, 1, 15) << 2)
                       | (std::clamp (condition, 0, 31) << 6));
}
} // namespace zanto::ui::plaque

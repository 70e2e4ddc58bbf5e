/*
 * Hands out one function-local static registry, and empties its Link slots together with their
 * owner.
 */
#include "Crochets.h"

namespace zanto
{

void Crochets::clearLinkHooks()
{
    linkDisponible = nullptr;
    linkActif = nullptr;
    activerLink = nullptr;
    nombrePairsLink = nullptr;
    linkHooksOwner = nullptr;
}

Crochets& crochets()
{
    static Crochets registry;
    return registry;
}

} // namespace zanto

#pragma once

#include <functional>

namespace juce
{
class Component;
}

namespace zanto
{

/** The process-wide registry of hooks through which the standalone window,
    the processor and the panel editor reach one another without knowing
    each other's types.

    Slots 0 to 2 belong to the standalone window (options menu, minimise,
    close); slots 3 to 6 to the processor that runs in the standalone program
    (Ableton Link available, on, switch it, peer count). The plug-in fills no
    slot, so an editor that finds the slots empty behaves as a plug-in editor;
    a filled slot 2 tells it that it lives in the standalone window.

    Threads: message thread only; the registry takes no lock. A caller tests
    a slot before calling it: an empty slot means the service is not offered.
    The standalone window empties every slot by move-assigning an empty
    registry before it deletes its processor. */
struct Crochets
{
    std::function<void (juce::Component*)> menuOptions;  // 0: show the options menu at a component
    std::function<void()> minimiseFenetre;               // 1: minimise the standalone window
    std::function<void()> fermeFenetre;                  // 2: close the window (saves and quits)
    std::function<bool()> linkDisponible;                // 3: Ableton Link sync is available
    std::function<bool()> linkActif;                     // 4: Ableton Link sync is on
    std::function<void (bool)> activerLink;              // 5: switch Ableton Link sync on or off
    std::function<int()> nombrePairsLink;                // 6: number of Link peers

    /** The processor whose hooks fill slots 3 to 6, null when none. Slots
        3 to 6 capture that processor, so it empties them (clearLinkHooks)
        before it is destroyed, unless a later processor has replaced them. */
    const void* linkHooksOwner = nullptr;

    /** Empties slots 3 to 6 and forgets their owner. */
    void clearLinkHooks();
};

/** The one registry of the process: built on first use with every slot
    empty, destroyed at exit. */
Crochets& crochets();

} // namespace zanto

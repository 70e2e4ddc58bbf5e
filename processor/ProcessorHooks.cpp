#include "Crochets.h"
#include "ZantoAudioProcessor.h"

namespace zanto
{

// The standalone options menu reaches this processor's Ableton Link
// controls through slots 3 to 6. Installing replaces whatever they held, so
// a second prepareToPlay binds them to this processor again.
void ZantoAudioProcessor::installCrochets()
{
    // The registry takes no lock: the standalone starts audio, and so calls
    // this, on the message thread, where the window and the editor use it.
    JUCE_ASSERT_MESSAGE_THREAD

    auto& hooks = crochets();

    hooks.linkDisponible = [] { return true; };
    hooks.linkActif = [this] { return abletonSync.load(); };

    hooks.activerLink = [this] (bool on) { setAbletonLinkEnabled (on); };
    hooks.nombrePairsLink = [this] { return abletonLink.numPeers(); };

    hooks.linkHooksOwner = this;
}

// Slots 3 to 6 capture this processor: they go with it, unless a later
// processor has installed its own since.
void ZantoAudioProcessor::releaseCrochets()
{
    auto& hooks = crochets();

    if (hooks.linkHooksOwner == this)
        hooks.clearLinkHooks();
}

} // namespace zanto

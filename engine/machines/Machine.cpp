/*
 * Supplies the defaults for the optional parts of the interface, so a plain mono generator
 * overrides only the pure virtual calls. Setters ignore their argument and queries answer false.
 */
#include "Machine.h"

#include <algorithm>

namespace zanto
{

void Machine::setNote (int) {}
void Machine::setBank (std::shared_ptr<Banque>) {}
void Machine::setGate (bool) {}
void Machine::setSyncFrequency (float) {}
void Machine::setTempo (float) {}
void Machine::setExternalInput (const float*, const float*) {}
bool Machine::consumesPreviousTrack() const { return false; }
bool Machine::isEffect() const { return false; }
// Both calls are virtual, so a machine that overrides either one is ordered after its sources
// without overriding this too.
bool Machine::readsOtherTracks() const { return isEffect() || consumesPreviousTrack(); }
bool Machine::isStereo() const { return false; }
bool Machine::hasKitFx() const { return false; }
bool Machine::kitFxRinging() const { return false; }
void Machine::processKitFx (float*, float*, int) {}

void Machine::processEffect (const float*, const float*, float* outLeft, float* outRight, int n)
{
    if (n <= 0)
        return;

    // Overwrites rather than adds, so nothing stale in the output buffers is heard.
    std::fill (outLeft, outLeft + n, 0.0f);
    std::fill (outRight, outRight + n, 0.0f);
}

void Machine::renderStereo (float* left, float* right, int n)
{
    if (n <= 0)
        return;

    render (left, n);
    std::copy (left, left + n, right);
}

} // namespace zanto

/*
 * Renders a machine offline block by block and supplies the reference pitches to check it against.
 * Starting a render prepares the machine and plays a note, then hands over to the continuing loop,
 * which can be called again for later samples of the same note.
 */
#include "Render.h"

#include "engine/machines/Machine.h"

#include <algorithm>
#include <cmath>

namespace zanto::test
{

float noteToHz (float midiNote)
{
    return 440.0f * std::pow (2.0f, (midiNote - 69.0f) / 12.0f);
}

float tunedPitch (float frequencyHz, float tuneKnob)
{
    // Knob 0 gives -1, a full 100 cents down; 127 gives 63 / 64, about 98.4 cents up.
    const float b = std::min (1.0f, (tuneKnob - 64.0f) / 64.0f);
    return frequencyHz * std::pow (2.0f, b * 100.0f / 1200.0f);
}

Audio continueMachine (Machine& machine, const MachineRender& spec, int numSamples)
{
    Audio audio;
    audio.sampleRate = spec.sampleRate;
    audio.left.assign (static_cast<size_t> (numSamples), 0.0f);
    audio.right.assign (static_cast<size_t> (numSamples), 0.0f);

    for (int start = 0; start < numSamples; start += spec.blockSize)
    {
        // The last block may be short: 1000 samples in blocks of 256 end with one of 232. The
        // block size must be above zero for the loop to advance.
        const int n = std::min (spec.blockSize, numSamples - start);

        // The hook runs before the knobs are read, so changes it makes to spec.knobs reach this
        // same block. Its index counts from the start of this call, not of the note.
        if (spec.beforeBlock)
            spec.beforeBlock (start);

        for (int k = 0; k < 8; ++k)
            machine.setParam (k, spec.knobs[static_cast<size_t> (k)]);

        if (spec.stereo)
            machine.renderStereo (audio.left.data() + start, audio.right.data() + start, n);
        else
            machine.render (audio.left.data() + start, n);
    }

    if (! spec.stereo)
        audio.right = audio.left;

    return audio;
}

Audio renderMachine (Machine& machine, const MachineRender& spec)
{
    machine.prepare (spec.sampleRate, spec.blockSize);

    // The knobs go in before noteOn, so the note starts with their values already set.
    for (int k = 0; k < 8; ++k)
        machine.setParam (k, spec.knobs[static_cast<size_t> (k)]);

    machine.noteOn (spec.frequencyHz, spec.velocity);
    return continueMachine (machine, spec, spec.numSamples);
}

} // namespace zanto::test

#pragma once

#include "PatternRig.h"

#include "engine/ParamSlots.h"
#include "engine/machines/MachineRegistry.h"

#include <gtest/gtest.h>

namespace zanto::test
{

/** Puts registry entry `machine` on a track as a user does: the machine
    choice, a timer step that posts the machine, the block that hands it
    over, and a timer step that frees the old one. */
inline void playMachine (ProcessorRig& rig, int track, int machine)
{
    rig.setParameter (trackMachineId (track), (float) machine);
    rig.processor->updateTrackMachines();
    rig.processBlock();
    rig.processor->updateTrackMachines();
    ASSERT_EQ (rig.processor->mixer.chains[(size_t) track].machineIndex.load(), machine) << machineInfo (machine).id;
}

/** Every host parameter's normalised value, in the tree's order. */
inline std::vector<float> parameterValues (ZantoAudioProcessor& p)
{
    std::vector<float> values;

    for (auto* parameter : p.getParameters())
        values.push_back (parameter->getValue());

    return values;
}

/** The identifiers of the host parameters, in the same order. */
inline juce::StringArray parameterIds (ZantoAudioProcessor& p)
{
    juce::StringArray ids;

    for (auto* parameter : p.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            ids.add (withId->getParameterID());
        else
            ids.add ({});

    return ids;
}

} // namespace zanto::test

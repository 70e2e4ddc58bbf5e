#pragma once

#include <vector>

/*  The renders of the null tests, compiled twice: once against today's
    engine (namespace zanto) and once, with the macro zanto renamed, against
    the engine as it was before the speed work (namespace zanto_before). The
    two builds take the same inputs and play the same events, so any
    difference between their outputs comes from the engine alone.

    Only standard types cross between the two builds.
*/

namespace nulltest
{

/** What one render plays. */
struct Case
{
    int machine = 0;         // registry index (machine renders)
    int layout = 0;          // chain layout (chain renders)
    int knobSet = 0;         // 0 the registry defaults, then fixed sets (machine renders)
    double sampleRate = 48000.0;
    int blockSize = 256;
};

/** The output of a render: left then right, each numSamples long. */
struct Output
{
    int numSamples = 0;
    std::vector<float> left, right;
};

/** Knob sets per machine after the defaults (the same for every machine). */
constexpr int kNumKnobSets = 6;

/** Track layouts of the chain renders. */
constexpr int kNumLayouts = 3;

} // namespace nulltest

#define ZANTO_NULL_RENDERS(ns)                                        \
    namespace ns::nulltest                                            \
    {                                                                 \
    ::nulltest::Output renderMachine (const ::nulltest::Case&);      \
    ::nulltest::Output renderChain (const ::nulltest::Case&);        \
    }

ZANTO_NULL_RENDERS (zanto)
ZANTO_NULL_RENDERS (zanto_before)

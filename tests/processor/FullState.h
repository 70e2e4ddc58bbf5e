#pragma once

#include "processor/ZantoAudioProcessor.h"

namespace zanto::test
{

/** Fills a processor to the limit of what its state can hold, so that its
    state is the largest the instrument writes: all 128 patterns with 64
    steps on each of the six tracks and 32 locks on every step, every field
    away from its default and written at its longest (numbers in the
    longest text the framework gives a value of 0..1); all 200 song rows;
    every learn slot and shortcut bound under names of 255 characters that
    are each escaped in the file; six bank names as long.

    Message thread, like the state itself. Shared by the tests and the
    benchmark of a full state. */
void fillToTheLimit (ZantoAudioProcessor& processor);

} // namespace zanto::test

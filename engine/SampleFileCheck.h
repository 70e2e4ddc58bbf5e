#pragma once

#include <juce_core/juce_core.h>

namespace zanto
{

/** Checks the header of a WAV, RF64 or AIFF file before the framework's
    reader parses it. User sample files are outside input, and those readers
    trust their headers: they allocate the declared size of some metadata
    chunks before reading them (a few bytes can ask for gigabytes), divide by
    the header's rate for odd bit depths and add 64-bit chunk sizes without
    overflow checks.

    A file passes when every chunk other than the audio data fits in the file,
    an RF64 size table claims no more than the file holds, and every format
    chunk gives 1..64 channels, a rate of 1 kHz..384 kHz and 8, 16, 24 or 32
    bits. A file that is neither RIFF nor AIFF fails. Message thread (reads
    the file). */
bool isSampleFileHeaderSane (const juce::File& file);

} // namespace zanto

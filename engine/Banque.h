#pragma once

#include <string>
#include <vector>

namespace zanto
{

/** One mono sample of a bank. The bank (or the built-in sample memory)
    owns the data, which stays valid as long as the bank lives. */
struct Echantillon
{
    std::string name;             // display name, UTF-8
    const float* data = nullptr;  // first of `length` floats, nominally -1..1
    int length = 0;
    double sampleRate = 0.0;      // the rate the sample was recorded at
};

/** A named set of up to 24 samples that ZO-RUZUR plays, index 0 on the
    first pad. A bank never changes once built: it is made and shared
    through a std::shared_ptr, and a rescan builds new banks while tracks
    still playing the old ones keep them alive.

    Threads: built on the message thread; the audio thread only reads it. */
class Banque
{
public:
    std::string name;
    std::vector<Echantillon> samples;

    /** The sample data of a user bank, one vector per sample in the same
        order, each one value longer than its sample (a trailing 0). Empty
        for the built-in bank, whose samples point into the built-in memory. */
    std::vector<std::vector<float>> storage;
};

} // namespace zanto

#pragma once

#include "Banque.h"

#include <memory>

namespace zanto
{

/** One row of the built-in drum table: offset and length in samples of the
    built-in sample memory, at 32000 Hz. */
struct RomSound
{
    const char* name;
    int firstSample;
    int length;
};

constexpr int kRomSoundCount = 24;
constexpr int kRomSampleCount = 271694;   // the rows below tile it without gaps
constexpr double kRomSampleRate = 32000.0;
constexpr float kRomScale = 1.0f / 2047.0f; // 0.0004885198: 12-bit values to -1..1

inline constexpr RomSound romSounds[kRomSoundCount] = {
    { "BD1",       0, 12800 }, { "SD1",   12800,  7040 }, { "TOM1",  19840, 11200 },
    { "TOM2",  31040,  9600 }, { "BONG",  40640,  5760 }, { "CLAP",  46400, 10240 },
    { "RIM",   56640,  2560 }, { "COWB",  59200,  9600 }, { "CHH",   68800,  1600 },
    { "OHH",   70400, 11200 }, { "RIDE",  81600, 28486 }, { "CRSH", 110086, 34267 },
    { "BD2",  144353, 11200 }, { "SD2",  155553,  8000 }, { "TIMB", 163553,  8000 },
    { "AGGO", 171553, 12800 }, { "TIMP", 184353, 25600 }, { "SNAP", 209953,  3200 },
    { "WOOD", 213153,  1466 }, { "TRIA", 214619, 31795 }, { "SHAK", 246414,  4480 },
    { "MARA", 250894,  3200 }, { "WHIS", 254094, 14400 }, { "BLIP", 268494,  3200 },
};

/** The embedded resources of the engine. "drums_bin" gives its data and sets
    size to its byte count (543388); any other name, null or empty, gives
    null and size 0. Any thread. */
const char* findNamedResource (const char* name, int& size);

/** The built-in sample memory: kRomSampleCount floats decoded from
    "drums_bin" on the first call and kept until the process ends. Values the
    resource lacks stay silent. Any thread (thread-safe static). */
const float* drumRomSamples();

/** A new bank named "ROM" with the 24 built-in sounds, pointing into the
    built-in sample memory. */
std::shared_ptr<Banque> makeRomBank();

/** The process-wide "ROM" bank, made on the first call; every call shares
    the same bank. Any thread (thread-safe static). */
std::shared_ptr<Banque> romBank();

} // namespace zanto

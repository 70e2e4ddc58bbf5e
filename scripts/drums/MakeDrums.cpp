// Writes the built-in drum sounds to the file named on the command line
// (resources/drums.bin in the source tree), so the committed resource can be
// rebuilt after a change to the synthesis.

#include "DrumSynth.h"

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <output file>\n", argv[0]);
        return 2;
    }

    const auto bytes = zanto::drums::synthesiseDrumBytes();
    std::FILE* file = std::fopen (argv[1], "wb");

    if (file == nullptr)
    {
        std::fprintf (stderr, "cannot write %s\n", argv[1]);
        return 1;
    }

    const bool written = std::fwrite (bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose (file) == 0;
    return written && closed ? 0 : 1;
}

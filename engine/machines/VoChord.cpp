#include "VoChord.h"

#include "engine/ParamSlots.h"

#include <algorithm>
#include <cmath>

namespace zanto
{

namespace
{
struct ChordShape
{
    int count;
    int notes[4]; // semitones above the played note
};

constexpr ChordShape kChordShapes[VoChord::kNumChords] = {
    { 0, {} },               // OFF
    { 2, { 0, 12 } },        // OCT
    { 3, { 0, 7, 12 } },     // 5TH
    { 3, { 0, 4, 7 } },      // MAJ
    { 3, { 0, 3, 7 } },      // MIN
    { 3, { 0, 2, 7 } },      // SUS2
    { 3, { 0, 5, 7 } },      // SUS4
    { 3, { 0, 3, 6 } },      // DIM
    { 3, { 0, 4, 8 } },      // AUG
    { 4, { 0, 4, 7, 9 } },   // MAJ6
    { 4, { 0, 3, 7, 9 } },   // MIN6
    { 4, { 0, 4, 7, 10 } },  // DOM7
    { 4, { 0, 4, 7, 11 } },  // MAJ7
    { 4, { 0, 3, 7, 10 } },  // MIN7
    { 4, { 0, 3, 6, 10 } },  // M7B5
    { 4, { 0, 4, 7, 14 } },  // ADD9
};

constexpr float kInnerVoices = 44.0f; // VOIC "2" for the OFF chord
} // namespace

int VoChord::chordNotes (int chord, int inversion, int (&notes)[4]) noexcept
{
    const auto& shape = kChordShapes[std::clamp (chord, 0, kNumChords - 1)];
    const int count = shape.count;

    for (int i = 0; i < 4; ++i)
        notes[i] = i < count ? shape.notes[i] : 0;

    // Each inversion lifts the lowest note an octave; a chord of n notes
    // has at most n - 1 of them.
    const int raises = count < 2 ? 0 : std::min (std::clamp (inversion, 0, kNumInversions - 1), count - 1);

    for (int r = 0; r < raises; ++r)
    {
        int lowest = 0;
        for (int i = 1; i < count; ++i)
            if (notes[i] < notes[lowest])
                lowest = i;

        notes[lowest] += 12;
    }

    std::sort (notes, notes + count);
    return count;
}

void VoChord::prepare (double sampleRate, int maxBlockSize)
{
    robo.prepare (sampleRate, maxBlockSize);
    clearKnobs();
    buildChord();
}

void VoChord::reset()
{
    robo.reset();
    clearKnobs();
    buildChord();
}

void VoChord::clearKnobs() noexcept
{
    for (auto& k : knobValues)
        k = 0.0f;

    knobValues[7] = 64.0f; // TUNE centre
}

void VoChord::setParam (int knob, float value)
{
    if (knob < 0 || knob > 7)
        return;

    storeKnobValue (knobValues, knob, value);

    if (knob == 2 || knob == 3)
        buildChord();
    else
        robo.setParam (knob, knobValues[knob]); // VOWL, MODE, CHOR, TUNE reach the inner VO-ROM; RTYP, RBO stay in the robot
}

void VoChord::buildChord() noexcept
{
    int notes[4];
    const int count = chordNotes (knobChoiceIndex (knobValues[2], kNumChords),
                                  knobChoiceIndex (knobValues[3], kNumInversions), notes);
    float ratios[4] {};

    for (int i = 0; i < count; ++i)
        ratios[i] = std::exp2 ((float) notes[i] / 12.0f);

    robo.inner().setChord (ratios, count);

    // The chord takes the places of GRIT and VOIC: they are fixed inside.
    robo.setParam (2, 0.0f);
    robo.setParam (3, kInnerVoices);
}

} // namespace zanto

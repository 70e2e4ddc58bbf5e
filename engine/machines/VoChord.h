#pragma once

#include "Machine.h"
#include "VoRobo.h"

namespace zanto
{

/** VO-CHORD: a VO-ROBO whose inner VO-ROM plays a chord, up to four voices
    on the notes of one of 16 chord shapes, with an inversion.

    Knobs: 0 VOWL, 1 MODE, 2 CHRD chord shape (OFF, OCT, 5TH, MAJ, MIN, SUS2,
    SUS4, DIM, AUG, MAJ6, MIN6, DOM7, MAJ7, MIN7, M7B5, ADD9), 3 INVR
    inversion (ROOT, 1ST, 2ND, 3RD; at most one fewer than the chord's
    notes), 4 RTYP and 5 RBO (the robot stage), 6 CHOR, 7 TUNE. The inner
    GRIT is 0 and VOIC 44, so OFF plays two voices detuned by the fixed DETN.

    Threads: prepare() on the message thread; everything else on the audio
    thread, without allocating. */
class VoChord final : public Machine
{
public:
    VoChord() = default;

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    void setParam (int knob, float value) override;
    void noteOn (float frequencyHz, float velocity) override { robo.noteOn (frequencyHz, velocity); }
    void noteOff() override { robo.noteOff(); }
    void setFrequency (float frequencyHz) override { robo.setFrequency (frequencyHz); }
    void setTempo (float bpm) override { robo.setTempo (bpm); }
    void setExternalInput (const float* left, const float* right) override { robo.setExternalInput (left, right); }
    bool consumesPreviousTrack() const override { return robo.consumesPreviousTrack(); }
    bool readsOtherTracks() const override { return robo.readsOtherTracks(); }
    void render (float* out, int n) override { robo.render (out, n); }
    bool isActive() const override { return robo.isActive(); }

    static constexpr int kNumChords = 16;
    static constexpr int kNumInversions = 4;

    /** The notes of a chord shape and inversion (choice indexes, clamped), in
        semitones above the played note, ascending; returns their count 0..4. */
    static int chordNotes (int chord, int inversion, int (&notes)[4]) noexcept;

private:
    void clearKnobs() noexcept;
    void buildChord() noexcept;

    VoRobo robo;
    float knobValues[8] {};
};

} // namespace zanto

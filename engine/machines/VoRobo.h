#pragma once

#include "Machine.h"
#include "VoRom.h"

#include <vector>

namespace zanto
{

/** VO-ROBO: a complete VO-ROM followed by a robot stage, mixed in by RBO.

    Knobs: 0 VOWL, 1 MODE, 2 GRIT, 3 VOIC (passed to the inner VO-ROM),
    4 RTYP robot type (RING: ring modulation at 55 Hz; TUBE: a 4.5 ms
    feedback comb; S&S: sample-and-hold at 6 kHz on 1/14 steps), 5 RBO robot
    amount (0 leaves the inner machine's output untouched), 6 CHOR (the inner
    chorus), 7 TUNE. The inner DETN (25) and VSEQ (0) are fixed.

    Blocks longer than the size given to prepare() are worked in chunks of
    that size, the external input following each chunk's offset. The comb
    line, ring angle and hold run on across notes.

    Threads: prepare() on the message thread (it sizes the work buffer and
    the comb line and prepares the inner machine); everything else on the
    audio thread, without allocating. */
class VoRobo final : public Machine
{
public:
    VoRobo() = default;

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    void setParam (int knob, float value) override;
    void noteOn (float frequencyHz, float velocity) override { rom.noteOn (frequencyHz, velocity); }
    void noteOff() override { rom.noteOff(); }
    void setFrequency (float frequencyHz) override { rom.setFrequency (frequencyHz); }
    void setTempo (float bpm) override { rom.setTempo (bpm); }
    void setExternalInput (const float* left, const float* right) override;
    bool consumesPreviousTrack() const override { return rom.consumesPreviousTrack(); }
    bool readsOtherTracks() const override { return rom.readsOtherTracks(); }
    void render (float* out, int n) override;
    bool isActive() const override { return rom.isActive(); }

    /** The inner VO-ROM, which VO-CHORD tunes to its chord. */
    VoRom& inner() noexcept { return rom; }

private:
    void fixInnerKnobs() noexcept;

    VoRom rom;
    std::vector<float> work;     // one chunk of the inner machine's output
    std::vector<float> tubeLine; // 4.5 ms comb
    float knobValues[8] {};
    double sampleRate = 48000.0;
    int tubeIndex = 0;
    float holdPhase = 1.0f;
    float heldValue = 0.0f;
    double ringAngle = 0.0; // radians
    const float* externalLeft = nullptr;
    const float* externalRight = nullptr;
};

} // namespace zanto

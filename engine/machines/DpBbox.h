#pragma once

#include "Machine.h"
#include "ReverbTank.h"

#include <memory>

namespace zanto
{

/** ZO-RUZUR: the sample-drum machine. Each note plays one sample of the
    track's bank once from a start point, at a pitch from PTCH and the
    note's octave, with optional rolls (retriggers). Its kit effects, a
    four-line reverb and a gate that closes a set time after each note, run
    on the track's stereo signal after the chain's own stages, and the
    reverb tail rings on after the voice stops.

    Knobs: 0 PTCH, 1 STRT, 2 REV, 3 DEC, 4 RTRG, 5 RTIM, 6 GATE, 7 DAMP.

    Notes: 48..71 play sounds 0..23 at their own pitch; every 24 notes up or
    down shift the same sounds by two octaves.

    Threads: setBank and prepare run on the message thread before the
    machine reaches the audio thread (prepare takes the built-in bank when
    none is set); the audio thread reads the bank only through a plain
    pointer and never releases it. */
class DpBbox final : public Machine
{
public:
    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    void setParam (int knob, float value) override { storeKnobValue (knobValues, knob, value); }
    void setNote (int midiNote) override;
    void setBank (std::shared_ptr<Banque> newBank) override;
    void noteOn (float frequencyHz, float velocity) override;
    void noteOff() override { gate = false; }
    void setFrequency (float) override {}
    void render (float* out, int n) override;
    bool isActive() const override { return gate; }

    bool hasKitFx() const override;
    bool kitFxRinging() const override { return ringing; }
    void processKitFx (float* left, float* right, int n) override;

    int soundIndex() const { return sound; }
    int octaveShift() const { return octave; }
    int retriggersLeft() const { return retriggers; }
    bool isPlaying() const { return playing; }

private:
    /** Index of the note's sample in the bank, or -1 when the bank has none. */
    int playableSound() const;
    double startPoint() const;

    std::shared_ptr<Banque> bank;
    const Banque* bankPointer = nullptr;
    float knobValues[8] {};
    double sampleRate = 48000.0;
    double position = 0.0;           // in samples of the current sample
    double retriggerAccumulator = 0.0;
    int sound = 0;                   // 0..23
    int octave = 0;                  // octave shift
    int retriggers = 0;              // retriggers left: 0 none, -1 endless
    bool playing = false;
    bool gate = false;
    float gateSmoothing = 0.0008f;   // about 26 ms at any rate
    ReverbTank tank;
    float inverseSampleRate = 1.0f / 48000.0f;
    float gateLevel = 1.0f;
    float gateTimer = 1.0e9f;        // seconds since the last note: long closed until the first
    bool ringing = false;
};

} // namespace zanto

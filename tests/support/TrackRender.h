#pragma once

#include "Render.h"

#include "engine/TrackChain.h"
#include "engine/machines/Machine.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zanto::test
{

/** A machine for track-chain tests: it plays a sine (at a fixed frequency or
    at the note's) and records what the chain asks of it, without allocating.
    Mono, stereo (right channel at rightScale of the left) or effect (passes
    its input through). */
class ProbeMachine final : public Machine
{
public:
    enum class Kind { mono, stereo, effect };

    explicit ProbeMachine (Kind kindToUse = Kind::mono, float toneHzToUse = 1000.0f)
        : kind (kindToUse), toneHz (toneHzToUse) {}

    // Behaviour.
    Kind kind;
    float toneHz;
    bool followPitch = false;   // play at the chain's frequency instead of toneHz
    float rightScale = 0.5f;    // stereo kind: right = left * rightScale
    bool kitFx = false;         // reports an own effect stage
    bool ringing = false;       // kitFxRinging()
    float kitTail = 0.0f;       // processKitFx adds this to both channels

    // What the chain did.
    int prepares = 0, resets = 0, noteOns = 0, noteOffs = 0, renders = 0, effectCalls = 0;
    int kitFxCalls = 0, frequencyCalls = 0;
    int lastNote = -1;
    float noteOnHz = 0.0f, noteOnVelocity = 0.0f, frequencyHz = 440.0f;
    float knobs[8] {};
    float knobsAtNoteOn[8] {};
    bool gateOpen = false;
    float syncHz = -1.0f, tempoBpm = 0.0f;
    const float* inputLeft = nullptr;
    const float* inputRight = nullptr;

    /** The calls in order, as letters: N setNote, P setParam, O noteOn,
        F setFrequency, X noteOff, G setGate, S setSyncFrequency, T setTempo,
        E setExternalInput, R render/renderStereo/processEffect, K processKitFx. */
    char log[512] {};
    int logSize = 0;
    void clearLog() { logSize = 0; log[0] = 0; }
    std::string calls() const { return std::string (log, (size_t) logSize); }

    void prepare (double rate, int) override { sampleRate = rate; ++prepares; phase = 0.0; }
    void reset() override { ++resets; phase = 0.0; }
    void setParam (int knob, float value) override { note ('P'); storeKnobValue (knobs, knob, value); }
    void noteOn (float hz, float vel) override;
    void setNote (int midiNote) override { note ('N'); lastNote = midiNote; }
    void setGate (bool open) override { note ('G'); gateOpen = open; }
    void setSyncFrequency (float hz) override { note ('S'); syncHz = hz; }
    void setTempo (float bpm) override { note ('T'); tempoBpm = bpm; }
    void setExternalInput (const float* l, const float* r) override { note ('E'); inputLeft = l; inputRight = r; }
    bool isEffect() const override { return kind == Kind::effect; }
    bool isStereo() const override { return kind == Kind::stereo; }
    void processEffect (const float* inL, const float* inR, float* outL, float* outR, int n) override;
    void renderStereo (float* left, float* right, int n) override;
    bool hasKitFx() const override { return kitFx; }
    bool kitFxRinging() const override { return ringing; }
    void processKitFx (float* left, float* right, int n) override;
    void noteOff() override { note ('X'); ++noteOffs; gate = false; }
    void setFrequency (float hz) override { note ('F'); ++frequencyCalls; frequencyHz = hz; }
    void render (float* out, int n) override;
    bool isActive() const override { return gate; }

private:
    void renderTone (float* out, int n);

    void note (char c)
    {
        if (logSize < (int) sizeof (log) - 1)
            log[logSize++] = c;
    }

    double sampleRate = 48000.0;
    double phase = 0.0;
    bool gate = false;
};

/** One track chain over stand-alone parameter values, prepared at 48 kHz
    with a fixed block size. */
struct TrackRig
{
    explicit TrackRig (std::unique_ptr<Machine> machine, int blockSizeToUse = 256, double rate = 48000.0);

    /** The rig's machine as a probe, or null when it is another machine. */
    ProbeMachine* probe() const;

    void set (int slot, float v) { values.setSlot (slot, v); }

    /** Renders numSamples in blocks of blockSize into fresh zeroed buffers;
        beforeBlock (sample index) runs before each block. */
    Audio render (int numSamples, const std::function<void (int)>& beforeBlock = {});

    TrackParamValues values;
    TrackChain chain;
    int blockSize;
    double sampleRate;
};

/** x[i] / ref[i] per sample where |ref[i]| >= minRef, else the previous
    ratio: the gain that separates two renders of one signal. */
std::vector<float> gainTrace (const std::vector<float>& x, const std::vector<float>& ref, float minRef = 0.05f);

/** The first index from start on where x[i] >= threshold, or -1. */
int firstIndexAtLeast (const std::vector<float>& x, float threshold, int start = 0);

/** The first index from start on where x[i] <= threshold, or -1. */
int firstIndexAtMost (const std::vector<float>& x, float threshold, int start = 0);

} // namespace zanto::test

#pragma once

#include <memory>

namespace zanto
{

class Banque;

/** The one interface behind every sound generator and effect of a track.

    A machine produces the raw sound of one monophonic voice, or processes
    another track's audio when it is an effect; the track chain wraps it in
    envelope, filter, EQ, reducer, delay, pan and level.

    Threads: built, given its bank and prepared on the message thread; after
    the track chain takes it over, every call comes from the audio thread,
    until the chain retires it and the message thread deletes it. No call
    locks, and nothing but prepare() may allocate.

    Units: frequencies in Hz (440 * 2^((pitch - 69) / 12)), velocity 0..1,
    knob values 0..127, sample rate in Hz. Machines add into the buffers they
    are given and leave velocity to the track chain.

    Order at a note: setNote, setParam for each locked knob, noteOn.
    Order in a block: setParam (all knobs), setSyncFrequency, setTempo,
    setExternalInput, setGate, [noteOff], [setFrequency], then processEffect,
    renderStereo or render.
*/
class Machine
{
public:
    virtual ~Machine() = default;

    /** Stores the rate, sizes buffers and brings the voice to its reset state. */
    virtual void prepare (double sampleRate, int maxBlockSize) = 0;

    /** Silences the voice and clears its state. */
    virtual void reset() = 0;

    /** Knob 0..7; others are ignored. The value is stored clamped to 0..127,
        and a value that is not above 0 (NaN included) stores 0. */
    virtual void setParam (int knob, float value) = 0;

    virtual void noteOn (float frequencyHz, float velocity) = 0;

    /** The MIDI note of the note about to start. */
    virtual void setNote (int midiNote);

    /** The sample bank to play. Machines that do not play samples keep
        nothing, so the bank's last owner may free it at once. */
    virtual void setBank (std::shared_ptr<Banque> bank);

    /** True while the track's amplitude envelope is in attack or hold. */
    virtual void setGate (bool open);

    /** Pitch of the previous track in Hz, 0 when it has none. */
    virtual void setSyncFrequency (float hz);

    virtual void setTempo (float bpm);

    /** This block's output of the track's FX source; both null without one. */
    virtual void setExternalInput (const float* left, const float* right);

    /** True when the machine takes the previous track as its input, which
        then stays out of the main mix. */
    virtual bool consumesPreviousTrack() const;

    /** True when this block's sound depends on the external input, so the
        tracks feeding it must have finished first. The default: effects and
        machines that consume the previous track. */
    virtual bool readsOtherTracks() const;

    /** True when the machine processes its FX source instead of sounding. */
    virtual bool isEffect() const;

    /** Writes n processed stereo samples; a null input reads as silence.
        The default writes silence. */
    virtual void processEffect (const float* inLeft, const float* inRight,
                                float* outLeft, float* outRight, int n);

    virtual bool isStereo() const;

    /** Adds n samples into both buffers. The default renders mono into left
        and copies it to right. */
    virtual void renderStereo (float* left, float* right, int n);

    virtual bool hasKitFx() const;
    virtual bool kitFxRinging() const;

    /** Runs the machine's own stereo effect in place on the track's signal. */
    virtual void processKitFx (float* left, float* right, int n);

    virtual void noteOff() = 0;

    /** New pitch without a new note (legato, glide, pitch modulation). */
    virtual void setFrequency (float frequencyHz) = 0;

    /** Adds n mono samples into out. */
    virtual void render (float* out, int n) = 0;

    /** True while the note's gate is on. */
    virtual bool isActive() const = 0;
};

/** The clamping store that every machine's setParam shares. Written so that
    NaN fails the "above 0" test and stores 0. */
inline void storeKnobValue (float (&knobs)[8], int knob, float value) noexcept
{
    if (knob < 0 || knob > 7)
        return;

    knobs[knob] = value > 0.0f ? (value < 127.0f ? value : 127.0f) : 0.0f;
}

/** Shared state of the effect machines that process another track's audio. */
class FxMachineBase : public Machine
{
public:
    void setParam (int knob, float value) override { storeKnobValue (knobValues, knob, value); }
    void noteOn (float frequencyHz, float) override { frequency = frequencyHz; gate = true; }
    void noteOff() override { gate = false; }
    void setFrequency (float frequencyHz) override { frequency = frequencyHz; }
    void render (float*, int) override {}
    bool isActive() const override { return gate; }
    bool isEffect() const override { return true; }

protected:
    float knobValues[8] {};
    double sampleRate = 48000.0;
    float frequency = 440.0f;
    bool gate = false;
};

} // namespace zanto

#pragma once

#include "DpWaveTable.h"
#include "Machine.h"

namespace zanto
{

/** DP-TABLE: one oscillator that plays a wave of the shared table and scans
    towards the next one, with a position LFO and hard sync.

    Knobs: 0 WAVE base wave (0..31), 1 WP scan position towards the next wave,
    2 WPM position LFO rate (a rising ramp over the scan, up to 2 Hz; replaces
    WP when above 0), 3 WPRS restart of that LFO at each note (ON from 64),
    4 SYNC (OFF below 43, SFRQ below 86, PRCH above), 5 SFRQ free sync rate
    (bipolar, two octaves either side of the pitch), 6 unused, 7 TUNE.

    Sync PRCH follows the previous track's pitch (setSyncFrequency), and plays
    unsynced while that track has none. A note never resets the oscillator.
    Audio-thread calls never allocate. */
class DpWave final : public Machine
{
public:
    DpWave();

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    void setParam (int knob, float value) override { storeKnobValue (knobValues, knob, value); }
    void noteOn (float frequencyHz, float velocity) override;
    void noteOff() override { gate = false; }
    void setFrequency (float frequencyHz) override { frequency = frequencyHz; }
    void setSyncFrequency (float hz) override { syncFrequency = hz; }
    void render (float* out, int n) override;
    bool isActive() const override { return gate; }

private:
    const DpWaveTable& table;
    float knobValues[8] {};
    double sampleRate = 48000.0;
    float frequency = 0.0f;
    float syncFrequency = 0.0f; // previous track's pitch in Hz, 0 without one
    float phase = 0.0f;
    float syncPhase = 0.0f;
    float positionLfoPhase = 0.0f;
    bool gate = false;
};

} // namespace zanto

#pragma once

#include "Machine.h"
#include "VoBandPass.h"
#include "VoRomTables.h"

#include <cmath>
#include <vector>

namespace zanto
{

/** VO-ROM: a vowel synthesiser of one to four unison voices, with six ways
    of making the sound (MODE):

        0 TABL  vowel wave tables (family A), crossfaded by the vowel position
        1 CHOR  saw voices through a 16-band formant bank
        2 ROBO  pulse-and-saw voices through the same bank
        3 FORM  formant-wave synthesis: five decaying oscillators per voice,
                re-excited every period
        4 WSEQ  a vowel sequence (family B) that steps every sixteenth note
        5 VOCO  a 20-band vocoder: the previous track's audio (setExternalInput)
                shapes a three-saw carrier played by the voices

    Knobs: 0 VOWL vowel position (0..4 across the knob; VOCO: the shift of
    the synthesis bands, an octave down to an octave up), 1 MODE, 2 GRIT
    (sample-and-hold and quantiser; in TABL a low-resolution table blend),
    3 VOIC voice count 1..4, 4 DETN detune spread (up to 60 cents), 5 CHOR
    three-tap chorus mix, 6 VSEQ vowel offset stepping per note (OFF, 2..5;
    in WSEQ the length of the step cycle), 7 TUNE (bipolar, a semitone each
    way).

    Every mode shares the voices, the 40 ms vowel smoothing, GRIT, the
    chorus and the output gain of 0.5. Notes restart only the vowel offset
    and the vowel sequence; phases, filters and the chorus run on.

    VO-ROBO and VO-CHORD embed a complete VoRom and drive it; VO-CHORD sets
    the chord voices through setChord().

    Threads: prepare() runs on the message thread and builds the shared
    VoRomTables on the first call in the process; every other call comes
    from the audio thread and never allocates. Without prepare() the machine
    renders nothing. */
class VoRom final : public Machine
{
public:
    static constexpr int kMaxVoices = 4;
    static constexpr int kFormantBands = 16;
    static constexpr int kVocoderBands = 20;

    enum Mode : int { kModeTable = 0, kModeChoir, kModeRobot, kModeFormant, kModeSequence, kModeVocoder };

    VoRom();

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    void setParam (int knob, float value) override { storeKnobValue (knobValues, knob, value); }
    void noteOn (float frequencyHz, float velocity) override;
    void noteOff() override { gate = false; }
    void setFrequency (float frequencyHz) override { frequency = frequencyHz; }
    void setTempo (float bpm) override { tempo = bpm > 1.0f ? bpm : 120.0f; }
    void setExternalInput (const float* left, const float* right) override;
    bool consumesPreviousTrack() const override;
    /** Always: the mode that reads the previous track may be chosen by the
        very block that renders. */
    bool readsOtherTracks() const override { return true; }
    void render (float* out, int n) override;
    bool isActive() const override { return gate; }

    /** Chord voices (VO-CHORD): count 0 plays the VOIC voices, 1..4 plays
        that many voices at the note times ratios[v], without DETN spread.
        Kept across reset(). */
    void setChord (const float* ratios, int count) noexcept;

    /** The mode index 0..5 that MODE selects. */
    int modeIndex() const noexcept;

private:
    /** What a block's samples share, worked out once per render call. */
    struct Block
    {
        int voices = 1;
        float increments[kMaxVoices] {};
        float voiceGain = 1.0f;      // 1 / sqrt (voices)
        float vowelTarget = 0.0f;    // 0..4
        int octave = 0;              // octave table 0..5
        float smoothing = 0.0f;      // 40 ms one-pole coefficient
        float gritMix = 0.0f;        // TABL's low-resolution blend, 0..1
        float gritLevels = 2048.0f;  // quantiser steps per unit
        float gritLowpass = 0.0f;
        float holdIncrement = 1.0f;  // hold phase advance per sample
        bool gritHold = false;       // modes 1..5 with GRIT above 0
        float chorusMix = 0.0f;
    };

    Block setUpBlock() const noexcept;

    // Per-sample tail shared by the modes: GRIT hold, chorus, output gain.
    float finishSample (float s, const Block& b) noexcept;
    float chorusSample (float s, float mix) noexcept;

    void renderTable (float* out, int n, const Block& b) noexcept;
    void renderFormantWaves (float* out, int n, const Block& b) noexcept;
    void renderSequence (float* out, int n, const Block& b) noexcept;
    void renderFormantBank (float* out, int n, const Block& b, bool robot) noexcept;
    void renderVocoder (float* out, int n, const Block& b) noexcept;

    void prepareBanks();
    void setSynthesisShift (float shift) noexcept;
    void clearBanks() noexcept;
    void flushTinyStates() noexcept;

    /** One decaying formant oscillator of FORM: a rotating phasor whose
        amplitude decays by `decay` each sample. */
    struct FormantOscillator
    {
        float re = 0.0f, im = 0.0f, cosine = 1.0f, sine = 0.0f, amplitude = 0.0f, decay = 0.0f;
    };

    const VoRomTables* tables = nullptr;

    // Formant bank (CHOR, ROBO).
    VoBandCoefficients<kFormantBands> formantCoefficients;
    VoBandStates<kFormantBands> formantStates;
    alignas (16) float formantGains[kFormantBands] {};
    float formantWeights[kNumVoVowels][kFormantBands] {}; // three-peak weights at the centres

    // Vocoder (VOCO).
    float vocoderCentres[kVocoderBands] {};
    // Each row's second stage has the coefficients of its first.
    VoBandCoefficients<kVocoderBands> analysisCoefficients, synthesisCoefficients;
    VoBandStates<kVocoderBands> analysis1, analysis2, synthesis1, synthesis2;
    alignas (16) float bandEnvelopes[kVocoderBands] {};

    FormantOscillator formants[kMaxVoices][5];

    float phases[kMaxVoices] {};
    float phases2[kMaxVoices] {};
    float phases3[kMaxVoices] {};

    std::vector<float> chorusBuffer;
    int chorusMask = 0;
    int chorusWrite = 0;
    /** Sine and cosine of an LFO angle, moved on by a fixed rotation each
        sample and set from the angle itself at every block, so the four
        per-sample trigonometric calls of the three taps become multiplies
        while the angle stays the reference. */
    struct ChorusRotor
    {
        double sine = 0.0, cosine = 1.0, stepSine = 0.0, stepCosine = 1.0;

        void setStep (double radians) noexcept { stepSine = std::sin (radians); stepCosine = std::cos (radians); }
        void setAngle (double radians) noexcept { sine = std::sin (radians); cosine = std::cos (radians); }

        void advance() noexcept
        {
            const double s = sine * stepCosine + cosine * stepSine;
            cosine = cosine * stepCosine - sine * stepSine;
            sine = s;
        }
    };

    double chorusLfoA = 0.0, chorusLfoB = 0.0; // radians
    double chorusLfoStepA = 0.0, chorusLfoStepB = 0.0; // 0.6 Hz and 6.1 Hz
    ChorusRotor chorusRotorA, chorusRotorB;
    double samplesPerMs = 48.0;

    float knobValues[8] {};
    double sampleRate = 48000.0;
    float frequency = 0.0f;
    float tempo = 120.0f;
    float synthesisShift = 1.0f;

    const float* externalLeft = nullptr;
    const float* externalRight = nullptr;

    float chordRatios[kMaxVoices] {};
    int chordCount = 0;

    int vowelOffset = -1;
    int sequenceSamples = 0;
    int sequenceSteps = 0;
    float smoothedVowel = -1.0f;

    float gritLowpassState = 0.0f;
    float gritHoldValue = 0.0f;
    float gritHoldPhase = 1.0f;

    float sequencePrevious = -1.0f;
    float sequenceCurrent = -1.0f;

    bool gate = false;
};

} // namespace zanto

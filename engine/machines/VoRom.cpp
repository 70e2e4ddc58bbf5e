/*
 * Turns knobs and a note frequency into a vowel sound, added to the caller's buffer. render()
 * works out the values shared by a block once in setUpBlock(), then hands them to one renderer
 * chosen by MODE, whose samples all leave through finishSample(). The renderers share the voice
 * phases and the smoothed vowel position, so a mode change carries on from where the last one
 * stopped. prepare() must run before anything sounds, since it supplies the tables and the chorus
 * line. Negative vowel values mark a state not yet started, which the next block fills in.
 */
#include "VoRom.h"

#include "SwOsc.h"
#include "VoRomStages.h"

#include "engine/ParamSlots.h"

#include <algorithm>
#include <cmath>

namespace zanto
{

namespace
{
// An increment of 1 or more (a voice at or above the sample rate, which
// pitch modulation or a chord ratio can reach at low rates) would let a phase
// escape 0..1 after its single wrap; such a voice only aliases anyway.
constexpr float kMaxIncrement = 0.999f;

// Vowel offsets of the vowel sequence when VSEQ is OFF, one per step.
constexpr int kSequencePattern[8] = { 0, 2, -1, 1, -2, 2, 0, -1 };

// Every step reading (step & 7, step mod 2..5) repeats after 120 steps, so
// the step counter wraps there instead of ever overflowing.
constexpr int kSequenceCycle = 120;

/** The choice index of VSEQ: 0 OFF, 1..4 a cycle of 2..5 vowel offsets. */
int vowelSequenceChoice (float knob) noexcept
{
    return knobChoiceIndex (knob, 5);
}
} // namespace

VoRom::VoRom()
{
    reset();
}

void VoRom::prepare (double newSampleRate, int)
{
    // A rate of zero or below would break the divisions that follow, so 48 kHz stands in.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    tables = &VoRomTables::instance();

    // Longest tap: 9.2 ms; the line holds 20 ms and a few samples.
    const int needed = 4 + static_cast<int> (sampleRate * 0.02);
    // A power of two lets the chorus wrap its index with a mask. At 48 kHz 964 samples are needed,
    // which gives a length of 1024 and a mask of 1023.
    int length = 1;
    while (length < needed)
        length <<= 1;

    chorusBuffer.assign ((size_t) length, 0.0f);
    chorusMask = length - 1;
    chorusLfoStepA = 3.769911289215088 / sampleRate;  // 0.6 Hz
    chorusLfoStepB = 38.327431440353394 / sampleRate; // 6.1 Hz
    chorusRotorA.setStep (chorusLfoStepA);
    chorusRotorB.setStep (chorusLfoStepB);
    samplesPerMs = 0.001 * sampleRate;

    prepareBanks();
    reset();
}

// Clears the sound state and the knobs but leaves the chord, tempo, external input and tables
// alone. The constructor calls it too, when the chorus line is still empty.
void VoRom::reset()
{
    for (int v = 0; v < kMaxVoices; ++v)
    {
        // Voices start a quarter cycle apart, so unison voices do not all begin on the same peak.
        const float start = 0.25f * (float) v;
        phases[v] = phases2[v] = phases3[v] = start;

        // A fresh oscillator has amplitude 0, so FORM stays silent until a voice's phase first
        // wraps.
        for (auto& o : formants[v])
            o = FormantOscillator();
    }

    clearBanks();

    std::fill (chorusBuffer.begin(), chorusBuffer.end(), 0.0f);
    chorusWrite = 0;
    chorusLfoA = 0.0;
    chorusLfoB = 0.0;

    gate = false;
    frequency = 0.0f;
    vowelOffset = -1;
    // Negative means unset: the next render() jumps to the target vowel instead of gliding up from
    // 0.
    smoothedVowel = -1.0f;
    gritLowpassState = 0.0f;
    gritHoldValue = 0.0f;
    gritHoldPhase = 1.0f;
    sequenceSamples = 0;
    sequenceSteps = 0;
    sequencePrevious = -1.0f;
    sequenceCurrent = -1.0f;

    for (auto& k : knobValues)
        k = 0.0f;

    knobValues[7] = 64.0f; // TUNE centre
}

void VoRom::noteOn (float frequencyHz, float)
{
    frequency = frequencyHz;
    gate = true;

    const int d = vowelSequenceChoice (knobValues[6]);
    // With choice 2 successive notes get the offsets 0, 1, 2, 0. The modulo also brings an old
    // offset back into range after VSEQ is turned down, and OFF returns to -1 so that the cycle
    // starts again from 0.
    vowelOffset = d == 0 ? -1 : (vowelOffset + 1) % (d + 1);

    // Clearing the counters and marking both vowels unset makes renderSequence() start again at
    // the plain VOWL position.
    sequenceSamples = 0;
    sequenceSteps = 0;
    sequencePrevious = -1.0f;
    sequenceCurrent = -1.0f;
}

// Only the pointers are kept, so the buffers must stay valid through render() and hold at least as
// many samples as it is asked for.
void VoRom::setExternalInput (const float* left, const float* right)
{
    externalLeft = left;
    externalRight = right;
}

int VoRom::modeIndex() const noexcept
{
    return knobChoiceIndex (knobValues[1], 6);
}

bool VoRom::consumesPreviousTrack() const
{
    return modeIndex() == kModeVocoder;
}

// The ratios are copied, so the caller's array need not outlive the call. Counts outside 0..4 are
// clamped, and unused or absent ratios become 0.
void VoRom::setChord (const float* ratios, int count) noexcept
{
    chordCount = std::clamp (count, 0, kMaxVoices);

    for (int v = 0; v < kMaxVoices; ++v)
        chordRatios[v] = v < chordCount && ratios != nullptr ? ratios[v] : 0.0f;
}

// Reads the knobs and note state without changing them, so knob moves take effect at block
// boundaries.
VoRom::Block VoRom::setUpBlock() const noexcept
{
    Block b;
    const bool chord = chordCount >= 1;

    b.voices = chord ? chordCount : knobChoiceIndex (knobValues[3], 4) + 1;
    const float spreadCents = chord ? 0.0f : unitKnob (knobValues[4]) * 60.0f;
    const float tuneCents = bipolarKnob (knobValues[7]) * 100.0f;

    float voiceHz[kMaxVoices] {};

    for (int v = 0; v < b.voices; ++v)
    {
        float cents = tuneCents;

        // Spreads the voices evenly around the tuned pitch: four voices at 60 cents sit at -30,
        // -10, 10 and 30. The test also keeps a single voice from dividing by zero.
        if (b.voices >= 2)
            cents += ((float) v / (float) (b.voices - 1) - 0.5f) * spreadCents;

        const float base = chord ? frequency * chordRatios[v] : frequency;
        voiceHz[v] = base * std::exp2 (cents / 1200.0f);
        b.increments[v] = limitTo ((float) (voiceHz[v] / sampleRate), 0.0f, kMaxIncrement);
    }

    // Voices with unrelated phases add in power, so the square root keeps loudness about level;
    // four voices get 0.5 each.
    b.voiceGain = 1.0f / std::sqrt ((float) b.voices);

    // Both -1 (OFF) and 0 mean no shift.
    const int offset = vowelOffset >= 1 ? vowelOffset : 0;
    b.vowelTarget = foldVowel (4.0f * unitKnob (knobValues[0]) + (float) offset);

    // The highest voice picks the octave table, so none of its harmonics
    // passes about 19 kHz.
    const float top = std::max (voiceHz[0], voiceHz[b.voices - 1]);
    b.octave = VoRomTables::kNumOctaves - 1;

    // The limits double from 300 Hz up to 4800 Hz: 440 Hz takes table 1, and anything above the
    // last limit keeps the default, the highest table.
    for (int i = 0; i < VoRomTables::kNumOctaves - 1; ++i)
    {
        if (top <= 300.0f * (float) (1 << i))
        {
            b.octave = i;
            break;
        }
    }

    // One-pole coefficient per sample, about 0.00052 at 48 kHz.
    b.smoothing = (float) (1.0 - std::exp (-1000.0 / (sampleRate * 40.0))); // 40 ms

    const float grit = unitKnob (knobValues[2]);
    // The blend is complete at a quarter of the knob; beyond that only the quantiser gets coarser.
    b.gritMix = std::min (1.0f, 4.0f * grit);
    b.gritLevels = std::exp2 (12.0f - 6.0f * grit) * 0.5f;                  // 2048 .. 32
    b.gritLowpass = (float) (1.0 - std::exp (-2.0 * M_PI * 6000.0 / sampleRate));
    // At 48 kHz and half GRIT this is 28000 / 48000, or about 0.58 of a hold period per sample.
    b.holdIncrement = (float) (((sampleRate - 8000.0) * (1.0 - grit) + 8000.0) / sampleRate); // full rate .. 8 kHz
    // TABL is left out because renderTable() applies a GRIT of its own.
    b.gritHold = grit > 0.0f && modeIndex() != kModeTable;
    b.chorusMix = unitKnob (knobValues[5]);
    return b;
}

void VoRom::render (float* out, int n)
{
    // The negated comparison also rejects NaN. A positive frequency matters further on, as FORM
    // divides by it.
    if (n < 1 || ! (frequency > 0.0f) || tables == nullptr)
        return;

    // Must precede the jump below, which needs the block's vowel target.
    const Block b = setUpBlock();

    if (smoothedVowel < 0.0f)
        smoothedVowel = b.vowelTarget;

    if (b.chorusMix > 0.0f)
    {
        // Setting the rotors from the angles at each block keeps rounding errors of the per-sample
        // rotation from building up.
        chorusRotorA.setAngle (chorusLfoA);
        chorusRotorB.setAngle (chorusLfoB);
    }

    switch (modeIndex())
    {
        case kModeTable:    renderTable (out, n, b); break;
        case kModeChoir:    renderFormantBank (out, n, b, false); break;
        case kModeRobot:    renderFormantBank (out, n, b, true); break;
        case kModeFormant:  renderFormantWaves (out, n, b); break;
        case kModeSequence: renderSequence (out, n, b); break;
        default:            renderVocoder (out, n, b); break;
    }

    flushTinyStates();
}

// Blends two neighbouring vowel tables at the octave chosen for the block, all voices sharing the
// same vowel position.
void VoRom::renderTable (float* out, int n, const Block& b) noexcept
{
    const int g = b.octave;
    const bool grit = b.gritMix > 0.0f;
    float position = smoothedVowel;

    for (int i = 0; i < n; ++i)
    {
        position += (b.vowelTarget - position) * b.smoothing;

        // Position 2.25 reads vowels 2 and 3 with a weight of 0.25. At exactly 4 both indices are
        // 4, so the last table is never passed.
        const int w = std::min ((int) position, 4);
        const int w1 = std::min (w + 1, 4);
        const float u = position - (float) w;
        const float* tableA = tables->familyA[w][g];
        const float* tableB = tables->familyA[w1][g];
        const float* lowA = tables->familyALowRes[w];
        const float* lowB = tables->familyALowRes[w1];

        float sum = 0.0f, lowSum = 0.0f;

        for (int v = 0; v < b.voices; ++v)
        {
            const float p = phases[v];
            const float ta = readCycle (tableA, p);
            const float tb = readCycle (tableB, p);
            sum += ta + (tb - ta) * u;

            if (grit)
            {
                // The coarse table is read at the nearest lower entry without interpolation, which
                // keeps its steps audible; the mask holds the index inside the table.
                const int k = (int) (p * (float) VoRomTables::kLowResLength) & VoRomTables::kLowResMask;
                lowSum += lowA[k] + (lowB[k] - lowA[k]) * u;
            }

            phases[v] = advanceVoicePhase (p, b.increments[v]);
        }

        float s = sum * b.voiceGain;

        // TABL's own GRIT: the coarse table, quantised and smoothed, blended in.
        if (grit)
        {
            // At 32 levels an input of 0.3 becomes 9.6, rounds to 10 and comes out as 0.3125.
            const float q = roundHalfAway (lowSum * b.voiceGain * b.gritLevels) / b.gritLevels;
            gritLowpassState += (q - gritLowpassState) * b.gritLowpass;
            s = (1.0f - b.gritMix) * s + b.gritMix * gritLowpassState;
        }

        out[i] += finishSample (s * 0.7f, b);
    }

    // Stored so that the next block, in this mode or another, glides on from here.
    smoothedVowel = position;
}

// Each voice restarts five decaying sines once per period. The costly trigonometry and powers run
// only at that restart, and between restarts a sample needs just multiplies and adds.
void VoRom::renderFormantWaves (float* out, int n, const Block& b) noexcept
{
    const double nyquistLimit = 0.45 * sampleRate;
    // A quarter of 207.6 Hz doubles the gain.
    const float gain = std::sqrt (207.6f / frequency) * 0.47f * b.voiceGain; // low notes fill their long periods
    float position = smoothedVowel;

    for (int i = 0; i < n; ++i)
    {
        position += (b.vowelTarget - position) * b.smoothing;
        float sum = 0.0f;

        for (int v = 0; v < b.voices; ++v)
        {
            float p = phases[v] + b.increments[v];
            auto* osc = formants[v];

            // Each period re-excites the five formants at the vowel of the moment.
            if (p >= 1.0f)
            {
                // One subtraction is enough, since increments are limited to below 1.
                p -= 1.0f;

                const int c = std::min ((int) position, 4);
                const int c1 = std::min (c + 1, 4);
                const double t = position - (float) c;

                for (int k = 0; k < 5; ++k)
                {
                    const auto& f0 = kVoVowelFormants[c][k];
                    const auto& f1 = kVoVowelFormants[c1][k];
                    // Held under the Nyquist frequency, 21.6 kHz at 48 kHz, so a formant cannot
                    // fold back at low sample rates.
                    const double hz = std::min (nyquistLimit, (1.0 - t) * f0.frequencyHz + t * f1.frequencyHz);
                    const double w = 2.0 * M_PI * hz / sampleRate;
                    const double levelDb = (1.0 - t) * f0.levelDb + t * f1.levelDb;
                    const double bandwidth = (1.0 - t) * f0.bandwidthHz + t * f1.bandwidthHz;

                    // The output is taken from im, so a restart at angle zero begins the new wave
                    // at 0.
                    osc[k].re = 1.0f;
                    osc[k].im = 0.0f;
                    osc[k].cosine = (float) std::cos (w);
                    osc[k].sine = (float) std::sin (w);
                    osc[k].amplitude = (float) std::pow (10.0, levelDb / 20.0);
                    // A bandwidth of 80 Hz at 48 kHz gives about 0.9948 per sample, a fall to 1/e
                    // in roughly 4 ms.
                    osc[k].decay = (float) std::exp (-M_PI * bandwidth / sampleRate);
                }
            }

            phases[v] = p;

            for (int k = 0; k < 5; ++k)
            {
                auto& o = osc[k];
                sum += o.amplitude * o.im;
                o.amplitude *= o.decay;

                // The new im goes to a temporary because the next line still needs the old one for
                // re.
                const float im = o.im * o.cosine + o.sine * o.re;
                o.re = o.cosine * o.re - o.sine * o.im;
                o.im = im;
            }
        }

        out[i] += finishSample (sum * gain, b);
    }

    smoothedVowel = position;
}

// Plays one vowel per sixteenth and crossfades from the previous one. VOWL and VSEQ are read every
// block but change the sound only at the next step, when a new vowel is chosen.
void VoRom::renderSequence (float* out, int n, const Block& b) noexcept
{
    // At 120 bpm and 48 kHz a step lasts 6000 samples. setTempo() keeps the tempo above 1, so the
    // division is sound.
    const int stepLength = std::max (1L, std::lround (sampleRate * 60.0 / ((double) tempo * 4.0))); // a sixteenth
    const int crossfadeLength = std::max (1, (int) (sampleRate * 0.008));                         // 8 ms
    const float inverseCrossfade = 1.0f / (float) crossfadeLength;
    const int d = vowelSequenceChoice (knobValues[6]);
    const float base = 4.0f * unitKnob (knobValues[0]);
    const int g = b.octave;
    const float gain = b.voiceGain * 0.53f;

    // Both vowels start equal, so the fade at the beginning of a note changes nothing.
    if (sequenceCurrent < 0.0f)
        sequencePrevious = sequenceCurrent = foldVowel (base);

    float position = smoothedVowel;

    for (int i = 0; i < n; ++i)
    {
        // The sequence does not use this position; it is kept moving so that a switch to another
        // mode finds it up to date.
        position += (b.vowelTarget - position) * b.smoothing;

        if (++sequenceSamples >= stepLength)
        {
            sequenceSteps = sequenceSteps + 1 < kSequenceCycle ? sequenceSteps + 1 : 0;
            sequencePrevious = sequenceCurrent;
            sequenceSamples = 0;

            // Choice 2 cycles through 0, 1, 2, while OFF walks the eight-step pattern. Both begin
            // at 0, which matches the unshifted first step.
            const int e = d == 0 ? kSequencePattern[sequenceSteps & 7] : sequenceSteps % (d + 1);
            sequenceCurrent = foldVowel (base + (float) e);
        }

        // Runs from 0 at the step to 1 after 8 ms; at 48 kHz sample 192 of 384 gives 0.5.
        const float fade = std::min (1.0f, (float) sequenceSamples * inverseCrossfade);

        const int nw = std::min ((int) sequenceCurrent, 4);
        const float nu = sequenceCurrent - (float) nw;
        const float* newA = tables->familyB[nw][g];
        const float* newB = tables->familyB[std::min (nw + 1, 4)][g];

        const int ow = std::min ((int) sequencePrevious, 4);
        const float ou = sequencePrevious - (float) ow;
        const float* oldA = tables->familyB[ow][g];
        const float* oldB = tables->familyB[std::min (ow + 1, 4)][g];

        float newSum = 0.0f, oldSum = 0.0f;

        for (int v = 0; v < b.voices; ++v)
        {
            const float p = phases[v];
            const float na = readCycle (newA, p);
            newSum += na + (readCycle (newB, p) - na) * nu;

            // Once the fade is over the old vowel has no weight, so its table reads are skipped.
            if (fade < 1.0f)
            {
                const float oa = readCycle (oldA, p);
                oldSum += oa + (readCycle (oldB, p) - oa) * ou;
            }

            // Old and new tables are read at the same phase, so the crossfade changes the timbre
            // without restarting the wave.
            phases[v] = advanceVoicePhase (p, b.increments[v]);
        }

        out[i] += finishSample (((1.0f - fade) * oldSum + fade * newSum) * gain, b);
    }

    smoothedVowel = position;
}

// Decaying states would otherwise creep into the denormal range, where arithmetic can become very
// slow. Once per block is enough to stop that.
void VoRom::flushTinyStates() noexcept
{
    constexpr float kTiny = 1.0e-15f; // -300 dB

    formantStates.flushTinyStates();

    for (auto* row : { &analysis1, &analysis2, &synthesis1, &synthesis2 })
        row->flushTinyStates();

    // The envelopes average absolute values from a start of 0, so they cannot be negative and need
    // no abs here.
    for (auto& envelope : bandEnvelopes)
        if (envelope < kTiny)
            envelope = 0.0f;

    for (auto& voice : formants)
        for (auto& o : voice)
            if (o.amplitude < kTiny)
                o.amplitude = 0.0f;

    // This state follows a signed signal, hence the abs.
    if (std::abs (gritLowpassState) < kTiny)
        gritLowpassState = 0.0f;
}

} // namespace zanto

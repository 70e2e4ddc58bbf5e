/*
 * Renders a bank of drum sounds by pure calculation and packs them, as 12-bit values, into one
 * sample array or its byte form. For each entry of romSounds, makeSound picks a recipe that
 * returns doubles at whatever level its mix gives, and finish then fades, scales and rounds them
 * into that entry's slot. The oscillators, filters and noise sources carry state from one sample
 * to the next, so each recipe builds its own and steps them once per sample, in order. Seeds and
 * parameters are constants, so repeated runs give the same values.
 */
#include "DrumSynth.h"

#include "engine/RomBank.h"

#include <cmath>

namespace zanto::drums
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
// Envelope times, oscillator steps and filter cutoffs are all worked out against this rate;
// playing the result at another rate shifts pitch and length together.
constexpr double kRate = 32000.0;
constexpr double kLn2 = 0.69314718055994530942;
constexpr double kPeak = 0.97; // every sound is normalised to this, just under full scale

using Sound = std::vector<double>;

//==============================================================================
// Basic-arithmetic maths, so the output does not depend on the C library.

double sine (double x)
{
    // Subtracts the nearest whole number of turns, so an ever-growing phase is accepted. For x =
    // 5, floor (0.796 + 0.5) is 1 and x becomes 5 - 6.283 = -1.283.
    x -= kTwoPi * std::floor (x / kTwoPi + 0.5); // -pi..pi

    // Folds the outer quarters inward using sin (pi - x) = sin (x), so 3.0 becomes 0.1416. The
    // series below then sees at most pi/2, where it converges fast.
    if (x > 0.5 * kPi)
        x = kPi - x;
    else if (x < -0.5 * kPi)
        x = -kPi - x;

    const double x2 = x * x;
    double term = x, sum = x;

    // Taylor series, each term made from the one before: k = 1 multiplies by -x2/6 to give
    // -x^3/3!. Ten steps reach x^21; at pi/2 the first term left out is about 1e-18, below double
    // rounding.
    for (int k = 1; k <= 10; ++k)
    {
        term *= -x2 / (double) ((2 * k) * (2 * k + 1));
        sum += term;
    }

    return sum;
}

double exponential (double x)
{
    // exp (-700) is about 1e-304, silence for any envelope. Returning 0 here also keeps k small
    // and the result clear of subnormal numbers.
    if (x < -700.0)
        return 0.0;

    // Splits x so that exp (x) = 2^k * exp (r) with a small r. For x = -1, k is -1 and r is
    // -0.307; the series gives 0.736 and halving it yields 0.368.
    const double k = std::floor (x / kLn2 + 0.5);
    const double r = x - k * kLn2; // |r| <= ln 2 / 2
    double term = 1.0, sum = 1.0;

    for (int i = 1; i <= 16; ++i)
    {
        term *= r / (double) i;
        sum += term;
    }

    return std::ldexp (sum, (int) k);
}

/** exp (-t / tau): the decay of most envelopes below. */
double decay (double t, double tau) { return exponential (-t / tau); }

// Rational curve close to tanh: slope 1 at zero, 0.778 at x = 1. At x = 3 it gives 3 * 36 / 108 =
// 1 exactly, so it meets the flat limits without a step.
double softClip (double x)
{
    if (x >= 3.0) return 1.0;
    if (x <= -3.0) return -1.0;
    return x * (27.0 + x * x) / (27.0 + 9.0 * x * x);
}

double seconds (int i) { return (double) i / kRate; }

//==============================================================================
/** xorshift32 with a fixed seed per sound: white noise in -1..1. */
struct Noise
{
    // The seed must not be zero: the shifts and xors would keep the state at 0 and next would
    // return -1 for ever.
    explicit Noise (uint32_t seed) : state (seed) {}

    double next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Dividing by 2^31 maps the non-zero states to just above -1 up to just below 1; state
        // 0x80000000 gives 0.
        return (double) state / 2147483648.0 - 1.0;
    }

    uint32_t state;
};

struct OnePole
{
    // The coefficient is the share of the remaining distance covered per sample, between 0 and 1
    // for a positive cutoff. At 3500 Hz it is 1 - exp (-0.687), about 0.497.
    explicit OnePole (double cutoffHz) : a (1.0 - exponential (-kTwoPi * cutoffHz / kRate)) {}

    double lowpass (double x) { y += a * (x - y); return y; }
    // Runs the same low-pass and keeps what it removes. Both methods advance y, so one instance
    // should serve a single signal through just one of them.
    double highpass (double x) { return x - lowpass (x); }

    double a, y = 0.0;
};

/** Second-order filter with the usual bilinear band-pass (0 dB peak) and
    high-pass shapes. */
struct Biquad
{
    // A larger q gives a smaller alpha and a narrower band. hz must stay between 0 and 16000, half
    // of kRate, so that alpha is positive and the filter stable.
    static Biquad bandpass (double hz, double q)
    {
        // c is the cosine of w, obtained as a sine a quarter turn ahead.
        const double w = kTwoPi * hz / kRate, alpha = sine (w) / (2.0 * q), c = sine (w + 0.5 * kPi);
        return make (alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
    }

    static Biquad highpass (double hz, double q)
    {
        const double w = kTwoPi * hz / kRate, alpha = sine (w) / (2.0 * q), c = sine (w + 0.5 * kPi);
        // The three input weights add up to zero, so a constant offset is removed completely,
        // while the gain at half the sample rate is 1.
        return make ((1.0 + c) * 0.5, -(1.0 + c), (1.0 + c) * 0.5, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
    }

    static Biquad make (double b0, double b1, double b2, double a0, double a1, double a2)
    {
        Biquad f;
        // Dividing by a0 here spares process a division per sample. The history fields keep their
        // zero defaults, so a new filter starts from silence.
        f.b0 = b0 / a0; f.b1 = b1 / a0; f.b2 = b2 / a0; f.a1 = a1 / a0; f.a2 = a2 / a0;
        return f;
    }

    double process (double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // The older slots must be filled first; writing x1 or y1 earlier would lose the value that
        // x2 or y2 needs.
        x2 = x1; x1 = x; y2 = y1; y1 = y;
        return y;
    }

    double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

/** A sine whose frequency may change every sample. */
struct Sine
{
    // The phase is accumulated, not computed as time times hz, so a changing frequency bends the
    // wave without a jump. It advances before it is read, so the first sample is already one step
    // in.
    double next (double hz) { phase += kTwoPi * hz / kRate; return sine (phase); }
    double phase = 0.0;
};

/** A naive square; its harsh edges are what makes cymbals metallic. */
struct Square
{
    double next (double hz)
    {
        // Here the phase counts cycles, not radians, and is wrapped to 0..1. At 562 Hz a step is
        // 0.0176, so a period lasts about 57 samples.
        phase += hz / kRate;
        phase -= std::floor (phase);
        return phase < 0.5 ? 1.0 : -1.0;
    }

    double phase = 0.0;
};

/** Six squares at inharmonic ratios: the metal of hats, ride and crash. */
struct Metal
{
    explicit Metal (double baseHz) : base (baseHz) {}

    double next()
    {
        static constexpr double ratios[6] = { 1.0, 1.4713, 1.7071, 2.1733, 2.6349, 3.0838 };
        double sum = 0.0;

        for (int k = 0; k < 6; ++k)
            sum += squares[k].next (base * ratios[k]);

        // Dividing by the number of squares keeps the sum within -1..1 whatever their phases.
        return sum / 6.0;
    }

    double base;
    Square squares[6];
};

//==============================================================================
// The sounds. Each fills n samples; `finish` fades and normalises them.

Sound kick (int n, double lowHz, double sweepHz, double sweepTau, double bodyTau, double drive, uint32_t seed)
{
    Sound s ((size_t) n);
    Sine body;
    Noise noise (seed);
    OnePole clickTone (3500.0);

    for (int i = 0; i < n; ++i)
    {
        const double t = seconds (i);
        // With BD1's values the pitch starts at 48 + 105 = 153 Hz and has fallen to about 87 Hz
        // after 30 ms.
        const double hz = lowHz + sweepHz * decay (t, sweepTau); // the pitch drop of a struck skin
        const double click = clickTone.lowpass (noise.next()) * decay (t, 0.003) * 0.6;
        // The clip comes after the envelopes, so drive flattens the loud start while the quiet
        // tail passes almost unchanged.
        s[(size_t) i] = softClip (drive * (body.next (hz) * decay (t, bodyTau) + click));
    }

    return s;
}

Sound snare (int n, double toneHz, double toneTau, double noiseTau, double noiseHz, double noiseLevel, uint32_t seed)
{
    Sound s ((size_t) n);
    Sine head, shell;
    Noise noise (seed);
    // This high-pass and the 9 kHz low-pass after it leave a band of noise for the rattle.
    auto wires = Biquad::highpass (noiseHz, 0.7);
    OnePole dull (9000.0);

    for (int i = 0; i < n; ++i)
    {
        const double t = seconds (i);
        // Both tones start 25% sharp and settle with a 10 ms time constant: 185 Hz begins at about
        // 231 Hz.
        const double drop = 1.0 + 0.25 * decay (t, 0.01);
        const double tone = (head.next (toneHz * drop) + 0.55 * shell.next (toneHz * 1.78 * drop)) * decay (t, toneTau);
        const double rattle = dull.lowpass (wires.process (noise.next())) * decay (t, noiseTau);
        s[(size_t) i] = 0.8 * tone + noiseLevel * rattle;
    }

    return s;
}

Sound tom (int n, double lowHz, double sweepHz, double tau, uint32_t seed)
{
    Sound s ((size_t) n);
    Sine fundamental, overtone;
    Noise noise (seed);
    OnePole stick (2500.0);

    for (int i = 0; i < n; ++i)
    {
        const double t = seconds (i);
        const double hz = lowHz + sweepHz * decay (t, 0.045);
        // The overtone decays in 0.4 of the body's time, so the sound gets purer as it rings: 64
        // ms against 160 ms for TOM1.
        const double body = fundamental.next (hz) * decay (t, tau) + 0.25 * overtone.next (hz * 1.59) * decay (t, tau * 0.4);
        s[(size_t) i] = body + 0.3 * stick.lowpass (noise.next()) * decay (t, 0.004);
    }

    return s;
}

Sound bongo (int n)
{
    Sound s ((size_t) n);
    Sine fundamental, overtone;

    for (int i = 0; i < n; ++i)
    {
        const double t = seconds (i);
        const double hz = 395.0 + 90.0 * decay (t, 0.008);
        s[(size_t) i] = fundamental.next (hz) * decay (t, 0.045) + 0.3 * overtone.next (hz * 2.13) * decay (t, 0.015);
    }

    return s;
}

Sound clap (int n)
{
    Sound s ((size_t) n);
    Noise noise (0x6c61u);
    auto band = Biquad::bandpass (1150.0, 1.4);
    static constexpr double burstStarts[4] = { 0.0, 0.0105, 0.0205, 0.0315 }; // several hands, slightly apart

    for (int i = 0; i < n; ++i)
    {
        const double t = seconds (i);
        double env = 0.0;

        // The starts must stay in ascending order, since the last one already reached wins and
        // replaces the earlier envelope. At t = 0.012 the second burst is in force, giving exp
        // (-0.0015 / 0.0055), about 0.76.
        for (double start : burstStarts)
            if (t >= start)
                env = decay (t - start, 0.0055); // each burst restarts the envelope

        // At the last burst the two parts add up to 1.2, so it is the loudest; the 85 ms part then
        // carries the tail.
        if (t >= burstStarts[3])
            env = 0.75 * env + 0.45 * decay (t - burstStarts[3], 0.085); // the room after the last

        s[(size_t) i] = band.process (noise.next()) * env;
    }

    return s;
}

Sound rim (int n)
{
    Sound s ((size_t) n);
    Sine high, low;
    Noise noise (0x72696du);
    auto crack = Biquad::highpass (3000.0, 0.7);

    for (int i = 0; i < n; ++i)
    {
        const double t = seconds (i);
        s[(size_t) i] = high.next (1720.0) * decay (t, 0.007) + 0.6 * low.next (490.0) * decay (t, 0.011)
                      + 0.5 * crack.process (noise.next()) * decay (t, 0.0015);
    }

    return s;
}

Sound cowbell (int n)
{
    Sound s ((size_t) n);
    Square a, b;
    auto body = Biquad::bandpass (800.0, 1.2);
    OnePole soft (5000.0);

    for (int i = 0; i < n; ++i)
    {
        const double t = seconds (i);
        // Two-stage decay: a quick knock, then a ring. After 50 ms the first part is down to about
        // 0.01 and the second still holds 0.25.
        const double env = 0.6 * decay (t, 0.012) + 0.4 * decay (t, 0.11);
        s[(size_t) i] = soft.lowpass (body.process (a.next (562.0) + b.next (843.0))) * env;
    }

    return s;
}

Sound hat (int n, double tau, double baseHz, double noiseLevel, uint32_t seed)
{
    Sound s ((size_t) n);
    Metal metal (baseHz);
    Noise noise (seed);
    // Two equal high-passes in series cut the low end twice as steeply. They have to be separate
    // objects because each keeps its own history.
    auto hiss = Biquad::highpass (7200.0, 0.8);
    auto sizzle = Biquad::highpass (7200.0, 0.8);

    for (int i = 0; i < n; ++i)
    {
        const double t = seconds (i);
        const double x = sizzle.process (hiss.process (metal.next() + noiseLevel * noise.next()));
        s[(size_t) i] = x * decay (t, tau);
    }

    return s;
}

Sound ride (int n)
{
    Sound s ((size_t) n);
    Metal metal (410.0);
    Sine bell1, bell2, bell3;
    Noise noise (0x72696465u);
    auto wash = Biquad::highpass (5200.0, 0.7);

    for (int i = 0; i < n; ++i)
    {
        const double t = seconds (i);
        const double shimmer = wash.process (metal.next() + 0.3 * noise.next()) * decay (t, 0.38);
        const double ping = (bell1.next (2380.0) + 0.7 * bell2.next (3530.0) + 0.45 * bell3.next (5170.0)) * decay (t, 0.3);
        s[(size_t) i] = shimmer + 0.12 * ping;
    }

    return s;
}

Sound crash (int n)
{
    Sound s ((size_t) n);
    Metal metal (455.0), metal2 (611.0);
    Noise noise (0x63727368u);
    auto bright = Biquad::highpass (3800.0, 0.7);
    OnePole air (12000.0);

    for (int i = 0; i < n; ++i)
    {
        const double t = seconds (i);
        // A 2 ms linear rise, 64 samples long, that starts from exactly 0.
        const double attack = t < 0.002 ? t / 0.002 : 1.0;
        const double x = bright.process (metal.next() + metal2.next() + 0.9 * noise.next());
        s[(size_t) i] = air.lowpass (x) * attack * (0.5 * decay (t, 0.08) + 0.5 * decay (t, 0.5));
    }

    return s;
}

/** Sums decaying sine partials (bells, membranes, bars) with a short
    filtered-noise strike. */
Sound partials (int n, double baseHz, const double* ratios, const double* levels, const double* taus, int count,
                double strikeLevel, double strikeHz, uint32_t seed, double attackSeconds = 0.0)
{
    // ratios, levels and taus must each hold at least count entries; they are read by index with
    // no length to check against.
    Sound s ((size_t) n);
    std::vector<Sine> oscillators ((size_t) count);
    Noise noise (seed);
    auto strike = Biquad::bandpass (strikeHz, 0.9);

    for (int i = 0; i < n; ++i)
    {
        const double t = seconds (i);
        double sum = 0.0;

        for (int k = 0; k < count; ++k)
            sum += levels[k] * oscillators[(size_t) k].next (baseHz * ratios[k]) * decay (t, taus[k]);

        // Testing attackSeconds first avoids a division by zero at its default. The ramp shapes
        // the sines only, so the strike keeps its sharp start.
        const double attack = attackSeconds > 0.0 && t < attackSeconds ? t / attackSeconds : 1.0;
        s[(size_t) i] = sum * attack + strikeLevel * strike.process (noise.next()) * decay (t, 0.004);
    }

    return s;
}

Sound timbale (int n)
{
    static constexpr double ratios[] = { 1.0, 1.58, 2.31, 2.94 };
    static constexpr double levels[] = { 1.0, 0.55, 0.35, 0.2 };
    static constexpr double taus[]   = { 0.11, 0.07, 0.045, 0.03 };
    return partials (n, 560.0, ratios, levels, taus, 4, 1.2, 4000.0, 0x74696du);
}

Sound agogo (int n)
{
    static constexpr double ratios[] = { 1.0, 2.76, 5.40 };
    static constexpr double levels[] = { 1.0, 0.45, 0.2 };
    static constexpr double taus[]   = { 0.16, 0.07, 0.03 };
    return partials (n, 905.0, ratios, levels, taus, 3, 0.8, 3000.0, 0x61676fu);
}

// Has its own loop because partials takes a fixed base frequency, while here all modes glide
// together from about 101 Hz down to 98 Hz.
Sound timpani (int n)
{
    Sound s ((size_t) n);
    static constexpr double ratios[] = { 1.0, 1.50, 1.98, 2.44, 2.94 };
    static constexpr double levels[] = { 1.0, 0.65, 0.42, 0.26, 0.15 };
    static constexpr double taus[]   = { 0.5, 0.34, 0.24, 0.17, 0.12 };
    Sine modes[5];
    Noise noise (0x74696d70u);
    OnePole thump (400.0);

    for (int i = 0; i < n; ++i)
    {
        const double t = seconds (i);
        const double hz = 98.0 * (1.0 + 0.03 * decay (t, 0.05)); // the skin settles after the stroke
        const double attack = t < 0.003 ? t / 0.003 : 1.0;
        double sum = 0.0;

        for (int k = 0; k < 5; ++k)
            sum += levels[k] * modes[k].next (hz * ratios[k]) * decay (t, taus[k]);

        s[(size_t) i] = sum * attack + 0.8 * thump.lowpass (noise.next()) * decay (t, 0.02);
    }

    return s;
}

Sound snap (int n)
{
    Sound s ((size_t) n);
    Noise noise (0x736e6170u);
    auto band = Biquad::bandpass (2300.0, 2.5);
    Sine knuckle;

    for (int i = 0; i < n; ++i)
    {
        const double t = seconds (i);
        const double attack = t < 0.001 ? t / 0.001 : 1.0;
        s[(size_t) i] = (band.process (noise.next()) * 3.0 + 0.4 * knuckle.next (1150.0)) * attack * decay (t, 0.011);
    }

    return s;
}

Sound woodBlock (int n)
{
    static constexpr double ratios[] = { 1.0, 2.74 };
    static constexpr double levels[] = { 1.0, 0.4 };
    static constexpr double taus[]   = { 0.011, 0.005 };
    return partials (n, 1060.0, ratios, levels, taus, 2, 0.4, 5000.0, 0x776f6f64u);
}

// The highest partial is 1290 * 7.06, about 9107 Hz, still below half the sample rate, so it does
// not alias.
Sound triangle (int n)
{
    static constexpr double ratios[] = { 1.0, 2.02, 3.57, 5.23, 7.06 };
    static constexpr double levels[] = { 0.7, 1.0, 0.8, 0.55, 0.35 };
    static constexpr double taus[]   = { 0.95, 0.75, 0.55, 0.4, 0.28 };
    return partials (n, 1290.0, ratios, levels, taus, 5, 0.3, 8000.0, 0x74726961u);
}

Sound shaker (int n, double attackTau, double tau, double hz, uint32_t seed)
{
    Sound s ((size_t) n);
    Noise noise (seed);
    auto beads = Biquad::highpass (hz, 0.8);

    for (int i = 0; i < n; ++i)
    {
        const double t = seconds (i);
        // Rise times decay peaks at attackTau * ln (1 + tau / attackTau): about 16 ms for SHAK and
        // 4 ms for MARA.
        const double rise = 1.0 - decay (t, attackTau); // the beads take a moment to hit the shell
        s[(size_t) i] = beads.process (noise.next()) * rise * decay (t, tau);
    }

    return s;
}

Sound whistle (int n)
{
    Sound s ((size_t) n);
    Sine tone, trill;
    Noise noise (0x77686973u);
    auto breath = Biquad::bandpass (2400.0, 3.0);

    for (int i = 0; i < n; ++i)
    {
        const double t = seconds (i);
        const double hz = 2350.0 + 140.0 * trill.next (27.0); // the pea rattling in the chamber
        const double attack = t < 0.015 ? t / 0.015 : 1.0;
        // There is no decay here: the tone holds its level until the fade in finish ends it.
        s[(size_t) i] = (tone.next (hz) + 0.35 * breath.process (noise.next())) * attack;
    }

    return s;
}

Sound blip (int n)
{
    Sound s ((size_t) n);
    Sine tone;

    for (int i = 0; i < n; ++i)
    {
        const double t = seconds (i);
        const double hz = 700.0 + 1300.0 * decay (t, 0.012);
        const double x = tone.next (hz);
        // Cubing a sine yields a quarter of its third harmonic, so 0.3 adds 0.075 of it beside a
        // fundamental of 1.225.
        s[(size_t) i] = (x + 0.3 * x * x * x) * decay (t, 0.035); // a little odd-harmonic edge
    }

    return s;
}

// The index is the sound's position in romSounds, so the cases and that table must keep the same
// order. Any other index gives n samples of silence.
Sound makeSound (int index, int n)
{
    switch (index)
    {
        case 0:  return kick (n, 48.0, 105.0, 0.030, 0.20, 1.3, 0x62643175u);  // BD1
        case 1:  return snare (n, 185.0, 0.06, 0.07, 1500.0, 0.9, 0x73643175u); // SD1
        case 2:  return tom (n, 112.0, 48.0, 0.16, 0x746f6d31u);              // TOM1
        case 3:  return tom (n, 152.0, 60.0, 0.13, 0x746f6d32u);              // TOM2
        case 4:  return bongo (n);
        case 5:  return clap (n);
        case 6:  return rim (n);
        case 7:  return cowbell (n);
        case 8:  return hat (n, 0.012, 330.0, 0.5, 0x636868u);                // CHH
        case 9:  return hat (n, 0.12, 330.0, 0.5, 0x6f6868u);                 // OHH
        case 10: return ride (n);
        case 11: return crash (n);
        case 12: return kick (n, 53.0, 165.0, 0.022, 0.14, 1.9, 0x62643275u); // BD2
        case 13: return snare (n, 225.0, 0.04, 0.09, 2500.0, 1.3, 0x73643275u); // SD2
        case 14: return timbale (n);
        case 15: return agogo (n);
        case 16: return timpani (n);
        case 17: return snap (n);
        case 18: return woodBlock (n);
        case 19: return triangle (n);
        case 20: return shaker (n, 0.012, 0.035, 5000.0, 0x7368616bu);        // SHAK
        case 21: return shaker (n, 0.0015, 0.022, 4000.0, 0x6d617261u);       // MARA
        case 22: return whistle (n);
        case 23: return blip (n);
        default: break;
    }

    return Sound ((size_t) n, 0.0);
}

/** Fades the last quarter to silence (a squared ramp that reaches 0 on the
    last sample), normalises the peak to kPeak and quantises to 12 bits. */
void finish (Sound& s, int16_t* out)
{
    const int n = (int) s.size();
    // With n = 1000 the fade covers samples 750 to 999, from a gain of 0.992 down to 0. Below four
    // samples n / 4 is 0, so the loop is skipped and nothing is divided by zero.
    const int fadeStart = n - n / 4;

    for (int i = fadeStart; i < n; ++i)
    {
        const double g = 1.0 - (double) (i - fadeStart + 1) / (double) (n - fadeStart);
        s[(size_t) i] *= g * g;
    }

    // The peak is measured after the fade, so a maximum that the fade has lowered does not hold
    // the level down.
    double peak = 0.0;

    for (double x : s)
        peak = std::fabs (x) > peak ? std::fabs (x) : peak;

    // A silent sound has no peak to divide by and stays at zero. Otherwise the loudest sample
    // lands on 0.97 * 2047, rounded to 1986 in size.
    const double scale = peak > 0.0 ? kPeak * 2047.0 / peak : 0.0;

    for (int i = 0; i < n; ++i)
    {
        double v = std::floor (s[(size_t) i] * scale + 0.5);
        v = v > 2047.0 ? 2047.0 : (v < -2047.0 ? -2047.0 : v);
        out[i] = (int16_t) v;
    }
}
} // namespace

// romSounds decides where each sound goes and how long it is; firstSample + length must stay
// within kRomSampleCount, because finish writes through a bare pointer. Positions that no entry
// covers remain 0.
std::vector<int16_t> synthesiseDrums()
{
    std::vector<int16_t> values ((size_t) kRomSampleCount, 0);

    for (int k = 0; k < kRomSoundCount; ++k)
    {
        auto sound = makeSound (k, romSounds[k].length);
        finish (sound, values.data() + romSounds[k].firstSample);
    }

    return values;
}

std::vector<unsigned char> synthesiseDrumBytes()
{
    const auto values = synthesiseDrums();
    std::vector<unsigned char> bytes (values.size() * 2);

    for (size_t i = 0; i < values.size(); ++i)
    {
        // Going through an unsigned word makes the split well defined for negative values and
        // independent of the host's byte order. -2 becomes 0xFFFE and is stored low byte first, as
        // FE FF.
        const auto word = (uint16_t) values[i];
        bytes[2 * i] = (unsigned char) (word & 0xff);
        bytes[2 * i + 1] = (unsigned char) (word >> 8);
    }

    return bytes;
}

} // namespace zanto::drums

#include "DpBbox.h"

#include "engine/Banque.h"
#include "engine/RomBank.h"

#include <algorithm>
#include <cmath>

namespace zanto
{
namespace
{
/** PTCH as a bipolar amount: -1 at 0, 0 at 64, 63/64 at 127. */
float pitchAmount (float ptch) { return std::min (1.0f, (ptch - 64.0f) / 64.0f); }

/** Seconds between retriggers: 0.8 ms at RTIM 0 up to 0.5 s at 127. */
float retriggerSeconds (float rtim) { return 0.0008f * std::pow (625.0f, rtim / 127.0f); }

/** Seconds after a note at which GATE closes the kit effects. */
float gateSeconds (float gateKnob) { return gateKnob / 127.0f * 1.2f + 0.02f; }

/** Floor division, so notes below 48 give sounds 0..23 and negative
    octaves instead of a negative sound index. */
int floorDivide (int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }
} // namespace

void DpBbox::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    inverseSampleRate = (float) (1.0 / sampleRate);
    gateSmoothing = (float) (1.0 - std::pow (0.9992, 48000.0 / sampleRate));

    if (bank == nullptr)
        setBank (romBank());

    tank.prepare (sampleRate);
    reset();
}

void DpBbox::reset()
{
    sound = 0;
    octave = 0;
    position = 0.0;
    retriggerAccumulator = 0.0;
    retriggers = 0;
    playing = false;
    gate = false;
    std::fill (std::begin (knobValues), std::end (knobValues), 0.0f);
    knobValues[0] = 64.0f;
    tank.clear();
    ringing = false;
    gateLevel = 1.0f;
    gateTimer = 1.0e9f;
}

void DpBbox::setNote (int midiNote)
{
    // MIDI's range keeps the octave shift, and so the playback step, finite.
    const int relative = std::clamp (midiNote, 0, 127) - 48;
    const int k = floorDivide (relative, 24);
    sound = relative - 24 * k;
    octave = 2 * k;
}

void DpBbox::setBank (std::shared_ptr<Banque> newBank)
{
    bank = std::move (newBank);
    bankPointer = bank.get();
}

int DpBbox::playableSound() const
{
    if (bankPointer == nullptr || sound < 0 || sound >= (int) bankPointer->samples.size())
        return -1;

    return sound;
}

double DpBbox::startPoint() const
{
    const int index = playableSound();

    if (index < 0)
        return 0.0;

    const float length = (float) bankPointer->samples[(size_t) index].length;
    return (double) (int) (length * (knobValues[1] / 127.0f * 0.5f));
}

void DpBbox::noteOn (float, float)
{
    gateLevel = 1.0f;
    gateTimer = 0.0f;
    playing = true;
    gate = true;
    position = startPoint();
    retriggerAccumulator = 0.0;

    const float v = knobValues[4];
    retriggers = 0;

    if (v > 0.0f)
    {
        const int r = (int) (std::min (v, 127.0f) + 0.5f);

        if (r >= 127)
            retriggers = -1;
        else if (r > 0)
            retriggers = 1 + (16 * r) / 127;
    }
}

void DpBbox::render (float* out, int n)
{
    if (n < 1 || ! playing)
        return;

    const int index = playableSound();

    if (index < 0)
        return;

    const auto& sample = bankPointer->samples[(size_t) index];
    const float* s = sample.data;
    const int length = sample.length;

    if (s == nullptr)
        return;

    const double a = pitchAmount (knobValues[0]);
    const double step = std::pow (2.0, (2.0 * a * 1200.0 + octave * 1200.0) / 1200.0) * (sample.sampleRate / sampleRate);
    const double retriggerIncrement = 1.0 / ((double) retriggerSeconds (knobValues[5]) * sampleRate);
    const double start = startPoint();

    // "trunc (position) + 1 < length", tested in double so that no position
    // is ever converted to an int out of range.
    const double lastPosition = (double) length - 1.0;

    for (int k = 0; k < n; ++k)
    {
        const bool inside = position < lastPosition;

        if (inside)
        {
            const int i = (int) position;
            const float frac = (float) (position - i);
            out[k] += (s[i] + (s[i + 1] - s[i]) * frac) * 0.5f;
            position += step;
        }

        if (retriggers != 0)
        {
            retriggerAccumulator += retriggerIncrement;

            if (retriggerAccumulator >= 1.0)
            {
                retriggerAccumulator -= 1.0;
                position = start;

                if (retriggers != -1)
                    --retriggers;
            }
        }
        else if (! inside)
        {
            playing = false;
            break;
        }
    }
}

bool DpBbox::hasKitFx() const
{
    return knobValues[2] > 0.0f || knobValues[6] > 0.0f || ringing;
}

void DpBbox::processKitFx (float* left, float* right, int n)
{
    const float rev = knobValues[2] / 127.0f;

    if (! (rev > 0.0f) && ringing)
    {
        tank.clear();
        ringing = false;
    }

    if (n < 1)
        return;

    const float d = knobValues[7] / 127.0f;
    const float feedback = (1.0f - 0.25f * d) * (knobValues[3] / 127.0f * 0.78f + 0.2f);
    const float damping = 0.9f - 0.85f * d;
    const bool gateOn = knobValues[6] > 0.0f;
    const float gateTime = gateSeconds (knobValues[6]);

    // The gate's state stays in locals for the block: the output pointers
    // could alias the members, which would force a store every sample.
    float timer = gateTimer, level = gateLevel;
    const float smoothing = gateSmoothing, period = inverseSampleRate;

    auto nextGateLevel = [&]
    {
        timer += period;
        const float target = timer > gateTime ? 0.0f : 1.0f;
        level += (target - level) * smoothing;

        // A closed gate approaches 0 for ever; stop it before it reaches
        // denormals, which cost a hundred cycles a multiply without FTZ.
        if (level < 1.0e-15f)
            level = 0.0f;

        return level;
    };

    if (rev > 0.0f)
    {
        float peak = 0.0f;
        ReverbTank::Runner tankRunner (tank);

        for (int k = 0; k < n; ++k)
        {
            const auto taps = tankRunner.process ((left[k] + right[k]) * 0.5f, damping, feedback);
            const float wetL = (taps[0] + taps[2]) * 0.5f;
            const float wetR = (taps[1] + taps[3]) * 0.5f;
            float outL = left[k] + wetL * rev;
            float outR = right[k] + wetR * rev;

            if (gateOn)
            {
                const float g = nextGateLevel();
                outL *= g;
                outR *= g;
            }

            left[k] = outL;
            right[k] = outR;
            peak = std::max (peak, std::max (std::abs (wetL), std::abs (wetR)));
        }

        tankRunner.finish();
        ringing = peak > 1.0e-6f;
    }
    else if (gateOn)
    {
        for (int k = 0; k < n; ++k)
        {
            const float g = nextGateLevel();
            left[k] *= g;
            right[k] *= g;
        }
    }

    gateTimer = timer;
    gateLevel = level;
}

} // namespace zanto

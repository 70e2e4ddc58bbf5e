#include "TrackDelay.h"

#include "StageMath.h"
#include "LaneVectors.h"
#include "VectorClones.h"

#include <algorithm>

namespace zanto
{

namespace
{
constexpr float kTinyValue = 1.0e-15f;          // flushed on an idle, decaying delay
constexpr double kLineSeconds = 4.5;            // longest echo, 1.98 beats at 30 BPM, fits
constexpr double kTimeSmoothingSeconds = 0.15;  // glide of a changed delay time
constexpr float kFeedbackDamping = 1.414f;      // Butterworth feedback filters
} // namespace

// Eight ticks at a time, in vectors: both copies of the loop give the same
// taps, since it only adds, compares and converts.
ZANTO_VECTOR_CLONES
void TrackDelay::planRestingTaps (Tap* taps, int n) const noexcept
{
    using lanes::Floats;
    using lanes::Ints;
    constexpr int kLanes = lanes::kLanes;

    const auto lineLength = static_cast<float> (length);
    const float time = delaySamples;
    const int32_t end = length;
    const Ints steps = { 0, 1, 2, 3, 4, 5, 6, 7 };

    for (int t = 0; t < n; t += kLanes)
    {
        const Ints ahead = writePos + t + steps;
        const Ints position = ahead >= end ? ahead - end : ahead;

        // The time never exceeds length - 4, so one wrap brings the read
        // position into the line (rounding can land it on length itself).
        Floats p = __builtin_convertvector (position, Floats) - time;
        p = p < 0.0f ? p + lineLength : p;

        const Ints whole = __builtin_convertvector (p, Ints);
        const Ints index = whole < end ? whole : whole - end;
        const Ints next = index + 1 < end ? index + 1 : Ints {};
        const Floats fraction = p - __builtin_convertvector (whole, Floats);

        for (int l = 0; l < kLanes && t + l < n; ++l)
            taps[t + l] = { index[l], next[l], fraction[l] };
    }
}

void TrackDelay::planGlidingTaps (Tap* taps, int n) noexcept
{
    const auto lineLength = static_cast<float> (length);
    int32_t position = writePos;
    float time = delaySamples;

    for (int t = 0; t < n; ++t)
    {
        const float moved = time + (targetDelaySamples - time) * smoothing;
        time = moved > 1.0f ? moved : 1.0f; // never shorter than a sample

        float p = static_cast<float> (position) - time;
        if (p < 0.0f)
            p += lineLength;

        const auto whole = static_cast<int32_t> (p);
        const int32_t i = whole < length ? whole : whole - length;
        taps[t].index = i;
        taps[t].next = i + 1 < length ? i + 1 : 0;
        taps[t].fraction = p - static_cast<float> (whole);

        if (++position >= length)
            position = 0;
    }

    delaySamples = time;
}

void TrackDelay::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    length = 4 + static_cast<int32_t> (kLineSeconds * sampleRate);
    leftLine.assign ((size_t) length, 0.0f);
    rightLine.assign ((size_t) length, 0.0f);
    shapeCurrent = false;
    clear();
}

void TrackDelay::beginBlock (float dsnd, float dtim, float dfb, float dbas, float dwid, float tempo) noexcept
{
    const float sendKnob = limitTo (dsnd, -64.0f, 64.0f); // send stays 0..1
    pingPong = sendKnob > 0.0f;
    send = std::abs (sendKnob) / 64.0f;

    const float bpm = limitTo (tempo, 30.0f, 300.0f);
    const auto samples = static_cast<float> (limitKnob (dtim) / 64.0f * 60.0f / bpm * sampleRate);
    targetDelaySamples = std::max (1.0f, std::min (samples, static_cast<float> (length - 4)));

    feedback = limitKnob (dfb) / 64.0f;

    flushDenormals = voiceIdle && feedback < 1.0f;
    threshold = flushDenormals ? kTinyValue : 0.0f;

    // NaN knobs never compare equal, so they are always worked out afresh.
    if (! (shapeCurrent && dbas == shapeDbas && dwid == shapeDwid))
    {
        shapeCurrent = true;
        shapeDbas = dbas;
        shapeDwid = dwid;

        const auto top = static_cast<float> (0.49 * sampleRate);
        const float highCut = 20.0f * std::exp2 (limitKnob (dbas) / 8.0f);
        const float lowCut = highCut * std::exp2 (limitKnob (dwid) / 8.0f);
        highWarped = SvfStage::warpedCutoff (limitTo (highCut, 10.0f, top), sampleRate);
        lowWarped = SvfStage::warpedCutoff (limitTo (lowCut, 10.0f, top), sampleRate);
        smoothingAtRate = static_cast<float> (1.0 - std::exp (-1.0 / (sampleRate * kTimeSmoothingSeconds)));
    }

    hpLeft.setWarpedCutoff (highWarped, kFeedbackDamping);
    hpRight.setWarpedCutoff (highWarped, kFeedbackDamping);
    lpLeft.setWarpedCutoff (lowWarped, kFeedbackDamping);
    lpRight.setWarpedCutoff (lowWarped, kFeedbackDamping);

    if (! started)
    {
        delaySamples = targetDelaySamples;
        started = true;
    }

    smoothing = smoothingAtRate;

    if (flushDenormals)
    {
        hpLeft.flushTinyState (kTinyValue);
        hpRight.flushTinyState (kTinyValue);
        lpLeft.flushTinyState (kTinyValue);
        lpRight.flushTinyState (kTinyValue);
    }

    // Plus and minus zero both count as silence, hence the sign bit is ignored.
    if ((nonZeroBits & 0x7fffffffu) == 0)
    {
        const int32_t written = (writePos + length - lastWritePos) % std::max (length, (int32_t) 1);
        silentCount = std::min (silentCount + written, length);
    }
    else
    {
        silentCount = 0;
    }

    lastWritePos = writePos;
    nonZeroBits = 0;
}

void TrackDelay::clear() noexcept
{
    std::fill (leftLine.begin(), leftLine.end(), 0.0f);
    std::fill (rightLine.begin(), rightLine.end(), 0.0f);
    writePos = 0;
    delaySamples = 0.0f;
    started = false;
    hpLeft.reset();
    hpRight.reset();
    lpLeft.reset();
    lpRight.reset();
    silentCount = length;
    lastWritePos = 0;
    nonZeroBits = 0;
}

bool TrackDelay::isSilent() const noexcept
{
    return silentCount >= length
        && hpLeft.stateIsZero() && hpRight.stateIsZero()
        && lpLeft.stateIsZero() && lpRight.stateIsZero();
}

void TrackDelay::skipSilentBlock (int n) noexcept
{
    if (n <= 0 || length <= 0)
        return;

    for (int s = 0; s < n; ++s)
    {
        const float next = std::max (1.0f, delaySamples + (targetDelaySamples - delaySamples) * smoothing);
        if (next == delaySamples)
            break;
        delaySamples = next;
    }

    writePos = static_cast<int32_t> ((static_cast<int64_t> (writePos) + n) % length);
}

} // namespace zanto

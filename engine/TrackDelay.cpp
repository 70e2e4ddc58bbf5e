/*
 * Handles the block-rate half of a stereo echo line: it turns knob values into delay time,
 * feedback and filter cutoffs, and works out where in the circular line each coming tick reads its
 * echo. After prepare() has sized the lines, beginBlock() must run before a block's taps are
 * planned, since planning uses the target time and smoothing it sets. Planning leaves the write
 * position alone; beginBlock() measures how far that has moved since its last call to count the
 * silence that isSilent() reports.
 */
#include "TrackDelay.h"

#include "StageMath.h"
#include "LaneVectors.h"
#include "VectorClones.h"

#include <algorithm>
#include <cstring>

namespace zanto
{

namespace
{
constexpr float kTinyValue = 1.0e-15f;          // flushed on an idle, decaying delay
constexpr double kLineSeconds = 4.5;            // longest echo, 1.98 beats at 30 BPM, fits
constexpr double kTimeSmoothingSeconds = 0.15;  // glide of a changed delay time
constexpr float kFeedbackDamping = 1.414f;      // Butterworth feedback filters
} // namespace

namespace
{
using lanes::Floats;
using lanes::Ints;

/** The taps of eight ticks from ahead on with the time at rest, as the
    gliding loop would plan them: it only adds, compares and converts, so
    every copy of it gives the same taps. */
struct RestingTaps
{
    Ints index, next;
    Floats fraction;

    // Each lane's write position is wrapped first, then its read position. With length 100,
    // writePos 98 and time 10, the first lanes write at 98, 99, 0 and read at 88, 89, 90. One wrap
    // is enough only while writePos + ahead stays below twice the length.
    static inline __attribute__ ((always_inline)) RestingTaps at (int32_t writePos, int32_t length, float time,
                                                                   int32_t ahead) noexcept
    {
        const Ints steps = { 0, 1, 2, 3, 4, 5, 6, 7 };
        const Ints forward = writePos + ahead + steps;
        const Ints position = forward >= length ? forward - length : forward;

        // The time never exceeds length - 4, so one wrap brings the read
        // position into the line (rounding can land it on length itself).
        Floats p = __builtin_convertvector (position, Floats) - time;
        p = p < 0.0f ? p + static_cast<float> (length) : p;

        // p is not negative here, so truncation rounds down. The fraction is taken from this value
        // before index wraps, which keeps it within 0..1.
        const Ints whole = __builtin_convertvector (p, Ints);
        const Ints index = whole < length ? whole : whole - length;
        return { index, index + 1 < length ? index + 1 : Ints {}, p - __builtin_convertvector (whole, Floats) };
    }
};
} // namespace

ZANTO_VECTOR_CLONES
void TrackDelay::planRestingTaps (Tap* taps, int n) const noexcept
{
    constexpr int kLanes = lanes::kLanes;

    for (int t = 0; t < n; t += kLanes)
    {
        const auto v = RestingTaps::at (writePos, length, delaySamples, t);

        for (int l = 0; l < kLanes && t + l < n; ++l)
            taps[t + l] = { v.index[l], v.next[l], v.fraction[l] };
    }
}

TrackDelay::Tap TrackDelay::restingTap (int ahead) const noexcept
{
    const auto v = RestingTaps::at (writePos, length, delaySamples, ahead);
    return { v.index[0], v.next[0], v.fraction[0] };
}

// Reads the line as it stands at the call, so the time must be long enough that no echo falls on a
// sample these n ticks have yet to write: with a time of 20, tick 20 would already read at
// writePos itself.
ZANTO_VECTOR_CLONES
void TrackDelay::readRestingEchoes (float* __restrict echoLeft, float* __restrict echoRight, int n) const noexcept
{
    constexpr int kLanes = lanes::kLanes;
    const float* lineLeft = leftLine.data();
    const float* lineRight = rightLine.data();
    const Ints steps = { 0, 1, 2, 3, 4, 5, 6, 7 };

    for (int t = 0; t < n; t += kLanes)
    {
        const auto v = RestingTaps::at (writePos, length, delaySamples, t);
        const int32_t first = v.index[0];

        // Eight reads one after another, away from the line's end: plain
        // loads. Else one by one.
        const Ints apart = (v.index - first != steps) | (v.next - first != steps + 1);
        // The second load reaches first + 8, which must still be inside the line: with length 100,
        // first may be 91 but not 92.
        int32_t scattered = first + kLanes >= length;
        for (int l = 0; l < kLanes; ++l)
            scattered |= apart[l];

        // A partial last group goes one by one, because the vector store writes eight values and
        // would run past n.
        if (scattered == 0 && t + kLanes <= n)
        {
            Floats left, leftNext, right, rightNext;
            std::memcpy (&left, lineLeft + first, sizeof (left));
            std::memcpy (&leftNext, lineLeft + first + 1, sizeof (leftNext));
            std::memcpy (&right, lineRight + first, sizeof (right));
            std::memcpy (&rightNext, lineRight + first + 1, sizeof (rightNext));
            lanes::store (echoLeft + t, left + v.fraction * (leftNext - left));
            lanes::store (echoRight + t, right + v.fraction * (rightNext - right));
            continue;
        }

        for (int l = 0; l < kLanes && t + l < n; ++l)
        {
            const Tap tap { v.index[l], v.next[l], v.fraction[l] };
            echoLeft[t + l] = readTap (lineLeft, tap);
            echoRight[t + l] = readTap (lineRight, tap);
        }
    }
}

// Moves delaySamples on by n steps of the glide, so each tick must be planned exactly once and in
// order.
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
    // The four extra samples are the margin that beginBlock() keeps between the longest time and
    // the line's length.
    length = 4 + static_cast<int32_t> (kLineSeconds * sampleRate);
    leftLine.assign ((size_t) length, 0.0f);
    rightLine.assign ((size_t) length, 0.0f);
    // The cached cutoffs and smoothing depend on the sample rate, so unchanged knobs must not keep
    // the old ones.
    shapeCurrent = false;
    clear();
}

void TrackDelay::beginBlock (float dsnd, float dtim, float dfb, float dbas, float dwid, float tempo) noexcept
{
    // The sign picks the echo mode and the size sets the amount: -32 sends 0.5 without ping-pong,
    // 32 sends 0.5 with it.
    const float sendKnob = limitTo (dsnd, -64.0f, 64.0f); // send stays 0..1
    pingPong = sendKnob > 0.0f;
    send = std::abs (sendKnob) / 64.0f;

    const float bpm = limitTo (tempo, 30.0f, 300.0f);
    // A knob value of 64 is one beat: 32 at 120 BPM and 48 kHz gives 0.25 s, or 12000 samples.
    const auto samples = static_cast<float> (limitKnob (dtim) / 64.0f * 60.0f / bpm * sampleRate);
    targetDelaySamples = std::max (1.0f, std::min (samples, static_cast<float> (length - 4)));

    feedback = limitKnob (dfb) / 64.0f;

    // voiceIdle has to be set before this call. At a feedback of 1 or more a tiny remainder need
    // not die away, so it is not flushed.
    flushDenormals = voiceIdle && feedback < 1.0f;
    threshold = flushDenormals ? kTinyValue : 0.0f;

    // NaN knobs never compare equal, so they are always worked out afresh.
    if (! (shapeCurrent && dbas == shapeDbas && dwid == shapeDwid))
    {
        shapeCurrent = true;
        shapeDbas = dbas;
        shapeDwid = dwid;

        const auto top = static_cast<float> (0.49 * sampleRate);
        // Eight knob steps make an octave, and the low-pass is placed relative to the high-pass:
        // dbas 32 gives 320 Hz, and dwid 16 puts the upper cutoff two octaves above, at 1280 Hz.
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

    // The first block after clear() starts at its target time instead of gliding up from zero.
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
        // Adding length covers a write position that has wrapped: from 95 to 5 in a line of 100 is
        // 10 samples.
        const int32_t written = (writePos + length - lastWritePos) % std::max (length, (int32_t) 1);
        silentCount = std::min (silentCount + written, length);
    }
    else
    {
        // One non-zero block restarts the count, so silence is reached only once zeros have
        // overwritten the whole line.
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
    // The line was just zeroed, so it counts as silent at once.
    silentCount = length;
    lastWritePos = 0;
    nonZeroBits = 0;
}

// An empty line is not enough: a filter still holding state could feed sound back into it.
bool TrackDelay::isSilent() const noexcept
{
    return silentCount >= length
        && hpLeft.stateIsZero() && hpRight.stateIsZero()
        && lpLeft.stateIsZero() && lpRight.stateIsZero();
}

// Call only while isSilent() holds, as neither the lines nor the filters are touched.
void TrackDelay::skipSilentBlock (int n) noexcept
{
    if (n <= 0 || length <= 0)
        return;

    for (int s = 0; s < n; ++s)
    {
        const float next = std::max (1.0f, delaySamples + (targetDelaySamples - delaySamples) * smoothing);
        // Once a step no longer changes the float, no later one can, so the loop can stop early.
        if (next == delaySamples)
            break;
        delaySamples = next;
    }

    writePos = static_cast<int32_t> ((static_cast<int64_t> (writePos) + n) % length);
}

} // namespace zanto

#pragma once

#include "SvfStage.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zanto
{

/** The track's tempo-synced stereo delay: up to 1.98 beats (4.5 s of line),
    feedback up to 1.984 through a band-pass (high-pass then low-pass per
    channel) and a tanh limit on what is written, normal or ping-pong routing.
    The first echo is unfiltered; filters and saturation act on the feedback.

    The delay lives across notes. It keeps count of how long it has written
    nothing but zeros, so an idle track can skip whole blocks once the tail is
    exactly silent (isSilent(), skipSilentBlock()).

    Threads: prepare() allocates the lines (message thread, before the chain
    runs); everything else is audio thread and allocation-free: the chain sets
    voiceIdle, calls beginBlock() once per block, then tick() per sample. */
struct TrackDelay
{
    std::vector<float> leftLine, rightLine;
    SvfStage hpLeft, hpRight, lpLeft, lpRight;
    double sampleRate = 48000.0;
    int32_t length = 0;        // 4 + trunc (4.5 s * rate)
    int32_t writePos = 0;
    int32_t silentCount = 0;   // samples known to be written as zero, at most length
    int32_t lastWritePos = 0;  // writePos at the previous beginBlock
    uint32_t nonZeroBits = 0;  // OR of every written bit pattern since then
    bool voiceIdle = true;     // set by the chain before beginBlock
    bool flushDenormals = false;
    float threshold = 0.0f;    // smaller written magnitudes are stored as 0
    float delaySamples = 0.0f;
    float targetDelaySamples = 1.0f;
    float smoothing = 0.0f;    // one-pole coefficient of the delay time, 150 ms
    float send = 0.0f;         // 0..1
    float feedback = 0.0f;     // 0..1.984
    bool pingPong = false;
    bool started = false;      // delay time set once since the last clear

    // Worked out from the last dbas and dwid at this rate: blocks whose
    // knobs stay put take no library calls.
    float smoothingAtRate = 0.0f;
    float shapeDbas = 0.0f, shapeDwid = 0.0f;
    float highWarped = 0.0f, lowWarped = 0.0f;
    bool shapeCurrent = false; // false until the first block at this rate

    /** Allocates both lines for this rate and clears. */
    void prepare (double newSampleRate);

    /** Once per block. dsnd -64..63: its sign picks ping-pong (above 0) or
        normal routing, its size the send; dtim 64 is one beat at tempo (BPM,
        30..300), 127 is 1.98 beats; dfb 64 is feedback 1; dbas sets the
        feedback high-pass (20 Hz * 2^(dbas/8)), dwid the low-pass dwid/8
        octaves above it. Also does the silence accounting of the last block. */
    void beginBlock (float dsnd, float dtim, float dfb, float dbas, float dwid, float tempo) noexcept;

    /** Where one tick reads the lines: the sample at index, the one after
        it (next) and the fraction between them. */
    struct Tap
    {
        int32_t index = 0, next = 0;
        float fraction = 0.0f;
    };

    /** What a tap reads from a line: between its two neighbours. */
    static float readTap (const float* line, const Tap& tap) noexcept
    {
        return line[tap.index] + tap.fraction * (line[tap.next] - line[tap.index]);
    }

    /** Moves the delay time on over the next n ticks, exactly as n calls of
        tick() would, and stores where each of them reads. The write position
        stays: the ticks move it. The delay time does not depend on the sound,
        so this runs apart from the sample loop, which then has no divisions,
        library calls or loops of its own. True when the time stood still. */
    bool planTaps (Tap* taps, int n) noexcept
    {
        const bool resting = timeAtRest();

        if (resting && n < length)
            planRestingTaps (taps, n);
        else
            planGlidingTaps (taps, n);

        return resting;
    }

    /** True when the delay time has come to rest: a glide step would move
        it by nothing, so every further step leaves it where it is. */
    bool timeAtRest() const noexcept
    {
        const float firstMove = delaySamples + (targetDelaySamples - delaySamples) * smoothing;
        return (firstMove > 1.0f ? firstMove : 1.0f) == delaySamples;
    }

    /** With the time at rest: where the tick that many ticks ahead reads
        (0 .. length - 1 ahead), as planTaps() would plan it. */
    Tap restingTap (int ahead) const noexcept;

    /** With the time at rest and n below the line's length: the echoes of
        the next n ticks from both lines, as ticks with the taps planTaps()
        would plan read them, without the taps. Several samples an
        instruction while the reads lie one after another. */
    void readRestingEchoes (float* __restrict echoLeft, float* __restrict echoRight, int n) const noexcept;

    /** The delay's per-sample state held in locals while a loop of ticks
        runs, so the stores into the lines cannot alias it: construct, tick
        with the planned taps, then finish() to write it back. */
    struct Runner
    {
        explicit Runner (TrackDelay& d) noexcept
            : delay (d), left (d.leftLine.data()), right (d.rightLine.data()),
              hpLeft (d.hpLeft), hpRight (d.hpRight), lpLeft (d.lpLeft), lpRight (d.lpRight),
              length (d.length), writePos (d.writePos), bits (d.nonZeroBits),
              threshold (d.threshold), send (d.send), feedback (d.feedback), pingPong (d.pingPong)
        {
        }

        /** Feeds one stereo sample and adds the echo into outLeft and outRight. */
        void tick (const Tap& tap, float inLeft, float inRight, float& outLeft, float& outRight) noexcept
        {
            const float echoLeft = readTap (left, tap);
            const float echoRight = readTap (right, tap);

            const float fedLeft = lpLeft.lowPass (hpLeft.highPass (echoLeft)) * feedback;
            const float fedRight = lpRight.lowPass (hpRight.highPass (echoRight)) * feedback;

            float writeLeft, writeRight;
            if (pingPong)
            {
                writeLeft = fedRight;
                writeRight = (inLeft + inRight) * send * 0.70710677f + fedLeft;
            }
            else
            {
                writeLeft = inLeft * send + fedLeft;
                writeRight = inRight * send + fedRight;
            }

            writeLeft = limitWrite (writeLeft, threshold);
            writeRight = limitWrite (writeRight, threshold);

            left[writePos] = writeLeft;
            right[writePos] = writeRight;
            if (++writePos >= length)
                writePos = 0;
            bits |= bitsOf (writeLeft) | bitsOf (writeRight);

            outLeft += echoLeft;
            outRight += echoRight;
        }

        void finish() noexcept
        {
            delay.hpLeft = hpLeft;
            delay.hpRight = hpRight;
            delay.lpLeft = lpLeft;
            delay.lpRight = lpRight;
            delay.writePos = writePos;
            delay.nonZeroBits = bits;
        }

        TrackDelay& delay;
        float* left;
        float* right;
        SvfStage hpLeft, hpRight, lpLeft, lpRight;
        int32_t length, writePos;
        uint32_t bits;
        float threshold, send, feedback;
        bool pingPong;
    };

    /** Feeds one stereo sample and adds the echo into outLeft and outRight. */
    void tick (float inLeft, float inRight, float& outLeft, float& outRight) noexcept
    {
        if (length <= 0)
            return;

        Tap tap;
        planTaps (&tap, 1);
        Runner runner (*this);
        runner.tick (tap, inLeft, inRight, outLeft, outRight);
        runner.finish();
    }

    /** Zeroes the lines and filters; the next beginBlock jumps to its time. */
    void clear() noexcept;

    /** True when the lines hold nothing but zeros and the filters are at rest,
        so ticking silence would add exactly nothing. */
    bool isSilent() const noexcept;

    /** Stands in for n ticks of silence while isSilent(): the delay time
        glides on as it would and the write position moves on by n. */
    void skipSilentBlock (int n) noexcept;

private:
    // planTaps for a time at rest (and fewer ticks than the line is long,
    // so the write position wraps at most once), in a loop without a
    // carried value; and for a time that glides, step by step.
    void planRestingTaps (Tap* taps, int n) const noexcept;
    void planGlidingTaps (Tap* taps, int n) noexcept;

    static float limitWrite (float w, float threshold) noexcept
    {
        if (w > 1.0f || w < -1.0f)
            w = std::tanh (w);
        return std::abs (w) < threshold ? 0.0f : w;
    }

    static uint32_t bitsOf (float x) noexcept
    {
        uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return bits;
    }
};

} // namespace zanto

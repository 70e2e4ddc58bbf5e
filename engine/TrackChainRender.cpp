// TrackChain: one block of the voice. Everything that can be worked out per
// block (slot values, locks, modulation, machine knobs, stage coefficients)
// is, before the per-sample loops; those run only the envelope, the gains and
// the stages.

#include "TrackChain.h"

#include "ParamSlots.h"
#include "StageMath.h"

#include <algorithm>
#include <cmath>

namespace zanto
{
namespace
{
constexpr float kHalfPi = 1.5707964f;
constexpr float kEffectPanFactor = 1.4142135f; // an effect at centre pan stays close to unity
constexpr float kUntrackedKeyHz = 261.6256f;   // middle C: the filter band without key tracking

// Velocity and key assignments: page, dest and add of set a are at 3 * a.
constexpr int kNumAssignSets = 4;
} // namespace

void TrackChain::render (float* left, float* right, int n) noexcept
{
    if (machine == nullptr || n <= 0 || blockSize <= 0)
        return;

    while (n > blockSize)
    {
        renderBlock (left, right, blockSize);
        left += blockSize;
        right += blockSize;
        n -= blockSize;
    }

    renderBlock (left, right, n);
}

void TrackChain::renderBlock (float* left, float* right, int n) noexcept
{
    if (startBlock (left, right, n, false))
        renderMono (left, right, n);
}

bool TrackChain::renderLeavingStages (float* left, float* right, int n) noexcept
{
    if (machine == nullptr || n <= 0 || blockSize <= 0)
        return false;

    if (n > blockSize)
    {
        render (left, right, n);
        return false;
    }

    if (! startBlock (left, right, n, true))
        return false;

    planStages (n);
    return true;
}

bool TrackChain::startBlock (float* left, float* right, int n, bool leaveTwoChannels) noexcept
{
    float v[kNumSlots];
    buildSlotValues (v, n);

    auto& m = *machine;

    for (int k = 0; k < kKnobsPerPage; ++k)
        if (params.named[(size_t) k] != nullptr)
            m.setParam (k, v[k]);

    m.setSyncFrequency (syncFrequency);
    m.setTempo (tempo);
    m.setExternalInput (externalLeft, externalRight);

    ampEnv.setUp (v[8], v[9], v[10], v[11], tempo);
    m.setGate (ampEnv.isGateOpen());

    if (deferredRelease && ! ampEnv.isGateOpen())
    {
        // The hold that kept the note has ended.
        deferredRelease = false;
        currentNote.store (-1, std::memory_order_relaxed);
        m.noteOff();
    }

    setUpStages (v);

    if (ampEnv.stage == AmpEnvelope::kIdle)
    {
        pitch = targetPitch;
        glideStep = 0.0f;
        renderIdle (left, right, n);
        return false;
    }

    movePitch (n);

    plan.twoChannels = m.isEffect() || m.isStereo();

    if (! plan.twoChannels)
    {
        plan.inputLeft = plan.inputRight = workBuffers[0].data();
        return true;
    }

    if (m.isEffect())
    {
        plan.inputLeft = workBuffers[2].data();
        plan.inputRight = workBuffers[3].data();
        plan.panFactor = kEffectPanFactor;
        m.processEffect (externalLeft, externalRight, workBuffers[2].data(), workBuffers[3].data(), n);
    }
    else
    {
        float* dryLeft = workBuffers[0].data();
        float* dryRight = workBuffers[1].data();
        plan.inputLeft = dryLeft;
        plan.inputRight = dryRight;
        plan.panFactor = 1.0f;
        std::fill (dryLeft, dryLeft + n, 0.0f);
        std::fill (dryRight, dryRight + n, 0.0f);
        m.renderStereo (dryLeft, dryRight, n);
    }

    if (leaveTwoChannels)
        return true;

    renderTwoChannels (plan.inputLeft, plan.inputRight, plan.panFactor, left, right, n);
    return false;
}

//==============================================================================
void TrackChain::buildSlotValues (float* v, int n) noexcept
{
    const auto& fallback = pageSlotFallbackValues();

    for (int s = 0; s < kNumSlots; ++s)
        v[s] = TrackParamTable::read (params.slots[(size_t) s], fallback[(size_t) s]);

    // Slides land exactly on their target.
    for (int s = 0; s < kNumSlots; ++s)
    {
        if (! (rampRemaining[s] > 0.0))
            continue;

        const double moved = std::min ((double) n, rampRemaining[s]);
        lockValue[s] += (float) moved * rampStep[s];
        rampRemaining[s] -= moved;

        if (rampRemaining[s] <= 0.0)
            lockValue[s] = rampTarget[s];
    }

    for (int s = 0; s < kNumSlots; ++s)
        if (lockActive[s])
            v[s] = lockedSlotValue (s, v[s]);

    // Velocity (sets 1 and 2) and key (sets 3 and 4) assignments: "add" runs
    // -64..63, so a full source adds up to -128..126 slot units.
    assignPitch = 0.0f;
    for (int set = 0; set < kNumAssignSets; ++set)
    {
        const auto* add = params.assigns[(size_t) (set * 3 + 2)];
        if (add == nullptr)
            continue;

        const float amount = limitTo (add->load (std::memory_order_relaxed), -64.0f, 63.0f);
        if (amount == 0.0f)
            continue;

        const float source = set < 2 ? velocityMod : keyMod;
        const int page = knobChoiceIndex (TrackParamTable::read (params.assigns[(size_t) (set * 3)], 0.0f), kNumDestinationPages);
        const int dest = knobChoiceIndex (TrackParamTable::read (params.assigns[(size_t) (set * 3 + 1)], 0.0f), kKnobsPerPage);

        if (page >= kPagePtch)
        {
            assignPitch += amount * 2.0f * source / 128.0f * lfoMultiplier (dest) * 12.0f;
        }
        else if (page < kPageMidi)
        {
            const int slot = page * kKnobsPerPage + dest;
            v[slot] = clampSlotValue (slot, v[slot] + amount * 2.0f * source);
        }
    }

    // In order: an LFO can modulate a later one within the block, not an earlier one.
    pitchOffset = 0.0f;
    for (int j = 0; j < kNumLfos; ++j)
        lfos[j].update (v, kPageLfo1 + j, n, tempo, pitchOffset);

    pitchOffset += assignPitch;
}

void TrackChain::setUpStages (const float* v) noexcept
{
    volumeGain.setTargetValue (knobGain (v[13]));
    levelGain.setTargetValue (knobGain (rawParam (TrackParamTable::kLev, 100.0f))); // level takes no locks

    const float angle = limitKnob (v[14] + 64.0f) / 127.0f * kHalfPi;
    panLeftGain.setTargetValue (std::cos (angle));
    panRightGain.setTargetValue (std::sin (angle));

    // Key tracking follows the glide position, without modulation.
    const float keyHz = pitchToHz (pitch);
    const auto* hpf = params.assigns[(size_t) kAssignHpf];
    const auto* lpf = params.assigns[(size_t) kAssignLpf];

    TrackFilter::Params filter;
    filter.base = v[16];
    filter.wdth = v[17];
    filter.hpq = v[18];
    filter.lpq = v[19];
    filter.fatk = v[20];
    filter.fdec = v[21];
    filter.bofs = v[22];
    filter.wofs = v[23];
    filter.dist = v[12];
    filter.hpKeyHz = TrackParamTable::read (hpf, 1.0f) >= 0.5f ? keyHz : kUntrackedKeyHz;
    filter.lpKeyHz = TrackParamTable::read (lpf, 1.0f) >= 0.5f ? keyHz : kUntrackedKeyHz;
    filterLeft.beginBlock (filter);
    filterRight.beginBlock (filter);

    eqLeft.beginBlock (v[24], v[25]);
    eqRight.beginBlock (v[24], v[25]);
    reducerLeft.beginBlock (v[26]);
    reducerRight.beginBlock (v[26]);

    delay.voiceIdle = ampEnv.stage == AmpEnvelope::kIdle;
    delay.beginBlock (v[28], v[27], v[29], v[30], v[31], tempo);
}

void TrackChain::movePitch (int n) noexcept
{
    if (glideStep != 0.0f)
    {
        pitch += (float) n * glideStep;

        if ((glideStep > 0.0f && pitch >= targetPitch) || (glideStep < 0.0f && pitch <= targetPitch))
        {
            pitch = targetPitch;
            glideStep = 0.0f;
        }

        machine->setFrequency (pitchToHz (pitch));
    }

    if (pitchOffset != 0.0f || lastPitchOffset != 0.0f)
        machine->setFrequency (pitchToHz (pitch + pitchOffset));

    lastPitchOffset = pitchOffset;
}

//==============================================================================
// The per-sample stages. Each block runs in chunks: first the values that do
// not depend on the sound (the envelope, the gain ramps, the reducer's
// phase, the delay's read positions) for the whole chunk, then one loop over
// the samples with the stages' state in locals and nothing in it but the
// arithmetic. Every value is worked out with the same operations in the same
// order as a sample-by-sample walk through the stages.
namespace
{
constexpr int kChunk = 64; // a multiple of the filter's 16-sample coefficient interval

template <typename Smoothed>
void fillRamp (Smoothed& ramp, float* out, int n) noexcept
{
    if (! ramp.isSmoothing())
    {
        std::fill (out, out + n, ramp.getTargetValue());
        return;
    }

    // On a copy, so its state stays in registers while out is written.
    auto moving = ramp;
    for (int i = 0; i < n; ++i)
        out[i] = moving.getNextValue();
    ramp = moving;
}

/** The EQ stage of a sample loop: the band, or nothing while bypassed. */
struct NoEq
{
    float process (float x) const noexcept { return x; }
    void finish() const noexcept {}
};

/** Runs f (eq) with the EQ's runner while the band is on, else without. */
template <typename Body>
void withEq (PeakEq& eq, Body&& f)
{
    if (eq.bypass)
    {
        NoEq none;
        f (none);
    }
    else
    {
        PeakEq::Runner runner (eq);
        f (runner);
        runner.finish();
    }
}
} // namespace

void TrackChain::renderIdle (float* left, float* right, int n) noexcept
{
    volumeGain.skip (n);
    panLeftGain.skip (n);
    panRightGain.skip (n);

    auto& m = *machine;
    const bool kitFx = m.hasKitFx();

    if (delay.isSilent() && ! levelGain.isSmoothing())
    {
        if (! (kitFx && m.kitFxRinging()))
        {
            // Nothing can sound: only the bookkeeping of n samples.
            delay.skipSilentBlock (n);
            return;
        }
    }

    float* kitLeft = workBuffers[0].data();
    float* kitRight = workBuffers[1].data();

    if (kitFx)
    {
        // The machine's own effect plays out its tail on silence.
        std::fill (kitLeft, kitLeft + n, 0.0f);
        std::fill (kitRight, kitRight + n, 0.0f);
        m.processKitFx (kitLeft, kitRight, n);
    }

    for (int start = 0; start < n; start += kChunk)
    {
        const int length = std::min (kChunk, n - start);
        float level[kChunk];
        TrackDelay::Tap taps[kChunk];
        fillRamp (levelGain, level, length);
        delay.planTaps (taps, length);

        TrackDelay::Runner echo (delay);

        for (int i = 0; i < length; ++i)
        {
            float l = kitFx ? kitLeft[start + i] : 0.0f;
            float r = kitFx ? kitRight[start + i] : 0.0f;
            echo.tick (taps[i], l, r, l, r);
            left[start + i] += level[i] * l;
            right[start + i] += level[i] * r;
        }

        echo.finish();
    }
}

namespace
{
/** Where a mono track's run of samples comes from and goes to. */
struct MonoRun
{
    const float* dry;
    float* kitLeft;   // with kit effects: the panned pair, before the machine's effect
    float* kitRight;
    float* left;      // without: the track's outputs, after the delay
    float* right;
    const float* env;
    const float* vol;
    const bool* take;
    const float* panLeft;
    const float* panRight;
    const float* level;
    const TrackDelay::Tap* taps;
    float gain;
};

/** Samples from .. to of a mono track whose filter coefficients hold over
    them: EQ (when on), filter, envelope, velocity and volume, the reducer
    (every sample taken when it does not reduce), pan, and either the kit
    effect's work buffers or the delay and the outputs. Returns the held
    value. The stages' state lives in locals for the run, and every choice
    is made before the loop. */
template <bool eqOn, bool everySample, bool kitFx>
float runMono (PeakEq& eqState, TrackFilter& filterState, TrackDelay& delayState, const MonoRun& io,
               int from, int to, float held) noexcept
{
    const float* const dry = io.dry;
    const float* const env = io.env;
    const float* const vol = io.vol;
    const bool* const take = io.take;
    const float* const panLeft = io.panLeft;
    const float* const panRight = io.panRight;
    const float gain = io.gain;

    PeakEq::Runner eq (eqState);
    TrackFilter::Runner filter (filterState);
    TrackDelay::Runner echo (delayState);

    for (int k = from; k < to; ++k)
    {
        const float x = filter.process (eqOn ? eq.process (dry[k]) : dry[k]);
        const float scaled = x * env[k] * gain * vol[k];
        held = everySample || take[k] ? scaled : held;

        if constexpr (kitFx)
        {
            io.kitLeft[k] = panLeft[k] * held;
            io.kitRight[k] = panRight[k] * held;
        }
        else
        {
            float l = held * panLeft[k];
            float r = held * panRight[k];
            echo.tick (io.taps[k], l, r, l, r);
            io.left[k] += io.level[k] * l;
            io.right[k] += io.level[k] * r;
        }
    }

    if constexpr (eqOn)
        eq.finish();

    filter.finish();

    if constexpr (! kitFx)
        echo.finish();

    return held;
}

template <bool eqOn, bool everySample>
float runMonoOf (bool kitFx, PeakEq& eq, TrackFilter& filter, TrackDelay& delay, const MonoRun& io,
                 int from, int to, float held) noexcept
{
    return kitFx ? runMono<eqOn, everySample, true> (eq, filter, delay, io, from, to, held)
                 : runMono<eqOn, everySample, false> (eq, filter, delay, io, from, to, held);
}
} // namespace

void TrackChain::renderMono (float* left, float* right, int n) noexcept
{
    auto& m = *machine;
    float* dry = workBuffers[0].data();
    std::fill (dry, dry + n, 0.0f);
    m.render (dry, n);

    const bool kitFx = m.hasKitFx();
    float* kitRight = workBuffers[1].data();
    float held = reducerLeft.heldValue;

    // Filter, EQ, envelope, volume, reducer and pan; with kit effects into
    // the two work buffers, else on through the delay into the outputs.
    for (int start = 0; start < n; start += kChunk)
    {
        const int length = std::min (kChunk, n - start);
        float env[kChunk], vol[kChunk], panLeft[kChunk], panRight[kChunk], level[kChunk];
        bool take[kChunk];
        TrackDelay::Tap taps[kChunk];

        const bool everySample = reducerLeft.takesEverySample();

        ampEnv.render (env, length);
        fillRamp (volumeGain, vol, length);
        reducerLeft.planTakes (take, length);
        fillRamp (panLeftGain, panLeft, length);
        fillRamp (panRightGain, panRight, length);

        if (! kitFx)
        {
            delay.planTaps (taps, length);
            fillRamp (levelGain, level, length);
        }

        const MonoRun io { dry + start, dry + start, kitRight + start, left + start, right + start,
                           env, vol, take, panLeft, panRight, level, taps, velocity };

        for (int i = 0; i < length;)
        {
            const int run = filterLeft.beginRun (length - i);

            if (eqLeft.bypass)
                held = everySample ? runMonoOf<false, true> (kitFx, eqLeft, filterLeft, delay, io, i, i + run, held)
                                   : runMonoOf<false, false> (kitFx, eqLeft, filterLeft, delay, io, i, i + run, held);
            else
                held = everySample ? runMonoOf<true, true> (kitFx, eqLeft, filterLeft, delay, io, i, i + run, held)
                                   : runMonoOf<true, false> (kitFx, eqLeft, filterLeft, delay, io, i, i + run, held);

            i += run;
        }
    }

    reducerLeft.heldValue = held;

    if (! kitFx)
        return;

    m.processKitFx (dry, kitRight, n);
    renderKitTail (dry, kitRight, left, right, n);
}

void TrackChain::planStages (int n) noexcept
{
    auto& m = *machine;

    if (! plan.twoChannels)
    {
        float* dry = workBuffers[0].data();
        std::fill (dry, dry + n, 0.0f);
        m.render (dry, n);
    }

    // The same values, in the same order per generator, as renderMono's
    // and renderTwoChannels' chunks work out.
    plan.kitFx = ! plan.twoChannels && m.hasKitFx();
    bool* take = plan.take.get();
    bool* takeRight = plan.takeRight.get();

    for (int start = 0; start < n; start += kChunk)
    {
        const int length = std::min (kChunk, n - start);

        ampEnv.render (plan.env.data() + start, length);
        fillRamp (volumeGain, plan.vol.data() + start, length);

        reducerLeft.planTakes (take + start, length);
        if (plan.twoChannels)
            reducerRight.planTakes (takeRight + start, length);

        fillRamp (panLeftGain, plan.panLeft.data() + start, length);
        fillRamp (panRightGain, plan.panRight.data() + start, length);

        // The kit effect does not move the level, so it is planned before
        // the effect runs too.
        fillRamp (levelGain, plan.level.data() + start, length);
    }

    // In one go: the read positions follow the write position, which only
    // the ticks move. A time at rest needs no plan: the lanes read its
    // echoes straight away.
    plan.tapsResting = delay.timeAtRest() && n < delay.length;
    if (! plan.tapsResting)
        delay.planTaps (plan.taps.data(), n);
}

void TrackChain::panStages (int n) noexcept
{
    const float* held = plan.held.data();
    const float* panLeft = plan.panLeft.data();
    const float* panRight = plan.panRight.data();
    float* inLeft = plan.inLeft.data();
    float* inRight = plan.inRight.data();

    if (plan.twoChannels)
    {
        const float* heldRight = plan.heldRight.data();
        const float panFactor = plan.panFactor;

        for (int k = 0; k < n; ++k)
        {
            inLeft[k] = panLeft[k] * panFactor * held[k];
            inRight[k] = panRight[k] * panFactor * heldRight[k];
        }

        return;
    }

    for (int k = 0; k < n; ++k)
    {
        inLeft[k] = held[k] * panLeft[k];
        inRight[k] = held[k] * panRight[k];
    }

    if (plan.kitFx)
        machine->processKitFx (inLeft, inRight, n);
}

void TrackChain::renderKitTail (const float* kitLeft, const float* kitRight, float* left, float* right, int n) noexcept
{
    for (int start = 0; start < n; start += kChunk)
    {
        const int length = std::min (kChunk, n - start);
        float level[kChunk];
        TrackDelay::Tap taps[kChunk];
        delay.planTaps (taps, length);
        fillRamp (levelGain, level, length);

        TrackDelay::Runner echo (delay);

        for (int i = 0; i < length; ++i)
        {
            float l = kitLeft[start + i], r = kitRight[start + i];
            echo.tick (taps[i], l, r, l, r);
            left[start + i] += level[i] * l;
            right[start + i] += level[i] * r;
        }

        echo.finish();
    }
}

void TrackChain::renderTwoChannels (const float* inLeft, const float* inRight, float panFactor,
                                    float* left, float* right, int n) noexcept
{
    const float gain = velocity;
    float heldLeft = reducerLeft.heldValue;
    float heldRight = reducerRight.heldValue;

    for (int start = 0; start < n; start += kChunk)
    {
        const int length = std::min (kChunk, n - start);
        float env[kChunk], vol[kChunk], panLeft[kChunk], panRight[kChunk], level[kChunk];
        bool takeLeft[kChunk], takeRight[kChunk];
        TrackDelay::Tap taps[kChunk];

        ampEnv.render (env, length);
        fillRamp (volumeGain, vol, length);
        reducerLeft.planTakes (takeLeft, length);
        reducerRight.planTakes (takeRight, length);
        fillRamp (panLeftGain, panLeft, length);
        fillRamp (panRightGain, panRight, length);
        delay.planTaps (taps, length);
        fillRamp (levelGain, level, length);

        TrackDelay::Runner echo (delay);

        for (int i = 0; i < length;)
        {
            // Both filters tick every sample of the block, so their runs match.
            const int run = filterLeft.beginRun (length - i);
            filterRight.beginRun (run);
            TrackFilter::Runner filterL (filterLeft), filterR (filterRight);

            withEq (eqLeft, [&] (auto& eqL)
            {
                withEq (eqRight, [&] (auto& eqR)
                {
                    for (int k = i; k < i + run; ++k)
                    {
                        const float xl = filterL.process (eqL.process (inLeft[start + k]));
                        const float xr = filterR.process (eqR.process (inRight[start + k]));
                        const float scale = env[k] * gain * vol[k];

                        heldLeft = takeLeft[k] ? xl * scale : heldLeft;
                        heldRight = takeRight[k] ? xr * scale : heldRight;

                        float l = panLeft[k] * panFactor * heldLeft;
                        float r = panRight[k] * panFactor * heldRight;
                        echo.tick (taps[k], l, r, l, r);
                        left[start + k] += level[k] * l;
                        right[start + k] += level[k] * r;
                    }
                });
            });

            filterL.finish();
            filterR.finish();
            i += run;
        }

        echo.finish();
    }

    reducerLeft.heldValue = heldLeft;
    reducerRight.heldValue = heldRight;
}

} // namespace zanto

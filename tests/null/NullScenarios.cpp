// Compiled twice (see NullScenarios.h): every name of the engine below is
// resolved in whichever engine this copy is built against.

#include "NullScenarios.h"

#include "engine/TrackMixer.h"
#include "engine/machines/MachineRegistry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>

namespace zanto::nulltest
{
namespace
{
/** A small xorshift generator, so both builds draw the same numbers. */
struct Noise
{
    std::uint32_t state;

    float next() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (float) (state >> 8) * (1.0f / 8388608.0f) - 1.0f;
    }
};

/** A stereo input with tones and noise for the first `sounding` samples,
    then silence, so effects and the vocoder play out their tails. */
void makeInput (std::vector<float>& left, std::vector<float>& right, int numSamples, int sounding, double rate)
{
    left.assign ((size_t) numSamples, 0.0f);
    right.assign ((size_t) numSamples, 0.0f);
    Noise noise { 0x9E3779B9u };

    for (int i = 0; i < sounding; ++i)
    {
        const double t = i / rate;
        const float tone = (float) (0.4 * std::sin (2.0 * M_PI * 196.0 * t) + 0.2 * std::sin (2.0 * M_PI * 1250.0 * t));
        left[(size_t) i] = tone + 0.25f * noise.next();
        right[(size_t) i] = 0.7f * tone + 0.25f * noise.next();
    }
}

/** The knob set of a machine: its registry defaults, or a fixed set drawn
    for (machine, set). VO-ROM's sets 1..5 visit its modes 1..5 in turn. */
std::array<float, 8> knobSet (int machine, int set)
{
    std::array<float, 8> knobs {};

    for (int k = 0; k < 8; ++k)
        knobs[(size_t) k] = machineParamDefault (machine, k);

    if (set == 0)
        return knobs;

    Noise noise { 0x1234567u + 7919u * (std::uint32_t) machine + 104729u * (std::uint32_t) set };
    for (int k = 0; k < 7; ++k)
        knobs[(size_t) k] = std::floor ((noise.next() * 0.5f + 0.5f) * 127.99f);

    knobs[7] = 40.0f + 10.0f * (float) set; // TUNE on both sides of the centre

    if (machine == 24)
        knobs[1] = (float) set * 127.0f / 6.0f + 10.0f; // modes CHOR .. VOCO

    return knobs;
}

void renderMachineBlock (Machine& m, const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n)
{
    if (m.isEffect())
    {
        m.processEffect (inLeft, inRight, outLeft, outRight, n);
    }
    else if (m.isStereo())
    {
        m.renderStereo (outLeft, outRight, n);
    }
    else
    {
        m.render (outLeft, n);
        std::copy (outLeft, outLeft + n, outRight);

        if (m.hasKitFx())
            m.processKitFx (outLeft, outRight, n);
    }
}
} // namespace

::nulltest::Output renderMachine (const ::nulltest::Case& c)
{
    const double rate = c.sampleRate;
    const auto at = [rate] (double seconds) { return (int) (seconds * rate); };
    const int numSamples = at (0.7);

    ::nulltest::Output out;
    out.numSamples = numSamples;
    out.left.assign ((size_t) numSamples, 0.0f);
    out.right.assign ((size_t) numSamples, 0.0f);

    std::vector<float> inLeft, inRight;
    makeInput (inLeft, inRight, numSamples, at (0.35), rate);

    auto machine = machineInfo (c.machine).create();
    auto& m = *machine;
    const auto knobs = knobSet (c.machine, c.knobSet);

    m.prepare (rate, c.blockSize);

    // The events of a short phrase: a note, a pitch change, a release, a
    // second note and its release; each happens at the first block start
    // at or after its time.
    struct Event { int time; int kind; };
    const Event events[] = { { 0, 0 }, { at (0.15), 1 }, { at (0.25), 2 }, { at (0.3), 3 }, { at (0.4), 2 } };
    size_t nextEvent = 0;
    bool gate = false;

    for (int pos = 0; pos < numSamples; pos += c.blockSize)
    {
        const int n = std::min (c.blockSize, numSamples - pos);

        for (; nextEvent < std::size (events) && events[nextEvent].time <= pos; ++nextEvent)
        {
            switch (events[nextEvent].kind)
            {
                case 0: m.setNote (57); for (int k = 0; k < 8; ++k) m.setParam (k, knobs[(size_t) k]); m.noteOn (220.0f, 0.8f); gate = true; break;
                case 1: m.setFrequency (246.94f); break;
                case 2: m.noteOff(); gate = false; break;
                default: m.setNote (64); m.noteOn (329.63f, 1.0f); gate = true; break;
            }
        }

        for (int k = 0; k < 8; ++k)
            m.setParam (k, knobs[(size_t) k]);

        m.setSyncFrequency (110.0f);
        m.setTempo (120.0f);
        m.setExternalInput (inLeft.data() + pos, inRight.data() + pos);
        m.setGate (gate);
        renderMachineBlock (m, inLeft.data() + pos, inRight.data() + pos, out.left.data() + pos, out.right.data() + pos, n);
    }

    return out;
}

//==============================================================================
namespace
{
constexpr int kTracks = 6;

constexpr int kLayouts[::nulltest::kNumLayouts][kTracks] = {
    { 0, 6, 9, 20, 24, 11 },   // SW-RAMP, FM-DUO, ZO-RUZUR, SID-6581, VO-ROM vocoding the SID, FX-VERB
    { 2, 15, 5, 7, 23, 16 },   // SW-CHOIR, FX-PHASE on track 5, DP-CHOIR, FM-TRIO, DR-METAL, FX-FLANGE
    { 8, 14, 22, 26, 19, 13 }, // FM-SWEEP, FX-RING, SID-2, VO-CHORD, GND-NOISE, FX-COMP
};

/** Every stage of every track at work: the amplitude envelope, DIST both
    ways, volume, pan, glide, the filter band with its envelope and both
    resonances, the EQ both ways, the reducer, the delay in both routings up
    to feedback above 1, the three LFOs (filter, pitch, pan), velocity and
    key assignments, key tracking on and off, and the track level. */
void setUpTrack (TrackParamValues& v, int layout, int t)
{
    const float ft = (float) t;

    constexpr float dist[kTracks] = { -30, 20, 0, 40, -10, 10 };
    constexpr float pan[kTracks] = { -40, 30, 0, 60, -60, 20 };
    constexpr float eqg[kTracks] = { 20, -30, 40, -50, 10, 60 };
    constexpr float srr[kTracks] = { 0, 20, 60, 0, 100, 10 };
    constexpr float dsnd[kTracks] = { 30, -40, 50, -20, 63, -64 };
    constexpr float dfb[kTracks] = { 40, 70, 90, 127, 20, 60 };

    const int machine = kLayouts[layout][t];
    for (int k = 0; k < 8; ++k)
        v.setSlot (k, machineParamDefault (machine, k));
    if (machine == 24)
        v.setSlot (1, 127.0f); // VOCO

    v.setSlot (8, 5.0f + 10.0f * ft);   // atk
    v.setSlot (9, t == 2 ? 20.0f : 0.0f); // hold
    v.setSlot (10, 90.0f + 6.0f * ft);  // dec
    v.setSlot (11, 50.0f + 10.0f * ft); // rel
    v.setSlot (12, dist[t]);
    v.setSlot (13, 90.0f + 5.0f * ft);  // vol
    v.setSlot (14, pan[t]);
    v.setSlot (15, t % 2 == 1 ? 30.0f : 0.0f); // port

    v.setSlot (16, 20.0f + 12.0f * ft); // base
    v.setSlot (17, 50.0f + 10.0f * ft); // wdth
    v.setSlot (18, 30.0f + 15.0f * ft); // hpq
    v.setSlot (19, 100.0f - 10.0f * ft); // lpq
    v.setSlot (20, 10.0f + 5.0f * ft);  // fatk
    v.setSlot (21, 60.0f + 8.0f * ft);  // fdec
    v.setSlot (22, 10.0f + 15.0f * ft); // bofs
    v.setSlot (23, 20.0f + 10.0f * ft); // wofs

    v.setSlot (24, 30.0f + 15.0f * ft); // eqf
    v.setSlot (25, eqg[t]);
    v.setSlot (26, srr[t]);
    v.setSlot (27, 20.0f + 15.0f * ft); // dtim
    v.setSlot (28, dsnd[t]);
    v.setSlot (29, dfb[t]);
    v.setSlot (30, 10.0f + 10.0f * ft); // dbas
    v.setSlot (31, 40.0f + 8.0f * ft);  // dwid

    // LFO1 moves the filter base, LFO2 the pitch (on odd tracks), LFO3 the pan.
    const float lfo1[8] = { 35, 0, 0, 11.0f * ft, 20, 60.0f + 5.0f * ft, t == 3 ? 40.0f : 0.0f, 50 };
    const float lfo2[8] = { 127, 30, 30, 0, 0, 40, 0, t % 2 == 1 ? 20.0f : 0.0f };
    const float lfo3[8] = { 21, 103, 0, 50, 10, 80, 0, 40 };
    for (int k = 0; k < 8; ++k)
    {
        v.setSlot (32 + k, lfo1[k]);
        v.setSlot (40 + k, lfo2[k]);
        v.setSlot (48 + k, lfo3[k]);
    }

    // Velocity widens the band, the key lowers the volume.
    v.setAssign (0, 35.0f);
    v.setAssign (1, 24.0f);
    v.setAssign (2, 20.0f);
    v.setAssign (6, 21.0f);
    v.setAssign (7, 87.0f);
    v.setAssign (8, -15.0f);
    v.setAssign (12, 1.0f);
    v.setAssign (13, (float) (t % 2));

    v.setLevel (100.0f - 5.0f * ft);
}
} // namespace

::nulltest::Output renderChain (const ::nulltest::Case& c)
{
    const double rate = c.sampleRate;
    const auto at = [rate] (double seconds) { return (int) (seconds * rate); };
    const int numSamples = at (1.4);

    ::nulltest::Output out;
    out.numSamples = numSamples;
    out.left.assign ((size_t) numSamples, 0.0f);
    out.right.assign ((size_t) numSamples, 0.0f);

    std::array<TrackParamValues, kTracks> values;
    TrackMixerValues mixerValues;
    auto mixer = std::make_unique<TrackMixer>();
    mixer->bindValues (mixerValues);
    mixerValues.setKitLevel (90.0f);

    if (c.layout == 1)
        mixerValues.setSource (1, 5.0f); // the phaser takes track 5: the dependency order

    for (int t = 0; t < kTracks; ++t)
    {
        setUpTrack (values[(size_t) t], c.layout, t);
        auto& chain = mixer->chains[(size_t) t];
        chain.params = TrackChain::bindValues (values[(size_t) t]);
        const int machine = kLayouts[c.layout][t];
        chain.setMachine (machineInfo (machine).create(), machine);
    }

    mixer->prepare (rate, c.blockSize);

    // Per track: a note, a second one (legato on odd tracks, so they glide),
    // a slide of the filter base on even tracks, and the release; then the
    // tails ring out through the idle path.
    struct Event { int time; int track; int kind; };
    std::vector<Event> events;
    for (int t = 0; t < kTracks; ++t)
    {
        events.push_back ({ at (0.02 * t), t, 0 });
        events.push_back ({ at (0.35 + 0.03 * t), t, 1 });
        if (t % 2 == 0)
            events.push_back ({ at (0.4), t, 2 });
        events.push_back ({ at (0.7 + 0.02 * t), t, 3 });
    }
    std::stable_sort (events.begin(), events.end(), [] (const Event& a, const Event& b) { return a.time < b.time; });

    size_t nextEvent = 0;
    int notes[kTracks] {};

    for (int pos = 0; pos < numSamples; pos += c.blockSize)
    {
        const int n = std::min (c.blockSize, numSamples - pos);

        for (; nextEvent < events.size() && events[nextEvent].time <= pos; ++nextEvent)
        {
            const auto& e = events[nextEvent];
            auto& chain = mixer->chains[(size_t) e.track];

            switch (e.kind)
            {
                case 0:
                    notes[e.track] = 40 + 5 * e.track;
                    chain.noteOn (notes[e.track], 0.6f + 0.07f * (float) e.track, true, true, true);
                    break;
                case 1:
                    notes[e.track] += 7;
                    chain.noteOn (notes[e.track], 0.9f, e.track % 2 == 0, true, false);
                    break;
                case 2:
                    chain.rampParam (16, 0.8f, 0.2 * rate);
                    break;
                default:
                    chain.noteOff (notes[e.track], false);
                    break;
            }
        }

        mixer->renderMain (out.left.data() + pos, out.right.data() + pos, n);
    }

    return out;
}

} // namespace zanto::nulltest

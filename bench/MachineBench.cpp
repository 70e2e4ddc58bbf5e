#include "engine/TrackMixer.h"
#include "engine/machines/DpBbox.h"
#include "engine/machines/DpDdrw.h"
#include "engine/machines/DpDens.h"
#include "engine/machines/DpWave.h"
#include "engine/machines/DrMetal.h"
#include "engine/machines/FmDuo.h"
#include "engine/machines/FmSweep.h"
#include "engine/machines/FmTrio.h"
#include "engine/machines/FxComp.h"
#include "engine/machines/FxDouble.h"
#include "engine/machines/FxFlange.h"
#include "engine/machines/FxPass.h"
#include "engine/machines/FxPhase.h"
#include "engine/machines/FxRing.h"
#include "engine/machines/FxVerb.h"
#include "engine/machines/GndNoise.h"
#include "engine/machines/GndSine.h"
#include "engine/machines/MachineRegistry.h"
#include "engine/machines/Sid6581.h"
#include "engine/machines/SwEns.h"
#include "engine/machines/SwPulse.h"
#include "engine/machines/SwSaw.h"
#include "engine/machines/VoChord.h"
#include "engine/machines/VoRobo.h"
#include "engine/machines/VoRom.h"
#include "engine/machines/VoVo6.h"

#include "BenchTiming.h"
#include "HeldTracks.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace
{
namespace bench = zanto::bench;

constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 256;
constexpr float kNoteHz = 220.0f; // note 57, a sustained A3

/** Holds kNoteHz on the prepared machine and times renderBlock() once per
    block, all eight knobs sent before each block as the track chain sends
    them. Reports nanoseconds per output sample. */
template <typename RenderBlock>
void timeHeldNote (benchmark::State& state, zanto::Machine& machine, const std::array<float, 8>& knobs, RenderBlock&& renderBlock)
{
    const auto sendKnobs = [&]
    {
        for (int k = 0; k < 8; ++k)
            machine.setParam (k, knobs[(size_t) k]);
    };

    machine.prepare (kSampleRate, kBlockSize);
    sendKnobs();
    machine.noteOn (kNoteHz, 1.0f);

    bench::timeBlocks (state, kBlockSize, [&]
    {
        sendKnobs();
        renderBlock();
    });
}

/** One step of the xorshift noise the input signals are made of. */
std::uint32_t xorshift (std::uint32_t& seed)
{
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return seed;
}

/** Renders blocks of a sustained note the way the track chain does: all
    eight knobs before every block, then render or renderStereo. Reports
    nanoseconds per output sample. */
void renderSustained (benchmark::State& state, zanto::Machine& machine, const std::array<float, 8>& knobs)
{
    std::vector<float> left ((size_t) kBlockSize), right ((size_t) kBlockSize);
    const bool stereo = machine.isStereo();

    timeHeldNote (state, machine, knobs, [&]
    {
        if (stereo)
            machine.renderStereo (left.data(), right.data(), kBlockSize);
        else
            machine.render (left.data(), kBlockSize);

        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    });
}

// Every oscillator sounding, with a moderate spread: the machines' heaviest steady case.
void swSaw (benchmark::State& state)
{
    zanto::SwSaw machine;
    renderSustained (state, machine, { 90, 40, 70, 0, 60, 50, 40, 64 });
}

// The main saw alone, beside Plain/polyBlepSaw.
void swSawOne (benchmark::State& state)
{
    zanto::SwSaw machine;
    renderSustained (state, machine, { 0, 0, 0, 0, 0, 0, 0, 64 });
}

void swPulse (benchmark::State& state)
{
    zanto::SwPulse machine;
    renderSustained (state, machine, { 90, 40, 60, 50, 30, 20, 127, 64 });
}

void swEns (benchmark::State& state)
{
    zanto::SwEns machine;
    renderSustained (state, machine, { 53, 50, 13, 40, 90, 100, 100, 64 });
}

// The FM machines run everything at 4x and decimate; envelopes are held at
// full level and feedback and self-modulation are on, so nothing is skipped.
void fmDuo (benchmark::State& state)
{
    zanto::FmDuo machine;
    renderSustained (state, machine, { 20, 80, 64, 110, 61, 127, 64, 64 });
}

void fmTrio (benchmark::State& state)
{
    zanto::FmTrio machine;
    renderSustained (state, machine, { 8, 64, 20, 64, 45, 64, 70, 64 });
}

void fmSweep (benchmark::State& state)
{
    zanto::FmSweep machine;
    renderSustained (state, machine, { 8, 84, 76, 60, 73, 100, 45, 64 });
}

// Scanning with the position LFO and free sync on: two table reads a sample.
void dpWave (benchmark::State& state)
{
    zanto::DpWave machine;
    renderSustained (state, machine, { 40, 30, 60, 127, 60, 100, 0, 64 });
}

// Two oscillators a width apart with both bit reducers on. A 2 s crossfade
// runs from the first block; a crossfade reads two waves per oscillator.
void dpDdrw (benchmark::State& state)
{
    zanto::DpDdrw machine;
    renderSustained (state, machine, { 20, 70, 90, 127, 30, 80, 60, 64 });
}

// All four voices sounding, detuned and spread.
void dpDens (benchmark::State& state)
{
    zanto::DpDens machine;
    renderSustained (state, machine, { 53, 32, 13, 50, 0, 100, 100, 64 });
}

// The combined wave under ring and sync with the width LFO running: every
// per-sample step of the plain chip.
void sid6581 (benchmark::State& state)
{
    zanto::Sid6581 machine (zanto::SidConfig {});
    renderSustained (state, machine, { 40, 80, 127, 90, 127, 0, 80, 64 });
}

// The same with the ladder DAC, the clipper, drift and the 6 kHz hold.
void sid2 (benchmark::State& state)
{
    zanto::Sid6581 machine (zanto::SidConfig { true, true, true });
    renderSustained (state, machine, { 40, 80, 127, 90, 127, 0, 80, 64 });
}

// A sustained breathy vowel through the four formants, after a voiced
// fricative whose band-pass noise runs for the first 400 ms.
void voVox (benchmark::State& state)
{
    zanto::VoVo6 machine;
    renderSustained (state, machine, { 102, 28, 127, 64, 127, 127, 64, 64 });
}

// Endless rolls of the longest built-in sound (CRSH, note 59), through the
// kit reverb and gate: each block renders the voice and then runs the kit
// effects on it in stereo, as the track chain does.
void dpBbox (benchmark::State& state)
{
    zanto::DpBbox machine;
    const std::array<float, 8> knobs { 64, 20, 100, 90, 127, 60, 100, 40 };
    std::vector<float> left ((size_t) kBlockSize), right ((size_t) kBlockSize);

    machine.prepare (kSampleRate, kBlockSize);
    for (int k = 0; k < 8; ++k)
        machine.setParam (k, knobs[(size_t) k]);
    machine.setNote (59);
    machine.noteOn (kNoteHz, 1.0f);

    bench::timeBlocks (state, kBlockSize, [&]
    {
        for (int k = 0; k < 8; ++k)
            machine.setParam (k, knobs[(size_t) k]);

        std::fill (left.begin(), left.end(), 0.0f);
        machine.render (left.data(), kBlockSize);
        std::copy (left.begin(), left.end(), right.begin());
        machine.processKitFx (left.data(), right.data(), kBlockSize);

        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    });
}

// The effects process a steady stereo noise input, as an effect track does
// with its FX source; knobs before every block, as the track chain sends them.
void processSustained (benchmark::State& state, zanto::Machine& machine, const std::array<float, 8>& knobs)
{
    std::vector<float> inLeft ((size_t) kBlockSize), inRight ((size_t) kBlockSize);
    std::vector<float> outLeft ((size_t) kBlockSize), outRight ((size_t) kBlockSize);
    std::uint32_t seed = 0x2545F491u;

    for (size_t i = 0; i < inLeft.size(); ++i)
    {
        inLeft[i] = (float) (xorshift (seed) >> 8) * (1.0f / 16777216.0f) - 0.5f;
        inRight[(inRight.size() - 1) - i] = inLeft[i];
    }

    timeHeldNote (state, machine, knobs, [&]
    {
        machine.processEffect (inLeft.data(), inRight.data(), outLeft.data(), outRight.data(), kBlockSize);

        benchmark::DoNotOptimize (outLeft.data());
        benchmark::DoNotOptimize (outRight.data());
    });
}

// The registry defaults: the effects as a new track plays them.
void fxPass (benchmark::State& state)
{
    zanto::FxPass machine;
    processSustained (state, machine, { 0, 0, 0, 0, 0, 0, 0, 64 });
}

void fxVerb (benchmark::State& state)
{
    zanto::FxVerb machine;
    processSustained (state, machine, { 118, 34, 127, 115, 0, 110, 0, 64 });
}

void fxDouble (benchmark::State& state)
{
    zanto::FxDouble machine;
    processSustained (state, machine, { 70, 95, 34, 127, 0, 120, 127, 64 });
}

void fxComp (benchmark::State& state)
{
    zanto::FxComp machine;
    processSustained (state, machine, { 6, 30, 14, 127, 120, 40, 0, 64 });
}

void fxRing (benchmark::State& state)
{
    zanto::FxRing machine;
    processSustained (state, machine, { 70, 127, 0, 127, 0, 0, 0, 64 });
}

void fxPhase (benchmark::State& state)
{
    zanto::FxPhase machine;
    processSustained (state, machine, { 40, 110, 26, 100, 96, 127, 0, 64 });
}

void fxFlange (benchmark::State& state)
{
    zanto::FxFlange machine;
    processSustained (state, machine, { 26, 118, 20, 127, 108, 64, 0, 64 });
}

void gndSine (benchmark::State& state)
{
    zanto::GndSine machine;
    renderSustained (state, machine, { 0, 0, 0, 0, 0, 0, 0, 64 });
}

// Full width and colour: the comb tap and all nine shelves run.
void gndNoise (benchmark::State& state)
{
    zanto::GndNoise machine;
    renderSustained (state, machine, { 127, 127, 0, 0, 0, 0, 0, 64 });
}

// SHRD runs three operators; the sweep and the fold are on and the track's
// gate is closed, so every envelope moves.
void drMetal (benchmark::State& state)
{
    zanto::DrMetal machine;
    renderSustained (state, machine, { 100, 126, 100, 78, 90, 60, 40, 40 });
}
// The vocal machines with four voices, GRIT and the chorus on. VO-ROM's
// vocoder hears a noise modulator on both channels, so every band works.
void renderWithInput (benchmark::State& state, zanto::Machine& machine, const std::array<float, 8>& knobs)
{
    std::vector<float> out ((size_t) kBlockSize), input ((size_t) kBlockSize);
    std::uint32_t seed = 0x9E3779B9u;
    for (auto& x : input)
        x = (float) (xorshift (seed) >> 8) * (1.0f / 8388608.0f) - 1.0f;

    timeHeldNote (state, machine, knobs, [&]
    {
        machine.setTempo (120.0f);
        machine.setExternalInput (input.data(), input.data());
        machine.render (out.data(), kBlockSize);

        benchmark::DoNotOptimize (out.data());
    });
}

void voRomTable (benchmark::State& state)
{
    zanto::VoRom machine;
    renderWithInput (state, machine, { 50, 10, 60, 127, 25, 60, 0, 64 });
}

void voRomFormant (benchmark::State& state)
{
    zanto::VoRom machine;
    renderWithInput (state, machine, { 50, 74, 60, 127, 25, 60, 0, 64 });
}

void voRomVocoder (benchmark::State& state)
{
    zanto::VoRom machine;
    renderWithInput (state, machine, { 50, 127, 60, 127, 25, 60, 0, 64 });
}

// ROBO voices through the formant bank, then the comb.
void voRobo (benchmark::State& state)
{
    zanto::VoRobo machine;
    renderWithInput (state, machine, { 50, 53, 60, 127, 64, 100, 60, 64 });
}

// A four-note chord (DOM7) of saws through the formant bank and the hold.
void voChord (benchmark::State& state)
{
    zanto::VoChord machine;
    renderWithInput (state, machine, { 50, 32, 90, 0, 127, 100, 60, 64 });
}

/** Six tracks on one machine with the given SYNTH knobs, through the whole
    track chain and the mixer, a held note on every track (notes firstNote,
    firstNote + 5, ...). Reports how many times faster than real time it runs
    ("x_real_time", one core) and nanoseconds per output sample. */
void sixHeldTracks (benchmark::State& state, int machine, const std::array<float, 8>& knobs, int firstNote,
                    bool (*runsAsMeant) (const zanto::Machine&) = nullptr)
{
    bench::HeldTracks tracks;
    for (int t = 0; t < bench::HeldTracks::kTracks; ++t)
        tracks.setTrack (t, machine, knobs, { { bench::kAtk, 10.0f }, { bench::kDec, 127.0f },   // the note holds
                                              { bench::kRel, 60.0f } });
    tracks.holdNotes (kSampleRate, kBlockSize, firstNote, 5);

    bench::StereoBlock bus (kBlockSize);
    const auto renderBlock = [&] { bus ([&] (float* l, float* r, int n) { tracks.renderMain (l, r, n); }); };

    // One block passes the knobs on to the machines.
    renderBlock();

    if (runsAsMeant != nullptr)
    {
        for (auto& chain : tracks.mixer.chains)
        {
            if (! runsAsMeant (*chain.machine))
            {
                state.SkipWithError ("a machine does not run the case measured");
                return;
            }
        }
    }

    bench::timeBlocks (state, kBlockSize, renderBlock, kSampleRate);
}

/** Six VO-ROM vocoders, four voices each, each vocoding the track before
    it: the heaviest six-track case. */
void sixVocoderTracks (benchmark::State& state)
{
    sixHeldTracks (state, 24, { 50, 127, 60, 127, 25, 60, 0, 64 }, 40,
                   [] (const zanto::Machine& m) { return m.consumesPreviousTrack(); }); // only VOCO consumes
}

/** Six FM-TRIO tracks with the knobs of FmTrio/render: all three operators
    held, every sample at 4x through the decimator. */
void sixFmTrioTracks (benchmark::State& state)
{
    sixHeldTracks (state, 7, { 8, 64, 20, 64, 45, 64, 70, 64 }, 40);
}
} // namespace

BENCHMARK (swSaw)->Name ("SwSaw/render");
BENCHMARK (swSawOne)->Name ("SwSaw/render/oneSaw");
BENCHMARK (swPulse)->Name ("SwPulse/render");
BENCHMARK (swEns)->Name ("SwEns/renderStereo");
BENCHMARK (fmDuo)->Name ("FmDuo/render");
BENCHMARK (fmTrio)->Name ("FmTrio/render");
BENCHMARK (fmSweep)->Name ("FmSweep/render");
BENCHMARK (dpWave)->Name ("DpWave/render");
BENCHMARK (dpDdrw)->Name ("DpDdrw/render");
BENCHMARK (dpDens)->Name ("DpDens/renderStereo");
BENCHMARK (sid6581)->Name ("Sid6581/render");
BENCHMARK (sid2)->Name ("Sid2/render");
BENCHMARK (voVox)->Name ("VoVo6/render");
BENCHMARK (dpBbox)->Name ("DpBbox/renderAndKitFx");
BENCHMARK (fxPass)->Name ("FxPass/processEffect");
BENCHMARK (fxVerb)->Name ("FxVerb/processEffect");
BENCHMARK (fxDouble)->Name ("FxDouble/processEffect");
BENCHMARK (fxComp)->Name ("FxComp/processEffect");
BENCHMARK (fxRing)->Name ("FxRing/processEffect");
BENCHMARK (fxPhase)->Name ("FxPhase/processEffect");
BENCHMARK (fxFlange)->Name ("FxFlange/processEffect");
BENCHMARK (gndSine)->Name ("GndSine/render");
BENCHMARK (gndNoise)->Name ("GndNoise/render");
BENCHMARK (drMetal)->Name ("DrMetal/render");
BENCHMARK (voRomTable)->Name ("VoRom/render/TABL");
BENCHMARK (voRomFormant)->Name ("VoRom/render/FORM");
BENCHMARK (voRomVocoder)->Name ("VoRom/render/VOCO");
BENCHMARK (voRobo)->Name ("VoRobo/render");
BENCHMARK (voChord)->Name ("VoChord/render");
BENCHMARK (sixVocoderTracks)->Name ("TrackMixer/sixVoRomVocoders");
BENCHMARK (sixFmTrioTracks)->Name ("TrackMixer/sixFmTrios");

BENCHMARK_MAIN();

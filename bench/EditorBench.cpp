// The panel editor shares the host's message thread, so its refresh must
// cost next to nothing while the plate is idle, and a full repaint must stay
// well inside a frame. Measured here: one refresh tick with nothing changed
// (model build and comparison), a tick with one knob moving, and a full
// paint of the plate at 1412 x 738 at scale 1 and 2 on the software
// renderer; and the build of a track key's context menu with 500 presets
// in the library. Run under a virtual display: xvfb-run -a zanto_editor_bench.
#include "editor/PlaqueEditor.h"
#include "processor/ZantoAudioProcessor.h"
#include "support/ScopedHome.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace
{
using zanto::ui::plaque::PlaqueEditor;

/** A prepared processor and its editor at the plug-in's start size, in a
    home of its own, settled by a few ticks. */
struct Plate
{
    Plate()
    {
        processor = std::make_unique<zanto::ZantoAudioProcessor>();
        processor->prepareToPlay (48000.0, 512);
        editor.reset (static_cast<PlaqueEditor*> (processor->createEditor()));
        editor->setSize (1412, 738);
        for (int i = 0; i < 3; ++i)
            editor->timerCallback();
    }

    ~Plate()
    {
        editor.reset();
        processor->releaseResources();
    }

    zanto::test::ScopedHome home;
    std::unique_ptr<zanto::ZantoAudioProcessor> processor;
    std::unique_ptr<PlaqueEditor> editor;
};

/** A busy LCD page, as the main page draws one: texts in three sizes, four
    dials with their labels, a frame, a dotted rule and some dot cells. */
void fillLcd (zanto::ui::plaque::EcranLcd& e)
{
    using namespace zanto::ui::plaque;
    e.reinitialise();
    e.enregistreTraces = true;
    cadre (e, 0, 0, 128, 64, 2);
    texteLcd (e, 3, 3, "A1 SW-RAMP 120.0 BPM", 2, 1);
    texteLcd (e, 3, 11, "PATTERN A1", 2, 2);
    ligneH (e, 2, 23, 124, 1, 2);
    for (int i = 0; i < 4; ++i)
    {
        cadran (e, 16 + 32 * i, 38, -2.0f + (float) i, 2);
        texteAligne (e, 6 + 32 * i, 52, "UNIL", 2, 32 * i, 32, 1, 1);
    }
    e.enregistreTraces = false;
    texteLcd (e, 92, 12, "T1 64", 1, 1);
}

void idleTick (benchmark::State& state)
{
    Plate plate;
    auto& e = *plate.editor;
    int repainted = 0;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        e.timerCallback();
        repainted += e.repeintDifferences (e.modelePrecedent, e.modele).isEmpty() ? 0 : 1;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    state.counters["ticks_repainting"] = repainted;
    // 30 ticks a second: the share of one core an idle open editor takes.
    const double perTick = state.iterations() > 0 ? elapsed.count() / (double) state.iterations() : 0.0;
    state.counters["idle_core_percent"] = 30.0 * perTick * 100.0;
}

void oneKnobMoving (benchmark::State& state)
{
    Plate plate;
    auto& e = *plate.editor;
    auto* knob = e.parametreDuControle (zanto::ui::plaque::trouveControle ("data1"));
    if (knob == nullptr)
    {
        state.SkipWithError ("data1 has no parameter");
        return;
    }
    float value = 0.0f;
    for (auto _ : state)
    {
        value = value > 0.9f ? 0.0f : value + 0.01f;
        knob->setValueNotifyingHost (value);
        e.timerCallback();
    }
}

void fullPaint (benchmark::State& state)
{
    const float scale = (float) state.range (0);
    Plate plate;
    auto& e = *plate.editor;
    e.modeleConstruit = true;
    fillLcd (e.modele.ecran);
    e.modele.couleursLed[zanto::ui::plaque::indexOf (zanto::ui::plaque::trouveControle ("ledRec"))] = 0xffff3a2a;

    juce::Image image (juce::Image::ARGB, juce::roundToInt (1412 * scale), juce::roundToInt (738 * scale), true,
                       juce::SoftwareImageType());
    {
        // The first paint builds the background for this scale; it is cached after.
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        e.paint (g);
    }
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        e.paint (g);
        benchmark::ClobberMemory();
    }
}
/** A track key's context menu built with 500 presets in the library, each
    with sounds on two tracks: the Sound sub-menu lists every preset's
    track sounds. The first build reads every preset (reported as
    first_open_ms); the processor's catalogue cache, keyed by each file's
    time and size, serves every later one, which is what the loop times. */
void trackMenuWith500Presets (benchmark::State& state)
{
    Plate plate;
    auto& p = *plate.processor;
    auto& e = *plate.editor;
    zanto::ui::plaque::appliqueEdition (p, [] (zanto::Motif& m) {
        m.tracks[0].steps[0].trig = true;
        m.tracks[3].steps[4].trig = true;
    });
    for (int i = 0; i < 500; ++i)
        if (! p.savePreset ("Bench preset " + juce::String (i).paddedLeft ('0', 3)))
        {
            state.SkipWithError ("cannot save the presets");
            return;
        }

    const auto* touche = zanto::ui::plaque::trouveControle ("track1");
    const auto debut = std::chrono::steady_clock::now();
    auto premier = e.construitMenuContexte (touche);
    const std::chrono::duration<double, std::milli> premiereOuverture = std::chrono::steady_clock::now() - debut;

    for (auto _ : state)
    {
        auto menu = e.construitMenuContexte (touche);
        benchmark::DoNotOptimize (menu);
    }
    state.counters["first_open_ms"] = premiereOuverture.count();
    state.counters["preset_sounds"] = (double) e.sonsDePresets.size();
}
} // namespace

BENCHMARK (idleTick)->Unit (benchmark::kMicrosecond);
BENCHMARK (oneKnobMoving)->Unit (benchmark::kMicrosecond);
BENCHMARK (fullPaint)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (trackMenuWith500Presets)->Unit (benchmark::kMillisecond)->Iterations (20);

/*
 * Checks what the processor reports to a host (name, tail, programs, buses, accepted layouts,
 * editor class) and then the audio it renders. Each test builds its own ProcessorRig, so no
 * parameter or bus state passes between tests. The audio tests set parameters, call prepare and
 * then render; prepare has to come first because it sizes the rig's buffer from the enabled buses.
 * Two routing tests and the long-block test use marker machines that sound without end, while one
 * test runs the machines of the registry.
 */
#include "editor/PlaqueEditor.h"
#include "ProcessorRig.h"

#include "support/Analysis.h"
#include "engine/ParameterLayout.h"
#include "engine/machines/MachineRegistry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zanto::test
{
namespace
{
// A NaN or an infinity in any channel gives false. With no samples it returns true, so it does not
// show that anything was rendered.
bool allFinite (const std::vector<std::vector<float>>& channels)
{
    for (const auto& channel : channels)
        for (float x : channel)
            if (! std::isfinite (x))
                return false;

    return true;
}
} // namespace

//==============================================================================
TEST (ProcessorIdentity, NameTailMidiProgramsAndParameters)
{
    ProcessorRig rig;
    auto& p = *rig.processor;

    EXPECT_EQ (p.getName(), "ZANTO");
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 10.0);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), juce::String());
    EXPECT_EQ (p.getParameters().size(), kNumHostParameters);
    EXPECT_EQ (p.getTotalNumInputChannels(), 0);
}

TEST (ProcessorIdentity, PluginHasMainOutputAndSixDisabledTrackOutputs)
{
    ProcessorRig rig;
    auto& p = *rig.processor;

    // ASSERT, not EXPECT: the checks below dereference getBus (false, 0) to getBus (false, 6),
    // which is null for an index past the bus count.
    ASSERT_EQ (p.getBusCount (true), 0);
    ASSERT_EQ (p.getBusCount (false), 7);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_TRUE (p.getBus (false, 0)->isEnabled());
    EXPECT_EQ (p.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());

    // Bus 0 is the main output, so the bus index and the number in the track's name are the same
    // here, unlike the zero-based track indices used elsewhere.
    for (int t = 1; t <= 6; ++t)
    {
        const auto* bus = p.getBus (false, t);
        EXPECT_EQ (bus->getName(), "Track " + juce::String (t));
        EXPECT_FALSE (bus->isEnabled());
        EXPECT_EQ (bus->getDefaultLayout(), juce::AudioChannelSet::stereo());
    }

    // Disabled buses add no channels: seven buses exist, but only the stereo main output counts.
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
}

TEST (ProcessorIdentity, StandaloneHasOnlyTheMainOutput)
{
    // The wrapper type goes through the rig's constructor because it must be set before the
    // processor is created; here that leaves one output bus instead of seven.
    ProcessorRig rig (juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_TRUE (rig.processor->isStandalone());
    EXPECT_EQ (rig.processor->getBusCount (false), 1);
    EXPECT_EQ (rig.processor->getBusCount (true), 0);
}

TEST (ProcessorIdentity, BusLayoutsNeedStereoMainNoInputAndStereoOrDisabledTrackOutputs)
{
    ProcessorRig rig;
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto mono = juce::AudioChannelSet::mono();
    const auto off = juce::AudioChannelSet::disabled();

    // Outputs are listed in bus order, main first and then tracks 1 to 6. A case about channel
    // sets must name all seven, because JUCE turns down a layout whose bus counts differ from the
    // processor's.
    struct Case { const char* name; juce::Array<juce::AudioChannelSet> inputs, outputs; bool supported; };
    const Case cases[] = {
        { "all track outputs disabled", {}, { stereo, off, off, off, off, off, off }, true },
        { "all track outputs stereo",   {}, { stereo, stereo, stereo, stereo, stereo, stereo, stereo }, true },
        { "mono main output",           {}, { mono, off, off, off, off, off, off }, false },
        { "disabled main output",       {}, { off, stereo, off, off, off, off, off }, false },
        { "a mono track output",        {}, { stereo, off, mono, off, off, off, off }, false },
        { "an input bus",               { stereo }, { stereo, off, off, off, off, off, off }, false },
        { "no output at all",           {}, {}, false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = c.inputs;
        layout.outputBuses = c.outputs;
        EXPECT_EQ (rig.processor->checkBusesLayoutSupported (layout), c.supported) << c.name;
    }
}

TEST (ProcessorIdentity, EditorIsThePanelEditor)
{
    ProcessorRig rig;
    // createEditor hands ownership to the caller. Declared after the rig, the editor is destroyed
    // first, as JUCE needs: an editor must not outlive its processor.
    std::unique_ptr<juce::AudioProcessorEditor> editor (rig.processor->createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_NE (dynamic_cast<ui::plaque::PlaqueEditor*> (editor.get()), nullptr);
    EXPECT_EQ (&editor->processor, rig.processor.get());
}

//==============================================================================
TEST (ProcessorOutput, TrackOnItsOwnOutputSoundsThereAndNotOnTheMainOutput)
{
    ProcessorRig rig;
    rig.installMarkers();
    // Index 1 is the second track, which MIDI channel 2 plays and which owns output bus 2.
    rig.setParameter (paramIdOut (1), 1.0f);
    rig.prepare (256, true);
    // Seven stereo buses give 14 channels. The out[] indices below rely on this, hence the ASSERT.
    ASSERT_EQ (rig.buffer.getNumChannels(), 14);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (2, 60, 1.0f), 0);
    auto out = rig.render (4800, midi);

    const int track2 = rig.firstChannelOfBus (2);
    ASSERT_EQ (track2, 4);
    EXPECT_GT (rms (out[(size_t) track2]), 0.05f);
    EXPECT_GT (rms (out[(size_t) track2 + 1]), 0.05f);
    // Compared with exactly zero: a track on its own output must add nothing to the main one, not
    // even a faint rest.
    EXPECT_EQ (peak (out[0]), 0.0f);
    EXPECT_EQ (peak (out[1]), 0.0f);

    for (int bus = 1; bus <= 6; ++bus)
    {
        if (bus == 2)
            continue;

        EXPECT_EQ (peak (out[(size_t) rig.firstChannelOfBus (bus)]), 0.0f) << "bus " << bus;
    }

    EXPECT_TRUE (rig.processor->trackBusActive[1].load());

    // Routed back to the main output, the same note sounds there.
    rig.setParameter (paramIdOut (1), 0.0f);
    // Without the clear, note 60 would be sent again together with note 62, as render counts event
    // positions from the start of each call.
    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOn (2, 62, 1.0f), 0);
    out = rig.render (4800, midi);
    EXPECT_GT (rms (out[0]), 0.05f);
    // out holds only the second render, so the old bus has to be silent from its first sample; a
    // fade-out there would fail.
    EXPECT_EQ (peak (out[(size_t) track2]), 0.0f);
}

TEST (ProcessorOutput, TrackOnItsOwnOutputPlaysOnTheMainOutputWhileItsBusIsDisabled)
{
    ProcessorRig rig;
    rig.installMarkers();
    rig.setParameter (paramIdOut (1), 1.0f);
    rig.prepare (256, false);
    ASSERT_EQ (rig.buffer.getNumChannels(), 2);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (2, 60, 1.0f), 0);
    const auto out = rig.render (4800, midi);

    // The parameter still asks for the track's own output, but with that bus disabled the track
    // falls back to the main one instead of going silent.
    EXPECT_GT (rms (out[0]), 0.05f);
    EXPECT_FALSE (rig.processor->trackBusActive[1].load());
}

TEST (ProcessorOutput, EveryMachineOnSixTracksStaysFiniteWithMidiAndSequencer)
{
    auto pattern = makeMotif();

    for (int t = 0; t < kNumTracks; ++t)
        for (int s = 0; s < 16; s += 2)
        {
            auto& pas = pattern->tracks[(size_t) t].steps[(size_t) s];
            pas.trig = true;
            // Notes differ by track and step, from 36 up to 85 (t = 5, s = 14). The ratchets cycle
            // through 1, 3, 2 on steps 0, 2, 4.
            pas.note = (uint8_t) (36 + 7 * t + s);
            pas.ratchet = (uint8_t) (1 + s % 3);
        }

    // Gathered over all machines: a single one may stay quiet with these notes, but not the whole
    // registry.
    bool anySound = false;

    for (int m = 0; m < machineCount(); ++m)
    {
        SCOPED_TRACE (machineInfo (m).displayName.toStdString());
        ProcessorRig rig;

        // The timer's step builds and posts the chosen machine; the next block installs it.
        for (int t = 0; t < kNumTracks; ++t)
            rig.setParameter (trackMachineId (t), (float) m);

        rig.prepare (512);
        rig.processor->updateTrackMachines();
        rig.play (*pattern);

        juce::MidiBuffer midi;
        // Channel 6, for example, holds note 78 from sample 600 to 12600. A held note silences its
        // track's steps, so the releases leave the rest of the 48000 samples to the sequencer.
        for (int c = 1; c <= 6; ++c)
        {
            midi.addEvent (juce::MidiMessage::noteOn (c, 48 + 5 * c, 0.9f), 100 * c);
            midi.addEvent (juce::MidiMessage::noteOff (c, 48 + 5 * c), 12000 + 100 * c);
        }

        const auto out = rig.render (48000, midi);

        // The expected index goes through usableMachineIndex, because the machine installed for a
        // choice need not have the index m itself.
        for (int t = 0; t < kNumTracks; ++t)
            EXPECT_EQ (rig.processor->mixer.chains[(size_t) t].machineIndex.load(), usableMachineIndex (m));

        EXPECT_TRUE (allFinite (out));
        EXPECT_LT (peak (out[0]), 64.0f);
        anySound = anySound || rms (out[0]) > 1.0e-3f;
    }

    EXPECT_TRUE (anySound);
}

TEST (ProcessorOutput, BlocksLongerThanPreparedStillRenderEverySample)
{
    ProcessorRig rig;
    rig.installMarkers();
    rig.prepare (256);

    // A host that announced 256 and then sends more than the prepared 8192.
    rig.buffer.setSize (2, 10000);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    // Called directly, as render works in steps of the rig's block size, still 256, and would copy
    // only that much of each block.
    rig.processor->processBlock (rig.buffer, midi);

    // Samples 9000 to 9999 lie beyond both 256 and 8192. The marker's decay is endless, so the
    // note from sample 0 must still sound here.
    std::vector<float> tail (rig.buffer.getReadPointer (0) + 9000, rig.buffer.getReadPointer (0) + 10000);
    EXPECT_GT (rms (tail), 0.05f);
}

} // namespace zanto::test

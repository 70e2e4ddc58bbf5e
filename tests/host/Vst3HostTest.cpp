// The built ZANTO.vst3, driven the way a host drives it: scanned and
// instantiated through JUCE's VST3 hosting, then prepared, fed MIDI and a
// transport, and listened to on its buses.

#include "HostedPlugin.h"
#include "support/LayoutHost.h"
#include "support/Analysis.h"

#include "engine/ParamSlots.h"
#include "engine/ParameterLayout.h"
#include "processor/ZantoAudioProcessor.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wshadow")
#include <pluginterfaces/base/ipluginbase.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

using namespace zanto;
using namespace zanto::test;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr float kSilence = 1.0e-6f;   // what an idle output may hold
constexpr float kSounding = 1.0e-2f;  // the peak of a plainly audible note

using ReferenceLayout = test::LayoutHost;

bool allFinite (const HostedAudio& audio)
{
    for (const auto& channel : audio.channels)
        for (float s : channel)
            if (! std::isfinite (s))
                return false;

    return true;
}

/** The first sample at or after from whose magnitude reaches threshold, -1 when none. */
int onsetAfter (const std::vector<float>& x, int from, float threshold)
{
    for (int i = std::max (0, from); i < (int) x.size(); ++i)
        if (std::abs (x[(size_t) i]) >= threshold)
            return i;

    return -1;
}

juce::MidiMessage noteOn (int channel, int note)  { return juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100); }
juce::MidiMessage noteOff (int channel, int note) { return juce::MidiMessage::noteOff (channel, note); }

class Vst3Host : public ::testing::Test
{
protected:
    void SetUp() override
    {
        hosted = HostedPlugin::load (kRate, kBlock);
        ASSERT_NE (hosted.instance, nullptr) << hosted.error;
    }

    juce::AudioPluginInstance& plugin() { return *hosted.instance; }

    /** Sets one of our parameters as a host's automation does, by its ID. */
    void setParameter (const juce::String& paramId, float normalisedValue)
    {
        auto* parameter = findHostParameter (plugin(), paramId);
        ASSERT_NE (parameter, nullptr) << paramId;
        parameter->setValueNotifyingHost (normalisedValue);
    }

    /** Switches the track outputs on or off, one bit per track. */
    void setTrackBuses (int trackMask)
    {
        auto layout = plugin().getBusesLayout();

        for (int t = 0; t < 6; ++t)
            layout.outputBuses.getReference (t + 1) = ((trackMask >> t) & 1) != 0 ? juce::AudioChannelSet::stereo()
                                                                                   : juce::AudioChannelSet::disabled();

        ASSERT_TRUE (plugin().setBusesLayout (layout)) << "track outputs " << trackMask;
    }

    void prepare() { plugin().prepareToPlay (kRate, kBlock); }

    juce::ScopedJuceInitialiser_GUI juceInit;
    HostedPlugin hosted;
};

//==============================================================================
TEST_F (Vst3Host, ShowsTheInstrumentsIdentity)
{
    const auto& d = hosted.description;
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_EQ (d.name, "ZANTO");
    EXPECT_EQ (d.manufacturerName, "Brevane Audio");
    EXPECT_EQ (d.version, "1.0.0");
    EXPECT_EQ (d.category, "Instrument|Synth");
    EXPECT_TRUE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 0);

    EXPECT_EQ (plugin().getName(), "ZANTO");
    EXPECT_TRUE (plugin().acceptsMidi());
    EXPECT_FALSE (plugin().producesMidi());
    EXPECT_DOUBLE_EQ (plugin().getTailLengthSeconds(), 10.0);
}

// The class IDs carry the manufacturer code "Brvx" and the plug-in code
// "Zant" in their last eight bytes: sessions and presets find the plug-in by
// them, so they must never change.
TEST_F (Vst3Host, FactoryCarriesTheManufacturerAndPluginCodes)
{
    juce::DynamicLibrary module;
    const auto binary = HostedPlugin::bundle().getChildFile ("Contents/x86_64-linux/ZANTO.so");
    ASSERT_TRUE (module.open (binary.getFullPathName())) << binary.getFullPathName();

    using GetFactory = Steinberg::IPluginFactory* (PLUGIN_API*)();
    auto getFactory = (GetFactory) module.getFunction ("GetPluginFactory");
    ASSERT_NE (getFactory, nullptr);

    // The host has entered the module already; this is one more reference
    // to the same factory.
    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    Steinberg::PFactoryInfo factoryInfo;
    ASSERT_EQ (factory->getFactoryInfo (&factoryInfo), Steinberg::kResultOk);
    EXPECT_STREQ (factoryInfo.vendor, "Brevane Audio");

    int audioClasses = 0;

    for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
    {
        Steinberg::PClassInfo info;
        ASSERT_EQ (factory->getClassInfo (i, &info), Steinberg::kResultOk);
        EXPECT_STREQ (info.name, "ZANTO");
        EXPECT_EQ (std::memcmp (info.cid + 8, "BrvxZant", 8), 0) << info.category;
        audioClasses += std::strcmp (info.category, "Audio Module Class") == 0 ? 1 : 0; // the processor's class
    }

    EXPECT_EQ (audioClasses, 1);
    factory->release();
}

//==============================================================================
TEST_F (Vst3Host, OffersAStereoMainOutputAndSixTrackOutputsThatStartOff)
{
    EXPECT_EQ (plugin().getBusCount (true), 0);
    ASSERT_EQ (plugin().getBusCount (false), 7);

    auto* main = plugin().getBus (false, 0);
    EXPECT_EQ (main->getName(), "Output");
    EXPECT_TRUE (main->isEnabled());
    EXPECT_EQ (main->getCurrentLayout(), juce::AudioChannelSet::stereo());

    for (int bus = 1; bus <= 6; ++bus)
    {
        auto* trackBus = plugin().getBus (false, bus);
        EXPECT_EQ (trackBus->getName(), "Track " + juce::String (bus));
        EXPECT_FALSE (trackBus->isEnabled()) << bus;
        EXPECT_FALSE (trackBus->isEnabledByDefault()) << bus;
        EXPECT_EQ (trackBus->getDefaultLayout(), juce::AudioChannelSet::stereo()) << bus;
    }

    EXPECT_EQ (plugin().getTotalNumOutputChannels(), 2);
}

TEST_F (Vst3Host, AcceptsOnlyStereoOutputs)
{
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto mono = juce::AudioChannelSet::mono();

    struct Case
    {
        const char* what;
        juce::AudioChannelSet main, track1, others;
        bool accepted;
    };

    const Case cases[] = {
        { "all track outputs off", stereo, {}, {}, true },
        { "all track outputs on", stereo, stereo, stereo, true },
        { "only track 1 on", stereo, stereo, {}, true },
        { "mono main output", mono, {}, {}, false },
        { "mono track output", stereo, mono, {}, false },
    };

    for (const auto& c : cases)
    {
        auto layout = plugin().getBusesLayout();
        layout.outputBuses.getReference (0) = c.main;
        layout.outputBuses.getReference (1) = c.track1;

        for (int bus = 2; bus <= 6; ++bus)
            layout.outputBuses.getReference (bus) = c.others;

        EXPECT_EQ (plugin().checkBusesLayoutSupported (layout), c.accepted) << c.what;
    }
}

//==============================================================================
// JUCE's VST3 wrapper adds its own parameters (bypass, and proxies through
// which hosts send MIDI controllers), so a host sees more than our 449. Each
// of ours must be there under the ID the wrapper derives from ours, with our
// name, default, step count and value text.
TEST_F (Vst3Host, PublishesThe449ParametersUnderTheirIds)
{
    ReferenceLayout reference;
    const auto& ours = reference.getParameters();
    ASSERT_EQ (ours.size(), kNumHostParameters);

    std::map<juce::String, juce::AudioProcessorParameter*> byHostId;

    for (auto* parameter : plugin().getParameters())
        if (auto* hostedParameter = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            byHostId[hostedParameter->getParameterID()] = parameter;

    int found = 0;
    const auto& seenInOrder = plugin().getParameters();

    for (auto* parameter : ours)
    {
        auto* expected = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (expected, nullptr);
        const auto id = expected->getParameterID();
        const auto hostId = juce::String ((juce::uint32) id.hashCode() & 0x7fffffffu);

        const auto it = byHostId.find (hostId);
        ASSERT_NE (it, byHostId.end()) << id;
        auto* seen = it->second;

        // Hosts list them in our order, ahead of the wrapper's own.
        EXPECT_EQ (seenInOrder.indexOf (seen), found) << id;
        ++found;

        EXPECT_EQ (seen->getName (128), expected->getName (128)) << id;
        EXPECT_NEAR (seen->getDefaultValue(), expected->getDefaultValue(), 1.0e-6f) << id;
        EXPECT_NEAR (seen->getValue(), expected->getDefaultValue(), 1.0e-6f) << id;
        EXPECT_EQ (seen->getText (seen->getValue(), 128), expected->getText (expected->getDefaultValue(), 128)) << id;

        if (expected->isDiscrete())
        {
            EXPECT_EQ (seen->getNumSteps(), expected->getNumSteps()) << id;
        }
    }

    EXPECT_EQ (found, kNumHostParameters);

    // Whatever else the host sees is the wrapper's own.
    int wrapperOwn = 0;

    for (auto* parameter : plugin().getParameters())
    {
        const auto name = parameter->getName (128);

        if (name == "Bypass" || name.startsWith ("MIDI CC "))
            ++wrapperOwn;
    }

    EXPECT_EQ (plugin().getParameters().size(), kNumHostParameters + wrapperOwn);

    // A choice shows its texts to the host: track 2's output, track 1's machine.
    auto* out2 = findHostParameter (plugin(), paramIdOut (1));
    ASSERT_NE (out2, nullptr);
    EXPECT_EQ (out2->getText (0.0f, 32), "Main");
    EXPECT_EQ (out2->getText (1.0f, 32), "Out 2");

    auto* machine1 = findHostParameter (plugin(), trackMachineId (0));
    ASSERT_NE (machine1, nullptr);
    EXPECT_EQ (machine1->getText (machine1->getValue(), 32), "SW-RAMP");
}

//==============================================================================
struct ChannelCase
{
    int channel;
    bool sounds; // channels 1..6 play tracks 1..6; the others play nothing
};

void PrintTo (const ChannelCase& c, std::ostream* os)
{
    *os << "channel " << c.channel;
}

class Vst3HostChannels : public Vst3Host, public ::testing::WithParamInterface<ChannelCase>
{
};

TEST_P (Vst3HostChannels, NoteOnAChannelSoundsOnTheMainOutput)
{
    const auto c = GetParam();
    prepare();

    constexpr int kNoteAt = 1000;  // inside the fourth block
    constexpr int kLength = 24000; // half a second held
    const auto audio = renderHosted (plugin(), 48000, kBlock,
                                     { { kNoteAt, noteOn (c.channel, 57) },
                                       { kNoteAt + kLength, noteOff (c.channel, 57) } });

    ASSERT_EQ (audio.channels.size(), 2u);
    EXPECT_TRUE (allFinite (audio));

    const auto& left = audio.channels[0];
    const auto& right = audio.channels[1];

    // Nothing before the note.
    EXPECT_LT (peak (left, 0, kNoteAt), kSilence);
    EXPECT_LT (peak (right, 0, kNoteAt), kSilence);

    if (c.sounds)
    {
        EXPECT_GT (peak (left, kNoteAt, kNoteAt + kLength), kSounding) << "channel " << c.channel;
        EXPECT_GT (peak (right, kNoteAt, kNoteAt + kLength), kSounding) << "channel " << c.channel;
        EXPECT_GT (rms (left, kNoteAt, kNoteAt + 4800), 1.0e-3f) << "channel " << c.channel;
    }
    else
    {
        EXPECT_LT (peak (left), kSilence) << "channel " << c.channel;
        EXPECT_LT (peak (right), kSilence) << "channel " << c.channel;
    }
}

INSTANTIATE_TEST_SUITE_P (Channels, Vst3HostChannels,
                          ::testing::Values (ChannelCase { 1, true }, ChannelCase { 2, true }, ChannelCase { 3, true },
                                             ChannelCase { 4, true }, ChannelCase { 5, true }, ChannelCase { 6, true },
                                             ChannelCase { 7, false }, ChannelCase { 16, false }),
                          [] (const auto& test) { return "Channel" + std::to_string (test.param.channel); });

//==============================================================================
struct RoutingCase
{
    int track;        // 0..5
    bool busEnabled;  // the host switched the track's output on (the others are on)
    bool ownOutput;   // t<n>_out is "Out n"
    bool expectOwn;   // the track is heard on its own output, not on the main one
};

void PrintTo (const RoutingCase& c, std::ostream* os)
{
    *os << "track " << c.track + 1 << (c.busEnabled ? ", output on" : ", output off")
        << (c.ownOutput ? ", routed to it" : ", routed to Main");
}

class Vst3HostRouting : public Vst3Host, public ::testing::WithParamInterface<RoutingCase>
{
};

TEST_P (Vst3HostRouting, ATrackRoutedToItsOutputSoundsThereOnly)
{
    const auto c = GetParam();

    // Every other track output is on too, so a track landing on the wrong
    // one is caught.
    setTrackBuses (0x3f & ~(c.busEnabled ? 0 : 1 << c.track));
    prepare();

    if (c.ownOutput)
        setParameter (paramIdOut (c.track), 1.0f);

    // The host hands the parameter change over with the first block.
    const int channel = c.track + 1;
    const auto audio = renderHosted (plugin(), 36000, kBlock,
                                     { { 2048, noteOn (channel, 60) }, { 26048, noteOff (channel, 60) } });

    EXPECT_TRUE (allFinite (audio));

    const int mainLeft = channelOfBus (plugin(), 0, 0);
    const int mainRight = channelOfBus (plugin(), 0, 1);
    const float mainPeak = std::max (peak (audio.channels[(size_t) mainLeft]), peak (audio.channels[(size_t) mainRight]));

    if (c.expectOwn)
    {
        const int ownLeft = channelOfBus (plugin(), c.track + 1, 0);
        const int ownRight = channelOfBus (plugin(), c.track + 1, 1);
        ASSERT_GE (ownLeft, 0);
        ASSERT_GE (ownRight, 0);

        EXPECT_GT (peak (audio.channels[(size_t) ownLeft]), kSounding);
        EXPECT_GT (peak (audio.channels[(size_t) ownRight]), kSounding);
        EXPECT_LT (mainPeak, kSilence);
    }
    else
    {
        EXPECT_GT (mainPeak, kSounding);

        if (c.busEnabled)
        {
            const int ownLeft = channelOfBus (plugin(), c.track + 1, 0);
            EXPECT_LT (peak (audio.channels[(size_t) ownLeft]), kSilence);
        }
    }

    // No other track output carries anything.
    for (int bus = 1; bus <= 6; ++bus)
    {
        const int left = channelOfBus (plugin(), bus, 0);

        if (bus != c.track + 1 && left >= 0)
        {
            EXPECT_LT (peak (audio.channels[(size_t) left]), kSilence) << bus;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Routing, Vst3HostRouting,
                          ::testing::Values (RoutingCase { 0, true, true, true },
                                             RoutingCase { 1, true, true, true },
                                             RoutingCase { 5, true, true, true },
                                             RoutingCase { 1, true, false, false },   // bus on, track on Main
                                             RoutingCase { 1, false, true, false }),  // routed, but the bus is off
                          [] (const auto& test)
                          {
                              const auto& p = test.param;
                              return "Track" + std::to_string (p.track + 1) + (p.busEnabled ? "BusOn" : "BusOff")
                                     + (p.ownOutput ? "RoutedOut" : "RoutedMain");
                          });

//==============================================================================
// With the host's transport running, live MIDI keeps its sample positions:
// each note starts on the sample where the host put it, however the notes
// fall across block boundaries, and the empty default pattern adds nothing.
TEST_F (Vst3Host, NotesLandOnTheirSamplesWhileTheTransportRuns)
{
    prepare();
    setParameter (paramIdRel (0), 0.0f); // a 0.5 ms release: every note ends well before the next

    constexpr int kStep = 6000;    // a sixteenth at 120 BPM and 48 kHz
    constexpr int kHold = 1500;
    constexpr int kFirst = 4 * kBlock; // after the parameter change has arrived
    std::vector<TimedMidi> midi;
    std::vector<int> starts;

    for (int i = 0; i < 8; ++i)
    {
        const int at = kFirst + i * kStep + 37 * i; // the offsets drift through the blocks
        starts.push_back (at);
        midi.push_back ({ at, noteOn (1, 64) });
        midi.push_back ({ at + kHold, noteOff (1, 64) });
    }

    HostTransport transport (120.0, kRate);
    const auto audio = renderHosted (plugin(), kFirst + 9 * kStep, kBlock, midi, &transport);
    EXPECT_TRUE (allFinite (audio));

    const auto& left = audio.channels[0];
    EXPECT_LT (peak (left, 0, kFirst), kSilence) << "the default pattern plays nothing";

    for (int at : starts)
    {
        EXPECT_LT (peak (left, at - 1000, at), kSilence) << "before the note at " << at;
        const int onset = onsetAfter (left, at - 1000, 1.0e-4f);
        EXPECT_GE (onset, at);
        EXPECT_LT (onset, at + 48) << "note at " << at; // within a millisecond
    }
}

//==============================================================================
// A host restores a session whose pattern has steps, then runs its transport:
// the steps land on the samples of their sixteenths, loop after loop. The
// session holds the state our processor saves (the default pattern is empty,
// and a host has no other way to fill one).
TEST_F (Vst3Host, PlaysTheStepsOfARestoredSessionInTimeWithTheHostTransport)
{
    const int steps[] = { 0, 2, 5, 9, 14 };
    juce::MemoryBlock chunk;

    {
        auto source = std::make_unique<ZantoAudioProcessor>();
        auto pattern = makeMotif();

        for (int step : steps)
            pattern->tracks[0].steps[step].trig = true;

        source->storePattern (0, *pattern);
        auto* release = source->parameters.getParameter (paramIdRel (0));
        ASSERT_NE (release, nullptr);
        release->setValueNotifyingHost (0.0f); // a 0.5 ms release: a silent gap before every step
        source->getStateInformation (chunk);
    }

    ASSERT_GT (chunk.getSize(), 0u);
    restoreComponentState (plugin(), chunk);
    prepare();

    constexpr int kStep = 6000; // a sixteenth at 120 BPM and 48 kHz
    constexpr int kLoop = 16 * kStep;
    HostTransport transport (120.0, kRate);
    const auto audio = renderHosted (plugin(), 2 * kLoop + kBlock, kBlock, {}, &transport);
    EXPECT_TRUE (allFinite (audio));

    const auto& left = audio.channels[0];

    for (int pass = 0; pass < 2; ++pass)
    {
        for (int step : steps)
        {
            const int at = pass * kLoop + step * kStep;

            if (at > 1000)
            {
                EXPECT_LT (peak (left, at - 1000, at - 1), kSilence) << "before step " << step << " of pass " << pass;
            }

            const int onset = onsetAfter (left, std::max (0, at - 1000), 1.0e-4f);
            EXPECT_GE (onset, at) << "step " << step << " of pass " << pass;
            EXPECT_LE (onset, at + 2) << "step " << step << " of pass " << pass;
        }
    }
}

} // namespace

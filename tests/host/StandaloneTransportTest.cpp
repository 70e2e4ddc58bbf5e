// The processor as the standalone program runs it: no host play head, so the
// instrument's own transport drives the sequencer. The plug-in offers a host
// no way to fill a pattern yet, so steps are handed to the processor's
// sequencer directly, as the panel editor will.

#include "processor/ZantoAudioProcessor.h"
#include "support/Analysis.h"

#include "engine/ParamSlots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace zanto;
using namespace zanto::test;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr float kQuiet = 1.0e-5f;     // between notes, after a 0.5 ms release
constexpr float kOnset = 1.0e-4f;

struct TransportCase
{
    float bpm;
    std::vector<int> steps;   // triggered steps of track 1, two or more apart
};

void PrintTo (const TransportCase& c, std::ostream* os)
{
    *os << c.bpm << " BPM, " << c.steps.size() << " steps";
}

class StandaloneTransport : public ::testing::TestWithParam<TransportCase>
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<ZantoAudioProcessor>();
        processor->prepareToPlay (kRate, kBlock);
    }

    void setParameter (const juce::String& id, float plainValue)
    {
        auto* parameter = processor->parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    /** The main output's left channel over numSamples, in host blocks, with
        no play head, as the standalone's audio callback renders it. */
    std::vector<float> render (int numSamples)
    {
        std::vector<float> left ((size_t) numSamples, 0.0f);
        juce::AudioBuffer<float> buffer (processor->getTotalNumOutputChannels(), kBlock);
        juce::MidiBuffer midi;

        for (int start = 0; start < numSamples; start += kBlock)
        {
            const int n = std::min (kBlock, numSamples - start);
            buffer.setSize (buffer.getNumChannels(), n, false, false, true);
            processor->processBlock (buffer, midi);

            for (int i = 0; i < n; ++i)
            {
                const float s = buffer.getSample (0, i);
                EXPECT_TRUE (std::isfinite (s));
                left[(size_t) (start + i)] = s;
            }
        }

        return left;
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<ZantoAudioProcessor> processor;
};

int onsetAfter (const std::vector<float>& x, int from)
{
    for (int i = std::max (0, from); i < (int) x.size(); ++i)
        if (std::abs (x[(size_t) i]) >= kOnset)
            return i;

    return -1;
}

TEST_P (StandaloneTransport, PlaysTheStepsOfThePatternInTime)
{
    const auto c = GetParam();
    const double samplesPerStep = kRate * 60.0 / c.bpm / 4.0; // a sixteenth
    const int loop = (int) std::lround (16 * samplesPerStep);

    setParameter ("seq_bpm", c.bpm);
    setParameter (paramIdRel (0), 0.0f);

    // The transport runs over the default pattern, which is empty: nothing plays.
    processor->sequencer.internalPlaying.store (true);
    const auto idle = render (loop);
    EXPECT_LT (peak (idle), kQuiet) << "the default pattern plays nothing";

    // Track 1 gets its steps; the sequencer takes the copy at its next block,
    // which a stop and a start put at step 0.
    auto pattern = makeMotif();

    for (int step : c.steps)
        pattern->tracks[0].steps[step].trig = true;

    processor->sequencer.internalPlaying.store (false);
    processor->sequencer.publish (std::move (pattern), false, false);
    render (kBlock);
    processor->sequencer.internalPlaying.store (true);

    const auto audio = render (2 * loop + kBlock);
    const int first = onsetAfter (audio, 0);
    ASSERT_GE (first, 0) << "no step played";
    EXPECT_LT (first, kBlock) << "step 0 starts with the transport";

    for (int pass = 0; pass < 2; ++pass)
    {
        for (int step : c.steps)
        {
            const double expected = first + (pass * 16 + step - c.steps.front()) * samplesPerStep;
            const int at = (int) std::lround (expected);

            if (at > 1000)
            {
                EXPECT_LT (peak (audio, at - 1000, at - 2), kQuiet) << "before step " << step;
            }

            const int onset = onsetAfter (audio, at - 1000);
            EXPECT_NEAR (onset, expected, 2.0) << "step " << step << " of pass " << pass;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Tempos, StandaloneTransport,
                          ::testing::Values (TransportCase { 120.0f, { 0, 2, 5, 9, 14 } },
                                             TransportCase { 150.0f, { 0, 4, 8, 12 } },
                                             TransportCase { 87.0f, { 0, 3, 7, 10, 13 } }),
                          [] (const auto& test) { return std::to_string ((int) test.param.bpm) + "Bpm"; });

} // namespace

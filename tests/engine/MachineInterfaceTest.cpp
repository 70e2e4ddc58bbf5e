/*
 * Pins down the behaviour a machine gets from its base class when it overrides only the required
 * methods. RampMachine supplies a known mono signal and exposes its knob array, so the tests can
 * tell what the default stereo and effect paths did with the buffers. GndNone is then run through
 * the render helper to check its gate.
 */
#include "engine/machines/GndNone.h"
#include "support/Analysis.h"
#include "support/Render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace zanto;

namespace
{
// A mono machine that keeps every default: it writes a ramp so the default
// stereo path can be checked, and records its knob values.
class RampMachine final : public Machine
{
public:
    void prepare (double, int) override {}
    void reset() override {}
    void setParam (int knob, float value) override { storeKnobValue (knobs, knob, value); }
    void noteOn (float, float) override { active = true; }
    void noteOff() override { active = false; }
    void setFrequency (float) override {}
    void render (float* out, int n) override
    {
        // Adds to the buffer instead of overwriting it: from a cleared buffer, sample 0 becomes
        // 0.001 and sample 63 becomes 0.064.
        for (int i = 0; i < n; ++i)
            out[i] += 0.001f * static_cast<float> (i + 1);
    }
    bool isActive() const override { return active; }

    float knobs[8] {};
    bool active = false;
};
} // namespace

TEST (MachineInterface, SetParamClampsAndIgnoresKnobsOutsideTheEight)
{
    RampMachine m;
    m.setParam (3, 42.0f);
    m.setParam (8, 99.0f);
    m.setParam (-1, 99.0f);

    // Looks at all eight slots, so a write for knob 8 or -1 that was wrapped or clamped onto a
    // real knob would show.
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ (m.knobs[k], k == 3 ? 42.0f : 0.0f) << "knob " << k;

    m.setParam (3, 300.0f);
    EXPECT_EQ (m.knobs[3], 127.0f);
    m.setParam (3, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (m.knobs[3], 0.0f);
    m.setParam (3, -5.0f);
    EXPECT_EQ (m.knobs[3], 0.0f);
}

TEST (MachineInterface, DefaultRenderStereoCopiesTheMonoVoice)
{
    RampMachine m;
    // The right side starts at 7, so it can equal the left only if the default path overwrites it.
    std::vector<float> left (64, 0.0f), right (64, 7.0f);
    m.renderStereo (left.data(), right.data(), 64);

    EXPECT_GT (test::peak (left), 0.0f);
    EXPECT_EQ (left, right);
}

TEST (MachineInterface, DefaultProcessEffectIsSilentAndWritesNothingForEmptyBlocks)
{
    RampMachine m;
    std::vector<float> in (32, 1.0f), left (32, 5.0f), right (32, 5.0f);

    EXPECT_FALSE (m.isEffect());
    m.processEffect (in.data(), in.data(), left.data(), right.data(), 32);
    EXPECT_EQ (test::peak (left), 0.0f);
    EXPECT_EQ (test::peak (right), 0.0f);

    // With a count of 0 or -4 the outputs must keep their 3s, and the null inputs must not be
    // read.
    std::vector<float> untouchedL (8, 3.0f), untouchedR (8, 3.0f);
    for (int n : { 0, -4 })
    {
        m.processEffect (nullptr, nullptr, untouchedL.data(), untouchedR.data(), n);
        m.renderStereo (untouchedL.data(), untouchedR.data(), n);
    }
    EXPECT_EQ (untouchedL, std::vector<float> (8, 3.0f));
    EXPECT_EQ (untouchedR, std::vector<float> (8, 3.0f));
}

TEST (MachineInterface, GndNoneIsSilentAndReportsItsGate)
{
    GndNone m;
    m.prepare (48000.0, 256);
    EXPECT_FALSE (m.isActive());

    test::MachineRender spec;
    spec.numSamples = 4096;
    const auto audio = test::renderMachine (m, spec);
    EXPECT_EQ (test::peak (audio.left), 0.0f);
    EXPECT_TRUE (m.isActive());

    m.noteOff();
    EXPECT_FALSE (m.isActive());
}

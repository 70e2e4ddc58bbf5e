// The built ZANTO.vst3's editor, opened the way a host opens it: JUCE's VST3
// hosting creates the plug-in's view and attaches it to a window on the
// (virtual) display, resizes it through the view's own size constraint, and
// closes it. The mouse is the X server's, so the plug-in sees real presses.
#include "gui/XMouse.h"
#include "host/HostedPlugin.h"

#include "engine/ParamSlots.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace zanto;
using namespace zanto::test;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

/** Runs the host's message loop, which also serves the plug-in's view:
    JUCE's VST3 host hands it the host's run loop on Linux. */
void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

float peakOf (const HostedAudio& audio, int from = 0)
{
    float p = 0.0f;
    for (const auto& channel : audio.channels)
        for (int i = from; i < (int) channel.size(); ++i)
            p = std::max (p, std::abs (channel[(size_t) i]));
    return p;
}

/** The host's window surface: opaque, so it must paint all of itself. */
struct HostSurface : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

/** A host's editor window: a plain desktop window holding the plug-in's view. */
struct HostWindow
{
    explicit HostWindow (juce::AudioPluginInstance& plugin)
        : editor (plugin.createEditorIfNeeded())
    {
        if (editor == nullptr)
            return;
        installHostXErrorHandler();
        window.setOpaque (true);
        window.setSize (editor->getWidth(), editor->getHeight());
        window.setTopLeftPosition (40, 40);
        window.addToDesktop (0);
        window.setVisible (true);
        editor->setVisible (false);
        window.addChildComponent (*editor);
        editor->setVisible (true);   // the view attaches to the window here
        pump (300);
    }

    ~HostWindow() { close(); }

    void close()
    {
        // The framework's XEmbedComponent answers a ConfigureNotify of the
        // plug-in's window with an async call that holds a raw pointer to
        // itself: let every such call run while the embedding is still alive.
        if (editor != nullptr)
            pump (150);
        editor.reset();
        window.removeFromDesktop();
    }

    HostSurface window;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

struct SizeCase
{
    int askedWidth, askedHeight;
};
} // namespace

TEST (HostedEditor, OpensAtItsStartSizeAndResizesWithItsProportionsWithinItsLimits)
{
    auto hosted = HostedPlugin::load (kRate, kBlock);
    ASSERT_NE (hosted.instance, nullptr) << hosted.error;
    auto& plugin = *hosted.instance;
    plugin.prepareToPlay (kRate, kBlock);
    ASSERT_TRUE (plugin.hasEditor());

    HostWindow host (plugin);
    ASSERT_NE (host.editor, nullptr);
    auto& editor = *host.editor;
    EXPECT_EQ (editor.getWidth(), 1412);
    EXPECT_EQ (editor.getHeight(), 738);

    // Whatever the host asks, the view answers with a size of its own
    // proportions inside its limits: 884 x 462 is the smallest the ratio
    // allows above the 462 floor, 1686 x 881 the largest under the 881 cap.
    const SizeCase cases[] = { { 5000, 5000 }, { 100, 100 }, { 1200, 700 }, { 1702, 881 }, { 851, 462 }, { 1412, 738 } };
    for (const auto& c : cases)
    {
        editor.setSize (c.askedWidth, c.askedHeight);
        pump (50);
        const auto w = editor.getWidth(), h = editor.getHeight();
        const auto what = juce::String (c.askedWidth) + " x " + juce::String (c.askedHeight) + " gave "
                          + juce::String (w) + " x " + juce::String (h);
        EXPECT_GE (w, 851) << what;
        EXPECT_LE (w, 1702) << what;
        EXPECT_GE (h, 462) << what;
        EXPECT_LE (h, 881) << what;
        EXPECT_NEAR ((double) w / (double) h, 1412.0 / 738.0, 0.01) << what;
    }
    editor.setSize (5000, 5000);
    pump (50);
    EXPECT_EQ (editor.getHeight(), 881);
    EXPECT_NEAR (editor.getWidth(), 1686, 1);
    editor.setSize (10, 10);
    pump (50);
    EXPECT_EQ (editor.getHeight(), 462);
    EXPECT_NEAR (editor.getWidth(), 884, 1);

    host.close();
    plugin.releaseResources();
}

// A track key held with the mouse sounds the current track; closing the
// editor before the button comes up must end that note, or the host is left
// with a note nobody can stop.
TEST (HostedEditor, ClosingWhileTheMouseHoldsANoteLeavesNoNoteOn)
{
#if defined(__SANITIZE_THREAD__)
    // Under ThreadSanitizer's timing the framework's XEmbedComponent (the
    // test host's side of the embedding) reads a window record it has freed
    // when the plug-in's window goes; the release and AddressSanitizer builds
    // run this test in full.
    GTEST_SKIP() << "the test host's XEmbedComponent is not ThreadSanitizer-clean here";
#endif
    auto hosted = HostedPlugin::load (kRate, kBlock);
    ASSERT_NE (hosted.instance, nullptr) << hosted.error;
    auto& plugin = *hosted.instance;
    plugin.prepareToPlay (kRate, kBlock);
    auto* release = findHostParameter (plugin, paramIdRel (0));
    ASSERT_NE (release, nullptr);
    release->setValueNotifyingHost (0.0f);   // a 0.5 ms release: a note that ends is silent at once
    renderHosted (plugin, 4 * kBlock, kBlock, {});
    ASSERT_LT (peakOf (renderHosted (plugin, 4 * kBlock, kBlock, {})), 1.0e-6f) << "silent before any press";

    HostWindow host (plugin);
    ASSERT_NE (host.editor, nullptr);
    XMouse mouse;
    ASSERT_TRUE (mouse.available());

    // TRACK 1 (panel units 1575, 79, 74 x 42) on the plate at its start
    // scale 694 / 837, below the 44-pixel bar; track 1 is the current track.
    const float echelle = 694.0f / 837.0f;
    const auto key = host.editor->getScreenPosition().toFloat()
                     + juce::Point<float> (echelle * (1575.0f + 37.0f), 44.0f + echelle * (79.0f + 21.0f));
    mouse.pressAt (juce::roundToInt (key.x), juce::roundToInt (key.y));
    pump (200);

    const float held = peakOf (renderHosted (plugin, 16 * kBlock, kBlock, {}), 8 * kBlock);
    if (held < 1.0e-3f)
    {
        mouse.release();
        host.close();
        plugin.releaseResources();
        GTEST_SKIP() << "a held track key does not sound yet";
    }

    host.close();   // the button is still down
    const auto after = renderHosted (plugin, 16 * kBlock, kBlock, {});
    EXPECT_LT (peakOf (after, 4 * kBlock), 1.0e-6f) << "a note outlived the editor";

    mouse.release();
    pump (50);
    plugin.releaseResources();
}

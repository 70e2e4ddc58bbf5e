#include "HostedPlugin.h"

#include <gtest/gtest.h>

namespace zanto::test
{

/** A session saved by a host restores in a fresh instance, and saving that
    instance again gives the same bytes, as hosts and validators check. */
TEST (HostedState, SavedSessionRestoresAndSavesTheSameBytes)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto first = HostedPlugin::load();
    ASSERT_NE (first.instance, nullptr) << first.error;

    auto* volume = findHostParameter (*first.instance, "t2_vol");
    auto* cutoff = findHostParameter (*first.instance, "t1_base");
    ASSERT_NE (volume, nullptr);
    ASSERT_NE (cutoff, nullptr);
    volume->setValueNotifyingHost (0.25f);
    cutoff->setValueNotifyingHost (0.75f);

    juce::MemoryBlock saved;
    first.instance->getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 0u);

    auto second = HostedPlugin::load();
    ASSERT_NE (second.instance, nullptr) << second.error;
    second.instance->setStateInformation (saved.getData(), (int) saved.getSize());

    // The knobs step in 127ths: the restored value is the nearest step.
    EXPECT_NEAR (findHostParameter (*second.instance, "t2_vol")->getValue(), 0.25f, 0.5f / 127.0f);
    EXPECT_NEAR (findHostParameter (*second.instance, "t1_base")->getValue(), 0.75f, 0.5f / 127.0f);

    juce::MemoryBlock again;
    second.instance->getStateInformation (again);
    EXPECT_TRUE (again == saved) << saved.getSize() << " and " << again.getSize() << " bytes";
}

} // namespace zanto::test

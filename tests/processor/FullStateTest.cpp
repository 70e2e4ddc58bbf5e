// The largest state the instrument can write is read back whole, as a
// preset file and as the host's state chunk, byte for byte.
#include "FullState.h"
#include "ProcessorRig.h"

#include "processor/PresetLibrary.h"
#include "processor/StateLimits.h"
#include "support/ScopedHome.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zanto::test
{
namespace
{
/** True when both files hold the same bytes, compared a block at a time. */
bool sameBytes (const juce::File& a, const juce::File& b)
{
    if (a.getSize() != b.getSize())
        return false;

    juce::FileInputStream x (a), y (b);
    if (! x.openedOk() || ! y.openedOk())
        return false;

    constexpr int kBlock = 1 << 16;
    juce::HeapBlock<char> bx (kBlock), by (kBlock);

    for (;;)
    {
        const int n = x.read (bx.get(), kBlock);
        if (n != y.read (by.get(), kBlock))
            return false;
        if (n <= 0)
            return true;
        if (std::memcmp (bx.get(), by.get(), (size_t) n) != 0)
            return false;
    }
}
} // namespace

// Both ways in one chain, since saving and loading a full state is what
// takes the time: a full preset is loaded by a second instance, whose host
// state a third instance restores; the third saves the very same bytes, so
// neither way lost or changed anything.
TEST (FullState, TheLargestStateComesBackByteForByteAsAPresetAndAsAHostState)
{
    ScopedHome home;
    const auto saved = presetsFolder().getChildFile ("Full.xml");

    {
        ProcessorRig full;
        fillToTheLimit (*full.processor);
        ASSERT_TRUE (full.processor->savePreset ("Full"));
    }

    // The generated state is the largest there is: it reaches the bound the
    // reader's limit is derived from, and stays within it.
    EXPECT_LE (saved.getSize(), kLargestStateBytes);
    EXPECT_GT (saved.getSize(), kLargestStateBytes * 9 / 10);

    juce::MemoryBlock chunk;
    {
        ProcessorRig loaded;
        ASSERT_TRUE (loaded.processor->loadPreset ("Full", true));
        EXPECT_EQ (loaded.processor->currentPresetName, "Full");

        for (int p = 0; p < kMotifBankSize; ++p)
            ASSERT_TRUE (loaded.processor->patternHasContent (p)) << p;

        loaded.processor->getStateInformation (chunk);
    }

    ASSERT_GT (chunk.getSize(), 64u * 1024 * 1024);

    ProcessorRig restored;
    restored.processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
    chunk.reset();
    ASSERT_TRUE (restored.processor->savePreset ("Again"));
    EXPECT_TRUE (sameBytes (saved, presetsFolder().getChildFile ("Again.xml")));
}

} // namespace zanto::test

/*
 * Checks who fills and who empties the process-wide slots that crochets() returns by reference.
 * The tests build processors through ProcessorRig, prepare them and then look at the registry,
 * calling some of the slots to see which processor answers. A standalone processor binds the link
 * slots in prepareToPlay and records itself in linkHooksOwner; its destruction empties them only
 * while it is still that owner. The window slots are set by the tests themselves and must survive
 * a processor's end.
 */
#include "ProcessorRig.h"

#include "processor/Crochets.h"

#include <gtest/gtest.h>

namespace zanto::test
{
namespace
{
// Looks at the link slots only, neither the window slots nor linkHooksOwner. One filled slot is
// enough to make it false.
bool linkSlotsEmpty()
{
    const auto& hooks = crochets();
    return ! hooks.linkDisponible && ! hooks.linkActif && ! hooks.activerLink && ! hooks.nombrePairsLink;
}

/** Every test starts and ends with an empty registry, as the process does. */
class CrochetsTest : public ::testing::Test
{
protected:
    void SetUp() override { crochets() = Crochets(); }
    void TearDown() override { crochets() = Crochets(); }
};
} // namespace

TEST_F (CrochetsTest, ThePlugInFillsNoSlot)
{
    // The rig is prepared too, since a standalone processor fills its slots no earlier than that.
    ProcessorRig rig;
    rig.prepare (256);

    const auto& hooks = crochets();
    EXPECT_FALSE (hooks.menuOptions || hooks.minimiseFenetre || hooks.fermeFenetre);
    EXPECT_TRUE (linkSlotsEmpty());
}

TEST_F (CrochetsTest, StandaloneProcessorFillsTheLinkSlotsAndEmptiesThemWhenDestroyed)
{
    {
        ProcessorRig rig (juce::AudioProcessor::wrapperType_Standalone);
        EXPECT_TRUE (linkSlotsEmpty()); // not before prepareToPlay

        rig.prepare (256);
        auto& hooks = crochets();
        // Fatal on failure, because calling an empty std::function below would throw.
        ASSERT_FALSE (linkSlotsEmpty());
        EXPECT_TRUE (hooks.linkDisponible());
        EXPECT_FALSE (hooks.linkActif());
        EXPECT_EQ (hooks.nombrePairsLink(), 0);

        hooks.activerLink (true);
        EXPECT_TRUE (hooks.linkActif());
        EXPECT_TRUE (rig.processor->abletonSync.load());

        // A second prepareToPlay binds them to the same processor again.
        rig.prepare (512);
        EXPECT_TRUE (crochets().linkActif());
        EXPECT_EQ (crochets().linkHooksOwner, rig.processor.get());
    }

    EXPECT_TRUE (linkSlotsEmpty());
    EXPECT_EQ (crochets().linkHooksOwner, nullptr);
}

TEST_F (CrochetsTest, AProcessorLeavesTheSlotsOfALaterProcessorAndOfTheWindowAlone)
{
    int closes = 0;
    crochets().fermeFenetre = [&closes] { ++closes; };

    // Held by pointer so that it can be destroyed while the second is still alive.
    auto first = std::make_unique<ProcessorRig> (juce::AudioProcessor::wrapperType_Standalone);
    first->prepare (256);

    {
        // A reset to defaults builds a new processor before the old one goes.
        ProcessorRig second (juce::AudioProcessor::wrapperType_Standalone);
        second.prepare (256);
        // Only the second processor's flag is raised, so a true linkActif() below cannot come from
        // the first.
        second.processor->abletonSync.store (true);

        first.reset();
        ASSERT_FALSE (linkSlotsEmpty());
        EXPECT_TRUE (crochets().linkActif()); // the second processor's hooks
        EXPECT_EQ (crochets().linkHooksOwner, second.processor.get());
    }

    EXPECT_TRUE (linkSlotsEmpty());
    ASSERT_TRUE (crochets().fermeFenetre);
    crochets().fermeFenetre();
    EXPECT_EQ (closes, 1);
}

TEST_F (CrochetsTest, MoveAssigningAnEmptyRegistryEmptiesEverySlot)
{
    ProcessorRig rig (juce::AudioProcessor::wrapperType_Standalone);
    rig.prepare (256);
    crochets().menuOptions = [] (juce::Component*) {};
    crochets().minimiseFenetre = [] {};
    crochets().fermeFenetre = [] {};

    // The rig is still alive here, so its destructor later meets a registry that no longer names
    // it as owner.
    crochets() = Crochets();

    const auto& hooks = crochets();
    EXPECT_FALSE (hooks.menuOptions || hooks.minimiseFenetre || hooks.fermeFenetre);
    EXPECT_TRUE (linkSlotsEmpty());
    EXPECT_EQ (hooks.linkHooksOwner, nullptr);
}

} // namespace zanto::test

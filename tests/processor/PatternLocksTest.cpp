#include "PatternRig.h"

#include "engine/ParamSlots.h"

#include <gtest/gtest.h>

namespace zanto::test
{
namespace
{
float valueOf (ZantoAudioProcessor& p, int slot) { return p.paramSlots[(size_t) slot].parameter->getValue(); }

void setValue (ZantoAudioProcessor& p, int slot, float x) { p.paramSlots[(size_t) slot].parameter->setValueNotifyingHost (x); }

// What the audio thread reads: the switch values go there at the switch.
float rawOf (ZantoAudioProcessor& p, int slot) { return p.paramSlots[(size_t) slot].raw->load(); }
float plainOf (ZantoAudioProcessor& p, int slot, float x) { return p.paramSlots[(size_t) slot].parameter->convertFrom0to1 (x); }

int machineOf (ZantoAudioProcessor& p, int track)
{
    auto* parameter = p.machineParams[(size_t) track];
    return (int) parameter->convertFrom0to1 (parameter->getValue());
}

// Knob parameters step by 1 of 127: test values sit on that grid.
constexpr float grid (int position) { return (float) position / 127.0f; }

constexpr int kAtk1 = 8;     // "t1_atk"
constexpr int kBase2 = 56 + 16; // "t2_base"
} // namespace

//==============================================================================
TEST (PatternLocks, LockedKnobBelongsToThePatternAndUnlockingRestoresTheBase)
{
    ProcessorRig rig;
    rig.prepare (256);
    auto& p = *rig.processor;

    setValue (p, kAtk1, grid (38));
    p.setParamLocked (kAtk1, true);
    EXPECT_TRUE (p.isParamLocked (kAtk1));
    EXPECT_FLOAT_EQ (p.baseParams.values[kAtk1], valueOf (p, kAtk1));
    EXPECT_FLOAT_EQ (latestPattern (p)->lockValues[kAtk1], valueOf (p, kAtk1));

    // Turning the knob changes what the pattern holds, not the base sound.
    const float base = p.baseParams.values[kAtk1];
    setValue (p, kAtk1, grid (114));
    auto copy = makeMotif();
    p.getPatternCopy (*copy, p.currentPattern.load());
    EXPECT_FLOAT_EQ (copy->lockValues[kAtk1], grid (114));
    EXPECT_FLOAT_EQ (p.baseParams.values[kAtk1], base);

    p.setParamLocked (kAtk1, false);
    EXPECT_FALSE (p.isParamLocked (kAtk1));
    EXPECT_FLOAT_EQ (valueOf (p, kAtk1), base);

    // The master level is never locked.
    p.setParamLocked (kKitLevelSlot, true);
    EXPECT_FALSE (p.isParamLocked (kKitLevelSlot));
    EXPECT_EQ (p.getParamSlot ("kit_lev"), kKitLevelSlot);
    EXPECT_EQ (p.getParamSlot ("t1_atk"), kAtk1);
    EXPECT_EQ (p.getParamSlot ("no_such"), -1);
}

TEST (PatternLocks, MachineLockKeepsAnEarlierKnobLockAndUnlockRestoresBaseMachine)
{
    ProcessorRig rig;
    rig.prepare (256);
    auto& p = *rig.processor;
    const int first = 56; // track 2's machine knobs

    setValue (p, first + 3, grid (89));
    p.setParamLocked (first + 3, true);
    const float lockedBefore = valueOf (p, first + 3);
    setValue (p, first + 3, grid (25));           // the pattern's value now
    setValue (p, first + 5, grid (51));
    rig.setParameter (trackMachineId (1), 6.0f);
    p.lastMachineChoice[1] = 6;

    p.setMachineLocked (1, true);
    EXPECT_TRUE (p.isMachineLocked (1));
    auto m = latestPattern (p);
    EXPECT_EQ (m->machines[1], 6);
    EXPECT_EQ (countLocks (*m), 9);           // 8 knob slots and the machine
    EXPECT_FLOAT_EQ (m->lockValues[first + 3], lockedBefore);
    EXPECT_FLOAT_EQ (m->lockValues[first + 5], grid (51));
    EXPECT_EQ (p.baseParams.machines[1], 6);

    // The pattern plays another machine; unlocking brings back the base one.
    rig.setParameter (trackMachineId (1), 9.0f);
    p.baseParams.machines[1] = 3;
    p.setMachineLocked (1, false);
    EXPECT_FALSE (p.isMachineLocked (1));
    EXPECT_EQ (machineOf (p, 1), 3);
    EXPECT_EQ (p.lastMachineChoice[1], 3);
    EXPECT_FLOAT_EQ (valueOf (p, first + 5), p.baseParams.values[first + 5]);
    EXPECT_EQ (countLocks (*latestPattern (p)), 0);
}

TEST (PatternLocks, ImmediateSwitchesApplyAndCaptureLocksAndMachineOverrides)
{
    ProcessorRig rig;
    rig.prepare (256);
    auto& p = *rig.processor;

    setValue (p, kBase2, grid (32));
    const float base = valueOf (p, kBase2);
    p.captureParams (*makeMotif(), p.baseParams);

    auto& other = p.patternBank[1];
    setSlotBit (other.lockBits, kBase2, true);
    other.lockValues[kBase2] = grid (95);
    other.machineMask = 1u << 2;
    other.machines[2] = 7;

    ASSERT_TRUE (p.switchPattern (1, false));
    EXPECT_EQ (p.currentPattern.load(), 1);
    EXPECT_FLOAT_EQ (valueOf (p, kBase2), grid (95));
    EXPECT_EQ (machineOf (p, 2), 7);
    EXPECT_EQ (p.lastMachineChoice[2], 7);   // no knob reset by the timer

    // A knob turned while pattern 1 is current stays with pattern 1.
    setValue (p, kBase2, grid (64));
    ASSERT_TRUE (p.switchPattern (0, false));
    EXPECT_FLOAT_EQ (valueOf (p, kBase2), base);
    EXPECT_EQ (machineOf (p, 2), p.baseParams.machines[2]);
    EXPECT_FLOAT_EQ (p.patternBank[1].lockValues[kBase2], grid (64));

    ASSERT_TRUE (p.switchPattern (1, false));
    EXPECT_FLOAT_EQ (valueOf (p, kBase2), grid (64));
}

TEST (PatternLocks, SwitchSetHoldsTheSlotsEitherPatternLocks)
{
    ProcessorRig rig;
    rig.prepare (256);
    auto& p = *rig.processor;

    p.setParamLocked (kAtk1, true);                   // the outgoing pattern locks it
    p.baseParams.values[kAtk1] = 0.125f;
    auto incoming = makeMotif();
    setSlotBit (incoming->lockBits, kBase2, true);    // the incoming one locks this
    incoming->lockValues[kBase2] = 0.6f;

    p.prepareIncomingPattern (*incoming);
    EXPECT_TRUE (isSlotLocked (incoming->switchBits, kAtk1));
    EXPECT_FLOAT_EQ (incoming->switchValues[kAtk1], 0.125f);
    EXPECT_TRUE (isSlotLocked (incoming->switchBits, kBase2));
    EXPECT_FLOAT_EQ (incoming->switchValues[kBase2], 0.6f);

    int inSet = 0;
    for (auto word : incoming->switchBits)
        inSet += __builtin_popcountll (word);
    EXPECT_EQ (inSet, 2);
}

TEST (PatternLocks, QueuedSwitchBringsLocksAndMachineInTheBlockOfTheSwitch)
{
    ProcessorRig rig;
    rig.prepare (256);
    auto& p = *rig.processor;
    constexpr int kFmDuo = 6;

    for (int s = 0; s < 16; ++s)
        p.patternBank[0].tracks[0].steps[s].trig = true;

    p.setParamLocked (kAtk1, true);          // only the outgoing pattern locks it
    const float atkBase = p.baseParams.values[kAtk1];
    setValue (p, kAtk1, grid (120));
    auto& next = p.patternBank[1];
    setSlotBit (next.lockBits, kBase2, true);
    next.lockValues[kBase2] = grid (100);
    next.machineMask = 1u << 3;
    next.machines[3] = kFmDuo;

    rig.processor->sequencer.internalPlaying.store (true);
    rig.processBlock();
    rig.setParameter ("pattern_select", 1.0f);
    p.timerCallback();
    ASSERT_EQ (p.queuedPatternIndex, 1);
    EXPECT_NE (p.mixer.chains[3].patternMachine.load(), nullptr);

    // Up to the block before the loop end (16 steps of 6000 samples): nothing changed yet.
    while (rig.samplesRendered + rig.blockSize <= 96000)
        rig.processBlock();

    EXPECT_FLOAT_EQ (rawOf (p, kAtk1), plainOf (p, kAtk1, grid (120)));
    EXPECT_EQ (p.mixer.chains[3].machineIndex.load(), 0);

    rig.processBlock();
    EXPECT_FLOAT_EQ (rawOf (p, kAtk1), plainOf (p, kAtk1, atkBase));
    EXPECT_FLOAT_EQ (rawOf (p, kBase2), plainOf (p, kBase2, grid (100)));
    EXPECT_EQ (p.mixer.chains[3].machineIndex.load(), kFmDuo);

    // The timer finishes the switch: the outgoing pattern keeps the knob
    // value it had while it played, and the machine parameter follows.
    rig.processBlock();
    p.timerCallback();
    EXPECT_EQ (p.currentPattern.load(), 1);
    EXPECT_FLOAT_EQ (p.patternBank[0].lockValues[kAtk1], grid (120));
    EXPECT_FLOAT_EQ (p.baseParams.values[kAtk1], atkBase);
    EXPECT_EQ (machineOf (p, 3), kFmDuo);
    EXPECT_FLOAT_EQ (valueOf (p, kAtk1), atkBase);
    EXPECT_FLOAT_EQ (valueOf (p, kBase2), grid (100));
    EXPECT_FALSE (p.patternBank[0].switchReady);
}

TEST (PatternLocks, ClearingAnotherPatternsLocksLeavesTheCurrentOneAlone)
{
    ProcessorRig rig;
    rig.prepare (256);
    auto& p = *rig.processor;
    int hookCalls = 0;
    p.beforeBankEntryEdit = [&] (int pattern) { EXPECT_EQ (pattern, 9); ++hookCalls; };
    p.afterBankEntryEdit = [&] (int pattern) { EXPECT_EQ (pattern, 9); EXPECT_FALSE (hasAnyLock (p.patternBank[9])); ++hookCalls; };

    p.setParamLocked (kAtk1, true);
    setSlotBit (p.patternBank[9].lockBits, 3, true);
    setSlotBit (p.patternBank[9].lockBits, 4, true);
    p.patternBank[9].machineMask = 0x20;

    EXPECT_EQ (p.countPatternLocks (9), 3);
    EXPECT_EQ (p.clearPatternLocks (9), 3);
    EXPECT_EQ (p.clearPatternLocks (9), 0);
    EXPECT_EQ (hookCalls, 2);
    EXPECT_FALSE (hasAnyLock (p.patternBank[9]));
    EXPECT_TRUE (p.isParamLocked (kAtk1));

    EXPECT_EQ (p.clearPatternLocks (p.currentPattern.load()), 1);
    EXPECT_FALSE (p.isParamLocked (kAtk1));
}

TEST (PatternLocks, MigrationsOfOlderStates)
{
    ProcessorRig rig;
    rig.prepare (256);
    auto& p = *rig.processor;

    // A kit value within 0.0002 of the base makes no lock, a farther one does.
    std::vector<LegacyKit> kits (3);
    kits[2].present = true;
    std::copy (std::begin (p.baseParams.values), std::end (p.baseParams.values), kits[2].values);
    std::copy (std::begin (p.baseParams.machines), std::end (p.baseParams.machines), kits[2].machines);
    kits[2].values[20] += 0.0001f;
    kits[2].values[21] = kits[2].values[21] > 0.5f ? 0.0f : 1.0f;
    kits[2].values[400] = 0.5f + kits[2].values[400] * 0.1f; // an assignment, not stored in this kit
    kits[2].machines[4] = (uint8_t) (p.baseParams.machines[4] + 1);
    p.applyLegacyKits (kits);
    EXPECT_FALSE (isSlotLocked (p.patternBank[2], 20));
    EXPECT_TRUE (isSlotLocked (p.patternBank[2], 21));
    EXPECT_FALSE (isSlotLocked (p.patternBank[2], 400));
    EXPECT_EQ (p.patternBank[2].machineMask, 1u << 4);
    EXPECT_EQ (countLocks (p.patternBank[2]), 2);

    // Locks without a reference take the position of their pattern's value.
    auto& pas = p.patternBank[7].tracks[1].steps[3];
    setStepLock (pas, 2, kLockNoRef, 0.9f);
    setSlotBit (p.patternBank[7].lockBits, 56 + 2, true);
    p.patternBank[7].lockValues[56 + 2] = 0.5f;
    p.fillLockRefValues();
    EXPECT_EQ (pas.locks[0].ref, 64); // 63.5 to the even neighbour

    // Old HOLD lengths in steps become the nearest HOLD choice: 4 steps is
    // choice 4, at (4 + 0.5) / 14 of the knob.
    constexpr int kHold3 = 2 * 56 + 9;
    setSlotBit (p.patternBank[11].lockBits, kHold3, true);
    p.patternBank[11].lockValues[kHold3] = grid (4);
    setStepLock (p.patternBank[11].tracks[2].steps[0], 9, kLockNoRef, grid (10)); // 10 steps: nearest is 8
    p.migrateHoldKnobs (true);
    EXPECT_NEAR (p.patternBank[11].lockValues[kHold3], 4.5f / 14.0f, 1.0e-6f);
    EXPECT_NEAR (p.patternBank[11].tracks[2].steps[0].locks[0].value, 8.5f / 14.0f, 1.0e-6f);
}

} // namespace zanto::test

/*
 * Pins down the defaults, byte layout, copying and helper functions of the pattern records, and
 * the name tables for condition, speed and direction codes. A Motif holds Piste tracks, a Piste
 * holds Pas steps, and a Pas holds a fixed array of Verrou locks of which the first lockCount are
 * in use. Many tests start from a default record, change one thing and compare the result with a
 * fresh default, so they lean on the tests of the defaults. Equality is strict down to unused lock
 * slots and the release flag, whereas isPatternEmpty looks only at selected fields.
 */
#include "engine/Motif.h"
#include "engine/PatternCodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <vector>

using namespace zanto;

namespace
{
struct FieldCase
{
    // Both sides are widened to double so that one list can mix integers, flags and floats. A
    // float field needs a float literal as its expected value: 0.8f widens to the same double on
    // both sides, while a plain 0.8 would differ from it and fail.
    template <typename Actual, typename Expected>
    FieldCase (const char* nameToUse, Actual a, Expected e)
        : name (nameToUse), actual (static_cast<double> (a)), expected (static_cast<double> (e)) {}

    const char* name;
    double actual;
    double expected;
};

void expectFields (const std::vector<FieldCase>& cases)
{
    // EXPECT_EQ does not stop the test, so one run reports each wrong field by its name.
    for (const auto& c : cases)
        EXPECT_EQ (c.actual, c.expected) << c.name;
}

// Raw storage filled with a byte pattern, so that any byte a constructor or
// initialiser fails to write shows up in a byte comparison.
template <typename Record>
struct DirtyBlock
{
    // The array is allocated without being zeroed and then filled by hand, so the caller knows
    // what an unwritten byte will look like.
    explicit DirtyBlock (unsigned char fill)
        : bytes (new unsigned char[sizeof (Record)])
    {
        std::memset (bytes.get(), fill, sizeof (Record));
    }

    // Gives the address for a placement new; no Record lives there until the test constructs one.
    // The block later frees only the bytes and runs no Record destructor, so it suits records that
    // own no resources.
    Record* get() { return reinterpret_cast<Record*> (bytes.get()); }

    std::unique_ptr<unsigned char[]> bytes;
};

// The value comes before the reference here, the reverse of the Verrou constructor, so that the
// reference can be left out. lockAt (5, 0.3f, 7) is Verrou (5, 7, 0.3f).
Verrou lockAt (uint8_t target, float value, uint8_t ref = kLockNoRef) { return Verrou (target, ref, value); }

// Writes the slots directly instead of going through setStepLock, which would merge two locks on
// the same target. That is how the tests get steps with duplicates. Nothing checks the count here,
// so pass at most kLocksPerStep locks.
std::unique_ptr<Pas> stepWithLocks (std::initializer_list<Verrou> locks)
{
    auto pas = std::make_unique<Pas>();

    for (const auto& lock : locks)
        pas->locks[pas->lockCount++] = lock;

    return pas;
}
} // namespace

//==============================================================================
TEST (PatternRecords, DefaultLockAndStep)
{
    const Verrou lock;
    expectFields ({ { "target", lock.target, 0 }, { "ref", lock.ref, 255 }, { "value", lock.value, 0.0 } });
    // The default reference, 255, is kLockNoRef and must not read as a real reference.
    EXPECT_FALSE (hasLockReference (lock.ref));

    auto pas = std::make_unique<Pas>();
    expectFields ({
        { "trig", pas->trig, 0 },            { "note", pas->note, 60 },
        { "length", pas->length, 1 },        { "velocity", pas->velocity, 0.8f },
        { "micro", pas->micro, 0 },          { "trigAmp", pas->trigAmp, 1 },
        { "trigFilter", pas->trigFilter, 1 }, { "trigLfo", pas->trigLfo, 1 },
        { "probability", pas->probability, 100 }, { "lockCount", pas->lockCount, 0 },
        { "mute", pas->mute, 0 },            { "accent", pas->accent, 0 },
        { "slide", pas->slide, 0 },          { "ratchet", pas->ratchet, 1 },
        { "condition", pas->condition, 0 },  { "hasTranspose", pas->hasTranspose, 0 },
        { "transpose", pas->transpose, 0 },
    });

    // Runs over the whole array although lockCount is 0. Step equality compares unused slots as
    // well, so they need one fixed content.
    for (const auto& l : pas->locks)
        EXPECT_EQ (l, Verrou (0, 255, 0.0f));
}

TEST (PatternRecords, DefaultTrack)
{
    auto piste = std::make_unique<Piste>();
    expectFields ({
        { "length", piste->length, 16 },           { "speed", piste->speed, 2 },
        { "arpSpeed", piste->arpSpeed, 6 },        { "arpActiveMode", piste->arpActiveMode, 0 },
        { "arpOrder", piste->arpOrder, 1 },        { "arpRange", piste->arpRange, 64 },
        { "arpJump", piste->arpJump, 0 },          { "arpTrigAmp", piste->arpTrigAmp, 1 },
        { "arpTrigFilter", piste->arpTrigFilter, 1 }, { "arpTrigLfo", piste->arpTrigLfo, 1 },
        { "arpMode", piste->arpMode, 1 },          { "arpLength", piste->arpLength, 8 },
        { "transpose", piste->transpose, 0 },      { "direction", piste->direction, 0 },
    });

    // With the defaults the arpeggio has its gates open and no note offsets; isPatternEmpty counts
    // a change to either as content.
    for (int i = 0; i < kArpSteps; ++i)
    {
        EXPECT_TRUE (piste->arpGates[i]) << "gate " << i;
        EXPECT_EQ (piste->arpOffsets[i], 0) << "offset " << i;
    }

    for (int i = 0; i < kStepsPerPiste; ++i)
    {
        // Swing falls on the odd indices: steps 1, 3, 5 and so on are flagged, steps 0, 2 and 4
        // are not. The flags are set over the full array, past the default length of 16.
        EXPECT_EQ (piste->swingSteps[i], i % 2 == 1) << "swing flag " << i;
        EXPECT_EQ (piste->steps[i], Pas()) << "step " << i;
    }

    // A stored range of 64 lies in the band 43 to 84, which gives two octaves.
    EXPECT_EQ (arpOctaveCount (piste->arpRange), 2);
}

TEST (PatternRecords, DefaultPattern)
{
    auto motif = makeMotif();
    const auto piste = std::make_unique<Piste>();

    // Comparing with a lone Piste is enough here, because DefaultTrack checks the single fields of
    // that record.
    for (const auto& track : motif->tracks)
        EXPECT_EQ (track, *piste);

    expectFields ({
        { "swing", motif->swing, 50 },          { "transpose", motif->transpose, 0 },
        { "machineMask", motif->machineMask, 0 }, { "mutes", motif->mutes, 0 },
        { "switchReady", motif->switchReady, 0 }, { "switchFlag", motif->switchFlag, 0 },
        { "releaseFlag", motif->releaseFlag, 0 },
    });

    for (int w = 0; w < kMotifLockWords; ++w)
    {
        EXPECT_EQ (motif->lockBits[w], 0u);
        EXPECT_EQ (motif->switchBits[w], 0u);
    }

    for (int s = 0; s < kMotifLockSlots; ++s)
    {
        EXPECT_EQ (motif->lockValues[s], 0.0f);
        EXPECT_EQ (motif->switchValues[s], 0.0f);
    }

    for (auto machine : motif->machines)
        EXPECT_EQ (machine, 0);

    EXPECT_TRUE (isPatternEmpty (*motif));
    EXPECT_FALSE (hasAnyLock (*motif));
}

//==============================================================================
// Every byte is a defined field: patterns built over different garbage, or
// reset in place, are byte-for-byte the same.
TEST (PatternRecords, SeparatelyBuiltDefaultsAreByteEqual)
{
    // The two fills differ, so a byte that the constructor skips, padding included, stays 0xab in
    // one block and 0x00 in the other and the comparison fails.
    DirtyBlock<Motif> a (0xab), b (0x00);
    auto* first = new (a.get()) Motif;   // default-initialised: nothing zeroes the block first
    auto* second = new (b.get()) Motif;

    EXPECT_EQ (std::memcmp (first, second, sizeof (Motif)), 0);
    EXPECT_TRUE (*first == *second);
    // Ties the placement-built patterns to makeMotif, so both ways of creating a pattern must
    // agree.
    EXPECT_TRUE (*first == *makeMotif());

    DirtyBlock<Pas> pa (0x5a), pb (0xff);
    // The compiler may run the two placement news in either order. That does no harm, since each
    // one writes only to its own block.
    EXPECT_EQ (std::memcmp (new (pa.get()) Pas, new (pb.get()) Pas, sizeof (Pas)), 0);

    DirtyBlock<Piste> ta (0x5a), tb (0x00);
    EXPECT_EQ (std::memcmp (new (ta.get()) Piste, new (tb.get()) Piste, sizeof (Piste)), 0);
}

TEST (PatternRecords, InitialisersResetEveryByte)
{
    const auto reference = makeMotif();

    auto motif = makeMotif();
    // The cast to void* tells the compiler that overwriting an object of class type is intended.
    // The fill makes leftovers visible: a byte that initMotif missed would still be 0x77 in the
    // comparison below.
    std::memset (static_cast<void*> (motif.get()), 0x77, sizeof (Motif));
    initMotif (*motif);
    EXPECT_EQ (std::memcmp (motif.get(), reference.get(), sizeof (Motif)), 0);

    // tracks is an array member, so sizeof covers the whole array and not a pointer. The fields
    // outside it keep the defaults that initMotif has just written, so resetting the tracks must
    // bring back the full default pattern.
    std::memset (static_cast<void*> (motif->tracks), 0x33, sizeof (motif->tracks));
    initPiste (motif->tracks, kTracksPerMotif);
    EXPECT_TRUE (*motif == *reference);

    // initPas touches exactly the given steps.
    std::memset (static_cast<void*> (motif->tracks[2].steps + 10), 0x11, 5 * sizeof (Pas));
    // Steps 10 to 14 are dirty, and a count of 4 resets 10 to 13. Step 13 must be clean and step
    // 14 still dirty, which catches a count that is off by one in either direction.
    initPas (motif->tracks[2].steps + 10, 4);
    EXPECT_EQ (motif->tracks[2].steps[13], Pas());
    EXPECT_NE (motif->tracks[2].steps[14], Pas());
    // Cleaning the last dirty step lets the next check compare the whole pattern, which also shows
    // that the steps around this range were not touched.
    initPas (motif->tracks[2].steps + 14, 1);
    EXPECT_TRUE (*motif == *reference);

    // A null pointer, a negative count and a zero count must each be a no-op. The pattern is at
    // its defaults already, so the comparison below would catch a reset only if it wrote something
    // else.
    initPas (nullptr, 3);
    initPiste (motif->tracks, -1);
    initPas (motif->tracks[0].steps, 0);
    EXPECT_TRUE (*motif == *reference);
}

//==============================================================================
TEST (PatternRecords, CopiesCompareEqualAndEveryFieldChangeIsSeen)
{
    // Each edit must move a field away from its default, or the inequality check below fails. The
    // rows reach into the far ends of arrays, such as lock 31 of step 63, to show that the
    // comparison covers them. The negative zero row needs a comparison of bytes: -0.0f equals 0.0f
    // as a number, but its sign bit differs.
    const std::vector<std::pair<const char*, std::function<void (Motif&)>>> edits {
        { "step lock value",   [] (Motif& m) { m.tracks[5].steps[63].locks[31].value = 0.25f; } },
        { "step lock ref",     [] (Motif& m) { m.tracks[0].steps[0].locks[0].ref = 12; } },
        { "step note",         [] (Motif& m) { m.tracks[3].steps[40].note = 61; } },
        { "step transpose",    [] (Motif& m) { m.tracks[1].steps[7].transpose = -3; } },
        { "track length",      [] (Motif& m) { m.tracks[4].length = 32; } },
        { "arp offset",        [] (Motif& m) { m.tracks[2].arpOffsets[15] = 12; } },
        { "swing flag",        [] (Motif& m) { m.tracks[2].swingSteps[0] = true; } },
        { "swing",             [] (Motif& m) { m.swing = 66; } },
        { "lock value",        [] (Motif& m) { m.lockValues[kMotifLockSlots - 1] = 1.0f; } },
        { "lock bit",          [] (Motif& m) { m.lockBits[6] = 1; } },
        { "machines",          [] (Motif& m) { m.machines[5] = 31; } },
        { "switch value",      [] (Motif& m) { m.switchValues[0] = 0.5f; } },
        { "release flag",      [] (Motif& m) { m.releaseFlag = true; } },
        { "negative zero",     [] (Motif& m) { m.lockValues[3] = -0.0f; } },
    };

    const auto original = makeMotif();

    for (const auto& [name, edit] : edits)
    {
        // A new copy for each row keeps the edits apart, so a change that goes unnoticed cannot
        // hide behind an earlier one.
        auto copy = makeMotif (*original);
        EXPECT_TRUE (*copy == *original) << name;

        edit (*copy);
        EXPECT_TRUE (*copy != *original) << name;

        // The edited pattern is copied once more, so the copy is also checked with a field that is
        // not at its default.
        auto copyOfEdited = makeMotif (*copy);
        EXPECT_TRUE (*copyOfEdited == *copy) << name;
    }

    // A copy holding a NaN still equals its source.
    auto withNan = makeMotif();
    // A NaN is unequal to itself when compared as a float. The copy can equal its source only if
    // the stored bytes are compared.
    withNan->tracks[0].steps[0].velocity = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE (*makeMotif (*withNan) == *withNan);

    Pas pas;
    Pas other = pas;
    EXPECT_EQ (other, pas);
    other.slide = true;
    EXPECT_NE (other, pas);

    EXPECT_EQ (Verrou (3, 20, 0.5f), Verrou (3, 20, 0.5f));
    EXPECT_NE (Verrou (3, 20, 0.5f), Verrou (3, 21, 0.5f));
}

//==============================================================================
TEST (PatternRecords, EmptyPatternTest)
{
    struct Case
    {
        const char* name;
        // Applied to a fresh default pattern; empty is the answer expected from isPatternEmpty
        // afterwards.
        std::function<void (Motif&)> edit;
        bool empty;
    };

    // A default track has length 16, so step 15 is the last one whose trig counts and a trig at
    // step 20 is ignored. Settings count as content when they differ from the default, even if the
    // effect is the same: arpRange 65 still means two octaves but makes the pattern non-empty.
    // Swing flags count beyond the length as well, and since odd steps are flagged by default, the
    // edits clear steps 41 and 63. Stored values whose enabling trig, bit or mask is missing do
    // not count.
    const std::vector<Case> cases {
        { "trig inside the length",   [] (Motif& m) { m.tracks[3].steps[15].trig = true; }, false },
        { "trig beyond the length",   [] (Motif& m) { m.tracks[3].steps[20].trig = true; }, true },
        { "trig inside a longer track", [] (Motif& m) { m.tracks[3].length = 32; m.tracks[3].steps[20].trig = true; }, false },
        { "lock bit",                 [] (Motif& m) { m.lockBits[6] |= uint64_t (1) << 42; }, false },
        { "machine override",         [] (Motif& m) { m.machineMask = 1 << 5; }, false },
        { "mutes",                    [] (Motif& m) { m.mutes = 1; }, false },
        { "swing",                    [] (Motif& m) { m.swing = 51; }, false },
        { "pattern transpose",        [] (Motif& m) { m.transpose = -1; }, false },
        { "length",                   [] (Motif& m) { m.tracks[0].length = 15; }, false },
        { "speed",                    [] (Motif& m) { m.tracks[0].speed = 3; }, false },
        { "arpSpeed",                 [] (Motif& m) { m.tracks[1].arpSpeed = 7; }, false },
        { "arpActiveMode",            [] (Motif& m) { m.tracks[1].arpActiveMode = 1; }, false },
        { "arpOrder",                 [] (Motif& m) { m.tracks[1].arpOrder = 2; }, false },
        { "arpRange",                 [] (Motif& m) { m.tracks[1].arpRange = 65; }, false },
        { "arpJump",                  [] (Motif& m) { m.tracks[1].arpJump = 1; }, false },
        { "arpTrigAmp",               [] (Motif& m) { m.tracks[2].arpTrigAmp = false; }, false },
        { "arpTrigFilter",            [] (Motif& m) { m.tracks[2].arpTrigFilter = false; }, false },
        { "arpTrigLfo",               [] (Motif& m) { m.tracks[2].arpTrigLfo = false; }, false },
        { "arpMode",                  [] (Motif& m) { m.tracks[2].arpMode = 2; }, false },
        { "arpLength",                [] (Motif& m) { m.tracks[2].arpLength = 9; }, false },
        { "arpGates",                 [] (Motif& m) { m.tracks[4].arpGates[15] = false; }, false },
        { "arpOffsets",               [] (Motif& m) { m.tracks[4].arpOffsets[0] = 1; }, false },
        { "track transpose",          [] (Motif& m) { m.tracks[4].transpose = 1; }, false },
        { "direction",                [] (Motif& m) { m.tracks[5].direction = 3; }, false },
        { "swing flag",               [] (Motif& m) { m.tracks[5].swingSteps[63] = false; }, false },
        { "swing flag beyond length", [] (Motif& m) { m.tracks[5].swingSteps[41] = false; }, false },
        // Content a user cannot hear or see in the pattern overview.
        { "note without trig",        [] (Motif& m) { m.tracks[0].steps[0].note = 30; }, true },
        { "lock without trig",        [] (Motif& m) { setStepLock (m.tracks[0].steps[1], 3, 255, 0.5f); }, true },
        { "lock value without bit",   [] (Motif& m) { m.lockValues[10] = 0.7f; }, true },
        { "machine without mask",     [] (Motif& m) { m.machines[2] = 9; }, true },
        { "transient fields",         [] (Motif& m) { m.switchReady = true; m.switchBits[0] = 1; m.switchFlag = true; m.releaseFlag = true; }, true },
    };

    for (const auto& c : cases)
    {
        auto motif = makeMotif();
        c.edit (*motif);
        EXPECT_EQ (isPatternEmpty (*motif), c.empty) << c.name;
    }
}

TEST (PatternRecords, AnyLockMeansLockBitsOrMachineOverrides)
{
    auto motif = makeMotif();
    EXPECT_FALSE (hasAnyLock (*motif));

    motif->lockBits[0] = 1;
    EXPECT_TRUE (hasAnyLock (*motif));

    // The lock bit is cleared first, so that the machine mask alone has to produce the next true
    // result.
    motif->lockBits[0] = 0;
    motif->machineMask = 1 << 3;
    EXPECT_TRUE (hasAnyLock (*motif));

    motif->machineMask = 0;
    // Switch bits are not locks: even a full word of them must leave the answer false.
    motif->switchBits[2] = ~uint64_t (0);
    EXPECT_FALSE (hasAnyLock (*motif));
}

//==============================================================================
TEST (PatternRecords, FindStepLockReturnsTheFirstValidMatch)
{
    // Target 5 sits in slots 0 and 2, and the lookup must return slot 0. The tests compare
    // addresses, because the result points into the step itself and is not a copy.
    auto pas = stepWithLocks ({ lockAt (5, 0.1f), lockAt (9, 0.2f), lockAt (5, 0.3f) });

    ASSERT_NE (findStepLock (*pas, 5), nullptr);
    EXPECT_EQ (findStepLock (*pas, 5), &pas->locks[0]);
    EXPECT_EQ (findStepLock (*pas, 9), &pas->locks[1]);
    // Unused slots hold target 0 by default, so a search that ran beyond the three used slots
    // would wrongly find a match here.
    EXPECT_EQ (findStepLock (*pas, 0), nullptr);

    // Entries beyond lockCount do not count.
    pas->locks[3] = lockAt (40, 0.9f);
    EXPECT_EQ (findStepLock (*pas, 40), nullptr);

    // A lock count from a damaged record never reads past the array.
    pas->lockCount = 200;
    // Target 77 is in no slot, so the search has to run to its limit. With a count of 200 that
    // limit must come from the array size of 32.
    EXPECT_EQ (findStepLock (*pas, 77), nullptr);

    // Covers lookup through a const step. lockCount is still 200 here, and a valid entry must be
    // found all the same.
    const Pas& constPas = *pas;
    EXPECT_EQ (findStepLock (constPas, 9), &pas->locks[1]);
}

TEST (PatternRecords, SetStepLockUpdatesTheFirstMatchOrAppends)
{
    // Both locks have target 5 and differ in reference and value, so the checks can tell which one
    // was changed.
    auto pas = stepWithLocks ({ lockAt (5, 0.1f), lockAt (5, 0.3f, 7) });

    // Only the first match, slot 0, takes the new reference and value. The count stays at 2 and
    // the duplicate in slot 1 keeps its 7 and 0.3.
    setStepLock (*pas, 5, 64, 0.75f);
    EXPECT_EQ (pas->lockCount, 2);
    EXPECT_EQ (pas->locks[0], Verrou (5, 64, 0.75f));
    EXPECT_EQ (pas->locks[1], Verrou (5, 7, 0.3f));

    // No lock has target 12, so this one is appended at slot 2. kLockRecordingRef is stored as it
    // stands, as 254.
    setStepLock (*pas, 12, kLockRecordingRef, 0.5f);
    EXPECT_EQ (pas->lockCount, 3);
    EXPECT_EQ (pas->locks[2], Verrou (12, 254, 0.5f));
}

TEST (PatternRecords, SetStepLockStopsAtThirtyTwoLocks)
{
    auto pas = std::make_unique<Pas>();

    // Targets 0 to 30 are distinct, so each call appends and 31 of the 32 slots are filled.
    for (int t = 0; t < kLocksPerStep - 1; ++t)
        setStepLock (*pas, static_cast<uint8_t> (t), kLockNoRef, 0.01f * static_cast<float> (t));

    ASSERT_EQ (pas->lockCount, 31);

    // The last free slot, index 31, must still be usable.
    setStepLock (*pas, 50, kLockNoRef, 0.5f);
    EXPECT_EQ (pas->lockCount, 32);
    EXPECT_EQ (pas->locks[31], Verrou (50, 255, 0.5f));

    // On a full step a new target is dropped without a trace. Comparing with a copy of the whole
    // step shows that no existing lock was overwritten and the count did not move.
    const Pas full = *pas;
    setStepLock (*pas, 51, kLockNoRef, 0.6f);
    EXPECT_EQ (*pas, full);

    // Being full blocks only appending; a target that is already present can still be updated.
    setStepLock (*pas, 50, 3, 1.0f);
    EXPECT_EQ (pas->lockCount, 32);
    EXPECT_EQ (pas->locks[31], Verrou (50, 3, 1.0f));
}

TEST (PatternRecords, RemoveStepLockMovesTheLastLockIntoTheGap)
{
    auto pas = stepWithLocks ({ lockAt (1, 0.1f), lockAt (2, 0.2f), lockAt (3, 0.3f) });

    // The locks 1, 2, 3 become 3, 2: the last entry fills slot 0 and the count drops. Removal
    // therefore does not keep the order, and pointers from findStepLock may refer to another lock
    // afterwards.
    removeStepLock (*pas, 1);
    EXPECT_EQ (pas->lockCount, 2);
    EXPECT_EQ (pas->locks[0], lockAt (3, 0.3f));
    EXPECT_EQ (pas->locks[1], lockAt (2, 0.2f));
    EXPECT_EQ (findStepLock (*pas, 1), nullptr);

    const Pas before = *pas;
    // Removing a target that has no lock must leave the step unchanged.
    removeStepLock (*pas, 9);
    EXPECT_EQ (*pas, before);

    // Target 2 now sits in the last used slot, so there is no other lock to move and slot 0 must
    // stay as it is.
    removeStepLock (*pas, 2); // the last one
    EXPECT_EQ (pas->lockCount, 1);
    EXPECT_EQ (pas->locks[0], lockAt (3, 0.3f));

    removeStepLock (*pas, 3);
    EXPECT_EQ (pas->lockCount, 0);
    // On a step without locks the count must stay at 0 and not go below it. The final comparison
    // with Pas() also requires each vacated slot to be set back to its default, not merely left
    // outside the count.
    removeStepLock (*pas, 3);
    EXPECT_EQ (pas->lockCount, 0);

    // Adding and removing a lock leaves the step as it was, byte for byte.
    EXPECT_EQ (*pas, Pas());
}

TEST (PatternRecords, RemoveStepLockTakesOnlyTheFirstOfDuplicates)
{
    auto pas = stepWithLocks ({ lockAt (4, 0.1f), lockAt (4, 0.2f), lockAt (6, 0.3f) });

    // Slot 2 moves into slot 0, giving 6, 4. The second lock on target 4 survives in slot 1 and
    // becomes the one that findStepLock returns, with its value 0.2.
    removeStepLock (*pas, 4);
    EXPECT_EQ (pas->lockCount, 2);
    EXPECT_EQ (pas->locks[0], lockAt (6, 0.3f));
    ASSERT_NE (findStepLock (*pas, 4), nullptr);
    EXPECT_EQ (findStepLock (*pas, 4)->value, 0.2f);
}

//==============================================================================
TEST (PatternRecords, ArpOctaveCount)
{
    // Each octave spans 42 positions: up to 42 gives 1, 43 to 84 gives 2, 85 to 126 gives 3, and
    // 127 upwards gives 4. Negative positions count as 1 and large ones stay at 4, so the rows sit
    // on both sides of each border.
    const std::vector<std::pair<int, int>> cases {
        { -5, 1 }, { 0, 1 }, { 42, 1 }, { 43, 2 }, { 64, 2 }, { 84, 2 },
        { 85, 3 }, { 126, 3 }, { 127, 4 }, { 200, 4 },
    };

    for (const auto& [position, octaves] : cases)
        EXPECT_EQ (arpOctaveCount (position), octaves) << "position " << position;
}

TEST (PatternRecords, ReadersClampOutOfRangeFields)
{
    auto piste = std::make_unique<Piste>();
    // Each pair is the stored value and the value the reader must return. Lengths are held to 1 to
    // 64, so a damaged record can neither give an empty track nor run past its steps.
    const std::vector<std::pair<int32_t, int>> lengths { { 0, 1 }, { -7, 1 }, { 1, 1 }, { 64, 64 }, { 65, 64 }, { 100000, 64 } };

    for (const auto& [stored, played] : lengths)
    {
        piste->length = stored;
        EXPECT_EQ (clampedLength (*piste), played) << "length " << stored;
    }

    Pas pas;
    // Ratchets are held to 1 to 8. A stored 0 reads as 1, so a step is never split into zero
    // parts.
    const std::vector<std::pair<int, int>> ratchets { { 0, 1 }, { 1, 1 }, { 8, 8 }, { 12, 8 }, { 255, 8 } };

    for (const auto& [stored, played] : ratchets)
    {
        pas.ratchet = static_cast<uint8_t> (stored);
        EXPECT_EQ (clampedRatchet (pas), played) << "ratchet " << stored;
    }

    auto motif = makeMotif();
    // Swing is held to 50 to 80, and 50 is also the default.
    const std::vector<std::pair<int32_t, int>> swings { { 0, 50 }, { 50, 50 }, { 66, 66 }, { 80, 80 }, { 99, 80 } };

    for (const auto& [stored, played] : swings)
    {
        motif->swing = stored;
        EXPECT_EQ (clampedSwing (*motif), played) << "swing " << stored;
    }

    // References run from 0 to 127. The values from 128 up do not count as references, among them
    // kLockRecordingRef at 254 and kLockNoRef at 255.
    for (int ref : { 0, 127 })
        EXPECT_TRUE (hasLockReference (static_cast<uint8_t> (ref))) << ref;

    for (int ref : { 128, 200, 254, 255 })
        EXPECT_FALSE (hasLockReference (static_cast<uint8_t> (ref))) << ref;
}

//==============================================================================
TEST (PatternCodes, ConditionNames)
{
    // Codes 1 to 9 are grouped by the second number: two entries for 2, three for 3 and four for
    // 4. Code 7 is thus the second entry of the last group, "2:4". Codes outside 0 to 15 fall back
    // to "ALWAYS". Holding the names as std::string makes the check compare text and not
    // addresses.
    const std::vector<std::pair<int, std::string>> cases {
        { 0, "ALWAYS" }, { 1, "1:2" }, { 2, "2:2" }, { 3, "1:3" }, { 4, "2:3" }, { 5, "3:3" },
        { 6, "1:4" }, { 7, "2:4" }, { 8, "3:4" }, { 9, "4:4" }, { 10, "FILL" }, { 11, "NOT FILL" },
        { 12, "PRE" }, { 13, "NOT PRE" }, { 14, "1ST" }, { 15, "NOT 1ST" },
        { 16, "ALWAYS" }, { 255, "ALWAYS" }, { -1, "ALWAYS" },
    };

    for (const auto& [code, name] : cases)
        EXPECT_EQ (conditionName (code), name) << "condition " << code;
}

TEST (PatternCodes, SpeedNamesFactorsAndMenuOrder)
{
    struct Case { int code; const char* name; double factor; };
    // Codes are not in order of speed: 4, 5 and 6 lie between or below the earlier ones, so code
    // must not compare them by number. Unknown codes act as 1X. The factors are sums of powers of
    // two and therefore exact, which allows EXPECT_EQ on doubles.
    const std::vector<Case> cases {
        { 0, "1/4X", 0.25 }, { 1, "1/2X", 0.5 }, { 2, "1X", 1.0 }, { 3, "2X", 2.0 },
        { 4, "3/4X", 0.75 }, { 5, "3/2X", 1.5 }, { 6, "1/8X", 0.125 },
        { 7, "1X", 1.0 }, { 255, "1X", 1.0 }, { -1, "1X", 1.0 },
    };

    for (const auto& c : cases)
    {
        EXPECT_STREQ (speedCodeName (c.code), c.name) << "code " << c.code;
        EXPECT_EQ (speedCodeFactor (c.code), c.factor) << "code " << c.code;
    }

    // The menu runs from slowest to fastest and lists every code once.
    const std::vector<int> expectedOrder { 6, 0, 1, 4, 2, 5, 3 };
    std::vector<int> order (std::begin (kSpeedMenuOrder), std::end (kSpeedMenuOrder));
    EXPECT_EQ (order, expectedOrder);

    // Checks the order against the factors themselves: 0.125, 0.25, 0.5, 0.75, 1, 1.5, 2. Being
    // strictly rising also rules out a code that appears twice.
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_LT (speedCodeFactor (order[i - 1]), speedCodeFactor (order[i]));
}

TEST (PatternCodes, DirectionNames)
{
    // Codes outside 0 to 3 read as "FWD", the same as the default direction 0.
    const std::vector<std::pair<int, std::string>> cases {
        { 0, "FWD" }, { 1, "REV" }, { 2, "PING" }, { 3, "RND" }, { 4, "FWD" }, { -1, "FWD" },
    };

    for (const auto& [code, name] : cases)
        EXPECT_EQ (directionName (code), name) << "direction " << code;
}

// The pattern edits as plain functions on patterns of the test's own: what
// each changes, its clamps and what it leaves alone.
#include "editor/EditTransactions.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zanto;
using namespace zanto::ui::plaque;

namespace
{
// Scans upward, so the indexes come out in ascending order and a test can compare the complete
// set: one stray trig fails it. The default n covers the full row of steps, including those beyond
// the track's own length.
std::vector<int> trigsOf (const Piste& p, int n = kStepsPerPiste)
{
    std::vector<int> on;
    for (int i = 0; i < n; ++i)
        if (p.steps[i].trig)
            on.push_back (i);
    return on;
}

// Targets are listed in storage order and not sorted, because the removal tests tell two edits
// apart by the order they leave behind.
std::vector<int> targetsOf (const Pas& pas)
{
    std::vector<int> t;
    for (int i = 0; i < clampedLockCount (pas); ++i)
        t.push_back (pas.locks[i].target);
    return t;
}

// Packs a selection: the open step, with -1 for none, and the held steps as a mask where bit s
// stands for step s. For example choix (3, { 3, 9 }) holds 8 + 512 = 520. Held steps must lie in
// 0..63, since any other shift of a 64-bit value is undefined.
PasChoisis choix (int ouvert, std::initializer_list<int> tenus = {})
{
    PasChoisis c { ouvert, 0 };
    // The 1 is widened before the shift, as a plain int could not reach the steps from 32 up.
    for (int s : tenus)
        c.tenus |= uint64_t (1) << s;
    return c;
}
} // namespace

TEST (EditCatalogue, EuclidAndRotationTable)
{
    // before and after list only the trigs inside the length; the one placed at step 40 is handled
    // apart from the table.
    struct Case
    {
        const char* what;
        int length, pulses, rotation;
        std::vector<int> before, after;
    };
    // A non-zero rotation wins over the pulse count: the row with 0 pulses and rotation -1 expects
    // its trig moved from 0 to 15, not an emptied track. With rotation 0 the pulses are spread
    // over the length, so 3 in 8 gives 0, 3, 6 with gaps of 3, 3 and 2.
    const Case cases[] = {
        { "16 steps, 4 pulses", 16, 4, 0, {}, { 0, 4, 8, 12 } },
        { "8 steps, 3 pulses", 8, 3, 0, {}, { 0, 3, 6 } },
        { "pulses above the length fill it", 4, 9, 0, {}, { 0, 1, 2, 3 } },
        { "rotation +1", 16, 4, 1, { 0, 4 }, { 1, 5 } },
        { "rotation -1 wraps to the end", 16, 0, -1, { 0 }, { 15 } },
        { "rotation +1 wraps to the start", 8, 0, 1, { 7 }, { 0 } },
        { "rotation ignores the pulses", 16, 3, 2, { 1 }, { 3 } },
    };
    for (const auto& c : cases)
    {
        auto m = makeMotif();
        auto& p = m->tracks[2];
        p.length = c.length;
        for (int s : c.before)
            p.steps[s].trig = true;
        p.steps[40].trig = true;   // beyond the length: untouched
        // A marker on step 0: a rotation moves trigs alone, so this cleared flag must stay here
        // even when the trig of step 0 moves on to step 1.
        p.steps[0].trigAmp = false;

        edition::euclideOuRotation (*m, 2, c.pulses, c.rotation);

        auto expected = c.after;
        // Appending keeps the list ascending, as the table's steps all lie below 40.
        expected.push_back (40);
        EXPECT_EQ (trigsOf (p), expected) << c.what;
        EXPECT_FALSE (p.steps[0].trigAmp) << c.what << ": only the trigs change";
        EXPECT_EQ (trigsOf (m->tracks[1]), std::vector<int> {}) << c.what;
    }
}

TEST (EditCatalogue, TrackSettingStepsClampAtTheirEnds)
{
    // which selects the setting: 0 is the length, 1 the speed and any other value the direction.
    struct Case
    {
        const char* what;
        int which, start, delta, expected;
    };
    // The stored speed is an index that does not grow with the speed: 6 is 1/8, 1 is 1/2, 4 is
    // 3/4, 2 is 1, 5 is 3/2 and 3 is 2. The delta walks the speeds from slow to fast, so +2 from
    // index 6 ends on index 1. The unknown index 9 counts as 1/8, and +1 takes it to index 0, the
    // next speed up.
    const Case cases[] = {
        { "speed +1 from 1 to 3/2", 1, 2, 1, 5 },
        { "speed +1 from 2 stays", 1, 3, 1, 3 },
        { "speed -1 from 1/8 stays", 1, 6, -1, 6 },
        { "speed -1 from 1 to 3/4", 1, 2, -1, 4 },
        { "speed +2 from 1/8 to 1/2", 1, 6, 2, 1 },
        { "an unknown speed sits at the slowest", 1, 9, 1, 0 },
        { "length +5 stops at 64", 0, 62, 5, 64 },
        { "length -20 stops at 1", 0, 16, -20, 1 },
        { "direction +2 stops at 3", 2, 2, 2, 3 },
        { "direction -1 stops at 0", 2, 0, -1, 0 },
    };
    for (const auto& c : cases)
    {
        // With all set, the other tracks receive the edited track's result and not the delta:
        // track 0 starts from the same default in each row, yet speed -1 must give it 4 in one row
        // and 6 in another.
        for (bool all : { false, true })
        {
            auto m = makeMotif();
            auto& p = m->tracks[3];
            auto field = [&c] (Piste& x) -> int {
                return c.which == 0 ? (int) x.length : c.which == 1 ? (int) x.speed : (int) x.direction;
            };
            if (c.which == 0) p.length = c.start;
            else if (c.which == 1) p.speed = (uint8_t) c.start;
            else p.direction = (uint8_t) c.start;
            // Read before the edit, so the single-track run can prove that track 0 kept its value.
            const int other = field (m->tracks[0]);

            edition::decaleReglagePiste (*m, 3, c.delta, c.which, all);

            EXPECT_EQ (field (p), c.expected) << c.what;
            EXPECT_EQ (field (m->tracks[0]), all ? c.expected : other) << c.what << (all ? " (all tracks)" : "");
        }
    }
}

TEST (EditCatalogue, OffsetsStopAtTheirLimits)
{
    auto m = makeMotif();
    auto& p = m->tracks[0];
    // The starting values sit closer to the limits than the deltas reach: -20 - 5 would be -25 and
    // stops at -23, while the arpeggiator's 20 + 10 would be 30 and stops at 24.
    p.steps[5].micro = -20;
    p.steps[6].micro = 20;
    p.arpOffsets[2] = 20;
    p.arpOffsets[3] = -20;

    edition::decaleMicroChoisis (*m, choix (5), 0, -5);
    edition::decaleMicroChoisis (*m, choix (6), 0, 5);
    edition::decaleNoteArp (*m, 0, 2, 10);
    edition::decaleNoteArp (*m, 0, 3, -10);
    edition::decaleNoteArp (*m, 0, 16, 1);   // no such arpeggiator step

    EXPECT_EQ (p.steps[5].micro, -23);
    EXPECT_EQ (p.steps[6].micro, 23);
    EXPECT_EQ (p.arpOffsets[2], 24);
    EXPECT_EQ (p.arpOffsets[3], -24);

    // 120 + 12 = 132 is cut to 127, and 3 - 12 = -9 to 0.
    p.steps[7].note = 120;
    p.steps[8].note = 3;
    edition::decaleNoteChoisis (*m, choix (7), 0, 12);
    edition::decaleNoteChoisis (*m, choix (8), 0, -12);
    EXPECT_EQ (p.steps[7].note, 127);
    EXPECT_EQ (p.steps[8].note, 0);
    EXPECT_FALSE (p.steps[7].trig) << "moving a note leaves the trig";
}

TEST (EditCatalogue, ChosenStepsAreTheHeldOnesElseTheOpenOne)
{
    {
        auto m = makeMotif();
        // Step 3 is both open and held, step 9 only held, and both get the note. The asked 200 is
        // cut to 127, and step 4 between them keeps the default 60.
        edition::metNoteChoisis (*m, choix (3, { 3, 9 }), 1, 200);
        EXPECT_EQ (trigsOf (m->tracks[1]), (std::vector<int> { 3, 9 }));
        EXPECT_EQ (m->tracks[1].steps[3].note, 127);
        EXPECT_EQ (m->tracks[1].steps[9].note, 127);
        EXPECT_EQ (m->tracks[1].steps[4].note, 60);
    }
    {
        // Held steps without the open one: the held steps alone.
        auto m = makeMotif();
        edition::metNoteChoisis (*m, choix (3, { 9 }), 1, 50);
        EXPECT_EQ (trigsOf (m->tracks[1]), std::vector<int> { 9 });
    }
    {
        auto m = makeMotif();
        // With an empty mask the edit falls back to the open step.
        edition::metNoteChoisis (*m, choix (12), 1, 50);
        EXPECT_EQ (trigsOf (m->tracks[1]), std::vector<int> { 12 });
        // Setting a note on an off step also leaves its three trigger flags on, not just the trig.
        EXPECT_TRUE (m->tracks[1].steps[12].trigAmp && m->tracks[1].steps[12].trigFilter
                     && m->tracks[1].steps[12].trigLfo);
    }
    {
        auto m = makeMotif();
        auto before = makeMotif (*m);
        // The held steps 2 and 3 count only while a step is open, so -1 cancels them too.
        edition::metNoteChoisis (*m, choix (-1, { 2, 3 }), 1, 50);
        edition::metVerrouChoisis (*m, choix (-1), 1, 4, 0.5f, 64);
        EXPECT_TRUE (*m == *before) << "no open step: nothing changes";
    }
}

TEST (EditCatalogue, StepLocksKeepTheirLimitAndTheirOrder)
{
    auto m = makeMotif();
    auto& pas = m->tracks[0].steps[2];

    // Targets are added in rising order to an empty step, so target i lands at index i; the checks
    // on locks[7] below rely on that.
    for (int i = 0; i < kLocksPerStep; ++i)
        edition::metVerrouChoisis (*m, choix (2), 0, i, 0.1f, 10);
    ASSERT_EQ (pas.lockCount, kLocksPerStep);
    auto full = makeMotif (*m);

    // Target 40 is not yet in the full step. Comparing the complete pattern also shows that no
    // existing lock was pushed out to make room.
    edition::metVerrouChoisis (*m, choix (2), 0, 40, 0.9f, 20);
    EXPECT_TRUE (*m == *full) << "a 33rd target does not fit";

    // A full step still accepts a target it already holds, because the lock is rewritten in place
    // and needs no free slot.
    edition::metVerrouChoisis (*m, choix (2), 0, 7, 0.75f, 99);
    EXPECT_EQ (pas.lockCount, kLocksPerStep) << "the same target replaces";
    EXPECT_EQ (pas.locks[7].target, 7);
    EXPECT_FLOAT_EQ (pas.locks[7].value, 0.75f);
    EXPECT_EQ (pas.locks[7].ref, 99);

    // Removing A from A, B, C: the chosen-steps removal moves the last lock
    // into the hole, the track-wide one keeps the order.
    auto a = makeMotif();
    // Steps 5 and 6 get identical locks, so the two kinds of removal start from the same order.
    for (int target : { 10, 11, 12 })
    {
        edition::metVerrouChoisis (*a, choix (5), 0, target, 0.5f, kLockNoRef);
        edition::metVerrouChoisis (*a, choix (6), 0, target, 0.5f, kLockNoRef);
    }
    // This call must come first. It turns 10, 11, 12 on step 5 into 12, 11, and the track-wide
    // removal then finds no target 10 there and changes only step 6. In the opposite order both
    // steps would end as 11, 12.
    edition::retireVerrouChoisis (*a, choix (5), 0, 10);
    edition::retireVerrouPiste (*a, 0, 10);
    EXPECT_EQ (targetsOf (a->tracks[0].steps[5]), (std::vector<int> { 12, 11 }));
    EXPECT_EQ (targetsOf (a->tracks[0].steps[6]), (std::vector<int> { 11, 12 }));

    // Taking every lock off again leaves the steps as they were.
    for (int target : { 11, 12 })
        edition::retireVerrouPiste (*a, 0, target);
    // Comparing the complete track also catches a trig or a note altered along the way.
    EXPECT_TRUE (a->tracks[0] == makeMotif()->tracks[0]);
}

TEST (EditCatalogue, ClearingEditsTable)
{
    // edit is a plain function pointer, so the lambdas cannot capture anything; each one names
    // track 4 itself, which must match the track filled in the loop below.
    struct Case
    {
        const char* what;
        void (*edit) (Motif&);
        std::vector<int> clearedLocks;   // steps that lose their locks and transposition
    };
    // The last two arguments of effaceVerrousPlage are a first step and a count: 0 and 16 leave
    // step 63 alone, while 60 and 16 would run to step 75 and end at 63.
    const Case cases[] = {
        { "chosen steps", [] (Motif& m) { edition::effaceVerrousChoisis (m, choix (1, { 1, 3 }), 4); }, { 1, 3 } },
        { "whole track", [] (Motif& m) { edition::effaceVerrousPiste (m, 4); }, { 0, 1, 2, 3, 63 } },
        { "a page", [] (Motif& m) { edition::effaceVerrousPlage (m, 4, 0, 16); }, { 0, 1, 2, 3 } },
        { "past the end", [] (Motif& m) { edition::effaceVerrousPlage (m, 4, 60, 16); }, { 63 } },
        { "NOTE target", [] (Motif& m) { edition::effaceCible (m, GenreCible::NOTE, 4, 0, 2); }, { 2 } },
    };
    for (const auto& c : cases)
    {
        auto m = makeMotif();
        // Each of these steps starts with exactly one lock and a transposition, so a step the edit
        // must skip is expected to still hold one lock.
        for (int s : { 0, 1, 2, 3, 63 })
        {
            auto& pas = m->tracks[4].steps[s];
            pas.trig = true;
            pas.note = 70;
            setStepLock (pas, 3, 64, 0.25f);
            pas.hasTranspose = true;
            pas.transpose = 5;
        }
        c.edit (*m);
        for (int s : { 0, 1, 2, 3, 63 })
        {
            const auto& pas = m->tracks[4].steps[s];
            const bool cleared = std::find (c.clearedLocks.begin(), c.clearedLocks.end(), s) != c.clearedLocks.end();
            EXPECT_EQ (pas.lockCount, cleared ? 0 : 1) << c.what << " step " << s;
            EXPECT_EQ (pas.hasTranspose, ! cleared) << c.what << " step " << s;
            EXPECT_TRUE (pas.trig && pas.note == 70) << c.what << ": the note stays";
        }
    }
}

TEST (EditCatalogue, StepDetailsAndFlags)
{
    auto m = makeMotif();
    auto& pas = m->tracks[5].steps[9];
    pas.trig = true;
    pas.note = 40;
    pas.velocity = 0.3f;
    pas.slide = true;
    pas.accent = pas.mute = true;
    pas.micro = 7;
    pas.probability = 20;
    pas.ratchet = 4;
    pas.condition = 3;
    pas.hasTranspose = true;
    pas.transpose = -4;
    setStepLock (pas, 1, 2, 0.5f);

    edition::reinitialiseDetailsPas (*m, 5, 9);
    // The expected step is a default one given only the four kept fields, so a single comparison
    // covers the reset of the remaining details, the lock and the transposition included.
    auto expected = makeMotif();
    auto& e = expected->tracks[5].steps[9];
    e.trig = true;
    e.note = 40;
    e.velocity = 0.3f;
    e.slide = true;
    EXPECT_TRUE (pas == e) << "details back to default; trig, note, velocity and slide kept";

    // The trigger flags: an off step comes on with one flag; the last flag off switches it off.
    edition::basculeDeclencheur (*m, 5, 20, 1);
    const auto& t = m->tracks[5].steps[20];
    EXPECT_TRUE (t.trig && t.trigAmp && ! t.trigFilter && ! t.trigLfo);
    // On a step that is already on, this adds the LFO flag beside the amp flag. Taking it off
    // again leaves the amp flag, so the step goes off only with the last call.
    edition::basculeDeclencheur (*m, 5, 20, 3);
    EXPECT_TRUE (t.trig && t.trigLfo);
    edition::basculeDeclencheur (*m, 5, 20, 3);
    edition::basculeDeclencheur (*m, 5, 20, 1);
    EXPECT_FALSE (t.trig);

    // Pointers to members let one loop check the three flags against the value read beforehand,
    // whatever the default is.
    const struct { int which; bool Pas::*flag; } flags[] = { { 1, &Pas::mute }, { 2, &Pas::accent }, { 0, &Pas::slide } };
    for (const auto& f : flags)
    {
        const bool before = m->tracks[5].steps[30].*(f.flag);
        edition::basculeDrapeauPas (*m, 5, 30, f.which);
        EXPECT_NE (m->tracks[5].steps[30].*(f.flag), before) << "flag " << f.which;
    }
    // The swing flag, number 4, lives in an array of the track and not in the step, so the loop
    // above cannot reach it.
    const bool swing = m->tracks[5].swingSteps[30];
    edition::basculeDrapeauPas (*m, 5, 30, 4);
    EXPECT_NE (m->tracks[5].swingSteps[30], swing);
}

TEST (EditCatalogue, StepsSwitchOnWithTheirTriggerFlags)
{
    auto m = makeMotif();
    auto& pas = m->tracks[0].steps[4];
    // The flags are cleared first to show that switching the step on sets them itself.
    pas.trigAmp = pas.trigFilter = pas.trigLfo = false;

    edition::basculePas (*m, 0, 4);
    EXPECT_TRUE (pas.trig && pas.trigAmp && pas.trigFilter && pas.trigLfo);
    edition::basculePas (*m, 0, 4);
    EXPECT_FALSE (pas.trig);
    edition::metPas (*m, 0, 4, true);
    EXPECT_TRUE (pas.trig);
    edition::metPas (*m, 0, 4, false);
    EXPECT_FALSE (pas.trig);

    edition::metNotePas (*m, 0, 4, 200);
    EXPECT_TRUE (pas.trig);
    EXPECT_EQ (pas.note, 127);

    // The transposition switches on and leaves the trigger flags alone.
    auto& u = m->tracks[0].steps[5];
    // A marker again: the transposition turns the trig on, but unlike basculePas it must not bring
    // this flag back.
    u.trigFilter = false;
    edition::metTranspositionChoisis (*m, choix (5), 0, -36);
    EXPECT_TRUE (u.trig && u.hasTranspose && u.transpose == -36 && ! u.trigFilter);
    edition::retireTranspositionChoisis (*m, choix (5), 0);
    EXPECT_TRUE (u.trig && ! u.hasTranspose && u.transpose == 0);

    // A window of 24 notes from 48: a sample of the bank on a drum track.
    auto& w = m->tracks[0].steps[6];
    // Windows are counted in 24s from 48, and the new note is the window's start plus the offset:
    // 75 lies in 72..95, so 72 + 5 = 77, and 30 lies in 24..47, so 24 + 5 = 29.
    w.note = 75;   // window 48+24..
    edition::metNoteDansFenetre (*m, choix (6), 0, 5);
    EXPECT_EQ (w.note, 77);
    w.note = 30;   // below 48: the window before
    edition::metNoteDansFenetre (*m, choix (6), 0, 5);
    EXPECT_EQ (w.note, 29);
    EXPECT_TRUE (w.trig);

    // Out-of-range steps and arpeggiator steps change nothing.
    auto before = makeMotif (*m);
    edition::basculePas (*m, 0, 64);
    edition::metNotePas (*m, 0, -1, 10);
    edition::basculePorteArp (*m, 0, 16);
    EXPECT_TRUE (*m == *before);
    edition::basculePorteArp (*m, 0, 15);
    EXPECT_FALSE (m->tracks[0].arpGates[15]);
}

TEST (EditCatalogue, ClipboardTargets)
{
    // colleCible accepts this local type, so it is a template that finds the clipboard contents
    // through the member names pas, page and piste.
    struct Presse
    {
        Pas pas;
        Pas page[16];
        Piste piste;
    };
    auto presse = std::make_unique<Presse>();
    presse->pas.trig = true;
    presse->pas.note = 33;
    for (auto& p : presse->page)
        p.note = 44;
    presse->piste.length = 7;
    presse->piste.steps[0].note = 55;

    auto m = makeMotif();
    m->tracks[1].length = 32;
    for (auto& p : m->tracks[1].steps)
        p.trig = true;

    edition::colleCible (*m, GenreCible::NOTE, 1, 0, 17, *presse);
    EXPECT_EQ (m->tracks[1].steps[17].note, 33);
    // Page 2 covers steps 32 to 47. The pasted steps have their trig off, which the count below
    // depends on.
    edition::colleCible (*m, GenreCible::PAGE, 1, 2, -1, *presse);
    EXPECT_EQ (m->tracks[1].steps[32].note, 44);
    EXPECT_EQ (m->tracks[1].steps[47].note, 44);
    EXPECT_EQ (m->tracks[1].steps[48].note, 60);
    edition::colleCible (*m, GenreCible::PAGE, 1, 4, -1, *presse);   // no fifth page
    EXPECT_EQ (m->tracks[1].steps[63].note, 60);

    // Of the 64 trigs, 16 went with the pasted page and 16 go here, leaving 32. Step 17 still
    // counts, since the step pasted there had its trig on.
    edition::effaceCible (*m, GenreCible::PAGE, 1, 3, -1);
    EXPECT_EQ (trigsOf (m->tracks[1]).size(), 32u) << "pages 0 and 1 kept, 2 pasted off, 3 cleared";
    EXPECT_TRUE (m->tracks[1].steps[48] == Pas());
    edition::effaceCible (*m, GenreCible::TRACK, 1, 0, -1);
    EXPECT_EQ (trigsOf (m->tracks[1]), std::vector<int> {});
    EXPECT_EQ (m->tracks[1].length, 32) << "the track's own settings stay";

    // Pasting a track replaces its settings as well, so the length that survived the clearing now
    // becomes 7.
    edition::colleCible (*m, GenreCible::TRACK, 1, 0, -1, *presse);
    EXPECT_TRUE (m->tracks[1] == presse->piste);

    // The swing belongs to the pattern and not to a track, so the restore has to carry more than
    // the tracks.
    auto saved = makeMotif();
    saved->swing = 66;
    edition::restaureMotif (*m, *saved);
    EXPECT_TRUE (*m == *saved);
}

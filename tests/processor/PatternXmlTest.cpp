/*
 * Checks that a pattern survives the trip to MOTIF text and back, and that bad text still ends in
 * values within range. The helpers form the path: writeMotif turns a pattern into one line of
 * text, parse builds an element tree from text, and readMotif applies that tree to a fresh default
 * pattern. The full round trip starts from a densely filled pattern, the tests of single
 * attributes from small literal documents. The mutation test at the end joins both directions and
 * hands what it read to expectConsistent.
 */
#include "processor/PatternXml.h"

#include "engine/ParamSlots.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <string>

namespace zanto::test
{
namespace
{
// Gives null for text that is not well-formed. readMotif and the mutation test check for that;
// tests that use the result at once rely on a well-formed document.
std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    return juce::parseXML (text);
}

/** Reads one MOTIF text into a fresh pattern (and kit). */
std::unique_ptr<Motif> readMotif (const juce::String& text, LegacyKit* kit = nullptr)
{
    auto xml = parse (text);
    auto m = makeMotif();

    // Malformed text leaves the pattern at its defaults without a failure, so a slip in a test
    // document shows up only through the expectations on its values.
    if (xml != nullptr)
        applyPatternXml (*xml, *m, kit);

    return m;
}

/** The MOTIF element written for a pattern, as text on one line. */
juce::String writeMotif (const Motif& m, int index = 0)
{
    // The parent owns the new element and dies with this function, so the element is turned into
    // text before returning.
    juce::XmlElement parent ("ZANTO");
    createPatternXml (parent, m, index);
    return parent.getFirstChildElement()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

// Word slot / 64 holds the lock bit slot % 64: slot 200 is bit 8 of word 3. The value is stored
// unclamped, and slot must lie below kMotifLockSlots.
void lockSlot (Motif& m, int slot, float value)
{
    // The cast makes the shift 64 bits wide. Slot 426 needs bit 42, which a plain int cannot
    // reach.
    m.lockBits[slot / 64] |= (uint64_t) 1 << (slot % 64);
    m.lockValues[slot] = value;
}

bool slotLocked (const Motif& m, int slot) { return (m.lockBits[slot / 64] >> (slot % 64)) & 1u; }

/** A pattern in which every content field differs from its default. */
std::unique_ptr<Motif> patternWithEveryField()
{
    auto m = makeMotif();
    m->swing = 67;
    m->transpose = -12;
    m->mutes = 0x2d;
    // Pattern-level lock values are written with five decimals. 0.25, 0.5 and 1 come back exactly;
    // a value such as 1/3 would fail the byte comparison of the round trip.
    lockSlot (*m, 0, 0.25f);
    lockSlot (*m, 200, 0.5f);
    lockSlot (*m, 426, 1.0f);
    // Bits 0 and 5, matching the two machine entries set below.
    m->machineMask = 0x21;
    m->machines[0] = 7;
    m->machines[5] = 31;

    for (int t = 0; t < kTracksPerMotif; ++t)
    {
        auto& p = m->tracks[t];
        // Gives 5, 16, 27, 38, 49 and 60 for tracks 0 to 5, all within 1 to 64.
        p.length = 5 + t * 11;
        p.speed = (uint8_t) (t % 7);
        p.direction = (uint8_t) (t % 4);
        p.transpose = (int8_t) (t * 7 - 20);
        p.arpSpeed = (uint8_t) (10 + t);
        p.arpActiveMode = (uint8_t) (t % 4);
        p.arpOrder = (uint8_t) (t % 5);
        p.arpRange = (uint8_t) (100 + t);
        p.arpJump = 5;
        p.arpTrigAmp = false;
        p.arpTrigFilter = (t % 2) == 0;
        p.arpTrigLfo = false;
        p.arpMode = (uint8_t) (1 + t % 3);
        p.arpLength = (uint8_t) (16 - t);

        for (int i = 0; i < kArpSteps; ++i)
        {
            p.arpGates[i] = (i + t) % 3 != 0;
            // The remainder runs from 0 to 48, so the offset stays within -24 to 24, the range
            // that reading clamps to.
            p.arpOffsets[i] = (int8_t) ((i * 5 + t) % 49 - 24);
        }

        for (int i = 0; i < kStepsPerPiste; ++i)
            p.swingSteps[i] = (i + t) % 3 == 0;

        // Starting at the track's own number gives neighbouring tracks different steps. The loop
        // ignores the track length: track 0 is 5 steps long but gets steps up to 63, so steps
        // beyond the length must survive too.
        for (int s = t; s < kStepsPerPiste; s += 3)
        {
            auto& step = p.steps[s];
            step.trig = true;
            step.note = (uint8_t) (s * 2 % 128);
            step.length = (uint8_t) (s % 65);
            // Most of these fractions have no short decimal form, so the byte comparison also
            // tests how precisely velocities are written.
            step.velocity = (float) s / 63.0f;
            step.micro = (int8_t) (s % 47 - 23);
            step.trigAmp = s % 2 == 0;
            step.trigFilter = s % 3 == 0;
            step.trigLfo = s % 5 == 0;
            step.probability = (uint8_t) (s % 101);
            step.mute = s % 4 == 0;
            step.accent = s % 4 == 1;
            step.slide = s % 4 == 2;
            step.ratchet = (uint8_t) (1 + s % 8);
            step.condition = (uint8_t) (s % 16);
            step.hasTranspose = s % 2 == 1;
            // Only odd steps carry a transpose, from -35 on step 1 to 27 on step 63. The formula
            // would give 0 on step 36, but that step is even. Steps without the flag keep 0.
            step.transpose = (int8_t) (step.hasTranspose ? s % 73 - 36 : 0);

            // Makes s % 33 calls, with 32 locks to a step: none on step 33, 32 on step 32. The
            // values climb in steps of 1/31 and every third ref is 255, the top of its byte.
            for (int l = 0; l < s % (kLocksPerStep + 1); ++l)
                setStepLock (step, (uint8_t) ((l * 7 + s) % kStepLockTargets), (uint8_t) (l % 3 == 0 ? 255 : l * 4), (float) l / 31.0f);
        }
    }

    return m;
}

/** Every field of a read pattern lies in its range. */
void expectConsistent (const Motif& m)
{
    EXPECT_GE (m.swing, 50);
    EXPECT_LE (m.swing, 80);
    EXPECT_LE (std::abs ((int) m.transpose), 36);
    EXPECT_LE (m.mutes, 63);
    // A pattern may not lock the kit level, so this slot stays free whatever the text asked for.
    EXPECT_FALSE (slotLocked (m, kKitLevelSlot));
    // The last word has more bits than there are slots left, and those spare bits must stay 0.
    // This needs a slot count that is not a multiple of 64, as a shift by 0 would demand an empty
    // word.
    EXPECT_EQ (m.lockBits[kMotifLockWords - 1] >> (kMotifLockSlots % 64), 0u);
    EXPECT_LE (m.machineMask, 63);

    for (int s = 0; s < kMotifLockSlots; ++s)
        if (slotLocked (m, s))
        {
            // NaN fails both comparisons and so is caught here. A failing ASSERT leaves this
            // function only; a caller that must stop as well has to ask HasFatalFailure.
            ASSERT_TRUE (m.lockValues[s] >= 0.0f && m.lockValues[s] <= 1.0f) << s;
        }

    for (const auto& p : m.tracks)
    {
        ASSERT_TRUE (p.length >= 1 && p.length <= 64);
        ASSERT_LE (p.speed, 6);
        ASSERT_LE (p.direction, 3);
        ASSERT_LE (std::abs ((int) p.transpose), 36);
        ASSERT_TRUE (p.arpSpeed >= 1 && p.arpSpeed <= 127);
        ASSERT_LE (p.arpActiveMode, 3);
        ASSERT_LE (p.arpOrder, 4);
        ASSERT_LE (p.arpRange, 127);
        ASSERT_LE (p.arpJump, 127);
        ASSERT_TRUE (p.arpMode >= 1 && p.arpMode <= 3);
        ASSERT_TRUE (p.arpLength >= 1 && p.arpLength <= 16);

        for (auto offset : p.arpOffsets)
            ASSERT_LE (std::abs ((int) offset), 24);

        for (const auto& step : p.steps)
        {
            ASSERT_LE (step.note, 127);
            ASSERT_LE (step.length, 64);
            ASSERT_TRUE (step.velocity >= 0.0f && step.velocity <= 1.0f);
            ASSERT_LE (std::abs ((int) step.micro), 23);
            ASSERT_LE (step.probability, 100);
            ASSERT_TRUE (step.ratchet >= 1 && step.ratchet <= 8);
            ASSERT_LE (step.condition, 15);
            ASSERT_LE (std::abs ((int) step.transpose), 36);
            // Checked before the loop below, which would otherwise read past the lock array on a
            // bad count.
            ASSERT_LE (step.lockCount, kLocksPerStep);

            for (int l = 0; l < step.lockCount; ++l)
            {
                ASSERT_LT (step.locks[l].target, kStepLockTargets);
                ASSERT_TRUE (step.locks[l].value >= 0.0f && step.locks[l].value <= 1.0f);
            }
        }
    }
}
} // namespace

//==============================================================================
TEST (PatternXml, PatternWithEveryFieldSetReadsBackIdentically)
{
    auto original = patternWithEveryField();
    const auto text = writeMotif (*original, 17);
    auto restored = readMotif (text);

    // Compares raw bytes, so a field that operator== does not look at would still show. Padding
    // counts too, which relies on makeMotif giving it the same content each time. The first
    // difference ends the loop, to keep the report short.
    for (size_t b = 0; b < sizeof (Motif); ++b)
        if (reinterpret_cast<const uint8_t*> (restored.get())[b] != reinterpret_cast<const uint8_t*> (original.get())[b])
        {
            ADD_FAILURE() << "first difference at byte " << b;
            break;
        }

    EXPECT_TRUE (*restored == *original);
    EXPECT_EQ (writeMotif (*restored, 17), text);
    // The bank index is no part of the pattern: it is passed to the writer and appears only as
    // this attribute.
    EXPECT_EQ (parse (text)->getIntAttribute ("banque"), 17);
}

TEST (PatternXml, PatternThatDiffersOnlyInSwingWritesTheShortForm)
{
    auto m = makeMotif();
    m->swing = 60;
    auto xml = parse (writeMotif (*m, 3));

    // Attributes at their default are left out, which leaves the index and the swing. Each track
    // still gets an element with three attributes, but no child for its arpeggio or its
    // untriggered steps.
    EXPECT_EQ (xml->getNumAttributes(), 2);
    EXPECT_EQ (xml->getIntAttribute ("banque"), 3);
    EXPECT_EQ (xml->getIntAttribute ("swing"), 60);
    ASSERT_EQ (xml->getNumChildElements(), 6);

    for (auto* piste : xml->getChildIterator())
    {
        EXPECT_EQ (piste->getTagName(), "PISTE");
        EXPECT_EQ (piste->getNumAttributes(), 3) << piste->toString();
        EXPECT_EQ (piste->getNumChildElements(), 0);
    }
}

TEST (PatternXml, PatternLevelLocksWriteFiveDecimalsAndReadClamped)
{
    auto m = makeMotif();
    lockSlot (*m, 200, 0.25f);
    // Bit 2 selects machines[2], hence "2:9" below.
    m->machineMask = 0x04;
    m->machines[2] = 9;
    auto xml = parse (writeMotif (*m));
    auto* verrous = xml->getChildByName ("VERROUS");
    ASSERT_NE (verrous, nullptr);
    EXPECT_EQ (verrous->getStringAttribute ("son"), "200:0.25000");
    EXPECT_EQ (verrous->getStringAttribute ("machines"), "2:9");

    auto read = makeMotif();
    // 1.7 is clamped to 1, slot 342 is refused, and both a missing value and nan are read as 0
    // while still setting the lock.
    parseParamList ("200:1.7 342:0.5 500:0.1  -3:0.2 17 18:nan", *read);
    EXPECT_TRUE (slotLocked (*read, 200));
    EXPECT_EQ (read->lockValues[200], 1.0f);
    EXPECT_FALSE (slotLocked (*read, 342));
    EXPECT_TRUE (slotLocked (*read, 17));
    EXPECT_EQ (read->lockValues[17], 0.0f);
    EXPECT_TRUE (slotLocked (*read, 18));
    EXPECT_EQ (read->lockValues[18], 0.0f);

    // Counting all locks shows that 500 and -3 were dropped and not clamped to some valid slot:
    // 200, 17 and 18 are the three that remain.
    int count = 0;
    for (int s = 0; s < kMotifLockSlots; ++s)
        count += slotLocked (*read, s) ? 1 : 0;
    EXPECT_EQ (count, 3);

    // 0x21 is bits 0 and 5, so entry 6 is dropped for its index, while values are clamped to a
    // byte: 300 to 255 and -4 to 0.
    auto machines = readMotif ("<MOTIF><VERROUS machines='x 0:300 6:2 5:-4'/></MOTIF>");
    EXPECT_EQ (machines->machineMask, 0x21);
    EXPECT_EQ (machines->machines[0], 255);
    EXPECT_EQ (machines->machines[5], 0);
}

/** Reading details of single attributes, each from one small document. */
TEST (PatternXml, AttributesAreClampedDefaultedAndListsParsed)
{
    {
        // A list of one character sets step 0 alone; the steps after it keep the default, in which
        // the odd ones swing.
        auto m = readMotif ("<MOTIF><PISTE i='1' swingpas='1'/></MOTIF>");
        EXPECT_TRUE (m->tracks[1].swingSteps[0]);
        for (int i = 1; i < kStepsPerPiste; ++i)
            EXPECT_EQ (m->tracks[1].swingSteps[i], i % 2 == 1) << i;
    }
    {
        auto m = readMotif ("<MOTIF><PISTE i='0'><ARP mode='2'/></PISTE><PISTE i='1'><ARP mode='0'/></PISTE></MOTIF>");
        EXPECT_EQ (m->tracks[0].arpMode, 2);
        EXPECT_EQ (m->tracks[1].arpMode, 1);
    }
    {
        // "coupes" names the gates to close: 16 is out of range and dropped, while "x" reads as 0
        // and closes gate 0. "decal" goes by position, so offsets past its end are 0.
        auto m = readMotif ("<MOTIF><PISTE i='0'><ARP coupes='3,15,16,x' decal='5,-30,7'/></PISTE></MOTIF>");
        const auto& p = m->tracks[0];
        for (int i = 0; i < kArpSteps; ++i)
            EXPECT_EQ (p.arpGates[i], ! (i == 0 || i == 3 || i == 15)) << i;
        EXPECT_EQ (p.arpOffsets[0], 5);
        EXPECT_EQ (p.arpOffsets[1], -24);
        EXPECT_EQ (p.arpOffsets[2], 7);
        for (int i = 3; i < kArpSteps; ++i)
            EXPECT_EQ (p.arpOffsets[i], 0);
    }
    {
        // Velocities that are not finite fall back to 0.8, whereas -1e300 is finite and is clamped
        // to 0. A step's transpose flag comes from the presence of "trn".
        auto m = readMotif ("<MOTIF><PISTE i='2'>"
                            "<PAS i='0' vel='nan' ratch='0' micro='-30'/>"
                            "<PAS i='1' vel='inf' ratch='12' micro='30' note='200' prob='-5'/>"
                            "<PAS i='40' vel='-1e300' trn='99'/>"
                            "<PAS i='64'/><PAS i='-1'/><PAS/></PISTE></MOTIF>");
        const auto& p = m->tracks[2];
        EXPECT_EQ (p.steps[0].velocity, 0.8f);
        EXPECT_EQ (p.steps[0].ratchet, 1);
        EXPECT_EQ (p.steps[0].micro, -23);
        EXPECT_EQ (p.steps[1].velocity, 0.8f);
        EXPECT_EQ (p.steps[1].ratchet, 8);
        EXPECT_EQ (p.steps[1].micro, 23);
        EXPECT_EQ (p.steps[1].note, 127);
        EXPECT_EQ (p.steps[1].probability, 0);
        EXPECT_TRUE (p.steps[40].trig); // beyond the 16-step length, kept
        EXPECT_EQ (p.steps[40].velocity, 0.0f);
        EXPECT_TRUE (p.steps[40].hasTranspose);
        EXPECT_EQ (p.steps[40].transpose, 36);

        // Three triggers in all: the elements with index 64, index -1 and no index set no step.
        int trigs = 0;
        for (const auto& step : p.steps)
            trigs += step.trig ? 1 : 0;
        EXPECT_EQ (trigs, 3);
        EXPECT_NE (writeMotif (*m).indexOf ("i=\"40\""), -1);
    }
    {
        // The second lock on target 9 replaces the first in its place, so two locks remain. Target
        // 80 is clamped to 55, unlike a step index, which is dropped when out of range.
        auto m = readMotif ("<MOTIF><PISTE i='0'><PAS i='3'><VERROU cible='9' valeur='0.2'/>"
                            "<VERROU cible='9' valeur='0.7' ref='40'/><VERROU cible='80' valeur='2' ref='999'/></PAS></PISTE></MOTIF>");
        const auto& step = m->tracks[0].steps[3];
        ASSERT_EQ (step.lockCount, 2);
        EXPECT_EQ (step.locks[0].target, 9);
        EXPECT_FLOAT_EQ (step.locks[0].value, 0.7f);
        EXPECT_EQ (step.locks[0].ref, 40);
        EXPECT_EQ (step.locks[1].target, 55);
        EXPECT_EQ (step.locks[1].value, 1.0f);
        EXPECT_EQ (step.locks[1].ref, 255);
    }
}

TEST (PatternXml, HugeNumbersSaturateInsteadOfWrappingIntoRange)
{
    // 4294967297 would wrap to 1 in a 32-bit reading; saturated it clamps to the top.
    auto m = readMotif ("<MOTIF swing='4294967297' transp='-99999999999999999999' mutes='1e9'>"
                        "<PISTE i='4294967296' longueur='1'/>"
                        "<PISTE i='0' longueur='4294967297' vitesse='-4294967295'>"
                        "<PAS i='4294967299' note='5'/><PAS i='2' note='4294967297'/></PISTE></MOTIF>");
    EXPECT_EQ (m->swing, 80);
    EXPECT_EQ (m->transpose, -36);
    EXPECT_EQ (m->mutes, 1);   // "1e9" is the integer 1
    EXPECT_EQ (m->tracks[0].length, 64);
    // -4294967295 would wrap to 1; saturated it clamps to the bottom.
    EXPECT_EQ (m->tracks[0].speed, 0);
    // 4294967299 would wrap to 3. Saturated, the index lies past the last step and the element is
    // dropped.
    EXPECT_FALSE (m->tracks[0].steps[3].trig);
    EXPECT_EQ (m->tracks[0].steps[2].note, 127);

    // One below the smallest int, after leading blanks. Reading stops at the first character that
    // is no digit, so "+77abc" gives 77 and "abc" gives 0.
    EXPECT_EQ (parseIntSaturated ("  -2147483649"), std::numeric_limits<int>::min());
    EXPECT_EQ (parseIntSaturated ("+77abc"), 77);
    EXPECT_EQ (parseIntSaturated ("abc"), 0);
    EXPECT_TRUE (std::isinf (parseDoubleSafely ("1e99999999999999")));
    // Leading zeros of the exponent carry no weight: this is -2.5e-1.
    EXPECT_EQ (parseDoubleSafely ("-2.5e-000000000001"), -0.25);
    EXPECT_EQ (parseDoubleSafely ("3e-99999999999"), 0.0);
}

TEST (PatternXml, ThirtyThreeDistinctLockTargetsKeepTheFirstThirtyTwo)
{
    juce::String text ("<MOTIF><PISTE i='0'><PAS i='0'>");
    for (int l = 0; l < 33; ++l)
        text << "<VERROU cible='" << l << "' valeur='0.5'/>";
    text << "</PAS></PISTE></MOTIF>";

    auto m = readMotif (text);
    const auto& step = m->tracks[0].steps[0];
    EXPECT_EQ (step.lockCount, kLocksPerStep);
    // Targets 0 to 31 fill the step, so the late target 32 is turned away and no earlier lock is
    // pushed out.
    EXPECT_EQ (findStepLock (step, 32), nullptr);
}

TEST (PatternXml, TenThousandStepElementsReadQuickly)
{
    std::string text ("<MOTIF><PISTE i='0'>");
    // Indices 64 to 69 are out of range, the others come round about 143 times each, and most
    // notes lie above 127.
    for (int i = 0; i < 10000; ++i)
        text += "<PAS i='" + std::to_string (i % 70) + "' note='" + std::to_string (i) + "'/>";
    text += "</PISTE></MOTIF>";

    const auto start = std::chrono::steady_clock::now();
    // The measured time covers parsing the text as well as applying it.
    auto m = readMotif (juce::String (text));
    const auto ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();

    expectConsistent (*m);
    EXPECT_TRUE (m->tracks[0].steps[63].trig);
    EXPECT_LT (ms, 2000.0);
}

TEST (PatternXml, KitElementFillsTheLegacyRecord)
{
    juce::String cases;
    // Pieces 1 to 3 are bad values that end as 0, 0 and 1. The double blanks must not count as
    // empty pieces, or the later values would shift.
    for (int i = 0; i < 340; ++i)
        cases << (i == 1 ? "nan" : i == 2 ? "-1" : i == 3 ? "7" : juce::String (0.5)) << "  ";

    LegacyKit kit;
    auto m = readMotif ("<MOTIF><KIT cases='" + cases + "' machines='3 300 -2' lev='0.1 0.2' kitlev='0.9'/></MOTIF>", &kit);
    EXPECT_TRUE (kit.present);
    EXPECT_FALSE (kit.assignmentsPresent);
    EXPECT_EQ (kit.values[0], 0.5f);
    EXPECT_EQ (kit.values[1], 0.0f);
    EXPECT_EQ (kit.values[2], 0.0f);
    EXPECT_EQ (kit.values[3], 1.0f);
    EXPECT_EQ (kit.values[335], 0.5f);
    EXPECT_FLOAT_EQ (kit.values[336], 0.1f); // "lev", not the 337th "cases" piece
    EXPECT_FLOAT_EQ (kit.values[337], 0.2f);
    // "lev" has two values here; the slot after them is 0 and does not take the "cases" piece at
    // that position.
    EXPECT_EQ (kit.values[338], 0.0f);
    EXPECT_FLOAT_EQ (kit.values[kKitLevelSlot], 0.9f);
    EXPECT_EQ (kit.machines[0], 3);
    EXPECT_EQ (kit.machines[1], 255);
    EXPECT_EQ (kit.machines[2], 0);

    LegacyKit withAssign;
    readMotif ("<MOTIF><KIT assign='0.25 0.75'/></MOTIF>", &withAssign);
    EXPECT_TRUE (withAssign.assignmentsPresent);
    EXPECT_EQ (withAssign.values[kFirstAssignSlot + 1], 0.75f);

    // Without a record the KIT element is ignored.
    EXPECT_TRUE (*m == *readMotif ("<MOTIF/>"));
}

TEST (PatternXml, ReadPatternElementsResetsTheBankAndLaterIndexWins)
{
    std::vector<Motif> bank ((size_t) kMotifBankSize);
    // A leftover value in a slot that the document does not name, so that only a reset brings it
    // back to 50.
    bank[5].swing = 70;
    std::vector<LegacyKit> kits;
    // Index 500 is clamped to 127, the second element for 9 overrides the first, and the OTHER
    // element is passed over although it has the same attributes.
    auto state = parse ("<ZANTO><MOTIF banque='9' swing='55'/><MOTIF banque='500' swing='60'/>"
                        "<MOTIF banque='9' swing='58'><KIT/></MOTIF><OTHER banque='3' swing='77'/></ZANTO>");
    readPatternElements (*state, bank.data(), kits);

    ASSERT_EQ (kits.size(), (size_t) kMotifBankSize);
    EXPECT_EQ (bank[5].swing, 50);
    EXPECT_EQ (bank[9].swing, 58);
    EXPECT_TRUE (kits[9].present);
    EXPECT_EQ (bank[127].swing, 60);
    EXPECT_EQ (bank[3].swing, 50);
}

/** Mutated valid documents: every one that parses reads into a consistent
    pattern, and writing what was read is a fixed point of read and write. */
TEST (PatternXml, FuzzedDocumentsReadIntoConsistentPatterns)
{
    // A shorter document than the full one keeps the run fast under ASan.
    auto original = patternWithEveryField();
    for (auto& track : original->tracks)
        for (int s = 10; s < kStepsPerPiste; ++s)
            track.steps[s].trig = false;

    const auto valid = writeMotif (*original);
    // Both arrays hold ten entries, and pick (10) below indexes them, so a new entry needs that
    // number changed too.
    const char* hostile[] = { "nan", "-inf", "1e308", "99999999999", "-2147483648", "", "x", "1e-612903177000", "-0", " 7 " };
    const char* tokens[] = { "<PAS i='5'>", "</PAS>", "<VERROU cible='3'/>", "<ARP/>", "<PISTE i='2'>", "\"", "<", "/>", ":", "," };

    // With a fixed seed the same documents come up on every run. mt19937 has a specified output
    // and pick takes a plain remainder, so the sequence does not depend on the standard library.
    // pick needs n above 0.
    std::mt19937 rng (1234);
    auto pick = [&rng] (int n) { return (int) (rng() % (uint32_t) n); };
    int parsed = 0;

    for (int c = 0; c < 3000; ++c)
    {
        juce::String text (valid);

        for (int k = 0, edits = 1 + pick (6); k < edits; ++k)
        {
            const int at = pick (text.length());

            switch (pick (4))
            {
                case 0: // replace an attribute value by a hostile one
                {
                    // The quote found may also be a closing one. Then the text up to the next
                    // attribute's value is replaced, which damages the markup instead of a value.
                    const int quote = text.indexOfChar (at, '"');
                    const int end = quote >= 0 ? text.indexOfChar (quote + 1, '"') : -1;
                    // Without a quote both positions are -1, and without a second one end is -1,
                    // so neither case edits the text.
                    if (end > quote)
                        text = text.substring (0, quote + 1) + hostile[pick (10)] + text.substring (end);
                    break;
                }
                case 1: text = text.substring (0, at) + tokens[pick (10)] + text.substring (at); break;
                case 2: text = text.substring (0, at) + text.substring (at + 1 + pick (40)); break;
                default: text = text.substring (0, at) + juce::String::charToString ((juce::juce_wchar) (32 + pick (95))) + text.substring (at + 1); break;
            }
        }

        auto xml = parse (text);
        if (xml == nullptr)
            continue;

        ++parsed;
        auto m = makeMotif();
        LegacyKit kit;
        applyPatternXml (*xml, *m, &kit);
        expectConsistent (*m);

        // The comparison starts from the first written text, not from the mutated one: reading
        // clamps values and writing drops defaults, so only from here on must the text stay the
        // same.
        const auto once = writeMotif (*m);
        auto again = readMotif (once);
        ASSERT_EQ (writeMotif (*again), once) << text;
        // Catches an ASSERT that failed inside expectConsistent, which by itself would not end
        // this loop.
        if (HasFatalFailure())
            return;
    }

    // Guards the test itself: if nearly all mutations broke the markup, the loop would pass
    // without reading patterns.
    EXPECT_GT (parsed, 200);
}

} // namespace zanto::test

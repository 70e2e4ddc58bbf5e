/*
 * Checks how a processor's whole state is saved to a host chunk and restored from one. A chunk is
 * an eight-byte header, a magic number and a length, followed by XML text and a zero byte; chunkOf
 * and restore go through the host entry points, while chunkOfText wraps any text so that the tests
 * can feed altered documents. Most checks rest on one idea: two processors hold the same state
 * when they save the same bytes, so the tests save, restore into another rig and compare chunks.
 * The same chunks are also compared with the path through an XML tree, createStateXml for writing
 * and readStateChunk with applyStateXml for reading. The later tests pass broken, extreme and
 * randomly edited documents, and expect values inside their ranges and a state that restores to
 * itself.
 */
#include "ProcessorRig.h"

#include "engine/ParamSlots.h"
#include "processor/PatternXml.h"

#include "support/ScopedHome.h"

#include <gtest/gtest.h>

#include <set>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

namespace zanto::test
{
namespace
{
juce::MemoryBlock chunkOf (ZantoAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void restore (ZantoAudioProcessor& p, const juce::MemoryBlock& chunk)
{
    p.setStateInformation (chunk.getData(), (int) chunk.getSize());
}

/** A host chunk around any text, as the framework writes one. */
juce::MemoryBlock chunkOfText (const juce::String& text)
{
    // The length word counts the text and its closing zero: "<ZANTO>" has 7 bytes, so the word is
    // 8 and the chunk is 8 + 7 + 1 = 16 bytes long.
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    // The stream grows the block ahead of what is written. The flush trims it to the written size
    // now, because the stream is destroyed only after the return value has been formed.
    out.flush();
    return block;
}

// A lock is a bit in an array of 64-bit words plus a value at the slot's own index, and both must
// be set together. Slot 70, for example, is bit 6 of word 1. The slot is not checked, so callers
// keep it inside the arrays.
void lockSlot (Motif& m, int slot, float value)
{
    m.lockBits[slot / 64] |= (uint64_t) 1 << (slot % 64);
    m.lockValues[slot] = value;
}

/** A different, non-empty pattern for each bank index: step triggers with
    step locks, a track setting, a pattern-level lock and a machine override. */
void fillPattern (Motif& m, int p)
{
    // Everything the function does not set must have its initial value, whatever the caller's
    // motif held before.
    initMotif (m);
    // The remainders keep each field in range while neighbouring indices differ: p = 100 gives
    // swing 50 + 7 = 57, mutes 36 and an arp offset of 2 - 24 = -22.
    m.swing = 50 + p % 31;
    m.mutes = (uint8_t) (p % 64);
    auto& track = m.tracks[p % kTracksPerMotif];
    track.length = 1 + p % 64;
    track.speed = (uint8_t) (p % 7);
    track.arpActiveMode = (uint8_t) (p % 4);
    track.arpOffsets[p % kArpSteps] = (int8_t) (p % 49 - 24);

    auto& step = track.steps[p % kStepsPerPiste];
    step.trig = true;
    step.note = (uint8_t) p;
    step.velocity = 0.5f;
    setStepLock (step, (uint8_t) (p % kStepLockTargets), (uint8_t) (p % 128), 0.25f);
    // The second lock uses kLockNoRef where the first has a number, so that both forms go through
    // the chunk.
    setStepLock (step, (uint8_t) ((p + 9) % kStepLockTargets), kLockNoRef, 0.75f);

    // The remainder keeps the lock below kKitLevelSlot, the same limit that fillRandomBank
    // observes.
    lockSlot (m, (p * 7) % kKitLevelSlot, 0.5f);
    m.machineMask = (uint8_t) (1u << (p % kNumTracks));
    m.machines[p % kNumTracks] = (uint8_t) (p % 27);
}

/** The first patterns of a bank with every field drawn at random within its range, and
    lock values and velocities of every size a float can take in 0..1. */
void fillRandomBank (ZantoAudioProcessor& p, unsigned seed, int patterns = kMotifBankSize)
{
    // A fixed seed makes a failing bank reproducible with the same standard library. The
    // distributions below may draw other numbers with another library, so no test should depend on
    // a particular drawn value.
    std::mt19937 rng (seed);
    const auto pick = [&] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (rng); };
    const auto unit = [&]
    {
        // Cases 4 and 5 both reach the default, so a third of the values are uniform. The others
        // are picked for the text form of a float: both ends of the range, MIDI-like fractions of
        // 127, and powers of two down to 2^-40, about 9.1e-13, which call for an exponent or many
        // decimals.
        switch (pick (0, 5))
        {
            case 0:  return 0.0f;
            case 1:  return 1.0f;
            case 2:  return (float) pick (0, 127) / 127.0f;
            case 3:  return std::ldexp (1.0f, -pick (1, 40));
            default: return std::uniform_real_distribution<float> (0.0f, 1.0f) (rng);
        }
    };

    auto m = makeMotif();

    for (int index = 0; index < patterns; ++index)
    {
        // One motif is reused for the whole bank, so without this reset the steps and locks of one
        // pattern would leak into the next.
        initMotif (*m);

        // About one pattern in ten is stored in its initial state, which mixes empty patterns in
        // among the full ones.
        if (pick (0, 9) == 0)
        {
            p.storePattern (index, *m); // some stay empty
            continue;
        }

        m->swing = (uint8_t) pick (50, 80);
        m->mutes = (uint8_t) pick (0, 63);
        m->transpose = (int8_t) pick (-36, 36);

        // The count is drawn once, when the loop starts. Slots from kKitLevelSlot upwards are
        // never locked: the first draw only decides whether slot 0 is taken, and the second one
        // stays below that limit. A slot drawn twice keeps its bit and takes the later value.
        for (int k = pick (0, 12); k > 0; --k)
            lockSlot (*m, pick (0, kMotifLockSlots - 1) == kKitLevelSlot ? 0 : pick (0, kKitLevelSlot - 1), unit());

        m->machineMask = (uint8_t) pick (0, 63);
        for (auto& machine : m->machines)
            machine = (uint8_t) pick (0, 26);

        for (auto& track : m->tracks)
        {
            track.length = pick (1, kStepsPerPiste);
            track.speed = (uint8_t) pick (0, 6);
            track.direction = (uint8_t) pick (0, 3);
            track.transpose = (int8_t) pick (-36, 36);
            for (auto& swing : track.swingSteps)
                swing = pick (0, 3) == 0;

            // Half of the tracks keep the arp settings of initMotif, so default and changed
            // settings both occur in a bank.
            if (pick (0, 1) == 0)
            {
                track.arpActiveMode = (uint8_t) pick (0, 3);
                track.arpMode = (uint8_t) pick (1, 3);
                track.arpSpeed = (uint8_t) pick (1, 127);
                track.arpOrder = (uint8_t) pick (0, 4);
                track.arpRange = (uint8_t) pick (0, 127);
                track.arpJump = (uint8_t) pick (0, 127);
                track.arpTrigAmp = pick (0, 1) == 0;
                track.arpTrigFilter = pick (0, 1) == 0;
                track.arpTrigLfo = pick (0, 1) == 0;
                track.arpLength = (uint8_t) pick (1, 16);
                for (int i = 0; i < kArpSteps; ++i)
                {
                    track.arpGates[i] = pick (0, 2) != 0;
                    track.arpOffsets[i] = (int8_t) pick (-24, 24);
                }
            }

            for (auto& step : track.steps)
            {
                // Two steps out of three stay as initMotif left them.
                if (pick (0, 2) != 0)
                    continue;

                step.trig = true;
                step.note = (uint8_t) pick (0, 127);
                step.length = (uint8_t) pick (0, 64);
                step.velocity = unit();
                step.micro = (int8_t) pick (-23, 23);
                step.trigAmp = pick (0, 1) == 0;
                step.trigFilter = pick (0, 1) == 0;
                step.trigLfo = pick (0, 1) == 0;
                step.probability = (uint8_t) pick (0, 100);
                step.mute = pick (0, 3) == 0;
                step.accent = pick (0, 3) == 0;
                step.slide = pick (0, 3) == 0;
                step.ratchet = (uint8_t) pick (1, 8);
                step.condition = (uint8_t) pick (0, 15);
                step.hasTranspose = pick (0, 1) == 0;
                // The value is tied to its flag: without hasTranspose it stays 0, so a step never
                // holds a transpose that its flag does not announce.
                step.transpose = (int8_t) (step.hasTranspose ? pick (-36, 36) : 0);

                for (int l = pick (0, kLocksPerStep); l > 0; --l)
                    setStepLock (step, (uint8_t) pick (0, kStepLockTargets - 1), (uint8_t) (pick (0, 3) == 0 ? kLockNoRef : pick (0, 254)), unit());
            }
        }

        p.storePattern (index, *m);
    }
}

/** The chunk as the framework's binary XML of the whole document tree. */
juce::MemoryBlock treeChunkOf (ZantoAudioProcessor& p)
{
    auto xml = p.createStateXml();

    // These flags are set on the root after the tree has been made. The framework writes
    // attributes in the order in which they were added, so the order of the two calls is part of
    // the bytes being compared.
    if (p.abletonSync.load())
        xml->setAttribute ("abl", 1);

    if (p.facadeFlag.load())
        xml->setAttribute ("facade", 1);

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

/** Every parameter holds a finite value inside its range. */
void expectParametersInRange (ZantoAudioProcessor& p)
{
    for (auto* base : p.getParameters())
    {
        const float v = base->getValue();
        // A failed ASSERT leaves only this helper and not the test that called it. A caller that
        // must stop has to ask HasFatalFailure afterwards, as the fuzz loop does.
        ASSERT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << base->getName (64);
    }

    EXPECT_TRUE (p.uiTrack.load() >= 0 && p.uiTrack.load() <= 5);
    EXPECT_TRUE (p.uiPage.load() >= 0 && p.uiPage.load() <= 6);
    EXPECT_TRUE (p.currentPattern.load() >= 0 && p.currentPattern.load() < kMotifBankSize);
}

std::vector<juce::String> filesUnder (const juce::File& folder)
{
    // Folders are listed as well as files, so a newly made empty folder shows up too. The iterator
    // gives no fixed order, hence the sort.
    std::vector<juce::String> names;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        names.push_back (entry.getFile().getFullPathName() + " " + juce::String (entry.getFileSize()));

    std::sort (names.begin(), names.end());
    return names;
}

/** The path of one filesUnder entry, without its size. */
juce::String pathOf (const juce::String& entry)
{
    // Cutting at the last space leaves spaces inside the path alone, since the size after it has
    // none: "/a/My Kit 120" becomes "/a/My Kit".
    return entry.upToLastOccurrenceOf (" ", false, false);
}
} // namespace

//==============================================================================
TEST (StateXml, FullStateRestoresIdenticallyAndSavesTheSameChunk)
{
    ProcessorRig a;
    auto& pa = *a.processor;

    // Pattern 0 is left out because it is the current one; it is built separately and goes in
    // through storePattern.
    for (int p = 1; p < kMotifBankSize; ++p)
        fillPattern (pa.patternBank[p], p);

    auto current = makeMotif();
    fillPattern (*current, 0);
    // For index 0 fillPattern locks slot 0 and overrides the machine of track 0. Both are cleared
    // here, so the only pattern-level locks on the current pattern are those made below through
    // the processor; its step locks stay.
    current->machineMask = 0;
    std::fill (std::begin (current->lockBits), std::end (current->lockBits), (uint64_t) 0);
    std::fill (std::begin (current->lockValues), std::end (current->lockValues), 0.0f);
    pa.storePattern (0, *current);

    // A base sound, then a pattern-level lock and a machine override on the current pattern.
    a.setParameter (paramIdBase (1), 0.3f * 127.0f);
    a.setParameter (paramIdVol (2), 90.0f);
    a.setParameter ("t4_machine", 6.0f);
    // The lock value is saved with five decimals: one that they hold exactly.
    pa.setParamLocked (pageSlot (0, kPageFltr, 0), true);
    pa.parameters.getParameter (paramIdBase (0))->setValueNotifyingHost (0.25f);
    // The order gives the two layers different values: machine 6, set before the lock, is the
    // base, and 9, set after it, is the override. Track index 3 is the one whose parameter is
    // named t4.
    pa.setMachineLocked (3, true);
    a.setParameter ("t4_machine", 9.0f);
    pa.uiTrack.store (4);
    pa.uiPage.store (2);
    pa.trackBankNames[2] = "MyKit";

    const auto first = chunkOf (pa);
    ProcessorRig b;
    auto& pb = *b.processor;
    restore (pb, first);
    const auto second = chunkOf (pb);

    // This does not stop the test on a mismatch, so both documents can still be written out for a
    // diff and the finer checks below can name the pattern, slot or parameter that differs.
    EXPECT_TRUE (first == second) << "sizes " << first.getSize() << " and " << second.getSize();
    if (first != second)
    {
        juce::File ("/tmp/state-first.xml").replaceWithText (ZantoAudioProcessor::readStateChunk (first.getData(), (int) first.getSize())->toString());
        juce::File ("/tmp/state-second.xml").replaceWithText (ZantoAudioProcessor::readStateChunk (second.getData(), (int) second.getSize())->toString());
    }

    auto ma = makeMotif();
    auto mb = makeMotif();

    for (int p = 0; p < kMotifBankSize; ++p)
    {
        pa.getPatternCopy (*ma, p);
        pb.getPatternCopy (*mb, p);
        size_t differs = 0;
        // The motifs are compared as raw bytes, so a lost field is found without being listed
        // here. The loop stops at the first differing offset, or at sizeof (Motif) when there is
        // none; the size test has to come first to keep the reads inside the struct.
        while (differs < sizeof (Motif) && reinterpret_cast<const uint8_t*> (ma.get())[differs] == reinterpret_cast<const uint8_t*> (mb.get())[differs])
            ++differs;
        ASSERT_EQ (differs, sizeof (Motif)) << "pattern " << p << " differs from byte " << differs;
    }

    // The base sound as both processors hold it now: BaseParams for what the
    // current pattern locks, the parameters for the rest.
    auto baseA = std::make_unique<BaseParams> (pa.baseParams);
    auto baseB = std::make_unique<BaseParams> (pb.baseParams);
    pa.captureParams (pa.sequencer.snapshot (*ma), *baseA);
    pb.captureParams (pb.sequencer.snapshot (*mb), *baseB);

    for (int s = 0; s < kNumParamSlots; ++s)
        ASSERT_EQ (baseA->values[s], baseB->values[s]) << "slot " << s;

    for (int t = 0; t < kNumTracks; ++t)
        EXPECT_EQ (baseA->machines[t], baseB->machines[t]);

    // The two lists are walked side by side. This relies on both processors creating the same
    // parameters in the same order.
    auto* pas = pa.getParameters().begin();
    for (auto* param : pb.getParameters())
        ASSERT_EQ (param->getValue(), (*pas++)->getValue()) << param->getName (64);

    EXPECT_EQ (pb.uiTrack.load(), 4);
    EXPECT_EQ (pb.uiPage.load(), 2);
    EXPECT_EQ (pb.trackBankNames[2], "MyKit");
    EXPECT_EQ (pb.trackBankNames[0], "ROM");
    // The override comes back as the last choice for the track, not the base machine 6.
    EXPECT_EQ (pb.lastMachineChoice[3], 9);
}

// A parameter with a pattern lock has two values, and each has its own place in the document. The
// 30 set before locking is the base and goes into PARAM; the 100 set after locking is the lock and
// goes into the MOTIF element. After loading, the parameter itself shows the lock while baseParams
// keeps the base.
TEST (StateXml, LockedCutoffSavesTheBaseValueInParamAndTheLockInTheMotif)
{
    ProcessorRig rig;
    auto& p = *rig.processor;
    const int slot = pageSlot (0, kPageFltr, 0);
    const auto id = paramIdBase (0);

    rig.setParameter (id, 30.0f);
    p.setParamLocked (slot, true);
    rig.setParameter (id, 100.0f);

    auto xml = p.createStateXml();
    ASSERT_NE (xml, nullptr);
    auto* param = xml->getChildByAttribute ("id", id);
    ASSERT_NE (param, nullptr);
    EXPECT_NEAR (param->getDoubleAttribute ("value"), 30.0, 1.0e-3);

    auto* motif = xml->getChildByName ("MOTIF");
    ASSERT_NE (motif, nullptr);
    const auto son = motif->getChildByName ("VERROUS")->getStringAttribute ("son");
    // Only one slot is locked, so the attribute is a single slot:value pair, with the value
    // normalised to 0..1 and written with five decimals.
    EXPECT_EQ (son, juce::String (slot) + ":" + juce::String (p.paramSlots[(size_t) slot].parameter->getValue(), 5));

    ProcessorRig other;
    other.processor->applyStateXml (*xml, false);
    // The tolerance leaves room for the lock's rounding: an error of up to 0.000005 would be about
    // 0.0006 on a range of 127.
    EXPECT_NEAR (other.rawValue (id), 100.0f, 1.0e-3f);
    // The base is held normalised here, while PARAM gives it in the parameter's own units, so the
    // expected 30 is converted first.
    EXPECT_NEAR (other.processor->baseParams.values[slot], p.paramSlots[(size_t) slot].parameter->convertTo0to1 (30.0f), 1.0e-6f);
    EXPECT_TRUE (other.processor->isParamLocked (slot));
}

// Holds getStateInformation to the exact bytes that the framework would produce from the document
// tree. Escaping, number formatting, attribute order and the header must therefore stay the same
// on both sides, and a change to createStateXml has to be matched in the chunk writer.
TEST (StateXml, HostChunkIsTheBinaryXmlOfTheWholeDocumentByteForByte)
{
    // Fresh, random banks, and names and flags the writer has to escape or add.
    for (unsigned seed = 0; seed < 4; ++seed)
    {
        ProcessorRig rig;
        auto& p = *rig.processor;

        if (seed > 0)
            fillRandomBank (p, seed);

        // Seed 0 is a fresh processor and seed 2 has random patterns only. Seeds 1 and 3 add the
        // name and the flag, with pattern 5 and the last pattern of the bank as the current one.
        if (seed % 2 == 1)
        {
            p.trackBankNames[1] = "Kit & <Co> \"nu\" 'x' \xc3\xa9t\xc3\xa9\n";
            p.facadeFlag.store (true);
            p.currentPattern.store (seed == 3 ? kMotifBankSize - 1 : 5);
        }

        const auto fast = chunkOf (p);
        const auto tree = treeChunkOf (p);
        EXPECT_TRUE (fast == tree) << "seed " << seed << ": sizes " << fast.getSize() << " and " << tree.getSize();
    }
}

// Restores each text twice, once through setStateInformation and once through readStateChunk and
// applyStateXml, and expects both processors to save the same chunk. The two readers must agree
// even on odd or damaged text, whatever they make of it.
TEST (StateXml, HostChunkReadsAsItsWholeDocumentTreeDoes)
{
    ProcessorRig source;
    fillRandomBank (*source.processor, 11, 12);
    const auto chunk = chunkOf (*source.processor);
    // Skips the eight header bytes and drops the closing zero, hence 9 off the size: a 16-byte
    // chunk leaves 7 bytes of text.
    const std::string text (static_cast<const char*> (chunk.getData()) + 8, chunk.getSize() - 9);
    const auto indented = ZantoAudioProcessor::readStateChunk (chunk.getData(), (int) chunk.getSize())->toString().toStdString();

    // Every occurrence (or only the first) of from replaced by to.
    const auto replaced = [] (const std::string& t, const std::string& from, const std::string& to, bool all = true)
    {
        std::string result;
        size_t done = 0;

        // The search goes on in the original text after the last match, so inserted text is never
        // searched again. Several replacements contain the text they replace, and scanning them
        // again would never end.
        for (size_t at = t.find (from); at != std::string::npos; at = all ? t.find (from, done) : std::string::npos)
        {
            result.append (t, done, at - done).append (to);
            done = at + from.size();
        }

        return result.append (t, done, std::string::npos);
    };

    // The form the instrument writes, and texts a host or an editor may hand
    // back: indented, with entities, comments or single quotes inside the
    // patterns, repeated and unknown attributes and elements, and numbers in
    // every spelling the framework reads.
    const std::pair<const char*, std::string> variants[] = {
        { "as written", text },
        { "indented", indented },
        { "entity", replaced (text, " note=\"", " note=\"&#52;", false) },
        { "comment", replaced (text, "<PISTE ", "<!-- a note --><PISTE ", false) },
        { "single quotes", replaced (text, " note=\"", " note='7' x=\"", false) },
        { "repeated attribute", replaced (text, "<PAS i=\"", "<PAS note=\"3\" i=\"") },
        { "unknown elements", replaced (text, "<PISTE ", "<FOO a=\"1\"><PAS i=\"2\"/></FOO><PISTE ") },
        { "number spellings", replaced (replaced (replaced (text, " note=\"", " note=\" +0"), " vel=\"", " vel=\"5e-1"), " prob=\"", " prob=\"99999999999") },
        { "long exponent", replaced (text, " valeur=\"", " valeur=\"1e-99999") },
        { "nested pattern", replaced (text, "<MOTIF ", "<SONG><MOTIF banque=\"3\"/></SONG><MOTIF ", false) },
    };

    // Some variants change values rather than just the spelling. The entity is character 52, the
    // digit 4, so a first note of 60 would read as 460; the single-quoted form makes that note 7
    // and moves the old number into an unknown attribute.
    for (const auto& [name, variant] : variants)
    {
        const auto variantChunk = chunkOfText (juce::String::fromUTF8 (variant.data(), (int) variant.size()));

        // Each variant gets two new processors, so nothing from an earlier text can hide a
        // difference.
        ProcessorRig fast;
        restore (*fast.processor, variantChunk);

        ProcessorRig tree;
        // When the text does not parse, this processor stays as it was made, and the other one
        // then has to be unchanged as well.
        if (auto xml = ZantoAudioProcessor::readStateChunk (variantChunk.getData(), (int) variantChunk.getSize()))
            tree.processor->applyStateXml (*xml, false);

        EXPECT_TRUE (chunkOf (*fast.processor) == chunkOf (*tree.processor)) << name;
    }

    // Damaged texts, in the way of the fuzz test below, read alike too.
    ProcessorRig fast, tree;
    // One pair of processors takes all the damaged texts in turn, so what one text leaves behind
    // is the starting point of the next. Once the two differ they may stay different, which is why
    // the check at the end of the loop is an ASSERT.
    std::mt19937 rng (5);
    // The generator's raw output is fixed by the standard, so the remainder gives the same edits
    // with any library. The argument must be above zero.
    const auto pick = [&rng] (size_t n) { return (size_t) (rng() % (uint32_t) n); };
    const char* tokens[] = { "<MOTIF banque=\"3\">", "</MOTIF>", "<PAS i=\"2\"/>", "</PISTE>", "\"", "&", "<!-- x -->", " a=\"1\"" };

    for (int c = 0; c < 30; ++c)
    {
        std::string damaged = text;

        for (size_t k = 0, edits = 1 + pick (4); k < edits; ++k)
        {
            const size_t at = pick (damaged.size());

            switch (pick (3))
            {
                case 0:  damaged.insert (at, tokens[pick (std::size (tokens))]); break;
                case 1:  damaged.erase (at, 1 + pick (40)); break;
                // The character is printable ASCII, from 32 to 126.
                default: damaged[at] = (char) (32 + pick (95)); break;
            }
        }

        const auto damagedChunk = chunkOfText (juce::String::fromUTF8 (damaged.data(), (int) damaged.size()));
        restore (*fast.processor, damagedChunk);

        // setStateInformation ignores a document with another root, but this path calls
        // applyStateXml directly, so the root has to be checked here for the two to be comparable.
        if (auto xml = ZantoAudioProcessor::readStateChunk (damagedChunk.getData(), (int) damagedChunk.getSize()))
            if (xml->hasTagName ("ZANTO"))
                tree.processor->applyStateXml (*xml, false);

        ASSERT_TRUE (chunkOf (*fast.processor) == chunkOf (*tree.processor)) << "damaged text " << c;
    }
}

// Fixes what the smallest document contains: seven root attributes in a set order, no facade, abl
// or link while these are off, and no elements for empty patterns or unchanged bank names.
TEST (StateXml, FreshProcessorWritesMarkersAndNoEmptyPatterns)
{
    ProcessorRig rig;
    auto xml = rig.processor->createStateXml();
    ASSERT_NE (xml, nullptr);

    const char* expected[] = { "uiTrack", "uiPage", "bboxFx", "holdPas", "holdCrans", "learnSain", "refVerrous" };
    // The count is asserted first because the loop below reads the attributes by index.
    ASSERT_EQ (xml->getNumAttributes(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (xml->getAttributeName (i), expected[i]);

    EXPECT_EQ (xml->getChildByName ("MOTIF"), nullptr);
    EXPECT_EQ (xml->getChildByName ("BANQUES"), nullptr);
    // Beside one PARAM per parameter, only the default key bindings.
    int params = 0;

    for (auto* child : xml->getChildIterator())
    {
        params += child->hasTagName ("PARAM") ? 1 : 0;
        EXPECT_TRUE (child->hasTagName ("PARAM") || child->hasTagName ("KEYLEARN")) << child->getTagName();
    }

    EXPECT_EQ (params, rig.processor->getParameters().size());
}

/** Chunks that are not ours change nothing, and return at once. */
TEST (StateXml, BadChunksChangeNothing)
{
    ProcessorRig rig;
    auto& p = *rig.processor;
    // The state is moved away from its defaults, so that a reset to defaults would be noticed as
    // well as a partly applied chunk.
    rig.setParameter (paramIdVol (0), 42.0f);
    fillPattern (p.patternBank[7], 7);
    const auto before = chunkOf (p);

    // These are 200000 nested elements, none of them closed. A parser that calls itself for each
    // level would run out of stack.
    juce::String deep (juce::String::repeatedString ("<a>", 200000));

    // Each entity repeats the one before it ten times: a is 10 characters, b 100 and c 1000.
    // Further levels would keep multiplying by ten.
    juce::String laughs ("<?xml version=\"1.0\"?><!DOCTYPE ZANTO [<!ENTITY a \"aaaaaaaaaa\">"
                         "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
                         "<ZANTO uiTrack=\"&c;\"/>");

    // The header still announces the full length, so a reader has to limit itself to the bytes it
    // was given.
    juce::MemoryBlock truncated (before.getData(), before.getSize() / 2);
    juce::MemoryBlock wrongMagic (before);
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    juce::MemoryBlock zeroLength (before);
    std::memset (static_cast<char*> (zeroLength.getData()) + 4, 0, 4);
    juce::MemoryBlock negativeLength (before);
    // Four 0xff bytes read as a signed length of -1.
    std::memset (static_cast<char*> (negativeLength.getData()) + 4, 0xff, 4);

    // The case with the wrong root carries a page track, both flags and pattern 7, which was
    // filled above, so applying any part of it would change the saved chunk.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "empty", juce::MemoryBlock() },
        { "magic only", juce::MemoryBlock (before.getData(), 8) },
        { "truncated", truncated },
        { "wrong magic", wrongMagic },
        { "zero length", zeroLength },
        { "negative length", negativeLength },
        { "not XML", chunkOfText ("this is not a state") },
        { "wrong root", chunkOfText ("<ZANTO_SOUND uiTrack=\"3\" facade=\"1\" abl=\"1\"><MOTIF banque=\"7\"/></ZANTO_SOUND>") },
        { "deep nesting", chunkOfText ("<ZANTO>" + deep) },
        { "entity expansion", chunkOfText (laughs) },
    };

    // All cases run on the same processor. As each one must leave it unchanged, the chunk saved at
    // the start remains the reference throughout.
    for (const auto& [name, chunk] : cases)
    {
        const auto start = std::chrono::steady_clock::now();
        restore (p, chunk);
        const auto ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();

        EXPECT_TRUE (chunkOf (p) == before) << name;
        EXPECT_FALSE (p.facadeFlag.load() || p.abletonSync.load()) << name;
        EXPECT_LT (ms, 500.0) << name;
    }

    p.setStateInformation (nullptr, 100);
    p.setStateInformation (before.getData(), -5);
    EXPECT_TRUE (chunkOf (p) == before);
}

/** A hostile document with our root restores a clamped, consistent state
    that saves and restores to the same chunk again. */
TEST (StateXml, HostileStateRestoresClampedAndStable)
{
    std::string text ("<ZANTO uiTrack=\"99999999999\" uiPage=\"-7\" unknown=\"1\">"
                       "<PARAM id=\"t1_vol\" value=\"nan\"/><PARAM id=\"t2_vol\" value=\"1e300\"/>"
                       "<PARAM id=\"t3_vol\" value=\"-inf\"/><PARAM id=\"t4_vol\"/>"
                       "<PARAM id=\"pattern_select\" value=\"-40\"/><PARAM id=\"no_such\" value=\"3\"/>"
                       "<PARAM id=\"t5_vol\" value=\"12\"/><PARAM id=\"t5_vol\" value=\"99\"/>"
                       "<FOO><BAR/></FOO><BANQUES t1=\"\" t2=\"Drums\"/>"
                       "<MOTIF banque=\"-5\" swing=\"nan\"><PISTE i=\"0\" longueur=\"-9\">");
    // The steps repeat every 64, so step 5 appears 157 times, for i = 5, 69 and so on up to 9989,
    // each time with another lock target. Notes run from 0 down to -9999, and the lock value lies
    // beyond the range of a float.
    for (int i = 0; i < 10000; ++i)
        text += "<PAS i=\"" + std::to_string (i % 64) + "\" note=\"" + std::to_string (-i) + "\" vel=\"inf\"><VERROU cible=\""
                + std::to_string (i) + "\" valeur=\"-1e39\"/></PAS>";
    text += "</PISTE></MOTIF><MOTIF banque=\"300\" mutes=\"-1\"/></ZANTO>";

    ProcessorRig rig;
    auto& p = *rig.processor;
    rig.setParameter (paramIdVol (5), 77.0f);

    const auto start = std::chrono::steady_clock::now();
    restore (p, chunkOfText (juce::String (text)));
    const auto ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    EXPECT_LT (ms, 3000.0);

    expectParametersInRange (p);
    auto* vol1 = p.parameters.getParameter (paramIdVol (0));
    auto* vol4 = p.parameters.getParameter (paramIdVol (3));
    // A value that is not a number, is infinite or is missing gives the default. 1e300 is finite
    // as a double, so it is clamped to the top of the range instead.
    EXPECT_EQ (vol1->getValue(), vol1->getDefaultValue());
    EXPECT_EQ (vol4->getValue(), vol4->getDefaultValue());
    EXPECT_EQ (p.parameters.getParameter (paramIdVol (1))->getValue(), 1.0f);
    auto* vol3 = p.parameters.getParameter (paramIdVol (2));
    EXPECT_EQ (vol3->getValue(), vol3->getDefaultValue());
    EXPECT_NEAR (rig.rawValue (paramIdVol (4)), 12.0f, 1.0e-4f); // the first PARAM of an id counts
    EXPECT_NEAR (rig.rawValue (paramIdVol (5)), 77.0f, 1.0e-4f); // no PARAM: kept
    EXPECT_EQ (p.uiTrack.load(), 5);
    EXPECT_EQ (p.uiPage.load(), 0);
    EXPECT_EQ (p.currentPattern.load(), 0);
    // An empty bank name falls back to the default name.
    EXPECT_EQ (p.trackBankNames[0], "ROM");
    EXPECT_EQ (p.trackBankNames[1], "Drums");
    // A mutes value of -1 cast straight to its byte would read 255.
    EXPECT_EQ (p.patternBank[127].mutes, 0);

    auto m = makeMotif();
    // The element for bank -5 ends up in pattern 0, where its length of -9 is raised to 1.
    p.getPatternCopy (*m, 0);
    EXPECT_EQ (m->tracks[0].length, 1);
    EXPECT_EQ (m->tracks[0].steps[5].note, 0);
    EXPECT_EQ (m->tracks[0].steps[5].velocity, 0.8f);
    // Step 5 was given 157 different lock targets; no more than the step has room for may be
    // counted.
    EXPECT_LE (m->tracks[0].steps[5].lockCount, kLocksPerStep);

    auto xml = p.createStateXml();
    // Unknown elements, parameters and attributes are dropped on loading and do not return in the
    // next save.
    EXPECT_EQ (xml->getChildByName ("FOO"), nullptr);
    EXPECT_EQ (xml->getChildByAttribute ("id", "no_such"), nullptr);
    EXPECT_FALSE (xml->hasAttribute ("unknown"));

    const auto once = chunkOf (p);
    ProcessorRig other;
    restore (*other.processor, once);
    EXPECT_TRUE (chunkOf (*other.processor) == once);
}

// Compares the paths under the home folder before and after restoring. Sizes are cut off, so the
// test finds new or missing files and folders, not a change inside a file that already existed.
TEST (StateXml, RestoringAStateWritesOnlyTheShortcutsItSeeds)
{
    // A home of its own: other tests of the suite write into the shared one.
    test::ScopedHome scoped;
    const auto& home = scoped.home;

    ProcessorRig rig;
    // The listing is taken after the rig is built, so whatever its construction writes is not
    // counted against the restore.
    const auto before = filesUnder (home);

    restore (*rig.processor, chunkOfText ("<ZANTO><KEYLEARN controle=\"play\" key=\"65\"/>"
                                          "<MIDILEARN encodeur=\"3\" cc=\"20\"/><SONG lignes=\"3\"/>"
                                          "<BANQUES t1=\"../../etc\"/></ZANTO>"));
    // The second restore runs with the shortcuts file already there and must add nothing either.
    restore (*rig.processor, chunkOf (*rig.processor));

    // A key binding in a state seeds the shortcuts file while none exists;
    // nothing else is written, and the bank name reaches no folder.
    const auto shortcuts = scoped.settings().getChildFile ("Shortcuts.xml");
    ASSERT_TRUE (shortcuts.existsAsFile());
    EXPECT_TRUE (shortcuts.loadFileAsString().contains ("play"));

    std::set<juce::String> expected;
    for (const auto& e : before)
        expected.insert (pathOf (e));
    // Adds the shortcuts file and each folder between it and home, as these may have been made
    // along with it; the set absorbs those that existed before. The loop ends only because the
    // settings folder lies below home.
    for (auto f = shortcuts; f != home; f = f.getParentDirectory())
        expected.insert (f.getFullPathName());

    std::set<juce::String> after;
    for (const auto& e : filesUnder (home))
        after.insert (pathOf (e));
    EXPECT_EQ (after, expected);
}

TEST (StateXml, HostChunkCarriesTheFacadeAndAbletonFlags)
{
    ProcessorRig rig;
    auto& p = *rig.processor;
    p.facadeFlag.store (true);
    p.abletonSync.store (true);
    const auto chunk = chunkOf (p);

    auto xml = ZantoAudioProcessor::readStateChunk (chunk.getData(), (int) chunk.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("facade"), 1);
    EXPECT_EQ (xml->getIntAttribute ("abl"), 1);
    EXPECT_FALSE (xml->hasAttribute ("link"));

    ProcessorRig other;
    restore (*other.processor, chunk);
    EXPECT_TRUE (other.processor->facadeFlag.load());
    EXPECT_TRUE (other.processor->abletonSync.load());

    // The other processor still has both flags on. The new chunk has neither attribute, and a
    // missing flag means off, unlike a missing PARAM, which leaves the parameter as it was.
    p.facadeFlag.store (false);
    p.abletonSync.store (false);
    restore (*other.processor, chunkOf (p));
    EXPECT_FALSE (other.processor->facadeFlag.load());
    EXPECT_FALSE (other.processor->abletonSync.load());
}

/** A chunk saved with the instance link on restores with the link running;
    one saved after it was switched off carries no flag and stops it. */
TEST (StateXml, HostChunkCarriesTheInstanceLinkFlag)
{
    test::ScopedHome home; // the running links' port files stay in this test's own folder
    ProcessorRig rig;
    auto& p = *rig.processor;
    ASSERT_TRUE (p.setLinkEnabled (true));
    const auto withLink = chunkOf (p);

    auto xml = ZantoAudioProcessor::readStateChunk (withLink.getData(), (int) withLink.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("link"), 1);

    ProcessorRig other;
    restore (*other.processor, withLink);
    // The setting and the running link are checked separately, since the setting alone would not
    // show that the link had started.
    EXPECT_TRUE (other.processor->instanceLinkEnabled);
    EXPECT_TRUE (other.processor->patternLink.isRunning());

    p.setLinkEnabled (false);
    const auto withoutLink = chunkOf (p);
    xml = ZantoAudioProcessor::readStateChunk (withoutLink.getData(), (int) withoutLink.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_FALSE (xml->hasAttribute ("link"));

    // The other processor's own link is still running here; switching it off in the first one does
    // not reach it, so it is the restore that has to stop it.
    restore (*other.processor, withoutLink);
    EXPECT_FALSE (other.processor->instanceLinkEnabled);
    EXPECT_FALSE (other.processor->patternLink.isRunning());
}

/** Mutated valid chunks: never a crash, always a consistent processor. */
TEST (StateXml, FuzzedChunksLeaveAConsistentProcessor)
{
    ProcessorRig source;
    for (int p = 0; p < 4; ++p)
        fillPattern (source.processor->patternBank[p + 1], p + 1);
    source.processor->trackBankNames[1] = "Kit";

    // The single-line form matches the layout of a host chunk, so the edits hit text like that
    // which a host hands back.
    const auto valid = source.processor->createStateXml()->toString (juce::XmlElement::TextFormat().singleLine());
    const char* hostile[] = { "nan", "-inf", "1e308", "99999999999", "-2147483648", "", "x", "-1", "1e-612903177000", "0.5" };
    const char* tokens[] = { "<MOTIF banque=\"3\">", "</MOTIF>", "<PAS i=\"2\"/>", "<PISTE i=\"1\">", "<SONG lignes=\"-4\"/>",
                             "<!DOCTYPE x>", "<", "/>", "\"", "<BANQUES t3=\"\"/>" };

    ProcessorRig rig;
    auto& p = *rig.processor;
    std::mt19937 rng (77);
    // The argument must be above zero. The text cannot run out: each round starts from the full
    // document and removes at most 5 times 200 characters.
    auto pick = [&rng] (int n) { return (int) (rng() % (uint32_t) n); };

    // The processor is kept for all rounds, so each text is applied on top of what the earlier
    // ones left, and not only to a fresh state.
    for (int c = 0; c < 2000; ++c)
    {
        juce::String text (valid);

        for (int k = 0, edits = 1 + pick (5); k < edits; ++k)
        {
            const int at = pick (text.length());

            switch (pick (4))
            {
                case 0:
                {
                    // Replaces what lies between the next two quotes. In note="60" vel="0.5", a
                    // position before the first quote swaps the 60, while one inside the 60 swaps
                    // the text between the two values and so breaks the markup. Without a second
                    // quote, end is -1 and the text stays as it is.
                    const int quote = text.indexOfChar (at, '"');
                    const int end = quote >= 0 ? text.indexOfChar (quote + 1, '"') : -1;
                    if (end > quote)
                        text = text.substring (0, quote + 1) + hostile[pick (10)] + text.substring (end);
                    break;
                }
                case 1: text = text.substring (0, at) + tokens[pick (10)] + text.substring (at); break;
                case 2: text = text.substring (0, at) + text.substring (at + 1 + pick (200)); break;
                default: text = text.substring (0, at) + juce::String::charToString ((juce::juce_wchar) (32 + pick (95))) + text.substring (at + 1); break;
            }
        }

        auto chunk = chunkOfText (text);
        // The new size runs from 0 to the full length, while the header, if it survives, still
        // gives the length of the whole text.
        if (pick (8) == 0) // a chunk cut short as well
            chunk.setSize ((size_t) pick ((int) chunk.getSize() + 1));

        restore (p, chunk);
        expectParametersInRange (p);
        // The helper's ASSERT returned only from the helper, so the loop has to be left here.
        if (HasFatalFailure())
            return;

        // What was restored saves and restores to itself.
        if (c % 50 == 0)
        {
            // Done in 40 of the 2000 rounds. The text is added to the message so that a failing
            // document can be replayed.
            const auto once = chunkOf (p);
            restore (p, once);
            ASSERT_TRUE (chunkOf (p) == once) << text;
        }
    }
}

} // namespace zanto::test

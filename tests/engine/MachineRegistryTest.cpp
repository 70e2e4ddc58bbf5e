/*
 * Compares the machine registry with hand-written tables, then builds and runs the machine behind
 * each entry. The golden table is in registry order, so a row's position is the machine index that
 * goldenChoices, factoryCases and the literal indexes in the tests refer to. Lookup tests cover
 * bad indexes, ids, family names and defaults, where the functions differ in how they treat a
 * value out of range. The last test drives each machine for 40 blocks and checks its class, its
 * output level and that the calls made while rendering allocate nothing.
 */
#include "engine/RomBank.h"
#include "engine/machines/DpBbox.h"
#include "engine/machines/DpDdrw.h"
#include "engine/machines/DpDens.h"
#include "engine/machines/DpWave.h"
#include "engine/machines/DrMetal.h"
#include "engine/machines/FmDuo.h"
#include "engine/machines/FmSweep.h"
#include "engine/machines/FmTrio.h"
#include "engine/machines/FxComp.h"
#include "engine/machines/FxDouble.h"
#include "engine/machines/FxFlange.h"
#include "engine/machines/FxPass.h"
#include "engine/machines/FxPhase.h"
#include "engine/machines/FxRing.h"
#include "engine/machines/FxVerb.h"
#include "engine/machines/GndNoise.h"
#include "engine/machines/GndNone.h"
#include "engine/machines/GndSine.h"
#include "engine/machines/MachineRegistry.h"
#include "engine/machines/Sid6581.h"
#include "engine/machines/SwEns.h"
#include "engine/machines/SwPulse.h"
#include "engine/machines/SwSaw.h"
#include "engine/machines/VoChord.h"
#include "engine/machines/VoRobo.h"
#include "engine/machines/VoRom.h"
#include "engine/machines/VoVo6.h"
#include "support/Analysis.h"
#include "support/CountingAllocator.h"
#include "support/Render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <set>
#include <vector>

using namespace zanto;

namespace
{
// The catalogue as the instrument documents it, written out by hand so that
// a slip in the registry table shows up here.
struct GoldenKnob
{
    const char* label;
    // 0 for an ordinary knob, including flagged and choice knobs, 1 for a bipolar one, 2 for an
    // unused slot. Compared directly with the registry's own kind value.
    int kind;
    int defaultValue;
    // Non-zero only on the FM frequency knobs, which use the values 1, 2 and 3.
    int flag;
    // 0 means the knob has no choice list, and the registry's choices pointer must then be null.
    int choiceCount;
    // Only the two ends of a list are kept here, to catch a shifted or cut list; goldenChoices
    // holds the full texts.
    const char* firstChoice;
    const char* lastChoice;
};

constexpr GoldenKnob P (const char* label, int def) { return { label, 0, def, 0, 0, nullptr, nullptr }; }
// The default of 64 is the centre, but a bipolar knob may start elsewhere, as PW does at 40 on the
// SID entries.
constexpr GoldenKnob B (const char* label, int def = 64) { return { label, 1, def, 0, 0, nullptr, nullptr }; }
constexpr GoldenKnob F (const char* label, int flag, int def) { return { label, 0, def, flag, 0, nullptr, nullptr }; }
// A choice knob keeps kind 0, and only its count marks it as a list. Its default is a raw knob
// value, not a choice index: WAVE on the SID entries starts at 63 with just five choices.
constexpr GoldenKnob C (const char* label, int def, int count, const char* first, const char* last)
{
    return { label, 0, def, 0, count, first, last };
}
// The empty label also makes the expected id empty, since ids are derived from labels in the
// catalogue test.
constexpr GoldenKnob U { "", 2, 0, 0, 0, nullptr, nullptr };
constexpr GoldenKnob TUNE = B ("TUNE");

struct GoldenEntry
{
    const char* id;
    const char* displayName;
    // Index into the order checked by the FamilyNames test: 0 is SW, 1 DP, and so on up to 7 for
    // DR. Rows of one family need not be adjacent, as dp_bbox at index 9 follows the FM rows.
    int family;
    GoldenKnob knobs[8];
};

// Order matters: inserting or moving a row shifts the indexes used by goldenChoices, factoryCases
// and the lookup tests. New machines therefore go at the end unless those are renumbered too.
const GoldenEntry golden[] = {
    { "sw_saw", "SW-RAMP", 0, { P ("UNIL", 0), P ("UNIW", 0), P ("UNIX", 0), U, P ("SUBX", 0), P ("SUB1", 0), P ("SUB2", 0), TUNE } },
    { "sw_pulse", "SW-PWM", 0, { P ("UNIL", 0), P ("UNIW", 0), P ("SUB1", 0), P ("SUB2", 0), B ("PW"), P ("PWAD", 0), C ("PWRS", 0, 2, "OFF", "ON"), TUNE } },
    { "sw_ens", "SW-CHOIR", 0, { P ("PCH2", 0), P ("PCH3", 0), P ("PCH4", 0), P ("WAVE", 0), B ("PW"), P ("CHRL", 0), P ("CHRW", 0), TUNE } },
    { "dp_wave", "DP-TABLE", 1, { P ("WAVE", 0), P ("WP", 0), P ("WPM", 0), C ("WPRS", 0, 2, "OFF", "ON"), C ("SYNC", 0, 3, "OFF", "PRCH"), P ("SFRQ", 0), U, TUNE } },
    { "dp_ddrw", "DP-MORPH", 1, { P ("WAV1", 0), P ("MIX", 64), P ("WAV2", 0), P ("TIME", 0), P ("BR1", 0), P ("WID", 0), P ("BR2", 0), TUNE } },
    { "dp_dens", "DP-CHOIR", 1, { P ("PCH2", 0), P ("PCH3", 0), P ("PCH4", 0), P ("WAVE", 0), U, P ("CHRL", 0), P ("CHRW", 0), TUNE } },
    { "fm_stat", "FM-DUO", 2, { F ("1FRQ", 1, 20), B ("1FIN"), P ("1ENV", 60), P ("1FB", 30), F ("2FRQ", 1, 61), P ("2VOL", 22), P ("TONE", 64), TUNE } },
    { "fm_par", "FM-TRIO", 2, { F ("1FRQ", 1, 8), P ("1ENV", 52), F ("2FRQ", 1, 20), P ("2ENV", 104), F ("3FRQ", 1, 45), P ("3ENV", 36), P ("TONE", 70), TUNE } },
    { "fm_dyn", "FM-SWEEP", 2, { F ("1FRQ", 2, 8), P ("1FEN", 84), P ("1VOL", 76), P ("1VEN", 60), F ("2FRQ", 3, 73), P ("2ENV", 100), P ("2FB", 45), TUNE } },
    { "dp_bbox", "ZO-RUZUR", 1, { P ("PTCH", 64), P ("STRT", 0), P ("REV", 0), P ("DEC", 72), P ("RTRG", 0), P ("RTIM", 0), P ("GATE", 0), P ("DAMP", 40) } },
    { "fx_thru", "FX-PASS", 3, { U, U, U, U, U, U, U, P ("INP", 64) } },
    { "fx_rev", "FX-VERB", 3, { P ("DEC", 118), P ("DAMP", 34), P ("GATE", 127), P ("MIX", 115), P ("HP", 0), P ("LP", 110), U, P ("INP", 64) } },
    { "fx_cho", "FX-DOUBLE", 3, { P ("DEL", 70), P ("DEP", 95), P ("SPD", 34), P ("MIX", 127), P ("FB", 0), P ("WID", 120), P ("LP", 127), P ("INP", 64) } },
    { "fx_dyn", "FX-COMP", 3, { P ("ATK", 6), P ("REL", 30), P ("THRS", 14), P ("MIX", 127), P ("RAT", 120), P ("GAIN", 40), P ("RMS", 0), P ("INP", 64) } },
    { "fx_ring", "FX-RING", 3, { P ("WAVE", 70), P ("EXT", 127), U, P ("MIX", 127), U, U, U, P ("INP", 64) } },
    { "fx_pha", "FX-PHASE", 3, { P ("CNTR", 40), P ("DEP", 110), P ("SPD", 26), P ("MIX", 100), P ("FB", 96), P ("WID", 127), U, P ("INP", 64) } },
    { "fx_fla", "FX-FLANGE", 3, { P ("DEL", 26), P ("DEP", 118), P ("SPD", 20), P ("MIX", 127), P ("FB", 108), P ("WID", 64), U, P ("INP", 64) } },
    { "gnd_gnd", "GND-NONE", 4, { U, U, U, U, U, U, U, U } },
    { "gnd_sin", "GND-SINE", 4, { U, U, U, U, U, U, U, TUNE } },
    { "gnd_nois", "GND-NOISE", 4, { P ("ST", 0), P ("RED", 0), C ("STON", 0, 2, "OFF", "ON"), U, U, U, U, TUNE } },
    { "sid_6581", "SID-6581", 5, { B ("PW", 40), P ("PWAD", 80), C ("PWRS", 127, 2, "OFF", "ON"), C ("WAVE", 63, 5, "TRI", "NOIS"), C ("MOD", 0, 4, "OFF", "R+S"), C ("MSRC", 0, 2, "MFRQ", "PRCH"), P ("MFRQ", 64), TUNE } },
    { "vo_vo6", "VO-VOX", 6, { P ("VOC1", 102), P ("VOC2", 28), C ("V-SW", 127, 2, "OFF", "ON"), P ("VOIC", 0), C ("CONS", 0, 21, "-", "Z"), P ("CLEN", 0), P ("CVOL", 64), TUNE } },
    { "sid_2", "SID-2", 5, { B ("PW", 40), P ("PWAD", 80), C ("PWRS", 127, 2, "OFF", "ON"), C ("WAVE", 63, 5, "TRI", "NOIS"), C ("MOD", 0, 4, "OFF", "R+S"), C ("MSRC", 0, 2, "MFRQ", "PRCH"), P ("MFRQ", 64), TUNE } },
    { "dr_metal", "DR-METAL", 7, { C ("MODL", 0, 4, "BELL", "SHRD"), P ("DEC", 90), B ("SWEP"), P ("MDEC", 78), P ("METL", 70), P ("FBK", 20), P ("COLR", 40), P ("FOLD", 0) } },
    { "vo_rom", "VO-ROM", 6, { P ("VOWL", 64), C ("MODE", 0, 6, "TABL", "VOCO"), P ("GRIT", 60), C ("VOIC", 44, 4, "1", "4"), P ("DETN", 25), P ("CHOR", 0), C ("VSEQ", 0, 5, "OFF", "5"), TUNE } },
    { "vo_robo", "VO-ROBO", 6, { P ("VOWL", 64), C ("MODE", 0, 6, "TABL", "VOCO"), P ("GRIT", 60), C ("VOIC", 44, 4, "1", "4"), C ("RTYP", 0, 3, "RING", "S&S"), P ("RBO", 64), P ("CHOR", 0), TUNE } },
    { "vo_chord", "VO-CHORD", 6, { P ("VOWL", 64), C ("MODE", 0, 6, "TABL", "VOCO"), C ("CHRD", 36, 16, "OFF", "ADD9"), C ("INVR", 0, 4, "ROOT", "3RD"), C ("RTYP", 0, 3, "RING", "S&S"), P ("RBO", 0), P ("CHOR", 0), TUNE } },
};

// Every choice list in full, middle entries included.
struct GoldenChoices
{
    // Both count from zero. { 3, 4 } is the fifth knob of the fourth row, SYNC of dp_wave, whose
    // middle text SFRQ is not covered by the first and last texts in golden.
    int entry, knob;
    std::vector<const char*> texts;
};

const GoldenChoices goldenChoices[] = {
    { 1, 6, { "OFF", "ON" } },
    { 20, 2, { "OFF", "ON" } },
    { 22, 2, { "OFF", "ON" } },
    { 3, 3, { "OFF", "ON" } },
    { 3, 4, { "OFF", "SFRQ", "PRCH" } },
    { 19, 2, { "OFF", "ON" } },
    { 20, 3, { "TRI", "SAW", "PULS", "MIX", "NOIS" } },
    { 22, 3, { "TRI", "SAW", "PULS", "MIX", "NOIS" } },
    { 20, 4, { "OFF", "RING", "SYNC", "R+S" } },
    { 22, 4, { "OFF", "RING", "SYNC", "R+S" } },
    { 20, 5, { "MFRQ", "PRCH" } },
    { 22, 5, { "MFRQ", "PRCH" } },
    { 21, 2, { "OFF", "ON" } },
    { 21, 4, { "-", "B", "D", "F", "G", "H", "J", "K", "L", "M", "N", "P", "R", "RR", "S", "SJ", "T", "TJ", "TH", "V", "Z" } },
    { 23, 0, { "BELL", "BOOM", "RING", "SHRD" } },
    { 24, 1, { "TABL", "CHOR", "ROBO", "FORM", "WSEQ", "VOCO" } },
    { 25, 1, { "TABL", "CHOR", "ROBO", "FORM", "WSEQ", "VOCO" } },
    { 26, 1, { "TABL", "CHOR", "ROBO", "FORM", "WSEQ", "VOCO" } },
    { 24, 3, { "1", "2", "3", "4" } },
    { 25, 3, { "1", "2", "3", "4" } },
    { 24, 6, { "OFF", "2", "3", "4", "5" } },
    { 25, 4, { "RING", "TUBE", "S&S" } },
    { 26, 4, { "RING", "TUBE", "S&S" } },
    { 26, 2, { "OFF", "OCT", "5TH", "MAJ", "MIN", "SUS2", "SUS4", "DIM", "AUG", "MAJ6", "MIN6", "DOM7", "MAJ7", "MIN7", "M7B5", "ADD9" } },
    { 26, 3, { "ROOT", "1ST", "2ND", "3RD" } },
};
} // namespace

TEST (MachineRegistry, MatchesTheDocumentedCatalogue)
{
    // Both sizes are fatal checks because the loop below indexes the two tables up to 26 without
    // testing bounds.
    ASSERT_EQ (std::size (golden), (size_t) 27);
    ASSERT_EQ (machineCount(), 27);
    const auto& registry = machineRegistry();

    for (int i = 0; i < 27; ++i)
    {
        const auto& g = golden[i];
        const auto& e = registry[(size_t) i];
        SCOPED_TRACE (g.id);

        EXPECT_EQ (e.id, g.id);
        EXPECT_EQ (e.displayName, g.displayName);
        EXPECT_EQ (e.family, g.family);
        EXPECT_EQ (e.legacyNumber, 0);
        EXPECT_NE (e.create, nullptr);

        for (int k = 0; k < 8; ++k)
        {
            const auto& gk = g.knobs[k];
            const auto& p = e.params[(size_t) k];
            SCOPED_TRACE ("knob " + std::to_string (k));

            const juce::String label (gk.label);
            EXPECT_EQ (p.label, label);
            // Ids are the labels in lower case, so 1FRQ gives 1frq. V-SW is the one exception: its
            // id drops the dash.
            EXPECT_EQ (p.id, label == "V-SW" ? juce::String ("vsw") : label.toLowerCase());
            EXPECT_EQ (p.kind, gk.kind);
            EXPECT_EQ (p.defaultValue, gk.defaultValue);
            EXPECT_EQ ((int) p.flag, gk.flag);
            EXPECT_EQ (p.choiceCount, gk.choiceCount);
            EXPECT_EQ (p.choices == nullptr, gk.choiceCount == 0);

            // The count and pointer checks above are not fatal, so this guard stops a wrong entry
            // from being indexed through a null pointer or past the end of its list.
            if (gk.choiceCount > 0 && p.choices != nullptr && p.choiceCount == gk.choiceCount)
            {
                EXPECT_STREQ (p.choices[0], gk.firstChoice);
                EXPECT_STREQ (p.choices[p.choiceCount - 1], gk.lastChoice);
            }
        }
    }
}

TEST (MachineRegistry, ChoiceListsReadInFull)
{
    for (const auto& g : goldenChoices)
    {
        const auto& p = machineInfo (g.entry).params[(size_t) g.knob];
        SCOPED_TRACE (machineInfo (g.entry).id + " " + p.label);
        // Must be fatal: the loop reads as many texts as the expected list holds, which would run
        // past a shorter registry list.
        ASSERT_EQ (p.choiceCount, (int) g.texts.size());

        for (size_t c = 0; c < g.texts.size(); ++c)
            EXPECT_STREQ (p.choices[c], g.texts[c]) << "choice " << c;
    }
}

TEST (MachineRegistry, IdsAreUniqueAndLabelsFitTheDisplay)
{
    std::set<juce::String> ids;

    for (const auto& e : machineRegistry())
    {
        // insert reports false in second when the id is already in the set, so the failure names
        // the later of two duplicates.
        EXPECT_TRUE (ids.insert (e.id).second) << e.id;

        for (const auto& p : e.params)
            EXPECT_LE (p.label.length(), 4) << e.id << " " << p.label;
    }
}

TEST (MachineRegistry, OutOfRangeIndexesClampOrFallBackToMachineZero)
{
    // machineInfo clamps to the nearest end: -5 gives entry 0 and 40 gives entry 26.
    // usableMachineIndex below treats the same kind of input differently and sends both sides to
    // 0, so 27 becomes 0 and not 26.
    EXPECT_EQ (machineInfo (-5).id, "sw_saw");
    EXPECT_EQ (machineInfo (40).id, "vo_chord");

    EXPECT_TRUE (isMachineIndexInvalid (-1));
    EXPECT_TRUE (isMachineIndexInvalid (27));
    EXPECT_FALSE (isMachineIndexInvalid (0));
    EXPECT_FALSE (isMachineIndexInvalid (26));

    EXPECT_EQ (usableMachineIndex (27), 0);
    EXPECT_EQ (usableMachineIndex (-1), 0);
    EXPECT_EQ (usableMachineIndex (26), 26);
    EXPECT_EQ (usableMachineIndex (17), 17);
}

TEST (MachineRegistry, FindMachineIsExactAndCaseSensitive)
{
    EXPECT_EQ (findMachine ("dp_bbox"), 9);
    EXPECT_EQ (findMachine ("DP_BBOX"), -1);
    EXPECT_EQ (findMachine (""), -1);
    EXPECT_EQ (findMachine ("sid_2"), 22);
    // A prefix shared by sid_6581 and sid_2 must not match either of them.
    EXPECT_EQ (findMachine ("sid_"), -1);

    for (int i = 0; i < 27; ++i)
        EXPECT_EQ (findMachine (golden[i].id), i);
}

TEST (MachineRegistry, FamilyNames)
{
    const char* const expected[] = { "SW", "DP", "FM", "FX", "GND", "SID", "VO", "DR" };

    for (int f = 0; f < 8; ++f)
        EXPECT_EQ (familyName (f), expected[f]);

    // One past the last family and a negative number both give the placeholder name instead of
    // reading outside the list.
    EXPECT_EQ (familyName (8), "?");
    EXPECT_EQ (familyName (-1), "?");
}

TEST (MachineRegistry, ParamDefaults)
{
    EXPECT_EQ (machineParamDefault (9, 3), 72.0f);  // DEC of ZO-RUZUR
    // A knob number outside 0 to 7 gives 0 instead of the default of the nearest knob.
    EXPECT_EQ (machineParamDefault (9, 8), 0.0f);
    EXPECT_EQ (machineParamDefault (9, -1), 0.0f);
    // This line tells fallback from clamping: UNIL of machine 0 defaults to 0, while VOWL of entry
    // 26, where machineInfo (40) lands, defaults to 64.
    EXPECT_EQ (machineParamDefault (40, 0), 0.0f);  // knob 1 of machine 0
    EXPECT_EQ (machineParamDefault (40, 7), 64.0f); // TUNE of machine 0, not of entry 26
    EXPECT_EQ (machineParamDefault (20, 0), 40.0f); // SID PW, bipolar off centre
    EXPECT_EQ (machineParamDefault (26, 2), 36.0f);
}

TEST (MachineRegistry, MachineChoiceNames)
{
    const auto names = machineChoiceNames();
    // The list is longer than the registry: 27 machines and five free slots make 32. Fatal,
    // because the lines below index up to 31.
    ASSERT_EQ (names.size(), 32);

    for (int i = 0; i < 27; ++i)
        EXPECT_EQ (names[i], golden[i].displayName);

    // The number in a free slot's name counts from one, so index 27 reads 28.
    EXPECT_EQ (names[27], "(free 28)");
    EXPECT_EQ (names[28], "(free 29)");
    EXPECT_EQ (names[29], "(free 30)");
    EXPECT_EQ (names[30], "(free 31)");
    EXPECT_EQ (names[31], "(free 32)");
}

namespace
{
// Each instantiation is a plain function with the same signature, which lets a table row hold the
// class to test for as a function pointer. The pointer form of dynamic_cast gives null on a
// mismatch instead of throwing.
template <typename T>
bool isA (const Machine* m) { return dynamic_cast<const T*> (m) != nullptr; }

// Decides what the factory test demands: plays needs audible output, silent needs exactly zero,
// and processes needs audible output from a machine that also reports itself as an effect.
enum class Sound { plays, silent, processes };

struct FactoryCase
{
    // Registry index passed to machineInfo. Two rows may share a class, as 20 and 22 both expect
    // Sid6581.
    int index;
    bool (*isItsClass) (const Machine*);
    Sound sound;
};

// Every entry builds its own class: none of them may fall back to the silent
// machine, and each one makes the sound its kind makes.
const FactoryCase factoryCases[] = {
    { 0, isA<SwSaw>, Sound::plays },       { 1, isA<SwPulse>, Sound::plays },
    { 2, isA<SwEns>, Sound::plays },       { 3, isA<DpWave>, Sound::plays },
    { 4, isA<DpDdrw>, Sound::plays },      { 5, isA<DpDens>, Sound::plays },
    { 6, isA<FmDuo>, Sound::plays },       { 7, isA<FmTrio>, Sound::plays },
    { 8, isA<FmSweep>, Sound::plays },     { 9, isA<DpBbox>, Sound::plays },
    { 10, isA<FxPass>, Sound::processes }, { 11, isA<FxVerb>, Sound::processes },
    { 12, isA<FxDouble>, Sound::processes }, { 13, isA<FxComp>, Sound::processes },
    { 14, isA<FxRing>, Sound::processes }, { 15, isA<FxPhase>, Sound::processes },
    { 16, isA<FxFlange>, Sound::processes }, { 17, isA<GndNone>, Sound::silent },
    { 18, isA<GndSine>, Sound::plays },    { 19, isA<GndNoise>, Sound::plays },
    { 20, isA<Sid6581>, Sound::plays },    { 21, isA<VoVo6>, Sound::plays },
    { 22, isA<Sid6581>, Sound::plays },    { 23, isA<DrMetal>, Sound::plays },
    { 24, isA<VoRom>, Sound::plays },      { 25, isA<VoRobo>, Sound::plays },
    { 26, isA<VoChord>, Sound::plays },
};
} // namespace

TEST (MachineRegistry, EveryEntryBuildsItsOwnMachineThatRendersWithoutAllocating)
{
    // Adding a machine without a row in factoryCases stops the build here, so an entry can't go
    // untested unnoticed.
    static_assert (std::size (factoryCases) == kNumMachines);

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;
    // 40 blocks of 256 samples are 10240 samples, about 0.21 s at 48 kHz.
    constexpr int numBlocks = 40;

    // A decaying noise burst as the FX source of the effect machines.
    std::vector<float> sourceLeft (blockSize), sourceRight (blockSize);
    std::vector<float> left (blockSize), right (blockSize);

    for (const auto& c : factoryCases)
    {
        const auto& info = machineInfo (c.index);
        SCOPED_TRACE (info.id);

        auto machine = info.create();
        ASSERT_NE (machine, nullptr);
        EXPECT_TRUE (c.isItsClass (machine.get()));
        // Checked both ways: an effect must say so, and a note-playing or silent machine must not,
        // since the render call below is chosen by this answer.
        EXPECT_EQ (machine->isEffect(), c.sound == Sound::processes);

        // Bank and prepare come before the allocation counter exists, so memory taken while
        // setting up is not counted.
        machine->setBank (romBank());
        machine->prepare (sampleRate, blockSize);

        double energy = 0.0;
        bool finite = true;
        // Declared inside the machine loop, so each machine gets the same source sequence whatever
        // ran before it. The seed must not be zero, because xorshift would then stay at zero.
        uint32_t noise = 0x12345678u;
        std::size_t allocations = 0;

        for (int b = 0; b < numBlocks; ++b)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                noise ^= noise << 13; noise ^= noise >> 17; noise ^= noise << 5;
                // The top 24 bits times 2^-23 span 0 to 2; subtracting 1 and halving gives -0.5 to
                // 0.5.
                const float x = (static_cast<float> (noise >> 8) * 1.1920929e-7f - 1.0f) * 0.5f;
                sourceLeft[(size_t) i] = x;
                // The right side is the inverse of the left, so the two channels differ and a
                // plain sum of them would cancel to silence.
                sourceRight[(size_t) i] = -x;
            }

            // Clearing per block keeps earlier output out of the energy sum, since a render may
            // add to the buffer instead of overwriting it. It also leaves the right side at zero
            // for a mono machine.
            std::fill (left.begin(), left.end(), 0.0f);
            std::fill (right.begin(), right.end(), 0.0f);

            {
                // The inner scope limits the count to the machine's own calls; filling the source
                // and measuring the output stay outside it.
                test::AllocationCounter counter;

                // All knobs are sent again before each block, so setParam is held to the
                // no-allocation rule as well.
                for (int k = 0; k < 8; ++k)
                    machine->setParam (k, machineParamDefault (c.index, k));

                machine->setTempo (120.0f);
                machine->setExternalInput (sourceLeft.data(), sourceRight.data());
                // The gate is open for blocks 0 to 19 and closed for 20 to 39, so the second half
                // also covers rendering after release. noteOff itself is not called.
                machine->setGate (b < numBlocks / 2);

                // One note for the whole run, given both as a note number and as a frequency. It
                // starts after the knobs, tempo, input and gate of the first block are set.
                if (b == 0)
                {
                    machine->setNote (57);
                    machine->noteOn (test::noteToHz (57.0f), 1.0f);
                }

                // Effect is asked before stereo, so an effect goes through processEffect whatever
                // isStereo says. Stereo is asked in each block, after the knobs are set, because
                // it can depend on them: GndNoise turns stereo with STON.
                if (machine->isEffect())
                    machine->processEffect (sourceLeft.data(), sourceRight.data(), left.data(), right.data(), blockSize);
                else if (machine->isStereo())
                    machine->renderStereo (left.data(), right.data(), blockSize);
                else
                    machine->render (left.data(), blockSize);

                allocations += counter.allocations();
            }

            for (int i = 0; i < blockSize; ++i)
            {
                // Once false, the flag stays false, so a single NaN or infinity in either channel
                // of any block fails the machine.
                finite = finite && std::isfinite (left[(size_t) i]) && std::isfinite (right[(size_t) i]);
                energy += (double) left[(size_t) i] * left[(size_t) i] + (double) right[(size_t) i] * right[(size_t) i];
            }
        }

        EXPECT_TRUE (finite);
        EXPECT_EQ (allocations, 0u);

        // Silence must be exact, with no tolerance. The other limit is a sum of squares over the
        // run: on one channel of 10240 samples, 0.001 corresponds to an RMS level of about 0.0003,
        // low enough for quiet default sounds but above rounding noise.
        if (c.sound == Sound::silent)
            EXPECT_EQ (energy, 0.0);
        else
            EXPECT_GT (energy, 1.0e-3) << "a note with the default knobs is audible";
    }
}

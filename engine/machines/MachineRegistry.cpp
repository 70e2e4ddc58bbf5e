/*
 * Builds the fixed table of machine types and answers lookups on it by index, id, family and knob.
 * Small helpers make knob descriptors, row() joins eight of them with a name, family and factory,
 * and buildRegistry() lists the rows. machineRegistry() keeps the finished table, and the other
 * lookups read it through that function, so no set-up call is needed. Indexes from outside are
 * either clamped (machineInfo) or sent to machine 0 (usableMachineIndex) before they reach the
 * array, whose subscript does no range check.
 */
#include "MachineRegistry.h"

#include "DpBbox.h"
#include "DpDdrw.h"
#include "DpDens.h"
#include "DpWave.h"
#include "DrMetal.h"
#include "FmDuo.h"
#include "FmSweep.h"
#include "FmTrio.h"
#include "FxComp.h"
#include "FxDouble.h"
#include "FxFlange.h"
#include "FxPass.h"
#include "FxPhase.h"
#include "FxRing.h"
#include "FxVerb.h"
#include "GndNoise.h"
#include "GndNone.h"
#include "GndSine.h"
#include "Sid6581.h"
#include "SwEns.h"
#include "SwPulse.h"
#include "SwSaw.h"
#include "VoChord.h"
#include "VoRobo.h"
#include "VoRom.h"
#include "VoVo6.h"

namespace zanto
{
namespace
{
// Choice texts, index 0 first. They live as long as the process.
const char* const offOn[] = { "OFF", "ON" };
const char* const syncModes[] = { "OFF", "SFRQ", "PRCH" };
// The order must match the SidWave enum in Sid6581.cpp, and the count must match the 5 that
// render() passes to knobChoiceIndex, or the panel would name a different wave from the one heard.
const char* const sidWaves[] = { "TRI", "SAW", "PULS", "MIX", "NOIS" };
// Sid6581::render() tests these by index: 1 rings, 2 syncs and 3 does both.
const char* const sidMods[] = { "OFF", "RING", "SYNC", "R+S" };
// Index 1 makes Sid6581 take its modulator frequency from syncFrequency instead of the MFRQ knob.
const char* const sidModSources[] = { "MFRQ", "PRCH" };
const char* const consonants[] = { "-", "B", "D", "F", "G", "H", "J", "K", "L", "M", "N",
                                   "P", "R", "RR", "S", "SJ", "T", "TJ", "TH", "V", "Z" };
const char* const metalModels[] = { "BELL", "BOOM", "RING", "SHRD" };
// VO-ROM, VO-ROBO and VO-CHORD share this list, so an edit shows on all three.
const char* const voiceModes[] = { "TABL", "CHOR", "ROBO", "FORM", "WSEQ", "VOCO" };
const char* const voiceCounts[] = { "1", "2", "3", "4" };
const char* const vowelSequences[] = { "OFF", "2", "3", "4", "5" };
const char* const roboTypes[] = { "RING", "TUBE", "S&S" };
const char* const chords[] = { "OFF", "OCT", "5TH", "MAJ", "MIN", "SUS2", "SUS4", "DIM",
                               "AUG", "MAJ6", "MIN6", "DOM7", "MAJ7", "MIN7", "M7B5", "ADD9" };
const char* const inversions[] = { "ROOT", "1ST", "2ND", "3RD" };

// The four shapes of a knob descriptor. A knob's id is its label in lower
// case without the hyphen (V-SW is "vsw").
MachineParamInfo knob (const char* label, int defaultValue)
{
    MachineParamInfo p;
    // The id follows the label, so relabelling a knob changes its id too. Ids such as "tune" and
    // "wave" recur across machines and identify a knob only together with its machine.
    p.id = juce::String (label).toLowerCase().removeCharacters ("-");
    p.label = label;
    p.defaultValue = defaultValue;
    return p;
}

// N is deduced from the array, so the count cannot drift from the texts. The default is still a
// knob value and not a choice index: PWRS on SID-6581 has two choices and defaults to 127.
template <int N>
MachineParamInfo knob (const char* label, int defaultValue, const char* const (&choices)[N])
{
    auto p = knob (label, defaultValue);
    // Only the pointer is stored, so the array must outlive the registry; a local array would
    // leave it dangling.
    p.choices = choices;
    p.choiceCount = N;
    return p;
}

// Only the kind differs from a plain knob; the value stays on the 0..127 scale. PW at 40 on the
// SID rows therefore starts 24 below the centre.
MachineParamInfo bipolar (const char* label, int defaultValue = 64)
{
    auto p = knob (label, defaultValue);
    p.kind = kKnobBipolar;
    return p;
}

// Fills a position so that later knobs keep their numbers: in SW-RAMP, position 3 is unused and
// SUBX stays knob 4.
MachineParamInfo unused()
{
    MachineParamInfo p;
    p.kind = kKnobUnused;
    return p;
}

// The default is the raw knob value, before the flag's conversion. On FM-SWEEP, 1FRQ at 8 in
// eighths reads 1, and 2FRQ at 73 on the exponential scale reads 2^(9/16), about 1.48.
MachineParamInfo flagged (const char* label, MachineKnobFlag flag, int defaultValue)
{
    auto p = knob (label, defaultValue);
    p.flag = flag;
    return p;
}

MachineParamInfo tune() { return bipolar ("TUNE"); }

// Each instantiation is a plain function whose address fits MachineFactory. It passes no
// constructor arguments, so a class that needs some gets its own function, as Sid6581 does below.
template <typename MachineClass>
std::unique_ptr<Machine> make() { return std::make_unique<MachineClass>(); }

// The two SID entries share one class: the plain chip, and the chip with its
// analog stage, drift and lo-fi resampler.
std::unique_ptr<Machine> makeSid6581() { return std::make_unique<Sid6581> (SidConfig {}); }
// With all three options on, the Sid6581 constructor computes 4 | 2 | 1 = 7 and takes its default
// case, the kernels with every stage compiled in.
std::unique_ptr<Machine> makeSid2() { return std::make_unique<Sid6581> (SidConfig { true, true, true }); }

// The position in params is the knob number the machine reads: Sid6581 takes its wave from
// knobValues[3], so WAVE has to be the fourth descriptor of its rows. Reordering knobs changes the
// sound as well as the page.
MachineInfo row (const char* id, const char* displayName, MachineFamily family, MachineFactory create,
                 std::array<MachineParamInfo, 8> params)
{
    MachineInfo info;
    info.id = id;
    info.displayName = displayName;
    info.family = family;
    info.legacyNumber = 0;
    info.params = std::move (params);
    info.create = create;
    return info;
}

// One row per entry, in stored index order.
std::array<MachineInfo, kNumMachines> buildRegistry()
{
    // A row's position is its index; the numbers in the comments set nothing. Inserting or
    // removing a row shifts all later indexes, so new machines go at the end, together with a
    // larger kNumMachines. Too many rows fail to compile, but too few compile and leave default
    // entries with an empty id and a null factory, which isUsable() rejects.
    return { {
        /*  0 */ row ("sw_saw", "SW-RAMP", kFamilySw, make<SwSaw>,
                      { knob ("UNIL", 0), knob ("UNIW", 0), knob ("UNIX", 0), unused(), knob ("SUBX", 0), knob ("SUB1", 0), knob ("SUB2", 0), tune() }),
        /*  1 */ row ("sw_pulse", "SW-PWM", kFamilySw, make<SwPulse>,
                      { knob ("UNIL", 0), knob ("UNIW", 0), knob ("SUB1", 0), knob ("SUB2", 0), bipolar ("PW"), knob ("PWAD", 0), knob ("PWRS", 0, offOn), tune() }),
        /*  2 */ row ("sw_ens", "SW-CHOIR", kFamilySw, make<SwEns>,
                      { knob ("PCH2", 0), knob ("PCH3", 0), knob ("PCH4", 0), knob ("WAVE", 0), bipolar ("PW"), knob ("CHRL", 0), knob ("CHRW", 0), tune() }),
        /*  3 */ row ("dp_wave", "DP-TABLE", kFamilyDp, make<DpWave>,
                      { knob ("WAVE", 0), knob ("WP", 0), knob ("WPM", 0), knob ("WPRS", 0, offOn), knob ("SYNC", 0, syncModes), knob ("SFRQ", 0), unused(), tune() }),
        /*  4 */ row ("dp_ddrw", "DP-MORPH", kFamilyDp, make<DpDdrw>,
                      { knob ("WAV1", 0), knob ("MIX", 64), knob ("WAV2", 0), knob ("TIME", 0), knob ("BR1", 0), knob ("WID", 0), knob ("BR2", 0), tune() }),
        /*  5 */ row ("dp_dens", "DP-CHOIR", kFamilyDp, make<DpDens>,
                      { knob ("PCH2", 0), knob ("PCH3", 0), knob ("PCH4", 0), knob ("WAVE", 0), unused(), knob ("CHRL", 0), knob ("CHRW", 0), tune() }),
        /*  6 */ row ("fm_stat", "FM-DUO", kFamilyFm, make<FmDuo>,
                      { flagged ("1FRQ", kFlagRatio, 20), bipolar ("1FIN"), knob ("1ENV", 60), knob ("1FB", 30), flagged ("2FRQ", kFlagRatio, 61), knob ("2VOL", 22), knob ("TONE", 64), tune() }),
        /*  7 */ row ("fm_par", "FM-TRIO", kFamilyFm, make<FmTrio>,
                      { flagged ("1FRQ", kFlagRatio, 8), knob ("1ENV", 52), flagged ("2FRQ", kFlagRatio, 20), knob ("2ENV", 104), flagged ("3FRQ", kFlagRatio, 45), knob ("3ENV", 36), knob ("TONE", 70), tune() }),
        /*  8 */ row ("fm_dyn", "FM-SWEEP", kFamilyFm, make<FmSweep>,
                      { flagged ("1FRQ", kFlagEighths, 8), knob ("1FEN", 84), knob ("1VOL", 76), knob ("1VEN", 60), flagged ("2FRQ", kFlagExponential, 73), knob ("2ENV", 100), knob ("2FB", 45), tune() }),
        /*  9 */ row ("dp_bbox", "ZO-RUZUR", kFamilyDp, make<DpBbox>,
                      { knob ("PTCH", 64), knob ("STRT", 0), knob ("REV", 0), knob ("DEC", 72), knob ("RTRG", 0), knob ("RTIM", 0), knob ("GATE", 0), knob ("DAMP", 40) }),
        /* 10 */ row ("fx_thru", "FX-PASS", kFamilyFx, make<FxPass>,
                      { unused(), unused(), unused(), unused(), unused(), unused(), unused(), knob ("INP", 64) }),
        /* 11 */ row ("fx_rev", "FX-VERB", kFamilyFx, make<FxVerb>,
                      { knob ("DEC", 118), knob ("DAMP", 34), knob ("GATE", 127), knob ("MIX", 115), knob ("HP", 0), knob ("LP", 110), unused(), knob ("INP", 64) }),
        /* 12 */ row ("fx_cho", "FX-DOUBLE", kFamilyFx, make<FxDouble>,
                      { knob ("DEL", 70), knob ("DEP", 95), knob ("SPD", 34), knob ("MIX", 127), knob ("FB", 0), knob ("WID", 120), knob ("LP", 127), knob ("INP", 64) }),
        /* 13 */ row ("fx_dyn", "FX-COMP", kFamilyFx, make<FxComp>,
                      { knob ("ATK", 6), knob ("REL", 30), knob ("THRS", 14), knob ("MIX", 127), knob ("RAT", 120), knob ("GAIN", 40), knob ("RMS", 0), knob ("INP", 64) }),
        /* 14 */ row ("fx_ring", "FX-RING", kFamilyFx, make<FxRing>,
                      { knob ("WAVE", 70), knob ("EXT", 127), unused(), knob ("MIX", 127), unused(), unused(), unused(), knob ("INP", 64) }),
        /* 15 */ row ("fx_pha", "FX-PHASE", kFamilyFx, make<FxPhase>,
                      { knob ("CNTR", 40), knob ("DEP", 110), knob ("SPD", 26), knob ("MIX", 100), knob ("FB", 96), knob ("WID", 127), unused(), knob ("INP", 64) }),
        /* 16 */ row ("fx_fla", "FX-FLANGE", kFamilyFx, make<FxFlange>,
                      { knob ("DEL", 26), knob ("DEP", 118), knob ("SPD", 20), knob ("MIX", 127), knob ("FB", 108), knob ("WID", 64), unused(), knob ("INP", 64) }),
        /* 17 */ row ("gnd_gnd", "GND-NONE", kFamilyGnd, make<GndNone>,
                      { unused(), unused(), unused(), unused(), unused(), unused(), unused(), unused() }),
        /* 18 */ row ("gnd_sin", "GND-SINE", kFamilyGnd, make<GndSine>,
                      { unused(), unused(), unused(), unused(), unused(), unused(), unused(), tune() }),
        /* 19 */ row ("gnd_nois", "GND-NOISE", kFamilyGnd, make<GndNoise>,
                      { knob ("ST", 0), knob ("RED", 0), knob ("STON", 0, offOn), unused(), unused(), unused(), unused(), tune() }),
        /* 20 */ row ("sid_6581", "SID-6581", kFamilySid, makeSid6581,
                      { bipolar ("PW", 40), knob ("PWAD", 80), knob ("PWRS", 127, offOn), knob ("WAVE", 63, sidWaves), knob ("MOD", 0, sidMods), knob ("MSRC", 0, sidModSources), knob ("MFRQ", 64), tune() }),
        /* 21 */ row ("vo_vo6", "VO-VOX", kFamilyVo, make<VoVo6>,
                      { knob ("VOC1", 102), knob ("VOC2", 28), knob ("V-SW", 127, offOn), knob ("VOIC", 0), knob ("CONS", 0, consonants), knob ("CLEN", 0), knob ("CVOL", 64), tune() }),
        /* 22 */ row ("sid_2", "SID-2", kFamilySid, makeSid2,
                      { bipolar ("PW", 40), knob ("PWAD", 80), knob ("PWRS", 127, offOn), knob ("WAVE", 63, sidWaves), knob ("MOD", 0, sidMods), knob ("MSRC", 0, sidModSources), knob ("MFRQ", 64), tune() }),
        /* 23 */ row ("dr_metal", "DR-METAL", kFamilyDr, make<DrMetal>,
                      { knob ("MODL", 0, metalModels), knob ("DEC", 90), bipolar ("SWEP"), knob ("MDEC", 78), knob ("METL", 70), knob ("FBK", 20), knob ("COLR", 40), knob ("FOLD", 0) }),
        /* 24 */ row ("vo_rom", "VO-ROM", kFamilyVo, make<VoRom>,
                      { knob ("VOWL", 64), knob ("MODE", 0, voiceModes), knob ("GRIT", 60), knob ("VOIC", 44, voiceCounts), knob ("DETN", 25), knob ("CHOR", 0), knob ("VSEQ", 0, vowelSequences), tune() }),
        /* 25 */ row ("vo_robo", "VO-ROBO", kFamilyVo, make<VoRobo>,
                      { knob ("VOWL", 64), knob ("MODE", 0, voiceModes), knob ("GRIT", 60), knob ("VOIC", 44, voiceCounts), knob ("RTYP", 0, roboTypes), knob ("RBO", 64), knob ("CHOR", 0), tune() }),
        /* 26 */ row ("vo_chord", "VO-CHORD", kFamilyVo, make<VoChord>,
                      { knob ("VOWL", 64), knob ("MODE", 0, voiceModes), knob ("CHRD", 36, chords), knob ("INVR", 0, inversions), knob ("RTYP", 0, roboTypes), knob ("RBO", 0), knob ("CHOR", 0), tune() }),
    } };
}

bool isUsable (const MachineInfo& info) noexcept
{
    return info.create != nullptr && info.legacyNumber == 0;
}
} // namespace

const std::array<MachineInfo, kNumMachines>& machineRegistry()
{
    // A function-local static is built once, on first use, even when threads race. It also works
    // when another file's static initialiser asks for it, where a namespace-scope table might not
    // exist yet.
    static const auto registry = buildRegistry();
    return registry;
}

int machineCount() noexcept
{
    return kNumMachines;
}

const MachineInfo& machineInfo (int index)
{
    // The clamp comes before the cast, since a negative index cast to size_t would become huge.
    // Index 40 gives entry 26 here, while usableMachineIndex (40) gives 0.
    return machineRegistry()[(size_t) juce::jlimit (0, kNumMachines - 1, index)];
}

bool isMachineIndexInvalid (int index) noexcept
{
    return index < 0 || index >= kNumMachines;
}

int usableMachineIndex (int index)
{
    // The range test must come first, because the subscript below relies on it. Free choices such
    // as 27 end here and play machine 0.
    if (isMachineIndexInvalid (index))
        return 0;

    return isUsable (machineRegistry()[(size_t) index]) ? index : 0;
}

// The comparison is case-sensitive, so "SW_SAW" finds nothing. Callers must handle -1 themselves;
// usableMachineIndex() would turn it into machine 0.
int findMachine (const juce::String& id)
{
    const auto& registry = machineRegistry();

    for (size_t i = 0; i < registry.size(); ++i)
        if (registry[i].id == id)
            return (int) i;

    return -1;
}

juce::String familyName (int family)
{
    // The order follows the MachineFamily values, and the literal 8 below must grow with the list.
    static const char* const names[] = { "SW", "DP", "FM", "FX", "GND", "SID", "VO", "DR" };
    return family >= 0 && family < 8 ? names[family] : "?";
}

float machineParamDefault (int machine, int knob)
{
    if (knob < 0 || knob > 7)
        return 0.0f;

    // An unusable machine yields machine 0's defaults, not zeros: machine 30 with knob 7 gives 64,
    // the TUNE centre of SW-RAMP.
    return (float) machineInfo (usableMachineIndex (machine)).params[(size_t) knob].defaultValue;
}

juce::StringArray machineChoiceNames()
{
    juce::StringArray names;

    // A name's position in the list is the machine index, so an unusable entry is marked with its
    // legacy number and kept; skipping it would shift the names after it.
    for (const auto& info : machineRegistry())
        names.add (isUsable (info) ? info.displayName
                                   : info.displayName + " (M" + juce::String (info.legacyNumber) + ")");

    // Pads the list to the full choice range. The printed number counts from 1, so index 27 reads
    // "(free 28)" and index 31 "(free 32)".
    for (int i = kNumMachines; i < kNumMachineChoices; ++i)
        names.add ("(free " + juce::String (i + 1) + ")");

    return names;
}

} // namespace zanto

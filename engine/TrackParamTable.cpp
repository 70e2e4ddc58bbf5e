/*
 * Builds tables of pointers to one track's atomic values, taken either from the host's parameter
 * tree by identifier or from a TrackParamValues object. Both binders fill the same layout, so a
 * reader of the table need not know which source it has. Identifiers are resolved only while
 * binding. A table owns nothing, so the tree or the values object must outlive it.
 */
#include "TrackParamTable.h"

#include "ParamSlots.h"
#include "machines/MachineRegistry.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace zanto
{
namespace
{
// Order must match the Named enum: bindTrackParameters pairs entry i with named[i], so a swapped
// pair would silently bind the wrong parameter.
const char* const namedSuffixes[TrackParamTable::kNumNamed] = {
    "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8",
    "atk", "hold", "dec", "rel", "dist", "vol", "pan", "port",
    "lev",
    "base", "wdth", "hpq", "lpq", "fatk", "fdec", "bofs", "wofs",
    "eqf", "eqg", "srr", "dtim", "dsnd", "dfb", "dbas", "dwid"
};

// Host defaults of the AMP, FLTR and FX pages (slots 8..31); the LFO pages
// default to 0.
constexpr float pageDefaults[24] = {
    0.0f, 0.0f, 100.0f, 64.0f, 0.0f, 100.0f, 0.0f, 0.0f,  // atk hold dec rel dist vol pan port
    0.0f, 127.0f, 0.0f, 0.0f, 0.0f, 64.0f, 0.0f, 0.0f,    // base wdth hpq lpq fatk fdec bofs wofs
    64.0f, 0.0f, 0.0f, 64.0f, 0.0f, 40.0f, 0.0f, 127.0f   // eqf eqg srr dtim dsnd dfb dbas dwid
};

// Which page slot a named pointer shares its value with, -1 for "lev".
int slotOfNamed (int named) noexcept
{
    if (named < TrackParamTable::kLev)
        return named;

    if (named == TrackParamTable::kLev)
        return -1;

    // "lev" takes index 16 but no slot, so later names sit one lower: base 17 maps to slot 16,
    // dwid 32 to slot 31.
    return named - 1;
}
} // namespace

const char* trackParamSuffix (int named) noexcept
{
    return named >= 0 && named < TrackParamTable::kNumNamed ? namedSuffixes[named] : "";
}

TrackParamTable bindTrackParameters (const juce::AudioProcessorValueTreeState& tree, int track)
{
    TrackParamTable table;

    for (int i = 0; i < TrackParamTable::kNumNamed; ++i)
        table.named[(size_t) i] = tree.getRawParameterValue (trackPrefix (track) + namedSuffixes[i]);

    for (int s = 0; s < TrackParamTable::kNumSlots; ++s)
    {
        const auto id = paramId (track, s / kKnobsPerPage, s % kKnobsPerPage);
        // An empty identifier leaves the pointer null, and read() then gives its fallback.
        table.slots[(size_t) s] = id.isEmpty() ? nullptr : tree.getRawParameterValue (id);
    }

    for (int a = 0; a < TrackParamTable::kNumAssigns; ++a)
    {
        const auto id = assignParamId (track, a);
        table.assigns[(size_t) a] = id.isEmpty() ? nullptr : tree.getRawParameterValue (id);
    }

    return table;
}

//==============================================================================
TrackParamValues::TrackParamValues()
{
    // Relaxed order is enough here and in the setters, as each value stands alone and publishes no
    // other data.
    for (int s = 0; s < TrackParamTable::kNumSlots; ++s)
        slots[(size_t) s].store (defaultSlotValue (s), std::memory_order_relaxed);

    level.store (kDefaultLevel, std::memory_order_relaxed);

    for (int a = 0; a < TrackParamTable::kNumAssigns; ++a)
        assigns[(size_t) a].store (defaultAssignValue (a), std::memory_order_relaxed);
}

// Slots out of range are ignored.
void TrackParamValues::setSlot (int slot, float v) noexcept
{
    if (slot >= 0 && slot < TrackParamTable::kNumSlots)
        slots[(size_t) slot].store (v, std::memory_order_relaxed);
}

void TrackParamValues::setAssign (int assignment, float v) noexcept
{
    if (assignment >= 0 && assignment < TrackParamTable::kNumAssigns)
        assigns[(size_t) assignment].store (v, std::memory_order_relaxed);
}

float TrackParamValues::defaultSlotValue (int slot)
{
    if (slot >= 0 && slot < kKnobsPerPage)
        return machineParamDefault (0, slot);

    // The table starts at slot 8, hence the offset: slot 11 (rel) reads entry 3, which is 64.
    if (slot >= kKnobsPerPage && slot < 4 * kKnobsPerPage)
        return pageDefaults[slot - kKnobsPerPage];

    // Slots outside 0..55 end here too.
    return 0.0f;
}

float TrackParamValues::defaultAssignValue (int assignment) noexcept
{
    // Both key-tracking switches start on.
    return assignment == kAssignHpf || assignment == kAssignLpf ? 1.0f : 0.0f;
}

// The pointers lead into the object itself, so named[17] and slots[16] share one address and a
// setSlot (16, v) shows through both.
TrackParamTable bindTrackValues (TrackParamValues& values) noexcept
{
    TrackParamTable table;

    for (int i = 0; i < TrackParamTable::kNumNamed; ++i)
    {
        const int slot = slotOfNamed (i);
        table.named[(size_t) i] = slot < 0 ? &values.level : &values.slots[(size_t) slot];
    }

    for (int s = 0; s < TrackParamTable::kNumSlots; ++s)
        table.slots[(size_t) s] = &values.slots[(size_t) s];

    for (int a = 0; a < TrackParamTable::kNumAssigns; ++a)
        table.assigns[(size_t) a] = &values.assigns[(size_t) a];

    return table;
}

} // namespace zanto

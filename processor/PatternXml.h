#pragma once

#include "PatternLocks.h"
#include "XmlText.h"

#include "engine/Motif.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace zanto
{

/*  One pattern as one MOTIF element of the state XML, and back.

    The writer leaves out what equals the default, so an untouched track or
    step costs little text; the reader starts from the empty pattern and
    fills in what the element holds. Every attribute read is clamped into
    its field's range, a missing one takes the field's default, unknown
    elements and attributes are ignored, and list pieces or elements that
    name no track, step or slot are skipped. Nothing here fails or reports.

    Integers are read with saturation: a number too large for an int reads
    as the largest int and is then clamped like any other value, so a
    hostile "999999999999" never wraps around into range. Floating-point
    attributes that are not finite read as their field's default.

    These are pure functions of their arguments, free of the processor, so
    they can be tested and fuzzed alone. Message thread (they allocate).
    A KIT element of an older document fills a LegacyKit record (the
    per-pattern sound that the state reader converts).
*/

/** Appends one MOTIF element for pattern (bank index 0..127) to parent. */
void createPatternXml (juce::XmlElement& parent, const Motif& pattern, int index);

/** The same MOTIF element streamed as text, byte for byte what
    createPatternXml's element writes on one line. */
void writePatternText (XmlTextWriter& writer, const Motif& pattern, int index);

/** Replaces target by the pattern the MOTIF element describes. With a kit
    record, a KIT element is read into it (and sets its present flag);
    without one, KIT is ignored. The element's tag is not checked. */
void applyPatternXml (const juce::XmlElement& element, Motif& target, LegacyKit* kit);

/** Reads a "son" list ("slot:value slot:value ...") into target's
    pattern-level locks: sets bits and values, clears nothing. Slots outside
    0..426 and the kit level (342) are ignored; values are clamped to 0..1. */
void parseParamList (const juce::String& text, Motif& target);

/** Resets all 128 entries of bank to the empty pattern, makes kits 128
    zeroed records, then reads every MOTIF child of state in document order
    into the entry named by its "banque" (clamped to 0..127); a later MOTIF
    with the same index replaces an earlier one. */
void readPatternElements (const juce::XmlElement& state, Motif* bank, std::vector<LegacyKit>& kits);

/** readPatternElements for the MOTIF elements an XmlTextReader holds (its
    roots, in the order read), with the same result as for their tree. */
void readPatternText (const XmlTextReader& reader, Motif* bank, std::vector<LegacyKit>& kits);

//==============================================================================
// Attribute readers shared with the state XML.

/** The integer of a text as the framework reads it (leading blanks, a sign,
    then digits; no digits reads 0), saturated to the int range. */
int parseIntSaturated (juce::StringRef text) noexcept;

/** The floating-point number of a text as the framework reads it, safe
    against exponents of any length (which read as infinite or zero). */
double parseDoubleSafely (const juce::String& text);

/** Attribute name as an integer clamped to lo..hi; fallback when missing. */
int readIntAttribute (const juce::XmlElement& element, juce::StringRef name, int fallback, int lo, int hi);

} // namespace zanto

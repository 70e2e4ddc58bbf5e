/*
 * Converts patterns to and from MOTIF elements, both as an element tree and as plain text, with
 * one set of templates for the two forms. On the way out writePattern drives a TreeOut or a
 * TextOut and leaves out many values that equal their default. On the way in readBank or
 * applyPatternXml leads to readPattern, which resets the pattern first and then fills in what the
 * document holds, limiting numbers to the range of their field. Writer and reader therefore have
 * to agree on the defaults: a value the writer omits must be the one the reader supplies.
 */
#include "PatternXml.h"

#include "engine/ParamSlots.h"

#include <cmath>
#include <limits>
#include <optional>

namespace zanto
{
namespace
{
// The writer omits this swing and the reader falls back to it, so both must use the same constant.
constexpr int kDefaultSwing = 50;
constexpr int kLegacyPageValues = kNumPageSlots;    // "cases": slots 0..335
constexpr int kLegacyAssignValues = kNumTracks * kAssignsPerTrack; // "assign": slots 343..426

bool isFinite (double v) noexcept { return std::isfinite (v); }

//==============================================================================
// The readers below work on either kind of element: a framework tree (preset
// files, the editor's copies, any state the fast reader declines) or a node
// of an XmlTextReader (the host state). These overloads are all they ask of one.

bool hasAttribute (const juce::XmlElement& e, const char* name) { return e.hasAttribute (name); }
juce::String textAttribute (const juce::XmlElement& e, const char* name) { return e.getStringAttribute (name); }
// Goes through parseIntSaturated so that a text with too many digits ends at the int limit instead
// of overflowing.
int intAttribute (const juce::XmlElement& e, const char* name) { return parseIntSaturated (e.getStringAttribute (name)); }
double doubleAttribute (const juce::XmlElement& e, const char* name) { return parseDoubleSafely (e.getStringAttribute (name)); }
// Returns a pointer where the overload for TextElement returns an optional. The templates only
// test the result and dereference it, which works for both.
const juce::XmlElement* firstChild (const juce::XmlElement& e, const char* tag) { return e.getChildByName (tag); }

template <typename Fn>
void forEachChild (const juce::XmlElement& e, const char* tag, Fn&& fn)
{
    for (auto* child : e.getChildWithTagNameIterator (tag))
        fn (*child);
}

// A small handle that is passed by value. It borrows the reader, which must outlive it, as must
// the text that its spans point into.
struct TextElement
{
    const XmlTextReader* reader;
    int node;

    const XmlTextReader::Span* find (const char* name) const { return reader->findAttribute (node, name); }
};

bool hasAttribute (const TextElement& e, const char* name) { return e.find (name) != nullptr; }

// Copies the bytes of the span, which is bounded by its end pointer. A missing attribute gives an
// empty string, as with the tree overload.
juce::String textAttribute (const TextElement& e, const char* name)
{
    const auto* v = e.find (name);
    return v != nullptr ? juce::String (juce::CharPointer_UTF8 (v->begin), juce::CharPointer_UTF8 (v->end)) : juce::String();
}

// parseIntSaturated on the value where it lies (the reader lets through
// printable ASCII only, so the framework's white space is the ASCII one).
int intAttribute (const TextElement& e, const char* name)
{
    // Has to give the same result as parseIntSaturated, or one document would read differently
    // from the tree and from the text.
    const auto* v = e.find (name);
    if (v == nullptr)
        return 0;

    const char* p = v->begin;
    while (p < v->end && (*p == ' ' || (*p >= 9 && *p <= 13)))
        ++p;

    bool negative = false;
    if (p < v->end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';

    // One more than the largest int, so that the magnitude of the smallest int fits: "-2147483648"
    // reads exactly, while "2147483648" is clamped to 2147483647.
    constexpr int64_t limit = (int64_t) std::numeric_limits<int>::max() + 1;
    int64_t magnitude = 0;

    // Stops at the first character that is no digit, so "12abc" reads 12 and a text without digits
    // reads 0. Capping on each round keeps the product far inside 64 bits.
    for (; p < v->end && *p >= '0' && *p <= '9'; ++p)
        magnitude = juce::jmin (limit, magnitude * 10 + (int64_t) (*p - '0'));

    const int64_t value = negative ? -magnitude : magnitude;
    return (int) juce::jlimit ((int64_t) std::numeric_limits<int>::min(), (int64_t) std::numeric_limits<int>::max(), value);
}

double doubleAttribute (const TextElement& e, const char* name)
{
    const auto* v = e.find (name);
    if (v == nullptr)
        return 0.0;

    // An exponent goes the framework's way through parseDoubleSafely; a plain
    // number is read where it lies, by the same framework reader, which
    // stops at the closing quote as it would at the end of the string.
    for (const char* p = v->begin; p < v->end; ++p)
        if (*p == 'e' || *p == 'E')
            return parseDoubleSafely (textAttribute (e, name));

    return juce::CharacterFunctions::getDoubleValue (juce::CharPointer_UTF8 (v->begin));
}

std::optional<TextElement> firstChild (const TextElement& e, const char* tag)
{
    const int child = e.reader->findChild (e.node, tag);
    return child >= 0 ? std::optional<TextElement> (TextElement { e.reader, child }) : std::nullopt;
}

template <typename Fn>
void forEachChild (const TextElement& e, const char* tag, Fn&& fn)
{
    for (int c = e.reader->node (e.node).firstChild; c >= 0; c = e.reader->node (c).nextSibling)
        if (e.reader->node (c).tag.is (tag))
            fn (TextElement { e.reader, c });
}

// The fallback is for a missing attribute only. One that is present but unreadable counts as 0 and
// is then clamped, so note="x" reads 0 and not 60.
template <typename Element>
int readInt (const Element& e, const char* name, int fallback, int lo, int hi)
{
    return juce::jlimit (lo, hi, hasAttribute (e, name) ? intAttribute (e, name) : fallback);
}

// A floating-point attribute: missing or not finite reads fallback, then the
// clamp. The clamp happens in double, so a huge value never reaches an
// out-of-range float conversion.
template <typename Element>
float readFloatAttribute (const Element& e, const char* name, float fallback, float lo, float hi)
{
    // The fallback is returned without a clamp, so callers must pass one that already lies between
    // lo and hi.
    if (! hasAttribute (e, name))
        return fallback;

    const double v = doubleAttribute (e, name);

    if (! isFinite (v))
        return fallback;

    return (float) juce::jlimit ((double) lo, (double) hi, v);
}

// "any non-zero value reads 1"
template <typename Element>
bool readFlagAttribute (const Element& e, const char* name, bool fallback)
{
    if (! hasAttribute (e, name))
        return fallback;

    return intAttribute (e, name) != 0;
}

// A normalised value of a KIT list: not finite or negative reads 0, above 1 reads 1.
float legacyValue (const juce::String& text)
{
    const double v = parseDoubleSafely (text);
    return isFinite (v) && v > 0.0 ? (float) juce::jmin (1.0, v) : 0.0f;
}

// Runs of separators make no empty pieces. In lists read by position a gap therefore closes up:
// "1,,3" puts 3 at index 1.
juce::StringArray splitPieces (const juce::String& text, const char* separators)
{
    juce::StringArray pieces;
    pieces.addTokens (text, separators, {});
    pieces.removeEmptyStrings();
    return pieces;
}

// Has no range check of its own; the caller must keep slot within 0..kMotifLockSlots - 1.
bool isLocked (const Motif& m, int slot) noexcept
{
    return (m.lockBits[slot / 64] >> (slot % 64)) & 1u;
}

// The default has swing on the odd step indices: off, on, off, on. A track that matches is written
// without "swingpas", and readTrack then leaves the flags as initMotif set them.
bool hasDefaultSwingSteps (const Piste& track) noexcept
{
    for (int i = 0; i < kStepsPerPiste; ++i)
        if (track.swingSteps[i] != ((i % 2) != 0))
            return false;

    return true;
}

bool hasDefaultArpRhythm (const Piste& track) noexcept
{
    // Length 8, all gates open and no offsets, the same values that readTrack and readArp fall
    // back to.
    if (track.arpLength != 8)
        return false;

    for (int i = 0; i < kArpSteps; ++i)
        if (! track.arpGates[i] || track.arpOffsets[i] != 0)
            return false;

    return true;
}

// These numbers mirror the defaults in readTrack. Changing one place alone would make an omitted
// ARP element come back with other settings.
bool hasDefaultArp (const Piste& track) noexcept
{
    return track.arpActiveMode == 0 && track.arpMode == 1 && track.arpSpeed == 6 && track.arpOrder == 1
        && track.arpRange == 64 && track.arpJump == 0
        && track.arpTrigAmp && track.arpTrigFilter && track.arpTrigLfo
        && hasDefaultArpRhythm (track);
}

//==============================================================================
/** The element and attribute names the writer uses, made once: an
    Identifier built from text looks its name up in the framework's shared
    string pool, which a full state would otherwise do some 200 000 times. */
struct XmlNames
{
    const juce::Identifier tagArp { "ARP" };
    const juce::Identifier tagMotif { "MOTIF" };
    const juce::Identifier tagPas { "PAS" };
    const juce::Identifier tagPiste { "PISTE" };
    const juce::Identifier tagVerrou { "VERROU" };
    const juce::Identifier tagVerrous { "VERROUS" };
    const juce::Identifier accent { "accent" };
    const juce::Identifier amp { "amp" };
    const juce::Identifier arme { "arme" };
    const juce::Identifier banque { "banque" };
    const juce::Identifier cible { "cible" };
    const juce::Identifier cond { "cond" };
    const juce::Identifier coupes { "coupes" };
    const juce::Identifier decal { "decal" };
    const juce::Identifier filtre { "filtre" };
    const juce::Identifier i { "i" };
    const juce::Identifier lfo { "lfo" };
    const juce::Identifier longueur { "longueur" };
    const juce::Identifier machines { "machines" };
    const juce::Identifier micro { "micro" };
    const juce::Identifier mode { "mode" };
    const juce::Identifier mute { "mute" };
    const juce::Identifier mutes { "mutes" };
    const juce::Identifier note { "note" };
    const juce::Identifier octaves { "octaves" };
    const juce::Identifier prob { "prob" };
    const juce::Identifier ratch { "ratch" };
    const juce::Identifier ref { "ref" };
    const juce::Identifier rlen { "rlen" };
    const juce::Identifier saut { "saut" };
    const juce::Identifier sens { "sens" };
    const juce::Identifier slide { "slide" };
    const juce::Identifier son { "son" };
    const juce::Identifier spd { "spd" };
    const juce::Identifier swing { "swing" };
    const juce::Identifier swingpas { "swingpas" };
    const juce::Identifier tamp { "tamp" };
    const juce::Identifier tflt { "tflt" };
    const juce::Identifier tlfo { "tlfo" };
    const juce::Identifier transp { "transp" };
    const juce::Identifier trn { "trn" };
    const juce::Identifier valeur { "valeur" };
    const juce::Identifier vel { "vel" };
    const juce::Identifier vitesse { "vitesse" };
};

// A function-local static is built on the first call, once even if threads race for it, and lives
// until the program ends, so callers may keep the reference.
const XmlNames& xmlNames()
{
    static const XmlNames names;
    return names;
}

/** Builds the elements as a tree under parent, as the preset files and
    the editor's copies need them. */
struct TreeOut
{
    // The stack starts with the caller's element, and each openElement must be matched by a
    // closeElement, so that the parent stays at the bottom.
    explicit TreeOut (juce::XmlElement& parent) { open.push_back (&parent); }

    void openElement (const juce::Identifier& tag)
    {
        // The parent element takes ownership of the child. The stack holds plain pointers for as
        // long as the child is being filled.
        auto* child = new juce::XmlElement (tag);
        open.back()->addChildElement (child);
        open.push_back (child);
    }

    template <typename Value>
    void attribute (const juce::Identifier& name, const Value& value) { open.back()->setAttribute (name, value); }

    void closeElement() { open.pop_back(); }

    std::vector<juce::XmlElement*> open;
};

/** Streams the same elements straight as text (the host state). */
struct TextOut
{
    explicit TextOut (XmlTextWriter& w) : writer (w) {}

    void openElement (const juce::Identifier& tag) { writer.open (tag); }

    template <typename Value>
    void attribute (const juce::Identifier& name, const Value& value) { writer.attribute (name, value); }

    void closeElement() { writer.close(); }

    XmlTextWriter& writer;
};

// Writes the pattern-level locks as one VERROUS element with two lists of "index:value" pairs, or
// nothing at all when the pattern has no lock.
template <typename Out>
void writeLocks (Out& out, const Motif& pattern)
{
    const auto& n = xmlNames();
    if (! hasAnyLock (pattern))
        return;

    juce::String son, machines;

    // Slot 12 at 0.5 becomes "12:0.50000". Five decimals keep the value to within about 0.000005.
    // The trailing blank is trimmed below.
    for (int s = 0; s < kMotifLockSlots; ++s)
        if (isLocked (pattern, s))
            son << s << ":" << juce::String (pattern.lockValues[s], 5) << " ";

    for (int t = 0; t < kTracksPerMotif; ++t)
        if ((pattern.machineMask >> t) & 1u)
            machines << t << ":" << (int) pattern.machines[t] << " ";

    out.openElement (n.tagVerrous);
    son = son.trim();
    machines = machines.trim();

    // A pattern may lock only knobs or only machines, so an empty list gets no attribute.
    if (son.isNotEmpty())
        out.attribute (n.son, son);

    if (machines.isNotEmpty())
        out.attribute (n.machines, machines);

    out.closeElement();
}

// An arpeggiator at its defaults gets no element, because readTrack restores the same defaults
// when ARP is missing.
template <typename Out>
void writeArp (Out& out, const Piste& track)
{
    const auto& n = xmlNames();
    if (hasDefaultArp (track))
        return;

    out.openElement (n.tagArp);

    // The reader defaults a missing "arme" to the running mode, so the armed
    // mode 1 is written too while the arpeggiator runs in SID or ADD;
    // otherwise it would come back as the running mode.
    if (track.arpMode != 1 || track.arpActiveMode == 2 || track.arpActiveMode == 3)
        out.attribute (n.arme, (int) track.arpMode);

    out.attribute (n.spd, (int) track.arpSpeed);
    out.attribute (n.mode, (int) track.arpActiveMode);
    out.attribute (n.sens, (int) track.arpOrder);
    out.attribute (n.octaves, (int) track.arpRange);
    out.attribute (n.saut, (int) track.arpJump);
    out.attribute (n.tamp, track.arpTrigAmp ? 1 : 0);
    out.attribute (n.tflt, track.arpTrigFilter ? 1 : 0);
    out.attribute (n.tlfo, track.arpTrigLfo ? 1 : 0);

    // The three rhythm attributes are written as a group, only when the rhythm differs from the
    // default.
    if (! hasDefaultArpRhythm (track))
    {
        out.attribute (n.rlen, (int) track.arpLength);

        // The two lists work differently. "coupes" names the closed gates by index, so gates 3 and
        // 7 give "3,7". "decal" is read by position and therefore holds every offset, zeros
        // included.
        juce::StringArray gatesOff, offsets;

        for (int i = 0; i < kArpSteps; ++i)
        {
            if (! track.arpGates[i])
                gatesOff.add (juce::String (i));

            offsets.add (juce::String ((int) track.arpOffsets[i]));
        }

        if (! gatesOff.isEmpty())
            out.attribute (n.coupes, gatesOff.joinIntoString (","));

        out.attribute (n.decal, offsets.joinIntoString (","));
    }

    out.closeElement();
}

// Meant for steps with a trig: the reader takes the mere presence of a PAS element as the trig.
// The attributes up to "prob" are written every time, the later ones only when they differ from
// the reader's fallback.
template <typename Out>
void writeStep (Out& out, const Pas& step, int index)
{
    const auto& n = xmlNames();
    out.openElement (n.tagPas);
    out.attribute (n.i, index);
    out.attribute (n.note, (int) step.note);
    out.attribute (n.longueur, (int) step.length);
    out.attribute (n.vel, (double) step.velocity);
    out.attribute (n.micro, (int) step.micro);
    out.attribute (n.amp, step.trigAmp ? 1 : 0);
    out.attribute (n.filtre, step.trigFilter ? 1 : 0);
    out.attribute (n.lfo, step.trigLfo ? 1 : 0);
    out.attribute (n.prob, (int) step.probability);

    if (step.mute)
        out.attribute (n.mute, 1);

    if (step.accent)
        out.attribute (n.accent, 1);

    if (step.slide)
        out.attribute (n.slide, 1);

    if (step.ratchet > 1)
        out.attribute (n.ratch, (int) step.ratchet);

    if (step.condition != 0)
        out.attribute (n.cond, (int) step.condition);

    // A transpose of 0 is written too, since readStep tells a set transpose from none by whether
    // the attribute exists.
    if (step.hasTranspose)
        out.attribute (n.trn, (int) step.transpose);

    for (int l = 0; l < clampedLockCount (step); ++l)
    {
        const auto& lock = step.locks[l];
        out.openElement (n.tagVerrou);
        out.attribute (n.cible, (int) lock.target);
        out.attribute (n.valeur, (double) lock.value);

        // A lock without a reference omits the attribute, and the reader puts kLockNoRef back.
        if (lock.ref != kLockNoRef)
            out.attribute (n.ref, (int) lock.ref);

        out.closeElement();
    }

    out.closeElement();
}

// Each element gets its attributes before its first child. TextOut depends on this order, because
// in running text the start tag is finished once a child begins.
template <typename Out>
void writePattern (Out& out, const Motif& pattern, int index)
{
    const auto& n = xmlNames();
    out.openElement (n.tagMotif);
    out.attribute (n.banque, index);

    if (pattern.swing != kDefaultSwing)
        out.attribute (n.swing, (int) pattern.swing);

    if (pattern.mutes != 0)
        out.attribute (n.mutes, (int) pattern.mutes);

    if (pattern.transpose != 0)
        out.attribute (n.transp, (int) pattern.transpose);

    writeLocks (out, pattern);

    // All tracks are written, even untouched ones, each with its index, so the reader does not
    // depend on their order.
    for (int t = 0; t < kTracksPerMotif; ++t)
    {
        const auto& track = pattern.tracks[t];
        out.openElement (n.tagPiste);
        out.attribute (n.i, t);
        out.attribute (n.longueur, (int) track.length);
        out.attribute (n.vitesse, (int) track.speed);

        if (track.direction != 0)
            out.attribute (n.sens, (int) track.direction);

        if (track.transpose != 0)
            out.attribute (n.transp, (int) track.transpose);

        if (! hasDefaultSwingSteps (track))
        {
            juce::String flags;
            flags.preallocateBytes (kStepsPerPiste + 1);

            // One character for each step, beginning with step 0. The reader uses the same
            // positions.
            for (int i = 0; i < kStepsPerPiste; ++i)
                flags << (track.swingSteps[i] ? "1" : "0");

            out.attribute (n.swingpas, flags);
        }

        writeArp (out, track);

        // Steps without a trig are left out, so other settings on such a step are not stored and
        // read back as the initial ones.
        for (int s = 0; s < kStepsPerPiste; ++s)
            if (track.steps[s].trig)
                writeStep (out, track.steps[s], s);

        out.closeElement();
    }

    out.closeElement();
}

//==============================================================================
template <typename Element>
void readKit (const Element& e, LegacyKit& kit)
{
    // Only marks and fills the kit. Turning it into a base sound and locks is left to
    // applyLegacyKits, which needs the kits of the whole bank.
    kit.present = true;

    const auto cases = splitPieces (textAttribute (e, "cases"), " \t\r\n");

    // A short list fills the front slots and leaves the rest as they were; extra entries are
    // ignored.
    for (int i = 0; i < juce::jmin (kLegacyPageValues, cases.size()); ++i)
        kit.values[i] = legacyValue (cases[i]);

    const auto machines = splitPieces (textAttribute (e, "machines"), " \t\r\n");

    for (int t = 0; t < juce::jmin (kTracksPerMotif, machines.size()); ++t)
        kit.machines[t] = (uint8_t) juce::jlimit (0, 255, parseIntSaturated (machines[t]));

    const auto levels = splitPieces (textAttribute (e, "lev"), " \t\r\n");

    for (int t = 0; t < juce::jmin (kNumTracks, levels.size()); ++t)
        kit.values[trackLevelSlot (t)] = legacyValue (levels[t]);

    if (hasAttribute (e, "kitlev"))
        kit.values[kKitLevelSlot] = legacyValue (textAttribute (e, "kitlev"));

    // Even an empty "assign" counts as present, and applyLegacyKits then takes the assignment
    // slots into account with whatever values they hold.
    if (hasAttribute (e, "assign"))
    {
        kit.assignmentsPresent = true;
        const auto assign = splitPieces (textAttribute (e, "assign"), " \t\r\n");

        for (int i = 0; i < juce::jmin (kLegacyAssignValues, assign.size()); ++i)
            kit.values[kFirstAssignSlot + i] = legacyValue (assign[i]);
    }
}

// Sets every arpeggiator field, so nothing set before the call survives, and an attribute that is
// absent gives its default.
template <typename Element>
void readArp (const Element& arp, Piste& track)
{
    track.arpSpeed = (uint8_t) readInt (arp, "spd", 6, 1, 127);
    track.arpActiveMode = (uint8_t) readInt (arp, "mode", 0, 0, 3);
    track.arpOrder = (uint8_t) readInt (arp, "sens", 1, 0, 4);
    track.arpRange = (uint8_t) readInt (arp, "octaves", 64, 0, 127);
    track.arpJump = (uint8_t) readInt (arp, "saut", 0, 0, 127);
    track.arpTrigAmp = readFlagAttribute (arp, "tamp", true);
    track.arpTrigFilter = readFlagAttribute (arp, "tflt", true);
    track.arpTrigLfo = readFlagAttribute (arp, "tlfo", true);

    // A document without "arme" had the arpeggiator armed in the mode it runs in.
    const int running = track.arpActiveMode;
    // Without "arme", mode 2 gives an armed mode of 2, while mode 0 gives 1, because the armed
    // mode cannot be 0.
    track.arpMode = (uint8_t) readInt (arp, "arme", running >= 1 && running <= 3 ? running : 1, 1, 3);
    track.arpLength = (uint8_t) readInt (arp, "rlen", 8, 1, 16);

    // The list names only closed gates, so all of them have to be opened first.
    for (auto& gate : track.arpGates)
        gate = true;

    for (const auto& piece : splitPieces (textAttribute (arp, "coupes"), ","))
    {
        const int gate = parseIntSaturated (piece);

        if (gate >= 0 && gate < kArpSteps)
            track.arpGates[gate] = false;
    }

    const auto offsets = splitPieces (textAttribute (arp, "decal"), ",");

    // Offsets missing at the end of the list become 0, and the others are kept within 24 either
    // way, so "30" reads 24.
    for (int i = 0; i < kArpSteps; ++i)
        track.arpOffsets[i] = (int8_t) (i < offsets.size() ? juce::jlimit (-24, 24, parseIntSaturated (offsets[i])) : 0);
}

// Sets the trig and gives every other field read here its value or its default, so a second PAS
// for the same step leaves nothing of the first.
template <typename Element>
void readStep (const Element& pas, Pas& step)
{
    step.trig = true;
    step.note = (uint8_t) readInt (pas, "note", 60, 0, 127);
    step.length = (uint8_t) readInt (pas, "longueur", 1, 0, 64);
    step.velocity = readFloatAttribute (pas, "vel", 0.8f, 0.0f, 1.0f);
    step.micro = (int8_t) readInt (pas, "micro", 0, -23, 23);
    step.trigAmp = readFlagAttribute (pas, "amp", true);
    step.trigFilter = readFlagAttribute (pas, "filtre", true);
    step.trigLfo = readFlagAttribute (pas, "lfo", true);
    step.probability = (uint8_t) readInt (pas, "prob", 100, 0, 100);
    step.mute = readFlagAttribute (pas, "mute", false);
    step.accent = readFlagAttribute (pas, "accent", false);
    step.slide = readFlagAttribute (pas, "slide", false);
    step.ratchet = (uint8_t) readInt (pas, "ratch", 1, 1, 8);
    step.condition = (uint8_t) readInt (pas, "cond", 0, 0, 15);

    step.lockCount = 0;
    // The flag comes from the presence of "trn" alone, so trn="0" sets a transpose of 0, which
    // differs from having none.
    step.hasTranspose = hasAttribute (pas, "trn");
    step.transpose = (int8_t) (step.hasTranspose ? readInt (pas, "trn", 0, -36, 36) : 0);

    // A step written twice in one document: the second PAS replaces the
    // first, and its vacated lock entries go back to the default lock.
    for (auto& lock : step.locks)
        lock = Verrou();

    forEachChild (pas, "VERROU", [&] (const auto& verrou)
    {
        const auto ref = (uint8_t) readInt (verrou, "ref", kLockNoRef, 0, 255);
        const float value = readFloatAttribute (verrou, "valeur", 0.0f, 0.0f, 1.0f);
        const auto target = (uint8_t) readInt (verrou, "cible", 0, 0, kStepLockTargets - 1);

        // Same target twice: the later one wins; a 33rd distinct target is dropped.
        setStepLock (step, target, ref, value);
    });
}

template <typename Element>
void readTrack (const Element& piste, Piste& track)
{
    track.length = readInt (piste, "longueur", 16, 1, kStepsPerPiste);
    track.direction = (uint8_t) readInt (piste, "sens", 0, 0, 3);
    track.speed = (uint8_t) readInt (piste, "vitesse", 2, 0, 6);
    track.transpose = (int8_t) readInt (piste, "transp", 0, -36, 36);

    const auto swingText = textAttribute (piste, "swingpas");

    // Only the flags the text covers are changed: a text of four characters sets steps 0 to 3. A
    // character other than '1' switches the flag off.
    for (int i = 0; i < juce::jmin (kStepsPerPiste, swingText.length()); ++i)
        track.swingSteps[i] = swingText[i] == '1';

    // Without ARP every arpeggiator field takes its default.
    track.arpSpeed = 6;
    track.arpActiveMode = 0;
    track.arpOrder = 1;
    track.arpRange = 64;
    track.arpJump = 0;
    track.arpTrigAmp = true;
    track.arpTrigFilter = true;
    track.arpTrigLfo = true;
    track.arpMode = 1;
    track.arpLength = 8;

    for (int i = 0; i < kArpSteps; ++i)
    {
        track.arpGates[i] = true;
        track.arpOffsets[i] = 0;
    }

    if (auto arp = firstChild (piste, "ARP"))
        readArp (*arp, track);

    forEachChild (piste, "PAS", [&] (const auto& pas)
    {
        // Read over the full int range so that a wrong index is dropped and not clamped onto a
        // real step: i="-5" must not land on step 0. A missing index gives -1 and is dropped as
        // well.
        const int i = readInt (pas, "i", -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());

        if (i >= 0 && i < kStepsPerPiste)
            readStep (pas, track.steps[i]);
    });
}
} // namespace

//==============================================================================
int parseIntSaturated (juce::StringRef text) noexcept
{
    // Skips leading white space, takes one optional sign and reads up to the first character that
    // is no digit. Empty text gives 0 and "+7" gives 7.
    auto p = text.text.findEndOfWhitespace();
    bool negative = false;

    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }

    // Accumulates the magnitude in 64 bits and stops growing past the int
    // range, so any number of digits is safe.
    constexpr int64_t limit = (int64_t) std::numeric_limits<int>::max() + 1;
    int64_t magnitude = 0;

    while (p.isDigit())
    {
        // With "99999999999" the magnitude sticks at 2147483648, and the final clamp returns
        // 2147483647.
        magnitude = juce::jmin (limit, magnitude * 10 + (int64_t) (*p - '0'));
        ++p;
    }

    const int64_t v = negative ? -magnitude : magnitude;
    return (int) juce::jlimit ((int64_t) std::numeric_limits<int>::min(), (int64_t) std::numeric_limits<int>::max(), v);
}

double parseDoubleSafely (const juce::String& text)
{
    // The framework accumulates the exponent digits in an int, which a long
    // exponent ("1e99999999999") overflows. Beyond four digits the number is
    // infinite or zero anyway, so the exponent is cut to 9999 with its sign.
    const int e = text.indexOfAnyOf ("eE");

    if (e < 0)
        return text.getDoubleValue();

    // From here on only the exponent is inspected: its sign, then its zeros, then the digits that
    // count.
    int i = e + 1;
    const int length = text.length();
    const bool negative = i < length && text[i] == '-';

    if (i < length && (text[i] == '-' || text[i] == '+'))
        ++i;

    // Leading zeros add nothing to the exponent, so "1e000005" counts as one digit and is passed
    // on unchanged.
    while (i < length && text[i] == '0')
        ++i;

    int digits = 0;

    while (i + digits < length && juce::CharacterFunctions::isDigit (text[i + digits]))
        ++digits;

    if (digits <= 4)
        return text.getDoubleValue();

    // "2.5e-123456" is read as "2.5e-9999" and gives 0. "1e123456" gives infinity, which the
    // callers here filter out with isFinite.
    return (text.substring (0, e) + (negative ? "e-9999" : "e9999")).getDoubleValue();
}

// The fallback is clamped as well, so the result lies within lo..hi in every case.
int readIntAttribute (const juce::XmlElement& element, juce::StringRef name, int fallback, int lo, int hi)
{
    if (! element.hasAttribute (name))
        return juce::jlimit (lo, hi, fallback);

    return juce::jlimit (lo, hi, parseIntSaturated (element.getStringAttribute (name)));
}

// Appends one MOTIF to parent, which then owns it. The index is written unchecked; on reading,
// readBank clamps it to the bank.
void createPatternXml (juce::XmlElement& parent, const Motif& pattern, int index)
{
    TreeOut out (parent);
    writePattern (out, pattern, index);
}

// Produces the same elements as createPatternXml without building a tree, since both run the same
// writePattern.
void writePatternText (XmlTextWriter& writer, const Motif& pattern, int index)
{
    TextOut out (writer);
    writePattern (out, pattern, index);
}

// Adds locks to those target already has and clears none, so readPattern resets the pattern before
// calling it. If a slot appears twice, the later value wins. In "12:0.5 40:1.7 900:0.2" slot 12
// gets 0.5, slot 40 is cut to 1, and 900 is dropped as out of range.
void parseParamList (const juce::String& text, Motif& target)
{
    for (const auto& piece : splitPieces (text, " \t\r\n"))
    {
        const int colon = piece.indexOfChar (':');
        const int slot = parseIntSaturated (colon >= 0 ? piece.substring (0, colon) : piece);

        // The kit level is skipped because it cannot be locked, the same rule that setParamLocked
        // and applyLegacyKits keep.
        if (slot < 0 || slot >= kMotifLockSlots || slot == kKitLevelSlot)
            continue;

        const double v = colon >= 0 ? parseDoubleSafely (piece.substring (colon + 1)) : 0.0;
        // Each word holds 64 slots, so slot 70 is bit 6 of word 1. The shift needs a 64-bit one,
        // as an int would be too narrow.
        target.lockBits[slot / 64] |= (uint64_t) 1 << (slot % 64);
        target.lockValues[slot] = isFinite (v) ? (float) juce::jlimit (0.0, 1.0, v) : 0.0f;
    }
}

namespace
{
template <typename Element>
void readPattern (const Element& element, Motif& target, LegacyKit* kit)
{
    // Nothing of the old content may remain: tracks, steps and locks that the document does not
    // mention keep the values set here.
    initMotif (target);

    target.swing = readInt (element, "swing", kDefaultSwing, 50, 80);
    target.mutes = (uint8_t) readInt (element, "mutes", 0, 0, 63);
    target.transpose = (int8_t) readInt (element, "transp", 0, -36, 36);

    if (auto verrous = firstChild (element, "VERROUS"))
    {
        parseParamList (textAttribute (*verrous, "son"), target);

        // "0:3 2:7" sets mask bits 0 and 2, a mask of 5, and gives tracks 0 and 2 the machines 3
        // and 7. A piece without a colon overrides the track with machine 0.
        for (const auto& piece : splitPieces (textAttribute (*verrous, "machines"), " \t\r\n"))
        {
            const int colon = piece.indexOfChar (':');
            const int t = parseIntSaturated (colon >= 0 ? piece.substring (0, colon) : piece);

            if (t < 0 || t >= kTracksPerMotif)
                continue;

            target.machineMask = (uint8_t) (target.machineMask | (1u << t));
            target.machines[t] = (uint8_t) juce::jlimit (0, 255, colon >= 0 ? parseIntSaturated (piece.substring (colon + 1)) : 0);
        }
    }

    // With a null kit a KIT element is ignored. Otherwise it goes into the separate record and
    // does not touch the pattern.
    if (kit != nullptr)
        if (auto kitElement = firstChild (element, "KIT"))
            readKit (*kitElement, *kit);

    forEachChild (element, "PISTE", [&] (const auto& piste)
    {
        // As with steps, an index that is missing or out of range drops the whole track.
        const int t = readInt (piste, "i", -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());

        if (t >= 0 && t < kTracksPerMotif)
            readTrack (piste, target.tracks[t]);
    });
}

/** Resets the bank and kits, then reads each MOTIF in document order. */
template <typename ForEachMotif>
void readBank (ForEachMotif&& forEachMotif, Motif* bank, std::vector<LegacyKit>& kits)
{
    // The list gets one entry for each bank position even if bank is null, so callers can index it
    // by pattern.
    kits.assign ((size_t) kMotifBankSize, LegacyKit());

    if (bank == nullptr)
        return;

    // Patterns the document does not contain come back as initial ones and not as the bank's
    // former content.
    for (int i = 0; i < kMotifBankSize; ++i)
        initMotif (bank[i]);

    // The source of the elements is hidden behind forEachMotif, which lets the tree and the text
    // share the reset and replacement rules.
    forEachMotif ([&] (const auto& motif)
    {
        // Unlike track and step indices, this one is clamped: a MOTIF without "banque" goes to
        // pattern 0, and one past the end goes to the last pattern.
        const int i = readInt (motif, "banque", 0, 0, kMotifBankSize - 1);

        // A later MOTIF for the same index replaces the earlier one, kit included.
        kits[(size_t) i] = LegacyKit();
        readPattern (motif, bank[i], &kits[(size_t) i]);
    });
}
} // namespace

// Reads a single pattern and ignores its "banque". A kit passed in is not reset here, so the
// caller should hand over a fresh one; readBank does that itself.
void applyPatternXml (const juce::XmlElement& element, Motif& target, LegacyKit* kit)
{
    readPattern (element, target, kit);
}

// Only direct children of state are considered. A null bank leaves just the empty kits.
void readPatternElements (const juce::XmlElement& state, Motif* bank, std::vector<LegacyKit>& kits)
{
    readBank ([&] (auto&& read) { forEachChild (state, "MOTIF", read); }, bank, kits);
}

void readPatternText (const XmlTextReader& reader, Motif* bank, std::vector<LegacyKit>& kits)
{
    readBank ([&] (auto&& read)
    {
        // Here the MOTIF elements are the roots of the reader, not children of a state element.
        // Roots with another tag are passed over.
        for (const int root : reader.roots())
            if (reader.node (root).tag.is ("MOTIF"))
                read (TextElement { &reader, root });
    }, bank, kits);
}

} // namespace zanto

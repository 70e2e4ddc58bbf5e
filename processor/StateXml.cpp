#include "ZantoAudioProcessor.h"

#include "GuardedXml.h"
#include "PatternXml.h"
#include "StateLimits.h"
#include "XmlText.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace zanto
{
namespace
{
constexpr juce::uint32 kChunkMagic = 0x21324356; // "VC2!", the framework's binary XML
constexpr int kMaxBankNameLength = 255;         // a bank is a folder: no longer name exists

const char* const kMarkers[] = { "bboxFx", "holdPas", "holdCrans", "learnSain", "refVerrous" };

int truncatedRaw (const std::atomic<float>* raw, int lo, int hi) noexcept
{
    const float v = raw != nullptr ? raw->load (std::memory_order_relaxed) : 0.0f;
    return std::isfinite (v) ? juce::jlimit (lo, hi, (int) juce::jlimit (-1.0e6f, 1.0e6f, v)) : lo;
}

bool isLockedSlot (const Motif& m, int slot) noexcept
{
    return slot >= 0 && slot < kMotifLockSlots && ((m.lockBits[slot / 64] >> (slot % 64)) & 1u) != 0;
}

/** The non-empty patterns a state holds, in bank order, the live one as saved. */
template <typename Fn>
void forEachSavedPattern (const Motif* bank, int currentIndex, const Motif& current, Fn&& fn)
{
    for (int p = 0; p < kMotifBankSize; ++p)
    {
        const Motif& m = p == currentIndex ? current : bank[p];

        if (! isPatternEmpty (m))
            fn (m, p);
    }
}

//==============================================================================
// Finding the root's MOTIF children in a state text that the guarded reader
// has already found whole, so every tag and quote closes.

bool isIdentifierChar (char c) noexcept // the framework's, for where a tag name ends
{
    const auto u = (unsigned char) c;
    return juce::CharacterFunctions::isLetterOrDigit ((juce::juce_wchar) u) || c == '_' || c == '-' || c == ':' || c == '.' || u >= 0x80;
}

bool startsWith (const char* p, const char* end, const char* s) noexcept
{
    const auto n = std::strlen (s);
    return (size_t) (end - p) >= n && std::memcmp (p, s, n) == 0;
}

const char* skipPast (const char* p, const char* end, const char* s) noexcept
{
    const auto n = std::strlen (s);

    for (; p + n <= end; ++p)
        if (std::memcmp (p, s, n) == 0)
            return p + n;

    return end;
}

/** Past a start tag at p (its '<'); selfClosing tells "/>". */
const char* skipStartTag (const char* p, const char* end, bool& selfClosing) noexcept
{
    char quote = 0;

    for (++p; p < end; ++p)
    {
        if (quote != 0)
        {
            if (*p == quote)
                quote = 0;
        }
        else if (*p == '"' || *p == '\'')
        {
            quote = *p;
        }
        else if (*p == '>')
        {
            selfClosing = p[-1] == '/';
            return p + 1;
        }
    }

    return end;
}

/** Past comments, CDATA and processing instructions at p, or p itself. */
const char* skipAside (const char* p, const char* end) noexcept
{
    if (startsWith (p, end, "<!--"))      return skipPast (p + 4, end, "-->");
    if (startsWith (p, end, "<![CDATA[")) return skipPast (p + 9, end, "]]>");
    if (startsWith (p, end, "<?"))        return skipPast (p + 2, end, "?>");
    return p;
}

/** Past the whole element that starts at p. */
const char* skipElement (const char* p, const char* end) noexcept
{
    int depth = 0;

    while (p < end)
    {
        p = static_cast<const char*> (std::memchr (p, '<', (size_t) (end - p)));

        if (p == nullptr)
            return end;

        if (const char* after = skipAside (p, end); after != p)
        {
            p = after;
            continue;
        }

        if (startsWith (p, end, "</"))
        {
            p = skipPast (p, end, ">");
            if (--depth <= 0)
                return p;
            continue;
        }

        bool selfClosing = false;
        p = skipStartTag (p, end, selfClosing);

        if (! selfClosing)
            ++depth;
        else if (depth == 0)
            return p;
    }

    return end;
}

/** Reads the root's MOTIF children of the text into patterns and leaves in
    rest the text without them. False when the state has none, or any of
    them is outside the reader's subset: the caller then parses it all. */
bool cutPatterns (const char* text, const char* end, XmlTextReader& patterns, std::string& rest)
{
    const char* p = text;

    if (startsWith (p, end, "\xef\xbb\xbf"))
        p += 3;

    // The prolog, then the root's start tag.
    for (;;)
    {
        while (p < end && juce::CharacterFunctions::isWhitespace (*p))
            ++p;

        const char* after = skipAside (p, end);
        if (after == p)
            break;
        p = after;
    }

    if (p >= end || *p != '<')
        return false;

    bool emptyRoot = false;
    p = skipStartTag (p, end, emptyRoot);

    if (emptyRoot)
        return false;

    patterns.reserve ((size_t) (end - p) / 48);
    std::vector<std::pair<const char*, const char*>> cuts;

    while (p < end)
    {
        const char* lt = static_cast<const char*> (std::memchr (p, '<', (size_t) (end - p)));

        if (lt == nullptr || startsWith (lt, end, "</"))
            break;

        if (const char* after = skipAside (lt, end); after != lt)
        {
            p = after;
            continue;
        }

        const bool isMotif = startsWith (lt, end, "<MOTIF") && lt + 6 < end && ! isIdentifierChar (lt[6]);

        if (! isMotif)
        {
            p = skipElement (lt, end);
            continue;
        }

        const char* elementEnd = nullptr;
        if (! patterns.readElement (lt, end, &elementEnd))
            return false;

        cuts.emplace_back (lt, elementEnd);
        p = elementEnd;
    }

    if (cuts.empty())
        return false;

    rest.clear();
    rest.reserve ((size_t) (end - text));
    const char* from = text;

    for (const auto& cut : cuts)
    {
        rest.append (from, cut.first);
        from = cut.second;
    }

    rest.append (from, end);
    return true;
}

struct StateChunk
{
    std::unique_ptr<juce::XmlElement> root;
    bool patternsRead = false;
};
} // namespace

//==============================================================================
std::unique_ptr<juce::XmlElement> ZantoAudioProcessor::readStateChunk (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != kChunkMagic)
        return nullptr;

    const auto declared = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (declared <= 0)
        return nullptr;

    // The chunk format allows any length up to 0x7FFFFFFF: only the nesting
    // and the wholeness of the text are checked.
    const auto length = (size_t) juce::jmin ((juce::int64) declared, (juce::int64) sizeInBytes - 8);
    return GuardedXml::parse (bytes + 8, length, { std::numeric_limits<juce::int32>::max(), kMaxStateDepth });
}

/** readStateChunk, with the root's MOTIF elements read into patterns
    where the fast reader takes them (patternsRead), the rest parsed. */
static StateChunk readStateChunkWithPatterns (const void* data, int sizeInBytes, XmlTextReader& patterns)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != kChunkMagic)
        return {};

    const auto declared = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (declared <= 0)
        return {};

    const auto length = (size_t) juce::jmin ((juce::int64) declared, (juce::int64) sizeInBytes - 8);
    const GuardedXml::Limits limits { std::numeric_limits<juce::int32>::max(), kMaxStateDepth };
    const char* text = bytes + 8;

    // The text ends at its first 0 byte, as the parser would see it.
    const auto* nul = static_cast<const char*> (std::memchr (text, 0, length));
    const char* end = nul != nullptr ? nul : text + length;

    if (! GuardedXml::isWholeDocument (text, (size_t) (end - text), limits))
        return {};

    std::string rest;

    if (cutPatterns (text, end, patterns, rest))
        return { GuardedXml::parse (rest.data(), rest.size(), limits), true };

    return { GuardedXml::parse (text, length, limits), false };
}

void ZantoAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // A Linux host calls this from its own thread while the framework runs
    // the 30 ms timer on the plug-in's message thread: the lock serialises
    // the two (it costs nothing when the caller is the message thread).
    const juce::MessageManagerLock messageLock;
    std::unique_ptr<Motif> current;
    auto xml = createStateRoot (current);

    if (xml == nullptr)
        return;

    if (instanceLinkOn())
        xml->setAttribute ("link", 1);

    if (abletonSync.load())
        xml->setAttribute ("abl", 1);

    if (facadeFlag.load())
        xml->setAttribute ("facade", 1);

    // The bytes copyXmlToBinary writes for the whole document, with the
    // patterns (nearly all of it) streamed straight into their place before
    // the root's end tag instead of being built as a tree of elements.
    juce::MemoryOutputStream head;
    xml->writeTo (head, juce::XmlElement::TextFormat().singleLine());
    const auto* headText = static_cast<const char*> (head.getData());
    const auto headSize = head.getDataSize();
    const auto endTag = "</" + xml->getTagName() + ">";
    const bool hasChildren = xml->getFirstChildElement() != nullptr;
    const size_t split = hasChildren ? headSize - (size_t) endTag.getNumBytesAsUTF8() : headSize - 2; // before "/>"

    destData.setSize (0);
    juce::MemoryOutputStream out (destData, false);
    out.preallocate (juce::jmax ((size_t) 4096, stateSizeHint + stateSizeHint / 8));
    out.writeInt ((int) kChunkMagic);
    out.writeInt (0);
    out.write (headText, split);

    XmlTextWriter patterns (out);
    bool anyPattern = false;

    const int currentIndex = juce::jlimit (0, kMotifBankSize - 1, currentPattern.load());

    forEachSavedPattern (patternBank, currentIndex, *current, [&] (const Motif& m, int index)
    {
        if (! hasChildren && ! anyPattern)
            out.writeByte ('>');

        anyPattern = true;
        writePatternText (patterns, m, index);
    });

    if (hasChildren)
        out.write (headText + split, headSize - split);
    else if (anyPattern)
        out << endTag;
    else
        out.write (headText + split, headSize - split);

    out.writeByte (0);
    out.flush();

    stateSizeHint = destData.getSize();
    static_cast<juce::uint32*> (destData.getData())[1] = juce::ByteOrder::swapIfBigEndian ((juce::uint32) destData.getSize() - 9);
}

void ZantoAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Restoring rebuilds machines and patterns that the timer also touches.
    const juce::MessageManagerLock messageLock;

    // The patterns are read straight from the text where they are in the
    // form the instrument writes; the rest of the document (or all of it,
    // when anything in a pattern is outside that form) by the parser.
    XmlTextReader patterns;
    auto xml = readStateChunkWithPatterns (data, sizeInBytes, patterns);

    // A chunk that is not a state changes nothing, its flags included.
    if (xml.root == nullptr || ! xml.root->hasTagName (parameters.state.getType().toString()))
        return;

    applyStateXml (*xml.root, false, xml.patternsRead ? &patterns : nullptr);

    // A state chunk without a flag switches it off.
    applyInstanceLinkFlag (readIntAttribute (*xml.root, "link", 0, 0, 1) != 0);
    facadeFlag.store (readIntAttribute (*xml.root, "facade", 0, 0, 1) != 0);
    applyAbletonSyncFlag (readIntAttribute (*xml.root, "abl", 0, 0, 1) != 0);
}

//==============================================================================
std::unique_ptr<juce::XmlElement> ZantoAudioProcessor::createStateXml()
{
    std::unique_ptr<Motif> current;
    auto root = createStateRoot (current);

    if (root == nullptr)
        return nullptr;

    const int currentIndex = juce::jlimit (0, kMotifBankSize - 1, currentPattern.load());
    forEachSavedPattern (patternBank, currentIndex, *current, [&] (const Motif& m, int index) { createPatternXml (*root, m, index); });

    return root;
}

std::unique_ptr<juce::XmlElement> ZantoAudioProcessor::createStateRoot (std::unique_ptr<Motif>& current)
{
    auto tree = parameters.copyState();
    tree.setProperty ("uiTrack", juce::jlimit (0, kNumTracks - 1, uiTrack.load()), nullptr);
    tree.setProperty ("uiPage", juce::jlimit (0, 6, uiPage.load()), nullptr);

    auto root = tree.createXml();

    if (root == nullptr)
        return nullptr;

    for (auto* marker : kMarkers)
        root->setAttribute (marker, 1);

    // The base sound goes into PARAM: what the current pattern locks is read
    // back into copies, so the live pattern and BaseParams stay untouched.
    current = makeMotif();
    sequencer.snapshot (*current);
    clearTransientFields (*current);
    auto base = std::make_unique<BaseParams> (baseParams);
    captureParams (*current, *base);

    if (hasAnyLock (*current))
    {
        for (auto* param : root->getChildWithTagNameIterator ("PARAM"))
        {
            const auto id = param->getStringAttribute ("id");
            const int slot = getParamSlot (id);

            if (isLockedSlot (*current, slot))
                if (auto* p = paramSlots[(size_t) slot].parameter)
                    param->setAttribute ("value", (double) p->convertFrom0to1 (base->values[slot]));

            for (int t = 0; t < kNumTracks; ++t)
                if (((current->machineMask >> t) & 1u) != 0 && id == trackMachineId (t))
                    param->setAttribute ("value", (int) base->machines[t]);
        }
    }

    writeSongXml (*root);
    writeMidiLearnXml (*root);

    bool customBanks = false;

    for (const auto& name : trackBankNames)
        customBanks = customBanks || name != "ROM";

    if (customBanks)
    {
        auto* banques = root->createNewChildElement ("BANQUES");

        for (int t = 0; t < kNumTracks; ++t)
            banques->setAttribute ("t" + juce::String (t + 1), trackBankNames[(size_t) t]);
    }

    writeKeyLearnXml (*root);
    return root;
}

//==============================================================================
void ZantoAudioProcessor::applyStateXml (const juce::XmlElement& state, bool resetSequencer)
{
    applyStateXml (state, resetSequencer, nullptr);
}

void ZantoAudioProcessor::applyStateXml (const juce::XmlElement& state, bool resetSequencer, const XmlTextReader* patterns)
{
    if (! state.hasTagName (parameters.state.getType().toString()))
        return;

    clearUndoHistory();

    for (auto& note : lastNoteOn)
        note.store (0);

    // The parameter tree gets a clean copy: its own attributes and one PARAM
    // per parameter, in the present tree's order, with the document's value clamped
    // into the parameter's range. A parameter the document leaves out keeps
    // its present value; one whose PARAM has no finite value gets its
    // default. Unknown and duplicate PARAM elements, and any other child,
    // never reach the tree, so they are neither kept nor saved again.
    {
        juce::XmlElement tree (state.getTagName());
        tree.setAttribute ("uiTrack", readIntAttribute (state, "uiTrack", 0, 0, kNumTracks - 1));
        tree.setAttribute ("uiPage", readIntAttribute (state, "uiPage", 0, 0, 6));

        juce::HashMap<juce::String, const juce::XmlElement*> given;

        for (auto* param : state.getChildWithTagNameIterator ("PARAM"))
        {
            const auto id = param->getStringAttribute ("id");

            if (id.isNotEmpty() && ! given.contains (id))
                given.set (id, param);
        }

        // The tree's own order (the framework builds it sorted by identifier).
        juce::StringArray order;

        for (const auto& child : parameters.state)
            order.add (child.getProperty ("id").toString());

        for (const auto& id : order)
        {
            auto* param = parameters.getParameter (id);

            if (param == nullptr)
                continue;

            const auto& range = param->getNormalisableRange();
            double value = param->convertFrom0to1 (param->getValue());

            if (given.contains (param->paramID))
            {
                const auto* element = given[param->paramID];
                const double read = parseDoubleSafely (element->getStringAttribute ("value"));

                if (element->hasAttribute ("value") && std::isfinite (read))
                    value = juce::jlimit ((double) range.start, (double) range.end, read);
                else
                    value = param->convertFrom0to1 (param->getDefaultValue());
            }

            auto* child = tree.createNewChildElement ("PARAM");
            child->setAttribute ("id", param->paramID);
            child->setAttribute ("value", value);
        }

        parameters.replaceState (juce::ValueTree::fromXml (tree));
    }

    // The restored machine choices are not the user's: no knob reset.
    for (int t = 0; t < kNumTracks; ++t)
        lastMachineChoice[(size_t) t] = truncatedRaw (machineRaw[(size_t) t], 0, 255);

    uiTrack.store (juce::jlimit (0, kNumTracks - 1, (int) parameters.state.getProperty ("uiTrack", 0)));
    uiPage.store (juce::jlimit (0, 6, (int) parameters.state.getProperty ("uiPage", 0)));

    {
        auto empty = makeMotif();
        captureParams (*empty, baseParams);
    }

    std::vector<LegacyKit> kits;

    if (patterns != nullptr)
        readPatternText (*patterns, patternBank, kits);
    else
        readPatternElements (state, patternBank, kits);

    cancelPendingPatternChanges();
    currentPattern.store (truncatedRaw (patternSelectRaw, 0, kMotifBankSize - 1));

    applyLegacyKits (kits);

    if (! state.hasAttribute ("bboxFx"))
        migrateDrumKnobs();

    if (! state.hasAttribute ("holdCrans"))
        migrateHoldKnobs (state.hasAttribute ("holdPas"));

    if (! state.hasAttribute ("refVerrous"))
        fillLockRefValues();

    lastPatternSeen = -1;

    const Motif& current = patternBank[currentPattern.load()];
    applyPatternParams (current);
    applyPatternMutes (current);
    sequencer.publish (makeMotif (current), true, resetSequencer);

    readSongXml (state);
    sequencer.clearSongCue();

    readMidiLearnXml (state);
    readKeyLearnXml (state);

    const auto* banques = state.getChildByName ("BANQUES");

    for (int t = 0; t < kNumTracks; ++t)
    {
        const auto name = banques != nullptr ? banques->getStringAttribute ("t" + juce::String (t + 1)) : juce::String();
        trackBankNames[(size_t) t] = name.isNotEmpty() ? name.substring (0, kMaxBankNameLength) : juce::String ("ROM");
    }
}

//==============================================================================
// Hook points. Each part that owns one of these tables replaces its pair of
// steps here; until then the state neither writes nor reads its elements.

// The song (SONG and LIGNE): ProcessorSong.cpp. The undo history: ProcessorUndo.cpp.

// MIDILEARN: ProcessorMidiLearn.cpp.

// KEYLEARN: ProcessorShortcuts.cpp.

// The instance link: on, the last sent pattern and tempo follow the state
// and the link starts; off, it stops. The Ableton flag is applied with the
// links' own code.
bool ZantoAudioProcessor::instanceLinkOn() const { return instanceLinkEnabled; }

void ZantoAudioProcessor::applyInstanceLinkFlag (bool on)
{
    setLinkEnabled (on);
}

} // namespace zanto

#include "ZantoAudioProcessor.h"

#include "GuardedXml.h"
#include "PatternXml.h"
#include "StateLimits.h"

#include <cmath>
#include <limits>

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

void ZantoAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // A Linux host calls this from its own thread while the framework runs
    // the 30 ms timer on the plug-in's message thread: the lock serialises
    // the two (it costs nothing when the caller is the message thread).
    const juce::MessageManagerLock messageLock;
    auto xml = createStateXml();

    if (xml == nullptr)
        return;

    if (instanceLinkOn())
        xml->setAttribute ("link", 1);

    if (abletonSync.load())
        xml->setAttribute ("abl", 1);

    if (facadeFlag.load())
        xml->setAttribute ("facade", 1);

    copyXmlToBinary (*xml, destData);
}

void ZantoAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Restoring rebuilds machines and patterns that the timer also touches.
    const juce::MessageManagerLock messageLock;
    auto xml = readStateChunk (data, sizeInBytes);

    // A chunk that is not a state changes nothing, its flags included.
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType().toString()))
        return;

    applyStateXml (*xml, false);

    // A state chunk without a flag switches it off.
    applyInstanceLinkFlag (readIntAttribute (*xml, "link", 0, 0, 1) != 0);
    facadeFlag.store (readIntAttribute (*xml, "facade", 0, 0, 1) != 0);
    applyAbletonSyncFlag (readIntAttribute (*xml, "abl", 0, 0, 1) != 0);
}

//==============================================================================
std::unique_ptr<juce::XmlElement> ZantoAudioProcessor::createStateXml()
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
    auto current = makeMotif();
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

    const int currentIndex = juce::jlimit (0, kMotifBankSize - 1, currentPattern.load());

    for (int p = 0; p < kMotifBankSize; ++p)
    {
        const Motif& m = p == currentIndex ? *current : patternBank[p];

        if (! isPatternEmpty (m))
            createPatternXml (*root, m, p);
    }

    return root;
}

//==============================================================================
void ZantoAudioProcessor::applyStateXml (const juce::XmlElement& state, bool resetSequencer)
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

// The largest state the instrument can write is read back whole, as a
// preset file and as the host's state chunk, byte for byte.
#include "FullState.h"
#include "ProcessorRig.h"

#include "processor/PatternLocks.h"
#include "processor/PresetLibrary.h"
#include "processor/StateLimits.h"
#include "support/ScopedHome.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zanto::test
{
namespace
{
/** Walks an XML text as the writer's single-line form would have it: a
    preset file is the same document indented and wrapped, so white space
    between elements goes and a run of it inside a tag is one blank.
    Quoted values are taken as they stand. */
struct SingleLineText
{
    const char* at;
    const char* end;
    bool inTag = false;
    char quote = 0;

    /** The next character, 0 at the end. */
    char next()
    {
        while (at < end)
        {
            const char c = *at++;

            if (quote != 0)
            {
                quote = c == quote ? 0 : quote;
                return c;
            }

            if (c == ' ' || c == '\r' || c == '\n' || c == '\t')
            {
                while (at < end && (*at == ' ' || *at == '\r' || *at == '\n' || *at == '\t'))
                    ++at;

                if (inTag && at < end && *at != '>' && *at != '/' && *at != '?')
                    return ' ';

                continue;
            }

            if (inTag && (c == '"' || c == '\''))
                quote = c;
            else if (c == '<')
                inTag = true;
            else if (c == '>')
                inTag = false;

            return c;
        }

        return 0;
    }
};

bool sameDocumentText (const void* a, size_t sizeA, const void* b, size_t sizeB)
{
    SingleLineText x { static_cast<const char*> (a), static_cast<const char*> (a) + sizeA };
    SingleLineText y { static_cast<const char*> (b), static_cast<const char*> (b) + sizeB };

    for (;;)
    {
        const char c = x.next();

        if (c != y.next())
            return false;

        if (c == 0)
            return true;
    }
}

/** Every part of the state the host chunk restores, compared byte for
    byte: the 128 patterns and the sequencer's copy of the current one, the
    song, the learn and shortcut tables, the bank names, the panel position
    and every host parameter's value. */
void expectSameInstrument (ZantoAudioProcessor& a, ZantoAudioProcessor& b)
{
    for (int p = 0; p < kMotifBankSize; ++p)
        EXPECT_TRUE (a.patternBank[p] == b.patternBank[p]) << "pattern " << p;

    // The sequencer's copy without its hand-over fields, which only say how
    // it was handed over (a preset load resets the sequencer, a host state not).
    auto x = makeMotif(), y = makeMotif();
    a.sequencer.snapshot (*x);
    b.sequencer.snapshot (*y);
    clearTransientFields (*x);
    clearTransientFields (*y);
    EXPECT_TRUE (*x == *y);
    EXPECT_EQ (a.currentPattern.load(), b.currentPattern.load());

    EXPECT_EQ (a.song.songLength, b.song.songLength);
    EXPECT_EQ (std::memcmp (a.song.rows.data(), b.song.rows.data(), sizeof (SongRowArray)), 0);

    for (int s = 0; s < kNumLearnSlots; ++s)
        EXPECT_EQ (a.midiLearn.learnedCc[(size_t) s].load(), b.midiLearn.learnedCc[(size_t) s].load()) << "slot " << s;

    EXPECT_TRUE (a.midiLearn.controlNames == b.midiLearn.controlNames);
    EXPECT_TRUE (a.shortcuts == b.shortcuts);
    EXPECT_TRUE (a.trackBankNames == b.trackBankNames);
    EXPECT_EQ (a.uiTrack.load(), b.uiTrack.load());
    EXPECT_EQ (a.uiPage.load(), b.uiPage.load());

    const auto& pa = a.getParameters();
    const auto& pb = b.getParameters();
    ASSERT_EQ (pa.size(), pb.size());

    for (int i = 0; i < pa.size(); ++i)
        EXPECT_EQ (pa[i]->getValue(), pb[i]->getValue()) << pa[i]->getName (32);
}
} // namespace

// Both ways in one chain, since writing and reading a full state is what
// takes the time. A full preset is loaded by a second instance; the host
// chunk that instance writes holds the very text of the preset file, so
// loading lost or changed nothing. A third instance restores that chunk and
// holds the same instrument, byte for byte.
TEST (FullState, TheLargestStateComesBackByteForByteAsAPresetAndAsAHostState)
{
    ScopedHome home;
    const auto saved = presetsFolder().getChildFile ("Full.xml");

    {
        ProcessorRig full;
        fillToTheLimit (*full.processor);
        ASSERT_TRUE (full.processor->savePreset ("Full"));
    }

    // The generated state is the largest there is: it reaches the bound the
    // reader's limit is derived from, and stays within it.
    EXPECT_LE (saved.getSize(), kLargestStateBytes);
    EXPECT_GT (saved.getSize(), kLargestStateBytes * 9 / 10);

    ProcessorRig loaded;
    ASSERT_TRUE (loaded.processor->loadPreset ("Full", true));
    EXPECT_EQ (loaded.processor->currentPresetName, "Full");

    juce::MemoryBlock chunk;
    loaded.processor->getStateInformation (chunk);
    ASSERT_GT (chunk.getSize(), 64u * 1024 * 1024);

    {
        juce::MemoryBlock file;
        ASSERT_TRUE (saved.loadFileAsData (file));
        EXPECT_TRUE (sameDocumentText (file.getData(), file.getSize(),
                                       static_cast<const char*> (chunk.getData()) + 8, chunk.getSize() - 9));
    }

    // Built after the load wrote "Shortcuts.xml" from the state's bindings,
    // so both instances start from the same shortcut table.
    ProcessorRig restored;
    restored.processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
    expectSameInstrument (*loaded.processor, *restored.processor);
}

} // namespace zanto::test

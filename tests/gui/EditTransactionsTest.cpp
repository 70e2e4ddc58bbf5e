// The editor's commits of pattern edits to the running processor: copies on
// the heap, edits that build on each other before the audio thread runs,
// and edits that cross a pattern switch.
#include "gui/EditorRig.h"
#include "gui/PatternPeek.h"
#include "processor/PatternRig.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
 #define ZANTO_COUNTS_HEAP 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define ZANTO_COUNTS_HEAP 1
 #endif
#endif

#if ZANTO_COUNTS_HEAP
// The sanitizer runtime's count of live heap bytes; GCC ships no header for it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace zanto;
using namespace zanto::test;
using namespace zanto::ui::plaque;

TEST (EditTransactions, TwoCommitsBeforeABlockBuildOnEachOtherAndFreeTheFirstCopy)
{
    EditorRig r;
    auto& p = r.processor();
    r.rig.processBlock();
    p.sequencer.freeRetired();

#if ZANTO_COUNTS_HEAP
    const auto liveBefore = __sanitizer_get_current_allocated_bytes();
#endif
    appliqueEdition (p, [] (Motif& m) { edition::basculePas (m, 0, 2); });
    Motif* const first = p.sequencer.pendingPattern.load();
    appliqueEdition (p, [] (Motif& m) { edition::metNotePas (m, 0, 5, 70); });
    Motif* const second = p.sequencer.pendingPattern.load();
#if ZANTO_COUNTS_HEAP
    // One copy waits for the audio thread; the first one is gone.
    const auto grown = (long long) __sanitizer_get_current_allocated_bytes() - (long long) liveBefore;
    EXPECT_GE (grown, (long long) sizeof (Motif) - 4096);
    EXPECT_LT (grown, 2 * (long long) sizeof (Motif));
#endif
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    EXPECT_NE (first, second);

    auto waiting = courant (p);
    EXPECT_TRUE (waiting->tracks[0].steps[2].trig);
    EXPECT_EQ (waiting->tracks[0].steps[5].note, 70);

    // The next block plays both.
    r.rig.processBlock();
    EXPECT_EQ (p.sequencer.pendingPattern.load(), nullptr);
    EXPECT_EQ (p.sequencer.playingPattern.load(), second);
    auto played = courant (p);
    EXPECT_TRUE (played->tracks[0].steps[2].trig && played->tracks[0].steps[5].trig);

    // An edit of the chosen steps with none open still publishes, unchanged.
    r.editor->pasOuvert = -1;
    const auto choix = r.editor->pasChoisis();
    appliqueEdition (p, [choix] (Motif& m) { edition::metNoteChoisis (m, choix, 0, 10); });
    EXPECT_NE (p.sequencer.pendingPattern.load(), nullptr);
    EXPECT_TRUE (*courant (p) == *played);
}

TEST (EditTransactions, AnEditCrossingAQueuedSwitchLandsOnThePatternThatPlays)
{
    EditorRig r;
    auto& rig = r.rig;
    auto& p = r.processor();
    fillTrack0 (p.patternBank[0], 60);
    fillTrack0 (p.patternBank[1], 72);
    rig.play (p.patternBank[0]);
    rig.processBlock();

    rig.setParameter ("pattern_change", 0.0f);   // SEQ: at the end of the loop
    rig.setParameter ("pattern_select", 1.0f);
    p.timerCallback();
    ASSERT_EQ (p.queuedPatternIndex, 1);

    // The audio thread takes the switch while the edit is being made.
    int calls = 0;
    appliqueEdition (p, [&] (Motif& m) {
        if (calls++ == 0)
            while (rig.samplesRendered <= 96000)
                rig.processBlock();
        edition::metNotePas (m, 0, 7, 99);
    });
    EXPECT_EQ (calls, 2) << "made again on the incoming pattern";

    for (int i = 0; i < 6; ++i)
    {
        rig.processBlock();
        p.timerCallback();
    }
    ASSERT_EQ (p.currentPattern.load(), 1);
    auto now = courant (p);
    EXPECT_EQ (now->tracks[0].steps[7].note, 99);
    EXPECT_EQ (now->tracks[0].steps[0].note, 72) << "the incoming pattern keeps its own notes";
    auto zero = makeMotif();
    p.getPatternCopy (*zero, 0);
    EXPECT_EQ (zero->tracks[0].steps[7].note, 60);
}

TEST (EditTransactions, TheSelectionReachesTheProcessor)
{
    EditorRig r;
    auto& e = *r.editor;
    auto& p = r.processor();
    p.uiTrack.store (4);

    e.pasOuvert = 9;
    e.pasTenus = (uint64_t (1) << 9) | (uint64_t (1) << 40);
    e.publieSelectionPas();
    EXPECT_EQ (p.selectedStepTrack.load(), 4);
    EXPECT_EQ (p.selectedStep.load(), 9);
    EXPECT_EQ (p.selectedStepMask.load(), e.pasTenus);

    e.pasOuvert = -1;   // the held set no longer counts
    e.publieSelectionPas();
    EXPECT_EQ (p.selectedStep.load(), -1);
    EXPECT_EQ (p.selectedStepMask.load(), 0u);
}

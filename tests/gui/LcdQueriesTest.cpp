// The small editor queries the LCD, the LEDs and the mouse share.
#include "gui/EditorRig.h"

#include <gtest/gtest.h>

using namespace zanto;
using namespace zanto::test;
using namespace zanto::ui::plaque;

TEST (LcdQueries, StepsPagesAndTheFreeStepKeys)
{
    EditorRig rig;
    auto& e = *rig.editor;
    auto& p = rig.processor();

    // The steps an open-step edit reaches: none without an open step, at least the open one.
    EXPECT_EQ (e.nombrePasEdites(), 0);
    e.pasOuvert = 5;
    EXPECT_EQ (e.nombrePasEdites(), 1);
    e.pasTenus = 0b111000;
    EXPECT_EQ (e.nombrePasEdites(), 3);
    e.pasOuvert = -1;
    e.pasTenus = 0;

    // The viewed page within the track's pages.
    e.motifAffiche->tracks[0].length = 40;   // three pages
    for (const auto& [vue, bornee] : { std::pair<int, int> { -2, 0 }, { 0, 0 }, { 2, 2 }, { 3, 2 }, { 9, 2 } })
    {
        e.pageVue = vue;
        EXPECT_EQ (e.pageVueBornee(), bornee) << vue;
    }

    // The step keys edit steps unless a bank is held, SONG EXTRA, ARP or SCALE shows.
    EXPECT_TRUE (e.clavierPasLibre());
    e.banqueTenue = 0;
    EXPECT_FALSE (e.clavierPasLibre());
    e.banqueTenue = -1;
    e.vueSong = true;
    EXPECT_TRUE (e.clavierPasLibre());
    e.songExtra = true;
    EXPECT_FALSE (e.clavierPasLibre());
    e.vueSong = e.songExtra = false;
    p.arpPageOn.store (1);
    EXPECT_FALSE (e.clavierPasLibre());
    p.arpPageOn.store (0);
    e.modeLongueur = true;
    EXPECT_FALSE (e.clavierPasLibre());
    e.modeLongueur = false;

    // The current track's arpeggiator switch, from the pattern the panel shows.
    EXPECT_FALSE (e.arpActifPiste());
    p.toggleArp();
    e.timerCallback();
    EXPECT_TRUE (e.arpActifPiste());
    p.uiTrack.store (1);
    EXPECT_FALSE (e.arpActifPiste());
}

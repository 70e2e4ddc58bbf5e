/*
 * Checks the fixed table of panel controls through the lookups built on it. Points are sent
 * through an exact and a near hit test, then the rows themselves are checked for unique names,
 * bounds and overlap, and last the name-based queries are compared with expected labels and flags.
 * The tests share no state and only read the table, so they can run in any order.
 */
#include "editor/ControlTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace zanto::ui::plaque;

namespace
{
struct HitCase
{
    float x, y;
    const char* en;      // controleEn, nullptr for none
    const char* proche;  // controleProche
};

// The helper returns void because ASSERT_NE needs that. A failed assert leaves only this helper,
// so the caller's loop still runs its remaining points.
void expectName (const char* expected, const Control* c, float x, float y)
{
    if (expected == nullptr)
    {
        EXPECT_EQ (c, nullptr) << "at " << x << ", " << y << " found " << (c != nullptr ? c->name : "");
    }
    else
    {
        ASSERT_NE (c, nullptr) << "at " << x << ", " << y;
    }
    if (expected != nullptr && c != nullptr)
    {
        EXPECT_STREQ (expected, c->name) << "at " << x << ", " << y;
    }
}
} // namespace

TEST (ControlTable, HitTestsFollowTableOrderAndExclusiveEdges)
{
    // The "level" points pin a half-open square: x from 816 up to but not including 871, y from 93
    // up to but not including 148, so 55 units each way. The LED points give a near zone of x 1477
    // to 1504; taking 6 off each side leaves the LED itself at 1483 to 1498, which is why 1498
    // misses the exact test yet passes the near one.
    const HitCase cases[] = {
        { 840.0f, 120.0f, "level", "level" },            // inside
        { 816.0f, 93.0f, "level", "level" },             // top-left corner is inside
        { 870.0f, 147.0f, "level", "level" },            // last unit inside
        { 871.0f, 147.0f, nullptr, nullptr },            // right edge exclusive
        { 870.0f, 148.0f, nullptr, nullptr },            // bottom edge exclusive
        { 1301.0f, 171.0f, "pageSynth", "pageSynth" },   // an LED inside a selector: the selector
        { 1498.0f, 100.0f, nullptr, "ledTrack1" },       // just right of an LED: only the near test
        { 1477.0f, 86.0f, nullptr, "ledTrack1" },        // grown by 6 on the top-left
        { 1476.9f, 100.0f, nullptr, nullptr },           // just outside the grown LED
        { 1503.9f, 112.9f, nullptr, "ledTrack1" },       // last point of the grown LED
        { 1504.0f, 100.0f, nullptr, nullptr },
        { 300.0f, 200.0f, nullptr, nullptr },            // the display is never hit
        { 75.0f, 740.0f, "step1", "step1" },
    };
    for (const auto& c : cases)
    {
        expectName (c.en, controleEn ({ c.x, c.y }), c.x, c.y);
        expectName (c.proche, controleProche ({ c.x, c.y }), c.x, c.y);
    }
}

TEST (ControlTable, RowsAreUniqueInsideThePlateAndOverlapOnlyAsLedInSelector)
{
    std::set<std::string> names;
    for (int i = 0; i < kNumControls; ++i)
    {
        const auto& c = controlTable()[i];
        // insert reports false in second when the name is already in the set, so a duplicate fails
        // here with its name.
        EXPECT_TRUE (names.insert (c.name).second) << c.name;
        EXPECT_GE (c.x, 0);
        EXPECT_GE (c.y, 0);
        EXPECT_LE (c.x + c.w, kPlateWidth) << c.name;
        EXPECT_LE (c.y + c.h, kPlateHeight) << c.name;
        EXPECT_GT (c.w, 0);
        EXPECT_GT (c.h, 0);
    }
    // Adding or removing a row means updating this count, and the index of "fill" below, which is
    // the last row at 117.
    EXPECT_EQ ((int) names.size(), 118);

    const auto overlaps = [] (const Control& a, const Control& b) {
        // Strict comparisons let neighbours touch: a row ending at x 871 and one starting at 871
        // do not overlap, matching the exclusive edges of the hit test.
        return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    };
    for (int i = 0; i < kNumControls; ++i)
        for (int j = i + 1; j < kNumControls; ++j)
        {
            const auto& a = controlTable()[i];
            const auto& b = controlTable()[j];
            if (! overlaps (a, b))
                continue;
            // Each pair is visited once, with the lower row as a, so both kind orders have to be
            // accepted.
            const bool ledInSelector = (a.kind == kindLed && b.kind == kindSelector)
                                    || (a.kind == kindSelector && b.kind == kindLed);
            EXPECT_TRUE (ledInSelector) << a.name << " overlaps " << b.name;
        }
}

TEST (ControlTable, NamesShortLabelsAndPressables)
{
    // Lookup is case-sensitive: "Data1" finds nothing while "data1" is row 1.
    EXPECT_EQ (trouveControle ("Data1"), nullptr);
    EXPECT_EQ (trouveControle (""), nullptr);
    EXPECT_EQ (indexOf (trouveControle ("data1")), 1);
    EXPECT_EQ (indexOf (trouveControle ("fill")), 117);

    // Some labels differ from the control's name, as "poly" gives "SONG"; a plain name is
    // upper-cased and cut to 7 characters, so "abcdefghijk" gives "ABCDEFG". LEDs and the display
    // have no label.
    const std::pair<const char*, const char*> shorts[] = {
        { "global", "KIT" }, { "poly", "SONG" }, { "kit", "KIT" }, { "step12", "STEP12" },
        { "track3", "TRK3" }, { "mute1", "MUTE1" }, { "trigSelect", "TRIG" }, { "barTheme", "THEME" },
        { "abcdefghijk", "ABCDEFG" }, { "ledStep1", "" }, { "display", "" }, { "midiSeq", "SAMPLE" },
        { "pageAmp", "AMP" }, { "reload", "RELOAD" },
    };
    for (const auto& [name, label] : shorts)
        EXPECT_EQ (nomCourtControle (name), juce::String (label)) << name;

    const std::pair<const char*, bool> pressables[] = {
        { "step1", true }, { "pageLfo3", true }, { "mute6", true }, { "muteMode", true },
        { "midiSeq", true }, { "data1", false }, { "ledTrack1", false }, { "display", false },
    };
    for (const auto& [name, pressable] : pressables)
        EXPECT_EQ (estPressable (trouveControle (name)), pressable) << name;

    EXPECT_EQ (etiquetteAVenir ("arp"), "V2");
    EXPECT_EQ (etiquetteAVenir ("enter"), "M4");
    EXPECT_TRUE (etiquetteAVenir ("copy").isEmpty());
    EXPECT_TRUE (estCommande ("reload"));
    EXPECT_TRUE (estCommande ("barTheme"));
    // One extra letter is enough to be refused, so a match on the start of a name would fail here.
    EXPECT_FALSE (estCommande ("barThemes"));
}

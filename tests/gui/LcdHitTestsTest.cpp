// Where a click on the LCD lands: an LCD pixel, a knob cell of the main
// page, a field of the SONG EXTRA page.
#include "gui/EditorFixture.h"

#include <gtest/gtest.h>

using namespace zanto;
using namespace zanto::test;
using namespace zanto::ui::plaque;

namespace
{
// The LCD's drawing area: the display row (220, 144, 434, 214) inset by 4.
constexpr float kX = 224.0f, kY = 148.0f, kCelluleX = 426.0f / 128.0f, kCelluleY = 206.0f / 64.0f;

// Scales LCD pixels to panel units, the inverse of what the editor does with a click. LCD (100.5,
// 40.25) becomes about (558.48, 277.55).
juce::Point<float> versPlaque (float lcdX, float lcdY) { return { kX + lcdX * kCelluleX, kY + lcdY * kCelluleY }; }
} // namespace

class LcdHitTests : public EditorFixture
{
};

TEST_F (LcdHitTests, PanelPointsBecomeLcdPixels)
{
    juce::Point<float> lcd;

    ASSERT_TRUE (e.pixelEcranSous ({ kX, kY }, lcd));   // the top-left edge is inside
    EXPECT_FLOAT_EQ (lcd.x, 0.0f);
    EXPECT_FLOAT_EQ (lcd.y, 0.0f);
    // Fractions of a pixel survive the conversion. The comparison allows a small error because the
    // point is scaled up and back in floats.
    ASSERT_TRUE (e.pixelEcranSous (versPlaque (100.5f, 40.25f), lcd));
    EXPECT_NEAR (lcd.x, 100.5f, 1e-3f);
    EXPECT_NEAR (lcd.y, 40.25f, 1e-3f);
    EXPECT_FALSE (e.pixelEcranSous ({ kX - 0.01f, 200.0f }, lcd));
    EXPECT_FALSE (e.pixelEcranSous ({ kX + 426.0f, 200.0f }, lcd));   // the right edge is outside
    // The bottom edge is outside as well, so both axes include their start and exclude their end.
    EXPECT_FALSE (e.pixelEcranSous ({ 300.0f, kY + 206.0f }, lcd));
}

TEST_F (LcdHitTests, KnobCellsOfTheMainPage)
{
    struct Cas
    {
        float x, y;
        const char* potard;   // nullptr: none
    };
    // Cells are 20 pixels wide from x 47 to 127, in two rows split at y 32. For (87, 32) the
    // column is (87 - 47) / 20 = 2 in the second row, hence 4 + 2 + 1 = "data7".
    const Cas cas[] = {
        { 46.9f, 10.0f, nullptr }, { 47.0f, 10.0f, "data1" }, { 47.0f, 40.0f, "data5" },
        { 66.9f, 31.9f, "data1" }, { 67.0f, 31.9f, "data2" }, { 87.0f, 32.0f, "data7" },
        { 126.9f, 63.0f, "data8" }, { 127.0f, 10.0f, nullptr }, { 20.0f, 40.0f, nullptr },
    };
    for (const auto& c : cas)
    {
        const auto* r = e.potardEcranSous (versPlaque (c.x, c.y));
        if (c.potard == nullptr)
            EXPECT_EQ (r, nullptr) << c.x << "," << c.y;
        else
        {
            // This must stop the test on null, because the next line reads the control's name
            // through the pointer.
            ASSERT_NE (r, nullptr) << c.x << "," << c.y;
            EXPECT_STREQ (r->name, c.potard) << c.x << "," << c.y;
        }
    }

    // Any full-screen page takes the cells away.
    const auto milieu = versPlaque (60.0f, 10.0f);
    // The flags are raised one at a time and lowered again, so each one is shown to hide the cells
    // by itself.
    for (bool PlaqueEditor::*mode : { &PlaqueEditor::vueSong, &PlaqueEditor::modeSample, &PlaqueEditor::navigateurSons,
                                      &PlaqueEditor::menuGlobal, &PlaqueEditor::modeLongueur, &PlaqueEditor::modeTempo,
                                      &PlaqueEditor::choixMachine })
    {
        e.*mode = true;
        EXPECT_EQ (e.potardEcranSous (milieu), nullptr);
        e.*mode = false;
    }
    // With the flags down the same point hits a knob again, so the nulls above came from the modes
    // and not from the position.
    EXPECT_NE (e.potardEcranSous (milieu), nullptr);
}

TEST_F (LcdHitTests, SongListCells)
{
    rig.processor().song.songLength = 10;
    e.premiereLigneVue = 4;
    struct Cas
    {
        float x, y;
        int ligne, colonne;
    };
    // Rows are 7 pixels high from y 12 and count from the first visible line: y 53 gives 4 + 41 /
    // 7 = 9. Columns start at x 18, 34, 50, 66, 78 and 90. Left of 18 the row is still reported,
    // with column -1.
    const Cas cas[] = {
        { 20.0f, 12.0f, 4, 0 },  { 20.0f, 18.9f, 4, 0 },  { 20.0f, 19.0f, 5, 0 },  { 20.0f, 53.0f, 9, 0 },
        { 20.0f, 54.0f, -1, -1 },   // row 10 is past the song's end
        { 20.0f, 11.9f, -1, -1 },  { 17.9f, 12.0f, 4, -1 }, { 18.0f, 12.0f, 4, 0 }, { 33.9f, 12.0f, 4, 0 },
        { 34.0f, 12.0f, 4, 1 },    { 50.0f, 12.0f, 4, 2 },  { 66.0f, 12.0f, 4, 3 }, { 78.0f, 12.0f, 4, 4 },
        { 89.9f, 12.0f, 4, 4 },    { 90.0f, 12.0f, 4, 5 },  { 127.0f, 12.0f, 4, 5 },
    };
    for (const auto& c : cas)
    {
        // Starting from 99, a value no case expects, shows that both outputs are written even when
        // no cell is hit.
        int ligne = 99, colonne = 99;
        // The result only says that the point is on the LCD, so it is true for the -1 cases too.
        EXPECT_TRUE (e.celluleSongSous (versPlaque (c.x, c.y), ligne, colonne)) << c.x << "," << c.y;
        EXPECT_EQ (ligne, c.ligne) << c.x << "," << c.y;
        EXPECT_EQ (colonne, c.colonne) << c.x << "," << c.y;
    }
    int ligne = 99, colonne = 99;
    EXPECT_FALSE (e.celluleSongSous ({ 100.0f, 100.0f }, ligne, colonne));
    EXPECT_EQ (ligne, -1);
    EXPECT_EQ (colonne, -1);
}

TEST_F (LcdHitTests, SongExtraFields)
{
    struct Cas
    {
        float x, y;
        int champ;
    };
    // The small fields are 4 pixels wide from x 26 to 50: x 47 gives 21 / 4 = 5. The bands don't
    // touch, so y 14 and y 27.5 fall between fields and give -1.
    const Cas cas[] = {
        { 60.0f, 5.0f, 20 },   { 60.0f, 10.9f, 20 },  { 60.0f, 14.0f, -1 },
        { 26.0f, 18.0f, 0 },   { 29.9f, 20.0f, 0 },   { 30.0f, 20.0f, 1 },  { 47.0f, 26.9f, 5 },
        { 50.0f, 22.0f, -1 },  { 25.9f, 22.0f, -1 },  { 30.0f, 27.5f, -1 },
        { 6.0f, 28.0f, 10 },   { 100.0f, 36.9f, 10 }, { 5.9f, 30.0f, -1 },  { 60.0f, 37.0f, -1 },
    };
    for (const auto& c : cas)
        EXPECT_EQ (e.zoneSongExtraSous (versPlaque (c.x, c.y)), c.champ) << c.x << "," << c.y;
    // A point off the LCD gives the same -1 as a gap between fields, so callers can't tell the two
    // apart.
    EXPECT_EQ (e.zoneSongExtraSous ({ 100.0f, 100.0f }), -1);
}

#include "editor/ControlTable.h"
#include "editor/PlatePictures.h"
#include "scripts/plate/PlateArtwork.h"

#include <gtest/gtest.h>

using namespace zanto::ui::plaque;

namespace
{
// The pictures are twice the plate's units.
juce::Colour at (const juce::Image& image, float x, float y)
{
    return image.getPixelAt (juce::roundToInt (x * 2.0f), juce::roundToInt (y * 2.0f));
}

int level (juce::Colour c) { return (c.getRed() + c.getGreen() + c.getBlue()) / 3; }

bool neutral (juce::Colour c)
{
    return std::abs (c.getRed() - c.getBlue()) < 16 && std::abs (c.getRed() - c.getGreen()) < 16;
}

struct Theme
{
    bool dark;
    const char* file;
    int plateLow, plateHigh;   // the plate's grey levels
};

const Theme themes[] = {
    { true, "panel_neuf_noir.png", 25, 60 },
    { false, "panel_neuf_gris.png", 160, 225 },
};
} // namespace

// The committed pictures are what the generator draws from today's control
// table; when they differ, `cmake --build <dir> --target zanto_update_plates`
// rewrites them.
TEST (PlatePictures, EmbeddedFilesEqualTheGeneratorsOutput)
{
    for (const auto& t : themes)
    {
        const auto drawn = zanto::plate::pngPlaque (t.dark);
        ASSERT_GT (drawn.getSize(), 0u) << t.file;
        EXPECT_STREQ (zanto::plate::nomFichierPlaque (t.dark), t.file);
        EXPECT_TRUE (fichierPanneau (t.dark) == drawn) << t.file << " is stale: run the zanto_update_plates target";
        EXPECT_TRUE (zanto::plate::pngPlaque (t.dark) == drawn) << t.file << ": the drawing is not deterministic";
    }
}

TEST (PlatePictures, EveryControlOfTheTableIsOnThePlate)
{
    for (const auto& t : themes)
    {
        const auto image = imagePanneau (t.dark);
        ASSERT_TRUE (image.isValid()) << t.file;
        EXPECT_EQ (image.getWidth(), 3404);
        EXPECT_EQ (image.getHeight(), 1674);

        // Plate background between controls: the plate's grey, no print.
        for (auto p : { juce::Point<float> (907, 239), juce::Point<float> (740, 450), juce::Point<float> (1540, 662),
                        juce::Point<float> (400, 470) })
        {
            const auto c = at (image, p.x, p.y);
            EXPECT_TRUE (neutral (c)) << t.file << " at " << p.toString();
            EXPECT_GE (level (c), t.plateLow) << t.file << " at " << p.toString();
            EXPECT_LE (level (c), t.plateHigh) << t.file << " at " << p.toString();
        }

        for (int i = 0; i < kNumControls; ++i)
        {
            const auto& c = controlTable()[i];
            const float cx = (float) c.x + (float) c.w * 0.5f, cy = (float) c.y + (float) c.h * 0.5f;
            if (c.kind == kindKnob)
            {
                // A round body lit from above: its top edge far lighter than its bottom edge.
                const auto top = at (image, cx, (float) c.y + 2.5f), bottom = at (image, cx, (float) (c.y + c.h) - 2.5f);
                EXPECT_GE (level (top) - level (bottom), 25) << c.name << " in " << t.file;
                EXPECT_LE (level (bottom), 30) << c.name << " in " << t.file;
                const auto centre = at (image, cx, cy);
                EXPECT_TRUE (neutral (centre)) << c.name << " in " << t.file;
                EXPECT_GE (level (centre), 30) << c.name << " in " << t.file;
                EXPECT_LE (level (centre), 90) << c.name << " in " << t.file;
            }
            else if (c.kind == kindButton || c.kind == kindSelector)
            {
                // A key cap: a grey face inside, sunk in a recess darker than the plate.
                const juce::String name (c.name);
                const auto face = at (image, (float) (c.x + c.w) - 5.0f, (float) c.y + (float) c.h * 0.6f);
                if (name == "function")
                {
                    EXPECT_GT (face.getRed(), face.getGreen() + 40) << t.file;   // the red FUNCTION key
                }
                else
                {
                    EXPECT_TRUE (neutral (face)) << c.name << " in " << t.file;
                    EXPECT_GE (level (face), 50) << c.name << " in " << t.file;
                    EXPECT_LE (level (face), 120) << c.name << " in " << t.file;
                }
                const auto rim = at (image, cx, (float) c.y + 0.8f);
                EXPECT_LT (level (rim), t.plateLow) << c.name << " in " << t.file;
            }
            else if (c.kind == kindLed)
            {
                // An unlit socket: a dim red lens in a black ring.
                const auto lens = at (image, cx, cy);
                EXPECT_GT (lens.getRed(), lens.getGreen() + 8) << c.name << " in " << t.file;
                EXPECT_GT (lens.getRed(), lens.getBlue() + 8) << c.name << " in " << t.file;
                EXPECT_LT (level (lens), 80) << c.name << " in " << t.file;
                EXPECT_LT (level (at (image, cx, (float) c.y + (float) c.h + 0.8f)), 20) << c.name << " in " << t.file;
            }
        }
    }
}

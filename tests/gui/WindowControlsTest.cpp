// The standalone window's three controls on the panel: zones by x, the hook
// each release calls, the hover highlight and its colours.
#include "editor/ControlesFenetre.h"
#include "processor/Crochets.h"

#include <gtest/gtest.h>

using brevane::ControlesFenetre;
using zanto::crochets;

namespace
{
juce::MouseEvent souris (juce::Component& c, juce::Point<float> p)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {},
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, p, now, 1, false);
}

/** Slots 0 to 2 filled with recorders while alive, emptied at the end. */
struct HooksEspions
{
    HooksEspions()
    {
        crochets().menuOptions = [this] (juce::Component* a) { appels += "0"; ancre = a; };
        crochets().minimiseFenetre = [this] { appels += "1"; };
        crochets().fermeFenetre = [this] { appels += "2"; };
    }
    ~HooksEspions() { crochets() = zanto::Crochets {}; }

    std::string appels;
    juce::Component* ancre = nullptr;
};

struct Controles
{
    Controles()
    {
        c.setBounds (0, 0, 120, 44);
        c.couleurTexte = juce::Colour (0xffd8d4cb).withAlpha (0.65f);
    }
    ControlesFenetre c;
};

juce::Colour pixel (juce::Component& c, int x, int y)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f).getPixelAt (x, y);
}

bool proche (juce::Colour a, juce::Colour b, int tolerance = 40)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}
} // namespace

TEST (WindowControls, EachReleaseCallsTheHookOfItsZone)
{
    struct Cas { float x, y; const char* appel; };
    const Cas cas[] = {
        { 2.0f, 20.0f, "0" }, { 63.0f, 20.0f, "0" }, { 64.0f, 20.0f, "1" }, { 91.0f, 20.0f, "1" },
        { 92.0f, 20.0f, "2" }, { 119.0f, 43.0f, "2" },
        { 130.0f, 20.0f, "" },    // dragged off to the right: a change of mind
        { 100.0f, -3.0f, "" },    // and above the bar
    };
    for (const auto& k : cas)
    {
        HooksEspions hooks;
        Controles ctl;
        ctl.c.mouseUp (souris (ctl.c, { k.x, k.y }));
        EXPECT_EQ (hooks.appels, k.appel) << "release at x " << k.x << ", y " << k.y;
        if (hooks.appels == "0")
        {
            EXPECT_EQ (hooks.ancre, &ctl.c) << "the menu opens next to the controls";
        }
    }
}

TEST (WindowControls, EmptySlotsMakeAClickDoNothing)
{
    crochets() = zanto::Crochets {};
    Controles ctl;
    for (float x : { 10.0f, 70.0f, 100.0f })
        ctl.c.mouseUp (souris (ctl.c, { x, 20.0f }));   // the plug-in's case: no window behind them
    SUCCEED();
}

TEST (WindowControls, HoverFollowsTheZonesAndLeavesWithTheMouse)
{
    Controles ctl;
    EXPECT_EQ (ctl.c.zoneSurvolee, -1);
    const std::pair<float, int> chemin[] = { { 10.0f, 0 }, { 63.0f, 0 }, { 64.0f, 1 }, { 91.0f, 1 }, { 92.0f, 2 }, { 5.0f, 0 } };
    for (auto [x, zone] : chemin)
    {
        ctl.c.mouseMove (souris (ctl.c, { x, 22.0f }));
        EXPECT_EQ (ctl.c.zoneSurvolee, zone) << "x " << x;
    }
    ctl.c.mouseExit (souris (ctl.c, { 130.0f, 22.0f }));
    EXPECT_EQ (ctl.c.zoneSurvolee, -1);
}

TEST (WindowControls, OnlyTheHoveredCrossTurnsRed)
{
    Controles ctl;
    const juce::Colour repos (0xffd8d4cb);
    const juce::Colour rouge (0xfffd4633);

    // The cross's centre and the minimise line, at rest.
    EXPECT_TRUE (proche (pixel (ctl.c, 106, 22), repos));
    EXPECT_TRUE (proche (pixel (ctl.c, 78, 25), repos));

    ctl.c.mouseMove (souris (ctl.c, { 106.0f, 22.0f }));
    const auto croix = pixel (ctl.c, 106, 22);
    EXPECT_TRUE (proche (croix, rouge)) << croix.toDisplayString (true);
    EXPECT_GT (croix.getAlpha(), 240) << "the hovered cross is drawn opaque";
    EXPECT_TRUE (proche (pixel (ctl.c, 78, 25), repos)) << "the minimise line keeps its colour";

    // Hovering the minimise line lights it white and leaves the cross alone.
    ctl.c.mouseMove (souris (ctl.c, { 78.0f, 22.0f }));
    EXPECT_TRUE (proche (pixel (ctl.c, 78, 25), juce::Colours::white));
    EXPECT_TRUE (proche (pixel (ctl.c, 106, 22), repos));

    // OPTIONS hovered: its box fills with a faint white.
    ctl.c.mouseMove (souris (ctl.c, { 30.0f, 22.0f }));
    EXPECT_GT (pixel (ctl.c, 5, 10).getAlpha(), 0);
    ctl.c.mouseExit (souris (ctl.c, { 200.0f, 22.0f }));
    EXPECT_EQ (pixel (ctl.c, 5, 10).getAlpha(), 0);
}

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

/*  The small indicators the panel painter draws over the plate picture:
    lamps, step-key badges. Drawn in panel units; message thread. */
namespace zanto::ui::plaque
{
/** What a step key shows of its step. */
struct BadgePas
{
    bool mute = false;
    bool accent = false;
    int ratchet = 1;     // 1..15
    int condition = 0;   // 0..31
};

/** The badge of a display-model step word (bit 0 mute, 1 accent, 2..5 ratchet, 6..10 condition). */
BadgePas badgeDuMot (uint16_t mot) noexcept;

/** One lit lamp: glow, body, bright core and highlight. */
void dessineLed (juce::Graphics& g, juce::Rectangle<float> zone, juce::Colour couleur);

/** A step key's badges: a hatched veil when muted, a bar when accented, the
    ratchet count ("x5", or two to four dots) and the trigger condition. */
void dessineBadgePas (juce::Graphics& g, juce::Rectangle<float> zone, const BadgePas& badge,
                      juce::Colour accent, juce::Colour couleurBadge);

/** The RANDOMIZE / CLEAR legend's strip over the four random keys, panel
    units; empty when the table lacks one of those keys. */
juce::Rectangle<float> zoneRndClr();

/** The condition as a badge prints it ("FILL", "!PRE", "1:2"); empty for 0. */
juce::String texteConditionBadge (int condition);
} // namespace zanto::ui::plaque

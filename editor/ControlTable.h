#pragma once

#include <juce_graphics/juce_graphics.h>

/*  The front plate, described once: the 118 panel controls with their names,
    printed labels, kinds and rectangles in panel units (the plate is
    1702 x 837 units). The same table is the plate's geometry (hit tests,
    drawing, repaint areas), the source the front-plate pictures are drawn
    from, and the command vocabulary that MIDI learn, shortcuts and the press
    dispatcher use. Pure data and lookups: callable from any thread. */
namespace zanto::ui::plaque
{
enum ControlKind
{
    kindKnob = 0,
    kindButton = 1,
    kindSelector = 2,
    kindLed = 3,
    kindDisplay = 4
};

struct Control
{
    const char* name;
    const char* label;
    int kind;
    int x, y, w, h;
};

constexpr int kPlateWidth = 1702;   // panel units
constexpr int kPlateHeight = 837;
constexpr int kNumControls = 118;

/** The table, in its fixed row order (rows are indexes of the display model). */
const Control* controlTable() noexcept;
inline int indexOf (const Control* c) noexcept { return c == nullptr ? -1 : (int) (c - controlTable()); }

/** The 21 top-bar command names, in bar-button order. */
const juce::StringArray& barCommandNames();

/** The first row named exactly `name` (case-sensitive), or none. */
const Control* trouveControle (const juce::String& name) noexcept;
inline const Control* controleNomme (const juce::String& name) noexcept { return trouveControle (name); }

/** The first knob, button or selector containing the point (right and bottom edges exclusive). */
const Control* controleEn (juce::Point<float> plate) noexcept;

/** controleEn, else the first LED whose rectangle grown by 6 units contains the point. */
const Control* controleProche (juce::Point<float> plate) noexcept;

/** Every button, and the selectors that act when pressed (pages, mutes, MUTE MODE, SAMPLE). */
bool estPressable (const Control* c) noexcept;

/** The short text the LCD shows for a command name. */
juce::String nomCourtControle (const juce::String& name);

/** The version tag of a control that acts only partly yet ("M4", "V2"), or empty. */
juce::String etiquetteAVenir (const juce::String& name);

/** Every command the press functions accept: the rows, the bar commands, "reload". */
bool estCommande (const juce::String& name);
} // namespace zanto::ui::plaque

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zanto::ui::plaque
{
/** The editor's main look: UNDO, REDO, PROJECT, the project panel and the
    editor's popup menus. */
class LookZanto : public juce::LookAndFeel_V4
{
public:
    LookZanto();
};

/** The look of the theme button: a plain outlined button in one colour. */
class LookOption : public juce::LookAndFeel_V4
{
public:
    LookOption();
    juce::Colour couleur { 0xff8d979f };
};

/** The look of the settings dialogs and the standalone's options menu;
    one instance per process, shared through a SharedResourcePointer. */
class LookReglages : public juce::LookAndFeel_V4
{
public:
    LookReglages();
};
} // namespace zanto::ui::plaque

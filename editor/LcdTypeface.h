#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zanto::ui::plaque
{
/*  The LCD's typeface, JetBrains Mono Bold, embedded in the program. It is
    decoded once and shared while anything holds this holder through a
    juce::SharedResourcePointer (each open editor does). It is never kept in
    a static: a plug-in's statics die at library unload, after the framework
    has shut down, and releasing a typeface then crashes the host at exit.
    Message thread. */
struct PoliceEcranPartagee
{
    PoliceEcranPartagee();
    juce::Typeface::Ptr police;   // null when the embedded font cannot be read
};

/** The LCD typeface; null only when the embedded font cannot be read. */
juce::Typeface::Ptr policeEcran();
} // namespace zanto::ui::plaque

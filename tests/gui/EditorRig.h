#pragma once

#include "editor/PlaqueEditor.h"
#include "processor/ProcessorRig.h"
#include "support/ScopedHome.h"

#include <memory>

namespace zanto::test
{
/** A processor with its panel editor, in a home of the test's own. The
    editor is the processor's own (createEditor), as a host gets it; its
    clock is injected so countdowns and blinking never depend on time. */
struct EditorRig
{
    explicit EditorRig (juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_VST3)
        : rig (wrapper)
    {
        rig.prepare();
        editor.reset (static_cast<ui::plaque::PlaqueEditor*> (rig.processor->createEditor()));
        editor->horloge = [this] { return now; };
    }

    ~EditorRig() { editor.reset(); }

    ZantoAudioProcessor& processor() { return *rig.processor; }

    ScopedHome home;
    ProcessorRig rig;
    std::unique_ptr<ui::plaque::PlaqueEditor> editor;
    juce::uint32 now = 1000000;
};
} // namespace zanto::test

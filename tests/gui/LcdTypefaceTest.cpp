#include "gui/EditorRig.h"

#include "editor/LcdTypeface.h"

#include <gtest/gtest.h>

using namespace zanto::test;
using zanto::ui::plaque::policeEcran;

// The LCD typeface is the embedded JetBrains Mono Bold, decoded once while
// an editor is open: every call hands back the same typeface, with outlines.
TEST (LcdTypeface, EmbeddedMonospacedBoldSharedWhileAnEditorIsOpen)
{
    EditorRig rig;
    auto police = policeEcran();
    ASSERT_NE (police, nullptr);
    EXPECT_EQ (police->getName(), "JetBrains Mono");
    EXPECT_EQ (police->getStyle(), "Bold");
    EXPECT_EQ (policeEcran().get(), police.get());
    EXPECT_EQ (rig.editor->policeLcd->police.get(), police.get());

    juce::Array<int> glyphes;
    juce::Array<float> positions;
    police->getGlyphPositions ("A", glyphes, positions);
    ASSERT_EQ (glyphes.size(), 1);
    juce::Path a;
    police->getOutlineForGlyph (glyphes[0], a);
    EXPECT_FALSE (a.isEmpty());

    const juce::Font f (police);
    EXPECT_FLOAT_EQ (f.getStringWidthFloat ("W"), f.getStringWidthFloat ("i"));   // monospaced
}

#pragma once

#include "gui/EditorRig.h"

#include <gtest/gtest.h>

namespace zanto::test
{
/** The fixture of a suite whose every case drives one processor and its
    editor, fresh for each case: the rig, the processor `p` and the editor
    `e`. A suite names it with a class of its own name:
    `class Clipboard : public EditorFixture {};`, then TEST_F (Clipboard, ...). */
class EditorFixture : public ::testing::Test
{
protected:
    EditorRig rig;
    ZantoAudioProcessor& p = rig.processor();
    ui::plaque::PlaqueEditor& e = *rig.editor;
};
} // namespace zanto::test

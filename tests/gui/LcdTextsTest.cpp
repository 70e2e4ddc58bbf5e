// The texts the LCD and the status line write: what survives the glyph
// font, note and pad names, and the name tables.
#include "gui/EditorRig.h"

#include "editor/LcdTexts.h"
#include "engine/Banque.h"
#include "engine/machines/MachineRegistry.h"

#include <gtest/gtest.h>

using namespace zanto;
using namespace zanto::ui::plaque;

// Every text is computed while the table is built, so the loop at the end only compares strings,
// and a mismatch in one row doesn't stop the others.
TEST (LcdTexts, DisplayableNotesAndPads)
{
    // Two samples answer to pads 48 and 49, which makes pad 50 the first one past the end of this
    // bank.
    Banque deux;
    deux.name = "DUO";
    deux.samples.resize (2);
    deux.samples[0].name = "Kick";
    deux.samples[1].name = "Snare";

    struct Cas
    {
        const char* quoi;
        juce::String obtenu, attendu;
    };
    // Pads repeat every 24 notes from 48, and the suffix counts the repeats. Pad 36 is 12 below
    // 48: it falls in the repeat under the kit at index 12, hence "BD2-1". Pad 26 gives index 2 in
    // that same repeat, which the two-sample bank lacks, so the dashes still carry "-1". In the
    // accent row, two UTF-8 bytes decode to one character and leave a single dash.
    const Cas cas[] = {
        { "accent", texteAfficheable (juce::String::fromUTF8 ("caf\xc3\xa9")), "CAF-" },
        { "kept signs", texteAfficheable ("a<b>/c-d+e:f.g%h*i j"), "A<B>/C-D+E:F.G%H*I J" },
        { "other ASCII", texteAfficheable ("x_y(z)#!"), "X-Y-Z---" },
        { "note 60", nomNote (60), "C4" },
        { "note 0", nomNote (0), "C-1" },
        { "note 61", nomNote (61), "C#4" },
        { "note 127", nomNote (127), "G9" },
        { "note clamped", nomNote (-5), "C-1" },
        { "pad 48 of the kit", nomPad (48, nullptr), "BD1" },
        { "pad 72 one octave up", nomPad (72, nullptr), "BD1+1" },
        { "pad 36 one octave down", nomPad (36, nullptr), "BD2-1" },
        { "pad 71 the last of the kit", nomPad (71, nullptr), "BLIP" },
        { "pad 0 two octaves down", nomPad (0, nullptr), "BD1-2" },
        { "bank sample", nomPad (49, &deux), "Snare" },
        { "bank sample up", nomPad (73, &deux), "Snare+1" },
        { "past the bank", nomPad (50, &deux), "--" },
        { "past the bank down", nomPad (26, &deux), "--" + juce::String ("-1") },
    };
    for (const auto& c : cas)
        EXPECT_EQ (c.obtenu, c.attendu) << c.quoi;
}

TEST (LcdTexts, NameTables)
{
    struct Ligne
    {
        int code;
        const char *vitesse, *edition, *declencheur, *portee;
    };
    // Codes 7 and -1 lie outside every table and pin the fallbacks: normal speed, an empty edit
    // name, all triggers and the pattern scope.
    const Ligne table[] = {
        { 0, "1/4X", "", "ALL", "NOTE" },
        { 1, "1/2X", "MUTE", "AMP", "PAGE" },
        { 2, "1X", "ACCENT", "FILTER", "TRACK" },
        { 3, "2X", "SLIDE", "LFO", "PATTERN" },
        { 4, "3/4X", "SWING", "ALL", "PATTERN" },
        { 5, "3/2X", "", "ALL", "PATTERN" },
        { 6, "1/8X", "", "ALL", "PATTERN" },
        { 7, "1X", "", "ALL", "PATTERN" },
        { -1, "1X", "", "ALL", "PATTERN" },
    };
    for (const auto& l : table)
    {
        // The STREQ form compares characters; EXPECT_EQ on two char pointers would compare
        // addresses.
        EXPECT_STREQ (nomVitesse (l.code), l.vitesse) << l.code;
        EXPECT_STREQ (nomEditionPas (l.code), l.edition) << l.code;
        EXPECT_STREQ (nomDeclencheur (l.code), l.declencheur) << l.code;
        EXPECT_STREQ (nomPortee (l.code), l.portee) << l.code;
    }
    // The speed reads only the low byte of its code.
    EXPECT_STREQ (nomVitesse (0x103), "2X");

    // The position in this array is the condition code, so reordering entries changes what each
    // code must show.
    const char* const conditions[16] = { "ALWAYS", "1:2", "2:2", "1:3", "2:3", "3:3", "1:4", "2:4",
                                         "3:4", "4:4", "FILL", "NOT FILL", "PRE", "NOT PRE", "1ST", "NOT 1ST" };
    for (int c = 0; c < 16; ++c)
        EXPECT_STREQ (nomCondition (c), conditions[c]) << c;
    // 16 is the first code past the table and falls back to the unconditional name.
    EXPECT_STREQ (nomCondition (16), "ALWAYS");
}

// On a ZO-RUZUR track a note names its pad in the track's bank, made
// displayable; elsewhere it is a note name.
TEST (LcdTexts, TrackNotesNamePadsOnDrumTracks)
{
    test::EditorRig rig;
    auto& p = rig.processor();
    auto& e = *rig.editor;
    // Only the track at index 1 gets the drum machine; index 0 keeps its default and serves as the
    // counter-example.
    p.machineChoice[1].store (findMachine ("dp_bbox"));
    EXPECT_TRUE (e.estPisteDrums (1));
    EXPECT_FALSE (e.estPisteDrums (0));
    EXPECT_EQ (e.texteNotePiste (0, 60), "C4");
    const auto rom = p.getTrackBank (1);
    // Stops the test here if the bank is empty, since reading samples[0] below would then be
    // undefined.
    ASSERT_FALSE (rom->samples.empty());
    EXPECT_EQ (e.texteNotePiste (1, 48), texteAfficheable (juce::String::fromUTF8 (rom->samples[0].name.c_str())));
    // 72 is 48 + 24, the same pad one repeat up, so only the suffix needs checking.
    EXPECT_TRUE (e.texteNotePiste (1, 72).endsWith ("+1"));
}

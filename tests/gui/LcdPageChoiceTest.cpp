// Which page the LCD shows when several modes are on at once.
#include "gui/EditorFixture.h"
#include "gui/LcdProbe.h"

#include "engine/machines/MachineRegistry.h"

#include <gtest/gtest.h>

using namespace zanto;
using namespace zanto::test;
using namespace zanto::ui::plaque;

namespace
{
/** The page by a text only it draws; "other" for the song view and the browser. */
juce::String pageDe (const EcranLcd& ecran)
{
    for (const char* titre : { "SAMPLE T1", "GLOBAL T1", "SCALE T1", "TEMPO" })
        if (afficheTexte (ecran, titre))
            return titre;
    if (texteEn (ecran, 2, 48).genre == TraceLcd::Texte)
        return "main";
    return "other";
}
} // namespace

class LcdPageChoice : public EditorFixture
{
};

TEST_F (LcdPageChoice, EachModeHidesThoseBelowIt)
{
    rig.processor().machineChoice[0].store (findMachine ("dp_bbox"));

    bool PlaqueEditor::*const modes[] = { &PlaqueEditor::vueSong, &PlaqueEditor::modeSample, &PlaqueEditor::navigateurSons,
                                          &PlaqueEditor::menuGlobal, &PlaqueEditor::modeLongueur, &PlaqueEditor::modeTempo };
    const char* const pages[] = { "other", "SAMPLE T1", "other", "GLOBAL T1", "SCALE T1", "TEMPO", "main" };

    // All on, then the top one off, one after the other.
    for (auto mode : modes)
        e.*mode = true;
    for (int i = 0; i <= 6; ++i)
    {
        const auto& ecran = construitEcran (e);
        EXPECT_EQ (pageDe (ecran), pages[i]) << i;
        // Every page starts from an emptied record with the display's frame.
        ASSERT_FALSE (ecran.traces.empty());
        EXPECT_EQ (ecran.traces.front(), (TraceLcd { TraceLcd::Cadre, 0, 0, 128, 64, 2 })) << i;
        if (i < 6)
            e.*modes[i] = false;
    }

    // SAMPLE mode ends by itself once the track plays another machine.
    e.modeSample = true;
    e.menuGlobal = true;
    rig.processor().machineChoice[0].store (0);
    EXPECT_EQ (pageDe (construitEcran (e)), "GLOBAL T1");
    EXPECT_FALSE (e.modeSample);
}

TEST_F (LcdPageChoice, GlobalScaleAndTempoPages)
{
    p.uiTrack.store (2);

    // GLOBAL: the chosen item filled, the others framed.
    e.menuGlobal = true;
    e.choixGlobal = 1;
    p.machineChoice[2].store (findMachine ("dp_bbox"));
    auto ecran = construitEcran (e);
    EXPECT_TRUE (afficheTexte (ecran, "GLOBAL T3"));
    EXPECT_EQ (texteEn (ecran, 6, 16).texte, "MACHINE ZO-RUZUR");
    EXPECT_EQ (texteEn (ecran, 6, 30).teinte, 0);   // ASSIGN, on its filled box
    EXPECT_EQ (texteEn (ecran, 6, 30).texte, "ASSIGN");
    EXPECT_EQ (texteEn (ecran, 6, 44).teinte, 2);
    EXPECT_EQ (pixelsAllumes (ecran, 40, 28, 81, 9, 2), 81 * 9);   // the filled row, past its text
    EXPECT_EQ (pixelsAllumes (ecran, 75, 14, 50, 9), 0);           // inside a framed one, past its text
    EXPECT_TRUE (afficheTexte (ecran, "CLICK OR ENTER"));
    e.menuGlobal = false;

    // SCALE: the track's length, rate and direction from the pattern copy.
    e.modeLongueur = true;
    e.ligneEchelle = 2;
    auto& piste = e.motifAffiche->tracks[2];
    piste.length = 24;
    piste.speed = 5;
    piste.direction = 2;
    ecran = construitEcran (e);
    EXPECT_EQ (texteEn (ecran, 6, 16).texte, "LENGTH 24");
    EXPECT_EQ (texteEn (ecran, 6, 30).texte, "SPEED  3/2X");
    EXPECT_EQ (texteEn (ecran, 6, 44).texte, "DIR    PING");
    EXPECT_EQ (texteEn (ecran, 6, 44).teinte, 0);
    piste.direction = 9;
    EXPECT_EQ (texteEn (construitEcran (e), 6, 44).texte, "DIR    FWD");
    e.modeLongueur = false;

    // TEMPO: "seq_bpm" with one decimal, large and centred.
    e.modeTempo = true;
    rig.rig.setParameter ("seq_bpm", 98.5f);
    ecran = construitEcran (e);
    const auto valeur = texteEn (ecran, 64, 20);
    EXPECT_EQ (valeur.texte, "98.5");
    EXPECT_EQ (valeur.taille, 3);
    EXPECT_EQ (valeur.alignement, 1);
    EXPECT_EQ (pixelsAllumes (ecran, 1, 20, (131 - 48) / 2 - 1, 15), 0);   // the glyphs start at (131 - 12n) / 2
    EXPECT_GT (pixelsAllumes (ecran, (131 - 48) / 2, 20, 3, 15), 0);
    EXPECT_TRUE (afficheTexte (ecran, "BPM"));
    EXPECT_TRUE (afficheTexte (ecran, "DRAG OR WHEEL  FN X10"));
}

// The PROJECT page's content column: banks, pattern cells with their hit
// counts, the pattern switch a click asks for, and the track cells.
#include "gui/ProjectPanelRig.h"

using namespace zanto;
using namespace zanto::test;

namespace
{
/** A pattern whose track `piste` is `longueur` steps long with triggers on `pas`. */
std::unique_ptr<Motif> motifAvec (int piste, int longueur, std::initializer_list<int> pas)
{
    auto m = makeMotif();
    m->tracks[piste].length = longueur;
    for (int i : pas)
        m->tracks[piste].steps[i].trig = true;
    return m;
}

/** Records a parameter's gestures and value changes in order. */
struct Espion : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override { suite += "v"; }
    void parameterGestureChanged (int, bool debut) override { suite += debut ? "[" : "]"; }
    juce::String suite;
};
} // namespace

TEST (ProjectPanelPatterns, HitCountsIgnoreStepsPastATracksLength)
{
    PanelRig r;
    r.p.storePattern (1, *motifAvec (0, 8, { 0, 3, 10 }));        // step 10 never plays
    r.p.storePattern (2, *motifAvec (5, 4, { 4, 63 }));           // nothing within 4 steps
    r.p.storePattern (9, *motifAvec (2, 64, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 63 }));

    r.panel.ouvre();
    EXPECT_EQ (r.panel.coups[1], 2);
    EXPECT_EQ (r.panel.coups[2], 0);
    EXPECT_EQ (r.panel.coups[9], 12);
    EXPECT_EQ (r.panel.texteCelluleMotif (0), "A1  --");
    EXPECT_EQ (r.panel.texteCelluleMotif (1), "A2  2 HITS");
    EXPECT_EQ (r.panel.texteCelluleMotif (2), "A3  --");
    EXPECT_EQ (r.panel.texteCelluleMotif (9), "A10 12 HITS");

    // The current pattern counts with its latest edits, at the next tick.
    r.p.storePattern (0, *motifAvec (1, 16, { 2, 6 }));
    r.panel.timerCallback();
    EXPECT_EQ (r.panel.coups[0], 2);

    // Another bank: its own sixteen patterns.
    r.p.storePattern (17, *motifAvec (3, 16, { 1 }));
    r.clic (r.panel.celluleBanque (1));
    EXPECT_EQ (r.panel.banqueAffichee, 1);
    EXPECT_EQ (r.panel.coups[1], 1);
    EXPECT_EQ (r.panel.texteCelluleMotif (1), "B2  1 HITS");
}

TEST (ProjectPanelPatterns, ClickingBankCCellFiveAsksForPattern37InOneGesture)
{
    PanelRig r;
    r.panel.setSize (1241, 610);
    r.panel.ouvre();

    auto* selection = r.p.parameters.getParameter ("pattern_select");
    Espion espion;
    selection->addListener (&espion);

    r.clic (r.panel.celluleBanque (2));
    EXPECT_EQ (r.panel.banqueAffichee, 2);
    EXPECT_TRUE (r.panel.celluleMotif (5).isEmpty());     // bank A is no longer shown
    EXPECT_FALSE (r.panel.celluleMotif (37).isEmpty());
    EXPECT_EQ (r.panel.celluleMotif (37), r.panel.cellulesMotifs[5]);
    r.clic (r.panel.cellulesMotifs[5]);

    EXPECT_EQ (r.p.parameters.getRawParameterValue ("pattern_select")->load(), 37.0f);
    EXPECT_EQ (espion.suite, "[v]");
    EXPECT_EQ (patternName (37), "C6");
    selection->removeListener (&espion);
}

TEST (ProjectPanelPatterns, TheQueuedAndThePlayingPatternAreDrawnFilled)
{
    struct Cas
    {
        const char* quoi;
        float change;      // "pattern_change": 0 SEQ, 1 JUMP
        int courant, enAttente;
    };
    const Cas cas[] = {
        { "SEQ waits for the end of the pattern", 0.0f, 0, 37 },
        { "JUMP switches at once", 1.0f, 37, -1 },
    };
    for (const auto& c : cas)
    {
        PanelRig r;
        auto& rig = r.editorRig.rig;
        rig.play (*makeMotif());
        rig.processBlock();
        rig.setParameter ("pattern_change", c.change);

        auto& panel = r.panel;
        panel.setSize (1241, 610);
        panel.ouvre();
        r.clic (panel.celluleBanque (2));
        r.clic (panel.celluleMotif (37));
        r.p.timerCallback();
        rig.processBlock();
        r.p.timerCallback();
        EXPECT_EQ (r.p.currentPattern.load(), c.courant) << c.quoi;
        EXPECT_EQ (r.p.queuedPatternShown.load(), c.enAttente) << c.quoi;

        // Sampled at the cell's right end, where its text never reaches.
        const auto image = panel.createComponentSnapshot (panel.getLocalBounds());
        const auto pixel = [&] (int motif)
        {
            const auto cellule = panel.celluleMotif (motif);
            return image.getPixelAt (cellule.getRight() - 4, cellule.getCentreY());
        };
        EXPECT_EQ (pixel (37), panel.couleurTexte) << c.quoi;
        EXPECT_EQ (pixel (38), panel.couleurFond) << c.quoi;
    }
}

TEST (ProjectPanelPatterns, TrackCellsChooseThePanelsAndTheInstrumentsTrack)
{
    PanelRig r;
    r.panel.setSize (1241, 610);
    r.panel.ouvre();
    for (int t : { 4, 0, 5 })
    {
        r.clic (r.panel.cellulePiste (t));
        EXPECT_EQ (r.panel.pisteCourante(), t);
        EXPECT_EQ (r.p.uiTrack.load(), t);
    }
    EXPECT_TRUE (r.panel.cellulePiste (6).isEmpty());
    EXPECT_TRUE (r.panel.celluleBanque (-1).isEmpty());

    r.panel.choisitPiste (9);
    EXPECT_EQ (r.panel.pisteCourante(), 5);

    // The drawn cell follows: filled for the panel's track only.
    const auto image = r.panel.createComponentSnapshot (r.panel.getLocalBounds());
    const auto droite = [&] (int t)
    {
        const auto cellule = r.panel.cellulePiste (t);
        return image.getPixelAt (cellule.getRight() - 3, cellule.getCentreY());
    };
    EXPECT_EQ (droite (5), r.panel.couleurTexte);
    EXPECT_EQ (droite (2), r.panel.couleurFond);
}

// The display model: what is built from the editor and processor, and which
// area a difference between two models repaints.
#include "gui/EditorFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

using namespace zanto;
using namespace zanto::test;
using namespace zanto::ui::plaque;

namespace
{
/** A control row's rectangle as the editor repaints it. */
juce::Rectangle<int> rowArea (const PlaqueEditor& e, const char* name)
{
    const auto& c = *trouveControle (name);
    return e.zoneAReparer ({ (float) c.x, (float) c.y, (float) c.w, (float) c.h });
}

struct DiffCase
{
    const char* what;
    std::function<void (ModeleAffichage&)> change;
    std::function<juce::Rectangle<int> (const PlaqueEditor&)> expected;
};
} // namespace

class DisplayModel : public EditorFixture
{
};

TEST_F (DisplayModel, RepaintAreaIsTheUnionOfWhatChanged)
{
    e.timerCallback();

    const DiffCase cases[] = {
        { "identical models", [] (ModeleAffichage&) {}, [] (const PlaqueEditor&) { return juce::Rectangle<int>(); } },
        { "one knob moved", [] (ModeleAffichage& m) { m.valeursPotards[1] += 0.1f; },
          [] (const PlaqueEditor&) { return juce::Rectangle<int> (668, 213, 59, 59); } },
        { "the theme", [] (ModeleAffichage& m) { m.themeSombre = ! m.themeSombre; m.valeursPotards[1] = 0.3f; },
          [] (const PlaqueEditor& ed) { return ed.getLocalBounds(); } },
        { "one LCD tint", [] (ModeleAffichage& m) { m.ecran.pixels[64 * 10 + 3] ^= 1; },
          [] (const PlaqueEditor& ed) { return rowArea (ed, "display"); } },
        { "LCD ops and covers alone", [] (ModeleAffichage& m) { m.ecran.couverts[5] ^= 1; m.ecran.traces.push_back ({}); },
          [] (const PlaqueEditor&) { return juce::Rectangle<int>(); } },
        { "the hover row", [] (ModeleAffichage& m) { m.ligneSurvol = indexOf (trouveControle ("tempo")); },
          [] (const PlaqueEditor& ed) { return rowArea (ed, "tempo"); } },
        { "one LED", [] (ModeleAffichage& m) { m.couleursLed[indexOf (trouveControle ("ledRec"))] = kLedRouge; },
          [] (const PlaqueEditor& ed) { return rowArea (ed, "ledRec"); } },
        { "a flash colour", [] (ModeleAffichage& m) { m.couleurFlash ^= 1; },
          [] (const PlaqueEditor&) { return juce::Rectangle<int>(); } },   // no flash row on either side
        { "the pressed key", [] (ModeleAffichage& m) { m.nomAppuye = "enter"; },
          [] (const PlaqueEditor& ed) { return rowArea (ed, "enter"); } },
        { "a badge", [] (ModeleAffichage& m) { m.motsPas[15] = motDuPas (true, false, 1, 0); },
          [] (const PlaqueEditor& ed) { return rowArea (ed, "step16"); } },
        { "FUNCTION", [] (ModeleAffichage& m) { m.fonctionActive = ! m.fonctionActive; },
          [] (const PlaqueEditor& ed) { return rowArea (ed, "function"); } },
        { "FILL", [] (ModeleAffichage& m) { m.fillActif = ! m.fillActif; },
          [] (const PlaqueEditor& ed) { return rowArea (ed, "fill"); } },
        { "the RELOAD zone", [] (ModeleAffichage& m) { m.rechargeSurvole = ! m.rechargeSurvole; },
          [] (const PlaqueEditor& ed) { return ed.zoneAReparer (ed.zoneRecharge); } },
        { "a row outside the table", [] (ModeleAffichage& m) { m.ligneSurvol = 500; },
          [] (const PlaqueEditor&) { return juce::Rectangle<int>(); } },
    };

    for (const auto& c : cases)
    {
        ModeleAffichage changed;
        copieModele (changed, e.modele);
        c.change (changed);
        EXPECT_EQ (e.repeintDifferences (e.modele, changed), c.expected (e)) << c.what;
    }

    // Old and new rows together: the hover moving from one key to another,
    // the open step moving from key 1 to key 5.
    ModeleAffichage a, b;
    copieModele (a, e.modele);
    copieModele (b, e.modele);
    a.ligneSurvol = indexOf (trouveControle ("copy"));
    b.ligneSurvol = indexOf (trouveControle ("paste"));
    EXPECT_EQ (e.repeintDifferences (a, b), rowArea (e, "copy").getUnion (rowArea (e, "paste")));
    a.ligneSurvol = b.ligneSurvol;
    a.pasOuvertVisible = 0;
    b.pasOuvertVisible = 4;
    EXPECT_EQ (e.repeintDifferences (a, b), rowArea (e, "step1").getUnion (rowArea (e, "step5")));
    a.pasOuvertVisible = -1;
    EXPECT_EQ (e.repeintDifferences (a, b), rowArea (e, "step5"));
}

TEST_F (DisplayModel, ANaNValueIsShownAsNothingAndRepaintsOnce)
{
    auto* master = rig.processor().parameters.getParameter ("kit_lev");
    const int row = indexOf (trouveControle ("master"));
    e.timerCallback();
    EXPECT_FLOAT_EQ (e.modele.valeursPotards[row], master->getValue());

    EXPECT_FLOAT_EQ (valeurSaine (std::numeric_limits<float>::quiet_NaN()), -1.0f);
    EXPECT_FLOAT_EQ (valeurSaine (0.25f), 0.25f);

    // A model holding a NaN would differ from its own copy on every tick.
    ModeleAffichage withNaN;
    copieModele (withNaN, e.modele);
    withNaN.valeursPotards[row] = std::numeric_limits<float>::quiet_NaN();
    ModeleAffichage copy;
    copieModele (copy, withNaN);
    EXPECT_FALSE (e.repeintDifferences (withNaN, copy).isEmpty());

    // The model the editor builds never does: values go through valeurSaine.
    for (int i = 0; i < kNumControls; ++i)
        EXPECT_FALSE (std::isnan (e.modele.valeursPotards[i])) << i;
}

TEST_F (DisplayModel, CopiesAreDeepAndRebuildsAreStable)
{
    e.afficheStatut ("NO UNDO");
    e.timerCallback();
    ASSERT_FALSE (e.modele.ecran.traces.empty());

    ModeleAffichage copy;
    copieModele (copy, e.modele);
    EXPECT_EQ (copy.ecran.traces, e.modele.ecran.traces);
    const auto statut = std::find_if (e.modele.ecran.traces.begin(), e.modele.ecran.traces.end(),
                                      [] (const TraceLcd& op) { return op.texte == "NO UNDO"; });
    ASSERT_NE (statut, e.modele.ecran.traces.end());
    const auto i = (size_t) (statut - e.modele.ecran.traces.begin());
    copy.ecran.traces[i].texte = "CHANGED";
    EXPECT_EQ (e.modele.ecran.traces[i].texte, "NO UNDO");

    // Nothing changes between two ticks: nothing to repaint.
    e.timerCallback();
    EXPECT_TRUE (e.repeintDifferences (e.modelePrecedent, e.modele).isEmpty());

    // A status text changes the LCD plane, so the display row repaints.
    e.afficheStatut ("LINK ERROR");
    e.timerCallback();
    EXPECT_EQ (e.repeintDifferences (e.modelePrecedent, e.modele), rowArea (e, "display"));
}

TEST_F (DisplayModel, BuildFollowsTheEditorsState)
{
    bool shift = false;
    e.modificateursTempsReel = [&shift] { return shift ? juce::ModifierKeys::shiftModifier : 0; };

    // Track 2 of 40 steps with marks on its second page.
    auto m = makeMotif();
    p.sequencer.snapshot (*m);
    m->tracks[1].length = 40;
    m->tracks[1].steps[16].mute = true;
    m->tracks[1].steps[17].accent = true;
    m->tracks[1].steps[18].ratchet = 3;
    m->tracks[1].steps[19].condition = 40;   // beyond the badge's range: clamped
    p.sequencer.publish (std::move (m), false, false);
    p.uiTrack.store (1);
    e.pageVue = 1;
    e.pasOuvert = 20;
    e.timerCallback();

    EXPECT_EQ (e.modele.pasOuvertVisible, 4);
    EXPECT_EQ (e.modele.motsPas[0], motDuPas (true, false, 1, 0));
    EXPECT_EQ (e.modele.motsPas[1], motDuPas (false, true, 1, 0));
    EXPECT_EQ (e.modele.motsPas[2], (uint16_t) (3 << 2));
    EXPECT_EQ (e.modele.motsPas[3], (uint16_t) ((1 << 2) | (31 << 6)));
    EXPECT_EQ (e.modele.motsPas[4], kMotPasSansBadge);

    // The third page (steps 32..39): keys past the length carry no badge;
    // a page beyond the count shows the last one.
    e.pageVue = 7;
    e.timerCallback();
    EXPECT_EQ (e.modele.pasOuvertVisible, -1);

    // The ARP page hides the badges.
    e.pageVue = 1;
    p.arpPageOn.store (1);
    e.timerCallback();
    EXPECT_EQ (e.modele.motsPas[0], kMotPasSansBadge);
    p.arpPageOn.store (0);

    // FUNCTION from Shift held now, and the clear mode with it.
    EXPECT_FALSE (e.modele.fonctionActive);
    shift = true;
    e.timerCallback();
    EXPECT_TRUE (e.modele.fonctionActive);
    EXPECT_TRUE (e.modele.effacementActif);
    EXPECT_EQ (p.functionHeld.load(), 1);
    shift = false;
    e.modeEffacement = true;
    e.timerCallback();
    EXPECT_FALSE (e.modele.fonctionActive);
    EXPECT_TRUE (e.modele.effacementActif);

    // The fill, the hover and the theme.
    p.sequencer.fillActive.store (true);
    e.controleSurvole = trouveControle ("bank");
    e.timerCallback();
    EXPECT_TRUE (e.modele.fillActif);
    EXPECT_EQ (e.modele.ligneSurvol, indexOf (trouveControle ("bank")));
    EXPECT_TRUE (e.modele.themeSombre);

    // metCouleurLed lights the named row of the model being built, nothing else.
    e.metCouleurLed ("ledRec", kLedRouge);
    e.metCouleurLed ("noSuchRow", kLedVerte);
    EXPECT_EQ (e.modele.couleursLed[indexOf (trouveControle ("ledRec"))], kLedRouge);
}

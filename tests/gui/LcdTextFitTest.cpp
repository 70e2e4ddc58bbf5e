// Where the typeface draws the LCD's texts, as data: the ink of each text op
// (the glyph outlines of the LCD typeface at the size the painter uses) must
// stay in the room the page layout gives it, at every text scale.
#include "gui/EditorRig.h"
#include "gui/LcdProbe.h"

#include "editor/LcdTypeface.h"
#include "engine/Motif.h"

#include <gtest/gtest.h>

using namespace zanto;
using namespace zanto::test;
using namespace zanto::ui::plaque;

namespace
{
// One LCD cell in panel units: the display's drawing area is 426 x 206.
constexpr float kCw = 426.0f / 128.0f, kCh = 206.0f / 64.0f;

/** The ink of a text op in LCD pixels, as the painter lays it out. */
juce::Rectangle<float> encre (const TraceLcd& op, float txt)
{
    ReglagesEcran reglages;
    reglages.police = policeEcran();
    const auto police = policeTraces (reglages);
    const auto place = placeTexte (op, txt, police, kCw, kCh);
    juce::GlyphArrangement glyphes;
    glyphes.addLineOfText (police.withHeight (place.hauteurPolice * kCh), op.texte, place.debut * kCw,
                           place.ligneBase * kCh);
    juce::Path contours;
    glyphes.createPath (contours);
    const auto b = contours.getBounds();
    return { b.getX() / kCw, b.getY() / kCh, b.getWidth() / kCw, b.getHeight() / kCh };
}

const float kEchelles[] = { 0.8f, 1.0f, 1.5f, 2.0f };   // ZANTO_TXT's range and its default
} // namespace

TEST (LcdTextFit, TheTempoDigitsTheirTenthsAndTheLevelMeterDoNotTouch)
{
    ASSERT_NE (policeEcran(), nullptr);
    EditorRig rig;
    auto& e = *rig.editor;
    for (float tempo : { 128.5f, 999.9f, 100.0f, 88.8f, 7.3f })
    {
        rig.processor().hostTempo.store (tempo);
        const auto& ecran = construitEcran (e);
        const auto textes = textesDe (ecran);
        ASSERT_GE (textes.size(), 2u);
        const auto& entier = textes[0];
        const auto& dixiemes = textes[1];
        ASSERT_EQ (entier.taille, 2);
        ASSERT_TRUE (dixiemes.texte.startsWith ("."));
        for (float txt : kEchelles)
        {
            const auto what = juce::String (tempo) + " BPM at text scale " + juce::String (txt);
            const auto a = encre (entier, txt), b = encre (dixiemes, txt);
            EXPECT_GT (a.getX(), 1.0f) << what;                      // inside the frame
            EXPECT_LT (a.getRight(), b.getX()) << what;              // the tenths follow the digits
            EXPECT_LT (b.getRight(), 30.5f - 0.4f) << what;          // the meter's line is at column 30
            EXPECT_GT (a.getHeight(), 1.3f * b.getHeight()) << what; // and the digits stay large
        }
    }
}

TEST (LcdTextFit, EveryMainPageTextStaysInItsColumn)
{
    ASSERT_NE (policeEcran(), nullptr);
    EditorRig rig;
    auto& e = *rig.editor;
    rig.processor().hostTempo.store (128.5f);

    // A step open with locks and extras, so the long texts show: the open
    // step's summary, highlighted labels and lock values.
    auto motif = makeMotif();
    auto& pas = motif->tracks[0].steps[4];
    pas.trig = true;
    pas.ratchet = 3;
    pas.micro = 3;
    pas.probability = 50;
    setStepLock (pas, 1, kLockNoRef, 0.8f);
    motif->lockBits[0] |= 1ull << 0;
    *e.motifAffiche = *motif;
    e.pasOuvert = 4;
    const auto& ouvert = construitEcran (e);
    auto textes = textesDe (ouvert);
    e.pasOuvert = -1;
    for (const auto& op : textesDe (construitEcran (e)))
        textes.push_back (op);

    for (const auto& op : textes)
        for (float txt : kEchelles)
        {
            const auto what = "\"" + op.texte + "\" at (" + juce::String (op.x) + ", " + juce::String (op.y)
                              + ") at text scale " + juce::String (txt);
            const auto r = encre (op, txt);
            // Between the dotted separators (columns 47, 67, 87, 107 and the frame), by the op's anchor.
            float gauche = 0.5f, droite = 47.5f;
            if (op.x >= 48.0f)
            {
                const int colonne = juce::jlimit (0, 3, ((int) op.x - 48) / 20);
                gauche = 47.5f + 20.0f * (float) colonne;
                droite = gauche + 20.0f;
            }
            EXPECT_GT (r.getX(), gauche) << what;
            EXPECT_LT (r.getRight(), droite) << what;
            EXPECT_GT (r.getY(), 0.5f) << what;
            EXPECT_LT (r.getBottom(), 63.5f) << what;
        }
}

TEST (LcdTextFit, TheTempoAndScalePagesKeepTheirTextsInsideTheFrame)
{
    ASSERT_NE (policeEcran(), nullptr);
    EditorRig rig;
    auto& e = *rig.editor;
    rig.rig.setParameter ("seq_bpm", 288.8f);
    for (int page = 0; page < 2; ++page)
    {
        e.modeTempo = page == 0;
        e.modeLongueur = page == 1;
        const auto textes = textesDe (construitEcran (e));
        ASSERT_FALSE (textes.empty());
        for (const auto& op : textes)
            for (float txt : kEchelles)
            {
                const auto r = encre (op, txt);
                const auto what = "\"" + op.texte + "\" at text scale " + juce::String (txt);
                EXPECT_GT (r.getX(), 0.5f) << what;
                EXPECT_LT (r.getRight(), 127.5f) << what;
                EXPECT_GT (r.getY(), 0.5f) << what;
                EXPECT_LT (r.getBottom(), 63.5f) << what;
            }
    }
}

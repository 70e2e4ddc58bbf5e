// Editing with the mouse while the audio thread plays and switches patterns:
// built to run under ThreadSanitizer as well (no race, no lost edit).
#include "gui/EditorRig.h"
#include "gui/MouseDriver.h"
#include "processor/PatternRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace zanto;
using namespace zanto::test;
using namespace zanto::ui::plaque;

TEST (EditingStress, KnobDragsAndStepEditsBesideAPlayingAudioThread)
{
    EditorRig r;
    auto& rig = r.rig;
    auto& p = r.processor();
    auto& e = *r.editor;

    // Short tracks at a fast tempo: many pattern switches a second.
    for (int i = 0; i < 4; ++i)
    {
        fillTrack0 (p.patternBank[i], 60 + i);
        for (auto& piste : p.patternBank[i].tracks)
            piste.length = 2;
    }
    rig.setParameter ("seq_bpm", 300.0f);
    rig.play (p.patternBank[0]);

    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        while (! stop.load())
            rig.processBlock();
    });

    Souris s (e);
    const auto niveau = s.centre ("level");
    const auto potard = s.centre ("data2");
    juce::Random random (11);
    int compteur = 0;
    int drags = 0, locks = 0;
    const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds (1200);

    while (std::chrono::steady_clock::now() < fin)
    {
        const int action = random.nextInt (10);
        if (action < 3)
        {
            // The newest of these edits must survive in whatever pattern plays.
            ++compteur;
            const int note = compteur % 128;
            const float valeur = (float) compteur / 100000.0f;
            appliqueEdition (p, [=] (Motif& m) {
                edition::metNotePas (m, 5, 0, note);
                edition::metVerrouChoisis (m, PasChoisis { 1, 0 }, 5, 7, valeur, kLockNoRef);
            });
        }
        else if (action < 5)
        {
            // A knob turned inside its host gesture.
            s.appuie (niveau);
            for (int i = 1; i <= 4; ++i)
                s.glisse (niveau.translated (0, (float) (-10 * i)));
            s.relache (niveau.translated (0, -40));
            ++drags;
        }
        else if (action == 5)
        {
            // A knob writing the lock of an open step on track 0.
            e.pasOuvert = random.nextInt (2);
            s.appuie (potard);
            s.glisse (potard.translated (0, -20));
            s.relache (potard.translated (0, -20));
            e.pasOuvert = -1;
            ++locks;
        }
        else if (action == 6)
        {
            // A painting drag over the first two step keys.
            s.appuie (s.centre ("step1"));
            s.glisse ({ s.centre ("step2").x, s.centre ("step1").y });
            s.relache ({ s.centre ("step2").x, s.centre ("step1").y });
        }
        else if (action == 7)
        {
            rig.setParameter ("pattern_change", random.nextBool() ? 1.0f : 0.0f);
            rig.setParameter ("pattern_select", (float) random.nextInt (4));
        }
        else if (action == 8)
        {
            e.timerCallback();
        }
        else
        {
            p.timerCallback();
        }
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }

    // Every switch settles with the audio thread still running.
    rig.setParameter ("pattern_change", 1.0f);
    p.stopTemporaryPattern();
    const auto calme = [&] {
        return p.queuedPatternIndex < 0 && ! p.temporaryActive
               && (int) rig.rawValue ("pattern_select") == p.currentPattern.load();
    };
    const auto limite = juce::Time::getMillisecondCounter() + 20000;
    while (! calme() && juce::Time::getMillisecondCounter() < limite)
    {
        p.timerCallback();
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    stop.store (true);
    audio.join();
    p.timerCallback();

    RecordProperty ("edits", compteur);
    RecordProperty ("knobDrags", drags);
    RecordProperty ("stepLockDrags", locks);
    EXPECT_GT (compteur, 10);
    EXPECT_GT (drags, 5);
    EXPECT_GT (locks, 2);
    EXPECT_TRUE (calme());
    EXPECT_TRUE (e.gestesHote.empty());

    // The newest edit survived in one of the patterns; none lost.
    auto copie = makeMotif();
    int dernier = 0;
    for (int i = 0; i < 4; ++i)
        if (const auto* lock = findStepLock (p.getPatternCopy (*copie, i).tracks[5].steps[1], 7))
            dernier = std::max (dernier, (int) std::lround (lock->value * 100000.0f));
    EXPECT_EQ (dernier, compteur);

    // An edit made now reaches the pattern that plays at the next block.
    ++compteur;
    appliqueEdition (p, [n = compteur % 128] (Motif& m) { edition::metNotePas (m, 5, 0, n); });
    rig.processBlock();
    EXPECT_EQ (p.sequencer.playingPattern.load()->tracks[5].steps[0].note, compteur % 128);

    // Every pattern kept its own notes.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (p.getPatternCopy (*copie, i).tracks[0].steps[0].note, 60 + i) << i;
}

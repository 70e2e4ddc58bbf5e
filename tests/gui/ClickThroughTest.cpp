// Every control of the plate and every bar button clicked in turn, with and
// without FUNCTION, while an audio thread plays the processor as a host
// would: nothing crashes, the framework asserts nothing, and no note is left
// sounding at the end.
#include "gui/AssertionWatch.h"
#include "gui/EditorRig.h"
#include "gui/MouseDriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace zanto;
using namespace zanto::test;

namespace
{
juce::MouseEvent evenementBouton (juce::Component& c, juce::ModifierKeys mods)
{
    const auto pos = c.getLocalBounds().getCentre().toFloat();
    const auto t = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), pos, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &c, &c, t, pos, t, 1, false };
}

void pompe (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }
} // namespace

TEST (ClickThrough, EveryControlAndBarButtonWithAndWithoutFunctionWhilePlaying)
{
    AssertionWatch assertions;
    {
        EditorRig rig;
        auto& p = rig.processor();
        auto& e = *rig.editor;
        e.setSize (1412, 738);
        bool shiftTenu = false;
        e.modificateursTempsReel = [&] { return shiftTenu ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys(); };
        e.toucheEnfoncee = [] (int) { return false; };
        Souris souris (e);

        // A busy pattern on every track, playing.
        auto motif = makeMotif();
        for (int t = 0; t < kTracksPerMotif; ++t)
            for (int s = 0; s < 16; s += 1 + t % 3)
            {
                auto& pas = motif->tracks[(size_t) t].steps[(size_t) s];
                pas.trig = true;
                pas.note = (uint8_t) (48 + s + t);
                pas.length = (uint8_t) (s % 4 == 0 ? 0 : 1);   // some hold until the next note
            }
        rig.rig.play (*motif);

        std::atomic<bool> arret { false };
        std::thread audio ([&] {
            while (! arret.load())
            {
                rig.rig.processBlock();
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });

        for (const bool fonction : { false, true })
        {
            const juce::ModifierKeys mods = fonction ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys();
            for (int i = 0; i < ui::plaque::kNumControls; ++i)
            {
                const auto& c = ui::plaque::controlTable()[i];
                const auto centre = souris.centre (c.name);
                souris.appuie (centre, mods);
                rig.now += (juce::uint32) (i % 3 == 0 ? 400 : 40);   // long and short presses
                souris.relache (centre, mods);
                pompe (2);   // the processor's timer and the editor's refresh run between clicks
                e.timerCallback();
            }

            shiftTenu = fonction;
            for (auto* b : e.boutonsBarre)
            {
                if (b->isVisible())
                {
                    b->mouseDown (evenementBouton (*b, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
                    b->mouseUp (evenementBouton (*b, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
                }
                else
                {
                    e.appuieControle (b->nomCommande);
                    e.relacheControle (b->nomCommande);
                }
                pompe (2);
                e.timerCallback();
            }
            shiftTenu = false;
        }

        EXPECT_GT (p.mixer.chains[0].noteCounter.load(), 0) << "the pattern played meanwhile";

        // Every command also by name, as shortcuts and learned keys send them.
        for (int i = 0; i < ui::plaque::kNumControls; ++i)
        {
            const juce::String nom (ui::plaque::controlTable()[i].name);
            e.appuieControle (nom);
            rig.now += 40;
            e.relacheControle (nom);
            e.timerCallback();
        }

        // The user leaves every mode and stops.
        e.appuieControle ("exit");
        e.relacheControle ("exit");
        p.setLinkEnabled (false);
        p.setLiveMode (false);
        e.arrete();
        pompe (300);   // the bar's delayed releases; the audio thread renders the stop

        arret.store (true);
        audio.join();
        for (int b = 0; b < 200; ++b)   // about a second of audio after the stop
            rig.rig.processBlock();

        for (int canal = 1; canal <= 16; ++canal)
            for (int n = 0; n < 128; ++n)
                EXPECT_FALSE (p.keyboardState.isNoteOn (canal, n)) << "channel " << canal << " note " << n;
        for (int t = 0; t < kTracksPerMotif; ++t)
        {
            EXPECT_EQ (p.mixer.chains[(size_t) t].currentNote.load(), -1) << "track " << t + 1 << " still holds a note";
            EXPECT_EQ (p.auditionNote[(size_t) t].load(), -1) << "track " << t + 1;
        }
        EXPECT_EQ (e.pisteNoteSouris, -1);
        EXPECT_FALSE (p.sequencer.fillActive.load());
        for (auto* b : e.boutonsBarre)
            EXPECT_FALSE ((bool) b->getProperties()["tenu"]) << b->nomCommande;
    }
    EXPECT_TRUE (assertions.collected().isEmpty()) << assertions.collected().joinIntoString ("\n");
}

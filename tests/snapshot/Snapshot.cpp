// Renders the panel editor into a PNG file, to look at the panel without a
// host: zanto_snapshot <out.png> <width> <height> <scale> <dark|light> [busy]
// [panel<N>] (under a virtual display: xvfb-run -a zanto_snapshot ...).
// "busy" plays a pattern full of locks, ratchets, mutes and a solo with a
// step open, so the LCD, the LEDs and the badges all have something to show.
// "panel<N>" opens the project panel on page N (0 PROJECT .. 5 MIDI) as the
// PROJECT button does. The processor lives in a temporary home, so no user
// file is read or written.
#include "editor/PlaqueEditor.h"
#include "engine/ParamSlots.h"
#include "processor/ProcessorRig.h"
#include "support/ScopedHome.h"

#include <iostream>

namespace
{
/** A pattern playing on track 1, soloed with track 3, track 4 muted; step 5
    open with its locks; a pattern lock on the first knob and the level. */
void chargeEtatCharge (zanto::test::ProcessorRig& rig, zanto::ui::plaque::PlaqueEditor& plaque)
{
    using namespace zanto;
    auto& p = *rig.processor;
    auto motif = makeMotif();
    auto& piste = motif->tracks[0];
    piste.length = 32;
    for (int s : { 0, 2, 4, 6, 8, 10, 11, 12, 14, 16, 20, 24, 28 })
        piste.steps[s].trig = true;
    piste.steps[2].ratchet = 4;
    piste.steps[6].ratchet = 5;
    piste.steps[8].accent = true;
    piste.steps[10].mute = true;
    piste.steps[12].condition = 10;   // FILL
    piste.steps[14].condition = 1;    // 1:2
    piste.steps[4].ratchet = 3;
    piste.steps[4].micro = 3;
    setStepLock (piste.steps[4], 1, kLockNoRef, 0.8f);
    setStepLock (piste.steps[4], 2, kLockNoRef, 0.2f);
    setStepLock (piste.steps[11], 5, kLockNoRef, 0.5f);
    motif->tracks[2].steps[0].trig = true;
    motif->mutes = 0b1000;
    motif->lockBits[0] |= 1ull << 0;                               // track 1, SYNTH knob A
    motif->lockBits[kFirstTrackLevelSlot / 64] |= 1ull << (kFirstTrackLevelSlot % 64);
    motif->lockValues[0] = 0.7f;
    motif->lockValues[kFirstTrackLevelSlot] = 0.9f;
    p.applyPatternMutes (*motif);
    p.mixer.soloMask.store (0b101);
    rig.setParameter ("seq_bpm", 128.5f);
    p.midiLearn.learnedCc[3].store (21);
    rig.play (*motif);
    for (int b = 0; b < 40; ++b)   // a little past the start, so a step plays
        rig.processBlock();

    plaque.timerCallback();
    plaque.pasOuvert = 4;
    plaque.pasTenus = 1ull << 4;
}
} // namespace

int main (int argc, char** argv)
{
    bool charge = false;
    int pagePanneau = -1;
    bool usage = argc < 6;
    for (int i = 6; i < argc; ++i)
    {
        const juce::String option (argv[i]);
        if (option == "busy")
            charge = true;
        else if (option.startsWith ("panel") && option.length() == 6 && juce::String ("012345").contains (option.substring (5)))
            pagePanneau = option.substring (5).getIntValue();
        else
            usage = true;
    }
    if (usage)
    {
        std::cerr << "usage: zanto_snapshot <out.png> <width> <height> <scale> <dark|light> [busy] [panel<0-5>]\n";
        return 2;
    }
    const juce::String theme (argv[5]);
    const int width = juce::String (argv[2]).getIntValue(), height = juce::String (argv[3]).getIntValue();
    const float scale = juce::String (argv[4]).getFloatValue();
    if (width <= 0 || height <= 0 || scale <= 0.0f || (theme != "dark" && theme != "light"))
    {
        std::cerr << "zanto_snapshot: width, height and scale must be positive, the theme dark or light\n";
        return 2;
    }
    const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    zanto::test::ScopedHome home;
    juce::Image image;
    {
        zanto::test::ProcessorRig rig (juce::AudioProcessor::wrapperType_VST3);
        rig.prepare();
        std::unique_ptr<juce::AudioProcessorEditor> editor (rig.processor->createEditor());
        auto* plaque = dynamic_cast<zanto::ui::plaque::PlaqueEditor*> (editor.get());
        if (plaque == nullptr)
        {
            std::cerr << "zanto_snapshot: the processor's editor is not the panel editor\n";
            return 1;
        }
        if ((theme == "dark") != plaque->themeSombre)
            plaque->basculeTheme();
        plaque->setSize (width, height);   // the host's size, outside the editor's own limits too
        if (charge)
            chargeEtatCharge (rig, *plaque);
        plaque->timerCallback();
        if (pagePanneau >= 0)
        {
            if (auto* projet = plaque->boutonBarre ("barProject"); projet != nullptr && projet->onClick)
                projet->onClick();
            plaque->projet.choisitPage (pagePanneau);
        }
        image = plaque->createComponentSnapshot (plaque->getLocalBounds(), true, scale);
    }

    juce::MemoryBlock png;
    {
        juce::MemoryOutputStream stream (png, false);
        if (! juce::PNGImageFormat().writeImageToStream (image, stream))
        {
            std::cerr << "zanto_snapshot: cannot encode the picture\n";
            return 1;
        }
    }
    if (! out.replaceWithData (png.getData(), png.getSize()))
    {
        std::cerr << "zanto_snapshot: cannot write " << out.getFullPathName() << "\n";
        return 1;
    }
    std::cout << out.getFullPathName() << ": " << image.getWidth() << " x " << image.getHeight() << "\n";
    return 0;
}

// Renders the panel editor into a PNG file, to look at the panel without a
// host: zanto_snapshot <out.png> <width> <height> <scale> <dark|light>
// (under a virtual display: xvfb-run -a zanto_snapshot ...). The processor
// lives in a temporary home, so no user file is read or written.
#include "editor/PlaqueEditor.h"
#include "processor/ProcessorRig.h"
#include "support/ScopedHome.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 6)
    {
        std::cerr << "usage: zanto_snapshot <out.png> <width> <height> <scale> <dark|light>\n";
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
        plaque->timerCallback();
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

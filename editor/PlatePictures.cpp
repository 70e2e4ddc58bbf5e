#include "editor/PlatePictures.h"

#include "ZantoUiData.h"

namespace zanto::ui::plaque
{
namespace
{
/** The two decoded pictures, kept while the framework's GUI is up: decoding
    two 3404 x 1674 PNGs costs more than opening an editor should. Not the
    framework's image cache: its purge timer is still running when a VST3
    host releases the plug-in and the framework shuts down on the host's
    thread, which by then is no longer the plug-in's message thread. */
class PicturesPanneau : private juce::DeletedAtShutdown
{
public:
    PicturesPanneau()
        : noir (juce::ImageFileFormat::loadFrom (BinaryData::panel_neuf_noir_png, (size_t) BinaryData::panel_neuf_noir_pngSize)),
          gris (juce::ImageFileFormat::loadFrom (BinaryData::panel_neuf_gris_png, (size_t) BinaryData::panel_neuf_gris_pngSize))
    {
    }

    ~PicturesPanneau() override { clearSingletonInstance(); }

    juce::Image noir, gris;

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (PicturesPanneau)
};

JUCE_IMPLEMENT_SINGLETON (PicturesPanneau)
} // namespace

juce::Image imagePanneau (bool sombre)
{
    auto* pictures = PicturesPanneau::getInstance();
    return sombre ? pictures->noir : pictures->gris;
}

juce::MemoryBlock fichierPanneau (bool sombre)
{
    if (sombre)
        return { BinaryData::panel_neuf_noir_png, (size_t) BinaryData::panel_neuf_noir_pngSize };
    return { BinaryData::panel_neuf_gris_png, (size_t) BinaryData::panel_neuf_gris_pngSize };
}
} // namespace zanto::ui::plaque

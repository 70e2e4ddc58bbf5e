#include "editor/PlatePictures.h"

#include "ZantoUiData.h"

namespace zanto::ui::plaque
{
juce::Image imagePanneau (bool sombre)
{
    if (sombre)
        return juce::ImageCache::getFromMemory (BinaryData::panel_neuf_noir_png, BinaryData::panel_neuf_noir_pngSize);
    return juce::ImageCache::getFromMemory (BinaryData::panel_neuf_gris_png, BinaryData::panel_neuf_gris_pngSize);
}

juce::MemoryBlock fichierPanneau (bool sombre)
{
    if (sombre)
        return { BinaryData::panel_neuf_noir_png, (size_t) BinaryData::panel_neuf_noir_pngSize };
    return { BinaryData::panel_neuf_gris_png, (size_t) BinaryData::panel_neuf_gris_pngSize };
}
} // namespace zanto::ui::plaque

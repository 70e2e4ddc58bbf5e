/*
 * Decodes the embedded font into one shared typeface; the counted pointer policeEcran returns
 * keeps it alive after the local holder is gone.
 */
#include "editor/LcdTypeface.h"

#include "ZantoUiData.h"

namespace zanto::ui::plaque
{
PoliceEcranPartagee::PoliceEcranPartagee()
    : police (juce::Typeface::createSystemTypefaceFor (BinaryData::JetBrainsMonoBold_ttf,
                                                       (size_t) BinaryData::JetBrainsMonoBold_ttfSize))
{
}

juce::Typeface::Ptr policeEcran()
{
    juce::SharedResourcePointer<PoliceEcranPartagee> partagee;
    return partagee->police;
}
} // namespace zanto::ui::plaque

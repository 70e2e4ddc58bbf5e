#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zanto
{
/** The window's content: the processor's editor, and nothing around it (the
    instrument has no audio input, so there is no feedback warning to show).
    The content is exactly the editor's size and follows it when the editor
    resizes itself (its corner resizer); the window follows the content.
    Message thread only. */
class ContenuFenetre : public juce::Component,
                       private juce::ComponentListener
{
public:
    explicit ContenuFenetre (juce::AudioProcessor& processor);
    ~ContenuFenetre() override;

    void resized() override;

    juce::AudioProcessorEditor* editeur() const noexcept { return editor.get(); }

private:
    void componentMovedOrResized (juce::Component& c, bool wasMoved, bool wasResized) override;

    juce::AudioProcessor& processeur;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool suitEditeur = false;   // a size taken from the editor is not handed back to it

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ContenuFenetre)
};

/** The window's constrainer: the window is its editor's size, so any size
    asked of the window is first put to the editor's own constrainer (its
    limits and fixed aspect ratio). */
class ContrainteFenetre : public juce::ComponentBoundsConstrainer
{
public:
    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                      const juce::Rectangle<int>& limits, bool stretchingTop, bool stretchingLeft,
                      bool stretchingBottom, bool stretchingRight) override;

    ContenuFenetre* contenu = nullptr;
};
} // namespace zanto

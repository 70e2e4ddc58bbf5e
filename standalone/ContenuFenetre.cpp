/*
 * Hosts a processor's editor, or JUCE's generic one, and keeps both sizes equal: resized passes a
 * new size down, and the component listener passes the editor's own changes up. ContrainteFenetre
 * lets the editor's constrainer, if it has one, decide the permitted bounds.
 */
#include "standalone/ContenuFenetre.h"

namespace zanto
{
ContenuFenetre::ContenuFenetre (juce::AudioProcessor& p)
    : processeur (p),
      editor (p.hasEditor() ? p.createEditorIfNeeded() : new juce::GenericAudioProcessorEditor (p))
{
    if (editor == nullptr)
        return;

    addAndMakeVisible (*editor);
    setSize (editor->getWidth(), editor->getHeight());
    editor->addComponentListener (this);
}

ContenuFenetre::~ContenuFenetre()
{
    if (editor != nullptr)
    {
        // The listener goes first, and the processor is told while the editor still exists; only
        // then is it deleted.
        editor->removeComponentListener (this);
        processeur.editorBeingDeleted (editor.get());
        editor = nullptr;
    }
}

void ContenuFenetre::resized()
{
    if (editor != nullptr && ! suitEditeur)
        editor->setBounds (getLocalBounds());
}

void ContenuFenetre::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (! wasResized || editor == nullptr)
        return;

    // setSize calls resized at once; the flag stops it from setting the editor's bounds again in
    // the middle of the editor's own change.
    const juce::ScopedValueSetter<bool> depuisEditeur (suitEditeur, true);
    setSize (editor->getWidth(), editor->getHeight());
}

void ContrainteFenetre::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                                     const juce::Rectangle<int>& limits, bool stretchingTop, bool stretchingLeft,
                                     bool stretchingBottom, bool stretchingRight)
{
    auto* editor = contenu != nullptr ? contenu->editeur() : nullptr;

    if (auto* propre = editor != nullptr ? editor->getConstrainer() : nullptr)
        propre->checkBounds (bounds, previous, limits, stretchingTop, stretchingLeft, stretchingBottom, stretchingRight);
    else
        juce::ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, stretchingTop, stretchingLeft,
                                                       stretchingBottom, stretchingRight);
}
} // namespace zanto

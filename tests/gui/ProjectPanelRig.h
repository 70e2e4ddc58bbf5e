#pragma once

#include "gui/EditorRig.h"
#include "processor/PresetLibrary.h"
#include "processor/ZantoAudioProcessor.h"

#include <gtest/gtest.h>

namespace zanto::test
{
/** The processor's editor with its project panel, driven as a user does:
    mouse presses at the panel's rectangles, keys typed into the name field,
    timer ticks called directly. Everything lives in the rig's own home. */
struct PanelRig
{
    EditorRig editorRig;
    ZantoAudioProcessor& p = editorRig.processor();
    ui::ProjetZanto& panel = editorRig.editor->projet;

    static juce::MouseEvent souris (juce::Component& c, juce::Point<int> point, int clics = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        const auto position = point.toFloat();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {},
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, now, position, now, clics, false);
    }

    /** The panel at the editor's start size (1241 x 610), opened on a page. */
    void ouvrePage (int page)
    {
        panel.setSize (1241, 610);
        panel.ouvre();
        panel.choisitPage (page);
    }

    /** A press and release at a point of the panel. */
    void clic (juce::Point<int> point)
    {
        panel.mouseDown (souris (panel, point));
        panel.mouseUp (souris (panel, point));
    }

    /** A click in the middle of a rectangle; an empty one is a test error. */
    void clic (juce::Rectangle<int> zone)
    {
        ASSERT_FALSE (zone.isEmpty());
        clic (zone.getCentre());
    }

    void clicBouton (const juce::String& id) { clic (panel.boutonParId (id)); }

    /** A click on a row of the preset list, as the list delivers it. */
    void clicLignePreset (int ligne, int clics = 1)
    {
        panel.boitePresets.updateContent();
        clicLigneListe (panel.boitePresets, ligne, clics);
    }

    /** A click (or double-click) on a row of one of the panel's lists, as
        the list delivers it: on the row's own component. */
    static void clicLigneListe (juce::ListBox& liste, int ligne, int clics = 1)
    {
        const auto zone = liste.getRowPosition (ligne, true);
        auto* rangee = liste.getComponentAt (zone.getCentre());
        ASSERT_TRUE (rangee != nullptr && rangee != &liste && liste.isParentOf (rangee)) << "row " << ligne;
        const auto milieu = rangee->getLocalBounds().getCentre();
        rangee->mouseDown (souris (*rangee, milieu));
        rangee->mouseUp (souris (*rangee, milieu));
        if (clics == 2)
            rangee->mouseDoubleClick (souris (*rangee, milieu, 2));
    }

    /** Replaces the name field's text the way a user does: select all, type. */
    void tape (const juce::String& texte)
    {
        auto& champ = panel.champNom;
        champ.keyPressed (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
        if (texte.isEmpty())
            champ.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
        for (auto c : texte)
            champ.keyPressed (juce::KeyPress ((int) c, {}, c));
    }

    /** Return in the name field; the field reports it asynchronously. */
    void entree()
    {
        panel.champNom.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    }

    juce::File preset (const juce::String& nom) const { return presetsFolder().getChildFile (nom + ".xml"); }

    juce::MemoryBlock etat()
    {
        juce::MemoryBlock bloc;
        p.getStateInformation (bloc);
        return bloc;
    }

    /** Moves a host parameter away from its default, as a knob turn does. */
    void tourne (const char* id, float normalise)
    {
        p.parameters.getParameter (id)->setValueNotifyingHost (normalise);
    }
};
} // namespace zanto::test

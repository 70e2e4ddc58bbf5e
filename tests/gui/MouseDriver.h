#pragma once

#include "editor/PlaqueEditor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <vector>

namespace zanto::test
{
/** Drives the editor's mouse overrides the way the framework does: events
    in the editor's pixels, built at the controls' rectangles, with the
    modifiers of the test's choice. */
struct Souris
{
    explicit Souris (ui::plaque::PlaqueEditor& e) : editor (e) {}

    /** The centre of a control row, in whole pixels of the editor (mouse
        positions are whole pixels). */
    juce::Point<float> centre (const char* nom) const
    {
        const auto* c = ui::plaque::trouveControle (nom);
        return editor.versEcran ({ (float) c->x + (float) c->w * 0.5f, (float) c->y + (float) c->h * 0.5f }).roundToInt().toFloat();
    }

    /** An LCD pixel, in the editor's pixels. */
    juce::Point<float> pixelEcran (float x, float y) const
    {
        const auto zone = editor.zoneEcran();
        return editor.versEcran ({ zone.getX() + (x + 0.5f) * zone.getWidth() / 128.0f,
                                   zone.getY() + (y + 0.5f) * zone.getHeight() / 64.0f });
    }

    juce::MouseEvent evenement (juce::Point<float> at, juce::ModifierKeys mods, int clics = 1) const
    {
        const auto t = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &editor, &editor, t, appui, t, clics, at != appui);
    }

    void appuie (juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        appui = at;
        boutons = mods.isPopupMenu() ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
        editor.mouseDown (evenement (at, mods.withFlags (boutons)));
    }

    void glisse (juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        editor.mouseDrag (evenement (at, mods.withFlags (boutons)));
    }

    void relache (juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        editor.mouseUp (evenement (at, mods.withoutMouseButtons()));
    }

    void clic (juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        appuie (at, mods);
        relache (at, mods);
    }

    void molette (juce::Point<float> at, float deltaY, bool inverse = false)
    {
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        details.isReversed = inverse;
        editor.mouseWheelMove (evenement (at, {}), details);
    }

    ui::plaque::PlaqueEditor& editor;
    juce::Point<float> appui;
    int boutons = 0;
};

/** What a host sees of one parameter: "begin", "set", "end" in order. */
struct EcouteParametre : juce::AudioProcessorParameter::Listener
{
    explicit EcouteParametre (juce::AudioProcessorParameter& p) : parametre (p) { parametre.addListener (this); }
    ~EcouteParametre() override { parametre.removeListener (this); }

    void parameterValueChanged (int, float) override
    {
        if (journal.empty() || journal.back() != "set")
            journal.push_back ("set");
    }
    void parameterGestureChanged (int, bool debut) override { journal.push_back (debut ? "begin" : "end"); }

    juce::AudioProcessorParameter& parametre;
    std::vector<std::string> journal;   // consecutive sets count once
};
} // namespace zanto::test

#pragma once

#include "gui/ProjectPanelRig.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace zanto::test
{
/** The panel's delayed steps held by the test: a step runs when the test
    moves the clock past it, so no test sleeps. */
struct Horaire
{
    struct Etape
    {
        juce::uint32 quand;
        std::function<void()> fn;
    };

    explicit Horaire (ui::ProjetZanto& panel)
    {
        panel.planifie = [this] (int ms, std::function<void()> fn) { etapes.push_back ({ maintenant + (juce::uint32) ms, std::move (fn) }); };
        panel.horloge = [this] { return maintenant; };
    }

    /** Moves the clock on by ms, running every step that falls due on the
        way, in time order. */
    void avance (juce::uint32 ms)
    {
        const auto fin = maintenant + ms;
        for (;;)
        {
            auto prochaine = std::min_element (etapes.begin(), etapes.end(), [] (const Etape& a, const Etape& b) { return a.quand < b.quand; });
            if (prochaine == etapes.end() || prochaine->quand > fin)
                break;
            maintenant = prochaine->quand;
            auto fn = std::move (prochaine->fn);
            etapes.erase (prochaine);
            fn();
        }
        maintenant = fin;
    }

    /** The delays still to come, from now, in time order. */
    std::vector<juce::uint32> enAttente() const
    {
        std::vector<juce::uint32> d;
        for (const auto& e : etapes)
            d.push_back (e.quand - maintenant);
        std::sort (d.begin(), d.end());
        return d;
    }

    juce::uint32 maintenant = 5000000;
    std::vector<Etape> etapes;
};

/** Every note the processor's keyboard state receives. */
struct NotesClavier : juce::MidiKeyboardStateListener
{
    struct Note
    {
        bool on;
        int canal, note;
        float velocite;
        bool operator== (const Note& o) const { return on == o.on && canal == o.canal && note == o.note && velocite == o.velocite; }
    };

    explicit NotesClavier (juce::MidiKeyboardState& s) : etat (s) { etat.addListener (this); }
    ~NotesClavier() override { etat.removeListener (this); }

    void handleNoteOn (juce::MidiKeyboardState*, int canal, int note, float v) override { notes.push_back ({ true, canal, note, v }); }
    void handleNoteOff (juce::MidiKeyboardState*, int canal, int note, float v) override { notes.push_back ({ false, canal, note, v }); }

    juce::MidiKeyboardState& etat;
    std::vector<Note> notes;
};

inline std::ostream& operator<< (std::ostream& os, const NotesClavier::Note& n)
{
    return os << (n.on ? "on" : "off") << " ch" << n.canal << " " << n.note << " v" << n.velocite;
}
} // namespace zanto::test

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace zanto
{
class ZantoAudioProcessor;
}

namespace zanto::ui::plaque
{
/*  The project panel laid over the front plate. For now it only takes what
    the editor hands it (colours, command list, song callbacks) and stays
    hidden; its pages come with the panel itself. Message thread only. */
class ProjetZanto : public juce::Component
{
public:
    explicit ProjetZanto (ZantoAudioProcessor& processor);
    ~ProjetZanto() override;

    /** One command of the SHORTCUTS page's list. */
    struct Commande
    {
        juce::String nom, court, longue, categorie;
    };

    void metCommandes (std::vector<Commande> liste) { commandes = std::move (liste); }
    const std::vector<Commande>& listeCommandes() const noexcept { return commandes; }

    /** Takes the LCD palette of the theme as background, text and accent. */
    void appliqueCouleurs (bool themeSombre);

    void ouvre();
    void ferme();
    bool estOuvert() const noexcept { return isVisible(); }

    std::function<void (int ligne, int colonne, int delta)> changeCelluleSong;
    std::function<void (int action, int ligne)> commandeLigneSong;

    juce::Colour fondCouleur, texteCouleur, accentCouleur;

private:
    ZantoAudioProcessor& processeur;
    std::vector<Commande> commandes;
};
} // namespace zanto::ui::plaque

#include "editor/Clipboard.h"

#include "editor/PlaqueEditor.h"
#include "engine/ParamSlots.h"
#include "processor/ZantoAudioProcessor.h"

#include <optional>

/*  Copy, clear, paste and duplicate. Steps, pages and tracks of the current
    pattern change through pattern edits; whole patterns go through the
    processor's bank (storePattern), which also gives the current one its
    sound. A clear keeps what it destroyed, so the same clear again puts it
    back, including whatever else was edited in between. */
namespace zanto::ui::plaque
{
namespace
{
constexpr int kPasParPage = 16;
constexpr int kPagesMax = kStepsPerPiste / kPasParPage;   // 4

int pisteCourante (const ZantoAudioProcessor& p) { return juce::jlimit (0, kTracksPerMotif - 1, p.uiTrack.load()); }

/** What sets the four kinds apart beyond the steps they hold (those the
    edit catalogue's pourPartiesCible describes), in GenreCible order. */
struct DescriptionGenre
{
    const char* nom;     // in status texts
    bool parBanque;      // a whole pattern: copied from and stored into the processor's bank
    bool avecSon;        // a track: its page knobs and machine go with it
    int nombre;          // how many there are, for a duplicate's last one
};

constexpr DescriptionGenre kGenres[4] = {
    { "NOTE",    false, false, kStepsPerPiste },
    { "PAGE",    false, false, kPagesMax },
    { "TRACK",   false, true,  kTracksPerMotif },
    { "PATTERN", true,  false, kMotifBankSize },
};

const DescriptionGenre& decrit (GenreCible genre) noexcept
{
    return kGenres[juce::jlimit (0, 3, (int) genre)];
}

/** A clipboard record seen the way pourPartiesCible reads it: read-only to
    paste, writable to copy. */
template <typename Pas_, typename Page, typename Piste_>
struct VuePresse
{
    Pas_& pas;
    Page& page;
    Piste_& piste;
};

VuePresse<const Pas, const std::array<Pas, 16>, const Piste> vueLecture (const PressePapiers& p) { return { p.pas, p.page, *p.piste }; }
VuePresse<Pas, std::array<Pas, 16>, Piste> vueEcriture (PressePapiers& p) { return { p.pas, p.page, *p.piste }; }

/** The number at the end of a control name ("step12" gives 12). */
int numeroFinal (const juce::String& nom) { return nom.getTrailingIntValue(); }
} // namespace

const char* nomGenre (GenreCible genre) noexcept
{
    return decrit (genre).nom;
}

//==============================================================================
void lireReglagesPiste (ZantoAudioProcessor& p, int piste, ValeursPiste& valeurs, int& machine)
{
    const int t = juce::jlimit (0, kTracksPerMotif - 1, piste);
    for (int page = 0; page < 7; ++page)
        for (int k = 0; k < 8; ++k)
        {
            const auto id = paramId (t, page, k);
            auto* parametre = id.isNotEmpty() ? p.parameters.getParameter (id) : nullptr;
            valeurs[(size_t) (page * 8 + k)] = parametre != nullptr ? parametre->getValue() : 0.0f;
        }

    machine = 0;
    if (auto* choix = p.parameters.getParameter (trackMachineId (t)))
        machine = (int) choix->convertFrom0to1 (choix->getValue());
}

void ecritReglagesPiste (ZantoAudioProcessor& p, int piste, const ValeursPiste& valeurs, int machine)
{
    const int t = juce::jlimit (0, kTracksPerMotif - 1, piste);
    if (auto* choix = p.parameters.getParameter (trackMachineId (t)))
    {
        // The machine comes with its own knob values: the processor's timer
        // would otherwise take the new choice for a user's and reset the
        // machine knobs to their defaults right after they were written.
        p.lastMachineChoice[(size_t) t] = machine;
        choix->setValueNotifyingHost (choix->convertTo0to1 ((float) machine));
    }

    for (int page = 0; page < 7; ++page)
        for (int k = 0; k < 8; ++k)
        {
            const auto id = paramId (t, page, k);
            if (auto* parametre = id.isNotEmpty() ? p.parameters.getParameter (id) : nullptr)
                parametre->setValueNotifyingHost (valeurs[(size_t) (page * 8 + k)]);
        }
}

//==============================================================================
// Targets.

GenreCible PlaqueEditor::genreParDefaut() const noexcept
{
    if (pasOuvert >= 0)
        return GenreCible::NOTE;
    return modeLongueur ? GenreCible::PAGE : GenreCible::PATTERN;
}

const Control* PlaqueEditor::controleVise() const
{
    return controleProche (versPlaque (positionSouris()));
}

GenreCible PlaqueEditor::genreCible (const Control* controle) const
{
    const juce::String nom (controle != nullptr ? controle->name : "");
    if (nom.startsWith ("track"))
        return GenreCible::TRACK;
    if (nom.startsWith ("ledScale") || nom == "scaleSetup")
        return GenreCible::PAGE;
    if (banqueTenue >= 0)
        return GenreCible::PATTERN;
    return modeLongueur ? GenreCible::PAGE : GenreCible::NOTE;
}

int PlaqueEditor::indexCible (const Control* controle) const
{
    const juce::String nom (controle != nullptr ? controle->name : "");
    const int pageBornee = juce::jlimit (0, nombrePages() - 1, pageVue);

    if (nom.startsWith ("track"))
        return -1;
    if (nom.startsWith ("ledScale"))
        return numeroFinal (nom) - 1;
    if (nom == "scaleSetup")
        return pageBornee;
    if (! nom.startsWith ("step"))
        return -1;

    const int i = numeroFinal (nom) - 1;
    if (i < 0 || i >= kPasParPage)
        return -1;
    if (banqueTenue >= 0)
        return banqueTenue * kPasParPage + i;
    if (processeur.arpPageOn.load() != 0 || (vueSong && songExtra))
        return -1;
    if (modeLongueur)
        return pageBornee;
    return pageBornee * kPasParPage + i;
}

bool PlaqueEditor::cibleValide (const Control* controle) const
{
    if (controle != nullptr && juce::String (controle->name).startsWith ("track"))
        return true;
    return indexCible (controle) >= 0;
}

//==============================================================================
// The commands.

namespace
{
/** The target index a command works on: the step, the page (the page shown
    by default), the current track, or the pattern (the current one by
    default). */
int indexResolu (const PlaqueEditor& e, const ZantoAudioProcessor& p, GenreCible genre, int index)
{
    switch (genre)
    {
        case GenreCible::NOTE:    return index;
        case GenreCible::PAGE:    return index >= 0 ? index : juce::jlimit (0, e.nombrePages() - 1, e.pageVue);
        case GenreCible::TRACK:   return pisteCourante (p);
        case GenreCible::PATTERN: return index >= 0 ? index : p.currentPattern.load();
    }
    return index;
}

/** The target a copy, clear or paste works on; none for a step outside
    the track, which the status line then says. Either way the command has
    not run yet. */
std::optional<int> cibleResolue (PlaqueEditor& e, const ZantoAudioProcessor& p, GenreCible genre, int index)
{
    const int c = indexResolu (e, p, genre, index);
    e.resultatPresse = false;
    if (genre == GenreCible::NOTE && (c < 0 || c >= kStepsPerPiste))
    {
        e.afficheStatut ("NO TARGET");
        return std::nullopt;
    }
    return c;
}

/** Keeps what a clear or a paste is about to change, so the next clear of
    the same target can put it back (a paste's backup is only marked). */
void sauvegardeAvant (ZantoAudioProcessor& p, SauvegardeEffacement& s, GenreCible genre, int c, int t, bool parCollage)
{
    if (decrit (genre).parBanque)
        p.getPatternCopy (*s.motif, c);
    else
        p.sequencer.snapshot (*s.motif);
    s.aReglages = decrit (genre).avecSon;
    if (s.aReglages)
        lireReglagesPiste (p, t, s.reglages, s.machine);
    s.parCollage = parCollage;
    s.genre = genre;
    s.index = c;
    s.valide = true;
}
} // namespace

bool PlaqueEditor::copie (GenreCible genre, int index)
{
    const auto cible = cibleResolue (*this, processeur, genre, index);
    if (! cible)
        return false;
    const int c = *cible;

    const int t = pisteCourante (processeur);
    presse.genre = genre;
    presse.plein = true;

    if (decrit (genre).parBanque)
    {
        processeur.getPatternCopy (*presse.motif, c);
    }
    else
    {
        auto courant = makeMotif();
        processeur.sequencer.snapshot (*courant);

        // Steps past the track's length are copied as they are; a page past
        // the last one links no steps and reads as default steps.
        presse.page.fill (Pas());
        auto vue = vueEcriture (presse);
        const Piste& piste = courant->tracks[t];
        edition::pourPartiesCible (genre, c, c, vue, piste, [] (auto& dansPresse, const auto& dansPiste) { dansPresse = dansPiste; });
    }
    if (decrit (genre).avecSon)
        lireReglagesPiste (processeur, t, presse.reglages, presse.machine);

    afficheStatut (juce::String ("COPY ") + nomGenre (genre));
    sauvegarde.valide = false;   // a copy ends the chance to put a clear back
    resultatPresse = true;
    return true;
}

bool PlaqueEditor::efface (GenreCible genre, int index)
{
    const auto cible = cibleResolue (*this, processeur, genre, index);
    if (! cible)
        return false;
    const int c = *cible;

    const int t = pisteCourante (processeur);
    auto& s = sauvegarde;

    // The same clear a second time puts back what the first destroyed.
    if (s.valide && ! s.parCollage && s.genre == genre && s.index == c)
    {
        if (decrit (genre).parBanque)
        {
            processeur.storePattern (c, *s.motif);
        }
        else
        {
            const Motif& sauve = *s.motif;
            appliqueEdition (processeur, [&sauve] (Motif& m) { edition::restaureMotif (m, sauve); });
        }
        if (s.aReglages)
            ecritReglagesPiste (processeur, t, s.reglages, s.machine);
        s.valide = false;
        rafraichitMotif();
        afficheStatut (juce::String ("UNDO ") + nomGenre (genre));
        return false;
    }

    sauvegardeAvant (processeur, s, genre, c, t, false);

    if (decrit (genre).parBanque)
    {
        // Every step of the six tracks goes back to the default step; the
        // pattern's swing, locks and track settings stay.
        auto motif = makeMotif();
        processeur.getPatternCopy (*motif, c);
        for (auto& piste : motif->tracks)
            initPas (piste.steps, kStepsPerPiste);
        processeur.storePattern (c, *motif);
    }
    else
    {
        appliqueEdition (processeur, [=] (Motif& m) { edition::effaceCible (m, genre, t, c, c); });
    }

    rafraichitMotif();
    afficheStatut (juce::String ("CLEAR ") + nomGenre (genre) + (genre == GenreCible::NOTE ? " LK" : ""));
    resultatPresse = true;
    return true;
}

bool PlaqueEditor::colle (GenreCible genre, int index)
{
    const auto cible = cibleResolue (*this, processeur, genre, index);
    if (! cible)
        return false;
    const int c = *cible;

    if (! presse.plein || presse.genre != genre)
    {
        afficheStatut (juce::String ("PASTE ") + nomGenre (genre) + " ?");
        return false;
    }

    const int t = pisteCourante (processeur);
    auto& s = sauvegarde;

    // Saved like a clear, but marked as a paste: a clear that follows
    // clears again instead of putting this back.
    sauvegardeAvant (processeur, s, genre, c, t, true);

    if (decrit (genre).parBanque)
    {
        processeur.storePattern (c, *presse.motif);
    }
    else
    {
        const auto vue = vueLecture (presse);
        appliqueEdition (processeur, [&vue, genre, t, c] (Motif& m) { edition::colleCible (m, genre, t, c, c, vue); });
    }
    if (decrit (genre).avecSon)
        ecritReglagesPiste (processeur, t, presse.reglages, presse.machine);

    rafraichitMotif();
    afficheStatut (juce::String ("PASTE ") + nomGenre (genre));
    resultatPresse = true;
    return true;
}

bool PlaqueEditor::duplique (GenreCible genre, int index)
{
    resultatPresse = false;
    int i = index;
    if (genre == GenreCible::TRACK)
        i = pisteCourante (processeur);
    else if (i < 0 && genre != GenreCible::NOTE)
        i = indexResolu (*this, processeur, genre, i);

    if (i < 0)
    {
        afficheStatut ("NO TARGET");
        return false;
    }

    if (i + 1 >= decrit (genre).nombre)
    {
        afficheStatut ("DUP ?");
        return false;
    }

    // The clipboard is set aside whole and put back after: a duplicate
    // leaves it as it was. Swapping moves only the heap blocks' owners.
    auto garde = std::make_unique<PressePapiers>();
    std::swap (presse, *garde);

    copie (genre, i);
    if (genre == GenreCible::TRACK)
        processeur.uiTrack.store (juce::jlimit (0, kTracksPerMotif - 1, i + 1));
    colle (genre, i + 1);
    if (genre == GenreCible::PAGE)
        pageVue = juce::jlimit (0, nombrePages() - 1, i + 1);

    std::swap (presse, *garde);

    afficheStatut (juce::String ("DUP ") + nomGenre (genre));
    resultatPresse = true;
    return true;
}
} // namespace zanto::ui::plaque

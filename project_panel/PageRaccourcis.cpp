// The SHORTCUTS page: an on-screen keyboard whose caps show their label,
// the editor's own use of the key and the command the user bound to it. A
// click on a cap opens a menu that binds a command or gives the key back its
// default. The bindings are the processor's shortcut table, which writes
// "Shortcuts.xml" on every change; the page reads them anew at each paint,
// so a key learned on the plate shows at the next repaint.
#include "project_panel/ProjetZanto.h"

#include "processor/ShortcutTable.h"
#include "processor/ZantoAudioProcessor.h"

#include <algorithm>

namespace zanto::ui
{
namespace
{
constexpr int kIdDefaut = 1;         // the key's own function (or nothing)
// Command i gets menu id 100 + i, well clear of the default's 1. Id 0 stays unused, because JUCE
// returns it when a menu is dismissed without a choice.
constexpr int kPremierIdCommande = 100;
// Matches the drawing: the line starts 6 px below the keyboard and is 22 px high, 6 + 22 = 28.
constexpr int kLigneSousClavier = 28;   // px under the keyboard for the "OTHER KEYS" line

/** How a key code reads in the page's texts: a character as itself, a
    named key in capitals ("SPACEBAR", "CURSOR LEFT", "F5"). */
juce::String texteCode (int code)
{
    const auto texte = keyCodeText (code);
    // Codes 176 to 63231 keep the case keyCodeText gave them; codes outside that range, plain
    // ASCII included, are upper-cased.
    return code >= 176 && code <= 63231 ? texte : texte.toUpperCase();
}

/** The outline of a cap; the L-shaped RETURN as one closed shape. */
juce::Path contourTouche (const ToucheClavier& t)
{
    juce::Path p;
    if (t.zone2.isEmpty())
    {
        p.addRoundedRectangle (t.zone.toFloat(), 4.0f);
        return p;
    }
    // The outline runs clockwise: along the top of zone, down the right side to the bottom of
    // zone2, then left and up to a step 4 px below zone. The right side uses zone's edge alone, so
    // zone2 has to lie below it and share that edge.
    const auto a = t.zone.toFloat(), b = t.zone2.toFloat();
    p.startNewSubPath (a.getX(), a.getY());
    p.lineTo (a.getRight(), a.getY());
    p.lineTo (a.getRight(), b.getBottom());
    p.lineTo (b.getX(), b.getBottom());
    p.lineTo (b.getX(), a.getBottom() + 4.0f);
    p.lineTo (a.getX(), a.getBottom() + 4.0f);
    p.closeSubPath();
    return p.createPathWithRoundedCorners (4.0f);
}
} // namespace

void ProjetZanto::construitClavier (juce::Rectangle<int> area)
{
    // The area is kept because the line of other keys is placed from its bottom edge. The caps are
    // replaced as a whole, so no reference into touches should be held across this call.
    zoneClavier = area;
    touches = construitTouches (area, azerty);
}

juce::Rectangle<int> ProjetZanto::toucheParCode (int code) const
{
    // Modifiers are passed over and the first cap with the code wins. An L-shaped cap gives its
    // first rectangle alone, and a code without a cap gives an empty one.
    for (const auto& t : touches)
        if (! t.modificateur && t.code == code)
            return t.zone;
    return {};
}

juce::String ProjetZanto::libelleCommande (const juce::String& nom) const
{
    for (const auto& c : commandes)
        if (c.nom == nom)
            return c.libelle;
    // An unknown command falls back to its raw name, so its binding still shows on the cap.
    return nom;
}

ProjetZanto::ApparenceTouche ProjetZanto::apparenceTouche (const ToucheClavier& t) const
{
    ApparenceTouche a;
    // A modifier is not looked up in the shortcut table. It can still be strong through its
    // function text, but it does not count as bound.
    a.commande = t.modificateur ? juce::String() : processeur.getShortcutControl (t.code);
    a.texteBas = a.commande.isNotEmpty() ? libelleCommande (a.commande) : nomFonctionTouche (t.code);
    a.fort = a.commande.isNotEmpty() || (t.modificateur && a.texteBas.isNotEmpty());
    return a;
}

juce::String ProjetZanto::texteAutresTouches() const
{
    juce::String texte;
    for (const auto& e : processeur.shortcuts.entries)
    {
        if (e.keyCode == 0 || e.control.isEmpty())
            continue;
        // The test runs against the caps of the current layout, so the list can change with it. An
        // empty result makes the page show its hint text instead.
        const bool dessinee = std::any_of (touches.begin(), touches.end(),
                                           [&e] (const ToucheClavier& t) { return t.code == e.keyCode; });
        if (! dessinee)
            texte << texteCode (e.keyCode) << "=" << libelleCommande (e.control) << "  ";
    }
    return texte;
}

//==============================================================================
void ProjetZanto::disposePageRaccourcis()
{
    const auto corps = corpsPage();
    construitClavier (corps.withHeight (juce::jmax (0, corps.getHeight() - kLigneSousClavier)));

    // The bottom strip, left of CLOSE.
    RangeeCellules rangee { zoneContenu.getX(), boutonParId ("close").getY(), 30, juce::jmax (0, zoneContenu.getWidth() - 90) };
    // The strip takes its vertical position from CLOSE, so that button has to be placed before
    // this runs.
    if (auto* b = bouton ("defauts"))
        b->zone = rangee.prend (180, 10);
    if (auto* b = bouton ("dispo"))
    {
        b->zone = rangee.prend (150);
        b->libelle = azerty ? "AZERTY" : "QWERTY";
    }
}

void ProjetZanto::dessinePageRaccourcis (juce::Graphics& g)
{
    for (const auto& t : touches)
    {
        // The three names bind by position to commande, texteBas and fort. Swapping the two
        // strings in ApparenceTouche would still compile, but would mix up the outline test and
        // the lower text.
        const auto [lie, bas, fort] = apparenceTouche (t);
        const auto couleur = fort ? couleurTexte : couleurAccent;

        g.setColour (couleur);
        // The thick outline follows the binding, not fort: a modifier with a function text gets
        // the strong colour and a thin line.
        g.strokePath (contourTouche (t), juce::PathStrokeType (lie.isNotEmpty() ? 2.0f : 1.0f));

        const auto z = t.zone;
        g.setColour (couleurTexte);
        g.setFont (policePanneau (juce::jmin ((float) z.getHeight() * 0.42f, 13.0f)));
        g.drawText (t.libelle, juce::Rectangle<int> (z.getX() + 5, z.getY() + 2, juce::jmax (0, z.getWidth() - 10), juce::jmax (0, z.getHeight() - 4)),
                    juce::Justification::topLeft, true);

        // On an L-shaped cap the lower text goes into zone2, while the label stays at the top of
        // zone.
        const auto R = t.zone2.isEmpty() ? t.zone : t.zone2;
        // Leaves the top third, at most 16 px, to the label. With a height of 40, m is 13: the
        // text starts 15 px down and has 40 - 4 - 13 = 23 px.
        const int m = juce::jmin (R.getHeight() / 3, 16);
        g.setColour (couleur);
        g.setFont (policePanneau (juce::jmin ((float) z.getHeight() * 0.36f, 12.0f), fort ? juce::Font::bold : juce::Font::plain));
        g.drawFittedText (bas, juce::Rectangle<int> (R.getX() + 4, R.getY() + 2 + m, juce::jmax (0, R.getWidth() - 8),
                                                     juce::jmax (0, juce::jmax (0, R.getHeight() - 4) - m)),
                          juce::Justification::centred, 2, 0.75f);
    }

    const auto autres = texteAutresTouches();
    g.setColour (couleurAccent);
    g.setFont (policePanneau (13.0f));
    g.drawText (autres.isNotEmpty() ? "OTHER KEYS  " + autres
                                    : juce::String ("LEARNED: bold   BUILT-IN: dim   -- right-click a plate key also offers Key Learn"),
                juce::Rectangle<int> (zoneClavier.getX(), zoneClavier.getBottom() + 6, zoneClavier.getWidth(), 22),
                juce::Justification::centredLeft, true);

    dessineBoutons (g);
}

void ProjetZanto::cliquePageRaccourcis (juce::Point<int> point)
{
    const auto it = std::find_if (touches.begin(), touches.end(), [point] (const ToucheClavier& t) {
        return t.zone.contains (point) || t.zone2.contains (point);
    });
    if (it == touches.end())
        return;

    if (it->modificateur)
    {
        afficheMessage (it->code == codesModificateurs::shift ? juce::String ("SHIFT = FUNCTION (fixed)")
                                                              : it->libelle + ": a modifier, not a shortcut");
        return;
    }
    menuTouche (*it);
}

//==============================================================================
juce::PopupMenu ProjetZanto::construitMenuTouche (const ToucheClavier& touche) const
{
    const auto lie = processeur.getShortcutControl (touche.code);
    const auto fonction = nomFonctionTouche (touche.code);

    juce::PopupMenu menu;
    menu.setLookAndFeel (lookMenus);
    menu.addSectionHeader ("KEY " + touche.libelle);
    menu.addItem (kIdDefaut, fonction.isNotEmpty() ? "Default: " + fonction : juce::String ("Nothing (free)"), true, lie.isEmpty());
    menu.addSeparator();

    juce::StringArray categories;
    for (const auto& c : commandes)
        categories.addIfNotAlreadyThere (c.categorie.isNotEmpty() ? c.categorie : juce::String ("Other"));

    for (const auto& categorie : categories)
    {
        juce::PopupMenu sous;
        sous.setLookAndFeel (lookMenus);
        bool coche = false;
        // i counts through the whole command list, not the submenu. Command 7 gets id 107 whatever
        // its category, and resultatMenuTouche can index commandes directly.
        for (size_t i = 0; i < commandes.size(); ++i)
        {
            const auto& c = commandes[i];
            if ((c.categorie.isNotEmpty() ? c.categorie : juce::String ("Other")) != categorie)
                continue;
            const bool cette = c.nom == lie;
            // The submenu is ticked as well, so the bound command can be traced from the top
            // level.
            coche = coche || cette;
            sous.addItem (kPremierIdCommande + (int) i, c.libelleLong.isNotEmpty() ? c.libelleLong : c.libelle, true, cette);
        }
        menu.addSubMenu (categorie, sous, true, nullptr, coche);
    }
    return menu;
}

void ProjetZanto::menuTouche (const ToucheClavier& touche)
{
    auto menu = construitMenuTouche (touche);
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (this)
                             .withTargetScreenArea (localAreaToGlobal (touche.zone));

    // The panel may be gone when the result comes (the editor closed).
    juce::Component::SafePointer<ProjetZanto> moi (this);
    // The code is copied rather than the cap: the answer may come after a new layout has replaced
    // touches.
    auto resultat = [moi, code = touche.code] (int id) {
        if (moi != nullptr && id != 0)
            moi->resultatMenuTouche (code, id);
    };

    if (montreMenu)
        montreMenu (menu, options, std::move (resultat));
    else
        menu.showMenuAsync (options, std::move (resultat));
}

// Undoes the id scheme of the menu: 103 becomes commandes[3]. The upper bound is tested because
// the answer comes later than the menu was built.
void ProjetZanto::resultatMenuTouche (int code, int resultat)
{
    if (resultat == kIdDefaut)
        assigneTouche (code, {});
    else if (resultat >= kPremierIdCommande && resultat - kPremierIdCommande < (int) commandes.size())
        assigneTouche (code, commandes[(size_t) (resultat - kPremierIdCommande)].nom);
    // Anything else names no entry any more: ignored.
}

void ProjetZanto::assigneTouche (int code, const juce::String& nom)
{
    // An empty name means "back to the default"; a name binds the key, and a false from
    // setShortcut is reported as a full table.
    if (nom.isNotEmpty())
    {
        afficheMessage (processeur.setShortcut (nom, code) ? "KEY " + texteCode (code) + " = " + libelleCommande (nom)
                                                           : juce::String ("KEYS FULL"));
    }
    else
    {
        // removeShortcut takes a command name, so the key's binding is looked up first. A key
        // without one leaves the table untouched and still gets the message.
        if (const auto lie = processeur.getShortcutControl (code); lie.isNotEmpty())
            processeur.removeShortcut (lie);
        afficheMessage ("KEY " + texteCode (code) + ": DEFAULT");
    }
    repaint();
}
} // namespace zanto::ui

// The project panel's SHORTCUTS page as a user drives it: the on-screen
// keyboard's caps, a click on a cap opening its key menu (caught before it
// shows and walked as data), choosing a command, and the editor's keyboard
// then performing it; the file the bindings live in, read by a new instance.
// Key codes are this platform's: the KeyPress constants, and the character
// a key types.
#include "gui/ProjectPanelRig.h"

#include "editor/ControlTable.h"
#include "editor/InterfaceTypeface.h"
#include "processor/GuardedXml.h"
#include "processor/ShortcutTable.h"

#include <set>

using namespace zanto;
using namespace zanto::test;
using zanto::ui::ProjetZanto;
using zanto::ui::ToucheClavier;
using zanto::ui::plaque::nomCourtControle;
using juce::KeyPress;

namespace
{
using R = juce::Rectangle<int>;

/** A menu the panel asked to show, with the way to answer it. */
struct MenuVu
{
    juce::PopupMenu menu;
    std::function<void (int)> resultat;
};

/** The panel's SHORTCUTS page at the start size; key menus are caught. */
struct PageRig : PanelRig
{
    PageRig()
    {
        panel.montreMenu = [this] (juce::PopupMenu& m, juce::PopupMenu::Options, std::function<void (int)> r) {
            menus.push_back ({ m, std::move (r) });
        };
        ouvrePage (4);
    }

    const ToucheClavier& touche (const juce::String& libelle) const
    {
        for (const auto& t : panel.touches)
            if (t.libelle == libelle)
                return t;
        ADD_FAILURE() << "no cap " << libelle;
        return panel.touches.front();
    }

    /** A click on the cap, then the menu entry of the command of that name
        chosen ("" for the first item: the key's default). */
    void lie (const juce::String& libelle, const juce::String& commande)
    {
        const auto avant = menus.size();
        clic (touche (libelle).zone);
        ASSERT_EQ (menus.size(), avant + 1) << libelle;
        menus.back().resultat (commande.isEmpty() ? 1 : idDe (menus.back().menu, commande));
    }

    /** The id of the command's item in the key menu's submenus. */
    int idDe (const juce::PopupMenu& menu, const juce::String& commande) const
    {
        const auto cible = panel.commandes[(size_t) indexCommande (commande)];
        const auto texte = cible.libelleLong.isNotEmpty() ? cible.libelleLong : cible.libelle;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (auto* sous = it.getItem().subMenu.get())
                for (juce::PopupMenu::MenuItemIterator s (*sous); s.next();)
                    if (s.getItem().itemID == 100 + indexCommande (commande))
                    {
                        EXPECT_EQ (s.getItem().text, texte);
                        return s.getItem().itemID;
                    }
        ADD_FAILURE() << "no item for " << commande;
        return 0;
    }

    int indexCommande (const juce::String& nom) const
    {
        for (size_t i = 0; i < panel.commandes.size(); ++i)
            if (panel.commandes[i].nom == nom)
                return (int) i;
        ADD_FAILURE() << "no command " << nom;
        return 0;
    }

    /** The file must hold exactly the processor's table. */
    void fichierSuit (const char* quoi) const
    {
        auto xml = GuardedXml::readFile (shortcutsFile(), { 1 << 20, 16 });
        ASSERT_NE (xml, nullptr) << quoi;
        ShortcutTable lu;
        lu.readXml (*xml);
        EXPECT_TRUE (lu == p.shortcuts) << quoi;
    }

    std::vector<MenuVu> menus;
};

/** Keys as the framework delivers them: the state change, then the press. */
struct Clavier
{
    explicit Clavier (ui::plaque::PlaqueEditor& editeur) : e (editeur)
    {
        e.toucheEnfoncee = [this] (int code) { return enfoncees.count (code) != 0; };
        e.modificateursTempsReel = [] { return juce::ModifierKeys(); };
    }
    bool appuie (int code, juce::juce_wchar texte = 0)
    {
        enfoncees.insert (code);
        e.keyStateChanged (true);
        return e.keyPressed (KeyPress (code, {}, texte));
    }
    void relache (int code)
    {
        enfoncees.erase (code);
        e.keyStateChanged (false);
    }
    ui::plaque::PlaqueEditor& e;
    std::set<int> enfoncees;
};
} // namespace

TEST (ProjectPanelShortcuts, KeyCapGeometryAtTheStartSizeAndCapsFoundByThisPlatformsCodes)
{
    // The keyboard fills the page body (14, 54, 1213, 500) less 28 px: one
    // unit is 1213 / 14.5 px, row 0 is 12 % of 472 px, rows 1..5 a fifth of
    // the rest; each cap inset 2 px and rounded halves to even.
    struct Cas { bool azerty; const char* libelle; int code; R zone, zone2; };
    const Cas cas[] = {
        { true, "ESC", KeyPress::escapeKey, R (16, 56, 121, 53), {} },
        { true, "F1", KeyPress::F1Key, R (141, 56, 87, 53), {} },
        { true, "F12", KeyPress::F1Key + 11, R (1138, 56, 87, 53), {} },
        { true, "SPACE", KeyPress::spaceKey, R (372, 445, 414, 79), {} },
        { true, "\xe2\x86\x90", KeyPress::leftKey, R (978, 486, 80, 38), {} },
        { true, "\xe2\x86\x91", KeyPress::upKey, R (1062, 445, 80, 38), {} },
        { true, "\xe2\x86\x93", KeyPress::downKey, R (1062, 486, 80, 38), {} },
        { true, "\xe2\x86\x92", KeyPress::rightKey, R (1145, 486, 80, 38), {} },
        { true, "RETURN", KeyPress::returnKey, R (1145, 196, 80, 79), R (1166, 279, 59, 79) },
        { true, "DELETE", KeyPress::backspaceKey, R (1104, 113, 121, 79), {} },
        { true, "\xc3\xa9", 0xe9, R (183, 113, 80, 79), {} },
        { true, "A", ui::codeCaractere ('a'), R (141, 196, 80, 79), {} },
        { false, "ESC", KeyPress::escapeKey, R (16, 56, 121, 53), {} },
        { false, "SPACE", KeyPress::spaceKey, R (372, 445, 414, 79), {} },
        { false, "RETURN", KeyPress::returnKey, R (1083, 279, 142, 79), {} },
        { false, "'", '\'', R (999, 279, 80, 79), {} },
        { false, "Q", ui::codeCaractere ('q'), R (141, 196, 80, 79), {} },
    };

    PageRig r;
    for (bool azerty : { true, false })
    {
        if (r.panel.azerty != azerty)
            r.clicBouton ("dispo");
        ASSERT_EQ (r.panel.azerty, azerty);
        EXPECT_EQ (r.panel.zoneClavier, R (14, 54, 1213, 472));
        EXPECT_EQ (r.panel.touches.size(), azerty ? 78u : 77u);
        EXPECT_EQ (r.panel.boutonParId ("dispo"), R (204, 566, 150, 30));
        EXPECT_EQ (r.panel.boutons[16].libelle, azerty ? "AZERTY" : "QWERTY");

        for (const auto& c : cas)
        {
            if (c.azerty != azerty)
                continue;
            const auto& t = r.touche (juce::CharPointer_UTF8 (c.libelle));
            EXPECT_EQ (t.code, c.code) << c.libelle;
            EXPECT_EQ (t.zone, c.zone) << c.libelle << " " << azerty;
            EXPECT_EQ (t.zone2, c.zone2) << c.libelle << " " << azerty;
            EXPECT_EQ (r.panel.toucheParCode (c.code), c.zone) << c.libelle;
        }
    }
    EXPECT_EQ (r.panel.boutonParId ("defauts"), R (14, 566, 180, 30));

    // Letters stand for what the key types unshifted here; modifiers and
    // keys the drawing lacks have no cap to find.
#if ! JUCE_WINDOWS
    EXPECT_EQ (ui::codeCaractere ('A'), 'a');
#endif
    EXPECT_EQ (ui::codeCaractere ('&'), '&');
    for (int code : { -1, -2, -3, -4, -5, -6, (int) KeyPress::pageUpKey, (int) KeyPress::numberPad1, 0 })
        EXPECT_TRUE (r.panel.toucheParCode (code).isEmpty()) << code;

    // Every cap lies inside the keyboard and no two overlap.
    for (size_t i = 0; i < r.panel.touches.size(); ++i)
    {
        const auto& a = r.panel.touches[i];
        EXPECT_TRUE (r.panel.zoneClavier.contains (a.zone)) << a.libelle;
        for (size_t j = i + 1; j < r.panel.touches.size(); ++j)
            EXPECT_FALSE (a.zone.intersects (r.panel.touches[j].zone)) << a.libelle << " " << r.panel.touches[j].libelle;
    }
}

TEST (ProjectPanelShortcuts, CapsNameTheEditorsOwnUseOfTheirKey)
{
    const std::pair<int, const char*> cas[] = {
        { KeyPress::backspaceKey, "EXIT" }, { KeyPress::escapeKey, "EXIT" }, { KeyPress::returnKey, "ENTER" },
        { KeyPress::spaceKey, "PLAY / STOP" }, { '1', "MUTE T1" }, { '6', "MUTE T6" }, { '7', "" },
        { KeyPress::leftKey, "LEFT" }, { KeyPress::upKey, "UP / OCT+" }, { KeyPress::rightKey, "RIGHT" },
        { KeyPress::downKey, "DOWN / OCT-" }, { -1, "FUNCTION" }, { -2, "" }, { KeyPress::tabKey, "" },
        { KeyPress::F1Key, "" }, { ui::codeCaractere ('a'), "NOTE C" }, { ui::codeCaractere ('q'), "NOTE C" },
        { ui::codeCaractere ('w'), "NOTE C#" }, { ui::codeCaractere ('z'), "NOTE C#" }, { ui::codeCaractere ('k'), "NOTE C+" },
        { 'K', "NOTE C+" }, { ui::codeCaractere ('x'), "" }, { 233, "" },
    };
    for (const auto& [code, texte] : cas)
        EXPECT_EQ (ProjetZanto::nomFonctionTouche (code), texte) << code;

    // With the default bindings: AZERTY shows the six mutes on the keys
    // after @, in bold; QWERTY its digits' own mutes dim, the apostrophe
    // bound, and the five codes it has no key for listed under it.
    PageRig r;
    const char* const azerty[] = { "&", "\xc3\xa9", "\"", "'", "(", "\xc2\xa7" };
    for (int i = 0; i < 6; ++i)
    {
        const auto a = r.panel.apparenceTouche (r.touche (juce::CharPointer_UTF8 (azerty[i])));
        EXPECT_EQ (a.texteBas, "mute" + juce::String (i + 1));
        EXPECT_TRUE (a.fort);
    }
    EXPECT_FALSE (r.panel.apparenceTouche (r.touche ("@")).fort);
    EXPECT_TRUE (r.panel.apparenceTouche (r.touche ("SHIFT")).fort);
    EXPECT_EQ (r.panel.apparenceTouche (r.touche ("SHIFT")).texteBas, "FUNCTION");
    EXPECT_EQ (r.panel.apparenceTouche (r.touche ("CAPS")).texteBas, "");
    EXPECT_EQ (r.panel.texteAutresTouches(), "");

    r.clicBouton ("dispo");
    for (int i = 1; i <= 6; ++i)
    {
        const auto a = r.panel.apparenceTouche (r.touche (juce::String (i)));
        EXPECT_EQ (a.texteBas, "MUTE T" + juce::String (i));
        EXPECT_FALSE (a.fort);
    }
    EXPECT_EQ (r.panel.apparenceTouche (r.touche ("'")).texteBas, "mute4");
    EXPECT_EQ (r.panel.texteAutresTouches(),
               juce::String (juce::CharPointer_UTF8 ("&=mute1  \xc3\xa9=mute2  \"=mute3  (=mute5  \xc2\xa7=mute6  ")));

    // A key the keyboard lacks, learned on the plate, joins the line.
    ASSERT_TRUE (r.p.setShortcut ("fill", KeyPress::pageUpKey));
    EXPECT_TRUE (r.panel.texteAutresTouches().endsWith ("PAGE UP=" + nomCourtControle ("fill") + "  "));

    // Every label and bottom text prints with glyphs of the panel's face.
    for (bool bold : { true, false })
        for (bool az : { true, false })
        {
            if (r.panel.azerty != az)
                r.clicBouton ("dispo");
            for (const auto& t : r.panel.touches)
                for (const auto& texte : { t.libelle, r.panel.apparenceTouche (t).texteBas })
                    EXPECT_TRUE (ui::aTousLesGlyphes (ProjetZanto::policePanneau (13.0f, bold ? juce::Font::bold : juce::Font::plain),
                                                      texte.removeCharacters (" ")))
                        << texte;
        }
}

TEST (ProjectPanelShortcuts, AClickOnACapOpensItsMenuAndTheChosenCommandIsPerformedByTheKey)
{
    PageRig r;
    Clavier clavier (*r.editorRig.editor);

    // M carries nothing: the menu says so and offers every command by category.
    r.clic (r.touche ("M").zone);
    ASSERT_EQ (r.menus.size(), 1u);
    {
        const auto& menu = r.menus.back().menu;
        juce::StringArray haut, categories;
        std::set<int> ids;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (item.isSectionHeader)
                haut.add ("[" + item.text + "]");
            else if (item.isSeparator)
                haut.add ("-");
            else if (auto* sous = item.subMenu.get())
            {
                categories.add (item.text);
                EXPECT_FALSE (item.isTicked);
                for (juce::PopupMenu::MenuItemIterator s (*sous); s.next();)
                {
                    EXPECT_FALSE (s.getItem().isTicked);
                    ids.insert (s.getItem().itemID);
                }
            }
            else
            {
                haut.add (item.text + (item.isTicked ? " *" : ""));
                EXPECT_EQ (item.itemID, 1);
            }
        }
        EXPECT_EQ (haut.joinIntoString ("|"), "[KEY M]|Nothing (free) *|-");
        EXPECT_EQ (ids.size(), r.panel.commandes.size());   // each command once
        EXPECT_EQ (*ids.begin(), 100);
        juce::StringArray attendues;
        for (const auto& c : r.panel.commandes)
            attendues.addIfNotAlreadyThere (c.categorie.isNotEmpty() ? c.categorie : juce::String ("Other"));
        EXPECT_EQ (categories, attendues);
    }
    r.menus.back().resultat (r.idDe (r.menus.back().menu, "fill"));
    EXPECT_EQ (r.p.getShortcutControl (ui::codeCaractere ('m')), "fill");
    EXPECT_EQ (r.panel.texteStatut, "KEY M = " + nomCourtControle ("fill"));
    r.fichierSuit ("M bound");

    // The key now performs it, held as long as the key is.
    clavier.appuie (ui::codeCaractere ('m'), 'm');
    EXPECT_TRUE (r.p.sequencer.fillActive.load());
    clavier.relache (ui::codeCaractere ('m'));
    EXPECT_FALSE (r.p.sequencer.fillActive.load());

    // A function key, by this platform's code for it.
    r.lie ("F5", "track3");
    EXPECT_EQ (r.panel.texteStatut, "KEY F5 = " + nomCourtControle ("track3"));
    clavier.appuie (KeyPress::F1Key + 4);
    clavier.relache (KeyPress::F1Key + 4);
    EXPECT_EQ (r.p.uiTrack.load(), 2);

    // The menu of a bound key ticks its command and its category.
    r.clic (r.touche ("M").zone);
    int coches = 0;
    for (juce::PopupMenu::MenuItemIterator it (r.menus.back().menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.itemID == 1)
        {
            EXPECT_FALSE (item.isTicked);
        }
        if (auto* sous = item.subMenu.get())
            for (juce::PopupMenu::MenuItemIterator s (*sous); s.next();)
                if (s.getItem().isTicked)
                {
                    ++coches;
                    EXPECT_TRUE (item.isTicked);
                    EXPECT_EQ (s.getItem().itemID, 100 + r.indexCommande ("fill"));
                }
    }
    EXPECT_EQ (coches, 1);

    // A dismissed menu and an id past the list change nothing.
    r.menus.back().resultat (0);
    r.menus.back().resultat (100 + (int) r.panel.commandes.size());
    EXPECT_EQ (r.p.getShortcutControl (ui::codeCaractere ('m')), "fill");
}

TEST (ProjectPanelShortcuts, SecondKeyFreeingAndDefaultsAndTheFileFollowsEveryChange)
{
    const int m = ui::codeCaractere ('m'), n = ui::codeCaractere ('n');
    {
        PageRig r;
        r.lie ("M", "fill");
        r.fichierSuit ("M");

        // The same command on a second key leaves the first one.
        r.lie ("N", "fill");
        EXPECT_EQ (r.p.getShortcutKey ("fill"), n);
        EXPECT_EQ (r.p.getShortcutControl (m), "");
        r.fichierSuit ("N");

        // Another command on the key replaces its command.
        r.lie ("N", "track2");
        EXPECT_EQ (r.p.getShortcutControl (n), "track2");
        EXPECT_EQ (r.p.getShortcutKey ("fill"), 0);
        r.fichierSuit ("N again");

        // The key's default frees it.
        r.lie ("N", "");
        EXPECT_EQ (r.p.getShortcutControl (n), "");
        EXPECT_EQ (r.panel.texteStatut, "KEY N: DEFAULT");
        r.fichierSuit ("freed");

        // A default mute moved away, then DEFAULTS brings all six back.
        r.lie ("&", "track1");
        EXPECT_EQ (r.p.getShortcutKey ("mute1"), 0);
        r.lie ("M", "fill");
        r.clicBouton ("defauts");
        EXPECT_EQ (r.panel.texteStatut, "SHORTCUTS: DEFAULTS BACK");
        const int defauts[] = { 38, 233, 34, 39, 40, 167 };
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ (r.p.getShortcutControl (defauts[i]), "mute" + juce::String (i + 1));
        EXPECT_EQ (r.p.getShortcutControl (m), "");
        r.fichierSuit ("defaults");

        // The last word before a new instance starts.
        r.lie ("F12", "fill");
        r.lie (juce::CharPointer_UTF8 ("\xe2\x86\x90"), "track4");
        r.fichierSuit ("last");

        // A new instance in the same home reads the file at start.
        ProcessorRig autre (juce::AudioProcessor::wrapperType_VST3);
        EXPECT_TRUE (autre.processor->shortcuts == r.p.shortcuts);
        EXPECT_EQ (autre.processor->getShortcutControl (KeyPress::F1Key + 11), "fill");
        EXPECT_EQ (autre.processor->getShortcutControl (KeyPress::leftKey), "track4");
    }
}

TEST (ProjectPanelShortcuts, ModifiersRefuseAFullTableRefusesAndTheReturnKeyTakesBothParts)
{
    PageRig r;
    r.clic (r.touche ("SHIFT").zone);
    EXPECT_EQ (r.panel.texteStatut, "SHIFT = FUNCTION (fixed)");
    r.clic (r.touche ("CAPS").zone);
    EXPECT_EQ (r.panel.texteStatut, "CAPS: a modifier, not a shortcut");
    r.clic (r.touche ("CMD").zone);
    EXPECT_EQ (r.panel.texteStatut, "CMD: a modifier, not a shortcut");
    EXPECT_TRUE (r.menus.empty());

    // The L-shaped RETURN opens its menu from either part.
    const auto& entree = r.touche ("RETURN");
    for (auto zone : { entree.zone, entree.zone2 })
    {
        r.clic (zone);
        ASSERT_FALSE (r.menus.empty());
        juce::PopupMenu::MenuItemIterator it (r.menus.back().menu);
        ASSERT_TRUE (it.next());
        EXPECT_EQ (it.getItem().text, "KEY RETURN");
        ASSERT_TRUE (it.next());
        EXPECT_EQ (it.getItem().text, "Default: ENTER");
    }
    EXPECT_EQ (r.menus.size(), 2u);

    // 32 bindings to other keys: the next one is refused and nothing moves.
    r.p.shortcuts.clearAll();
    for (int i = 0; i < kNumShortcuts; ++i)
        ASSERT_TRUE (r.p.setShortcut ("step" + juce::String (i + 1), 0x3000 + i));
    const auto avant = r.p.shortcuts;
    r.lie ("M", "fill");
    EXPECT_EQ (r.panel.texteStatut, "KEYS FULL");
    EXPECT_TRUE (r.p.shortcuts == avant);
}

TEST (ProjectPanelShortcuts, BoundCapsAreOutlinedInInkTwoPixelsWide)
{
    PageRig r;
    r.panel.appliqueCouleurs (0xffffffff, 0xff000000, 0xff808080);
    const auto image = r.panel.createComponentSnapshot (r.panel.getLocalBounds(), true, 1.0f);
    const auto lie = r.touche ("&").zone, libre = r.touche ("@").zone;
    // The outline's left edge, half-way down, clear of the rounded corners.
    EXPECT_EQ (image.getPixelAt (lie.getX(), lie.getCentreY()).getARGB(), r.panel.couleurTexte.getARGB());
    EXPECT_NE (image.getPixelAt (libre.getX(), libre.getCentreY()).getARGB(), r.panel.couleurTexte.getARGB());
    EXPECT_EQ (image.getPixelAt (lie.getX() + 3, lie.getCentreY()).getARGB(), r.panel.couleurFond.getARGB());
}

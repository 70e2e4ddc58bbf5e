// Every menu shown for real on the display, as a right click (or a press on
// a bar name) opens it, and dismissed: no crash and no framework assertion,
// also when the editor closes with a menu, a dialog or the import chooser
// still open. And the key glyphs the menus print have glyphs of their own.
#include "gui/AssertionWatch.h"
#include "gui/EditorRig.h"
#include "gui/MenuWalk.h"
#include "gui/MouseDriver.h"

#include "editor/ControlTable.h"
#include "editor/InterfaceTypeface.h"

#include <gtest/gtest.h>

using namespace zanto;
using namespace zanto::test;

namespace
{
void pompe (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

const juce::ModifierKeys kDroit (juce::ModifierKeys::rightButtonModifier);

juce::MouseEvent evenementBouton (juce::Component& c, juce::ModifierKeys mods)
{
    const auto pos = c.getLocalBounds().getCentre().toFloat();
    const auto t = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), pos, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &c, &c, t, pos, t, 1, false };
}

/** The editor on the display at its start size, as a host shows it. */
struct EditeurAffiche
{
    EditeurAffiche()
    {
        rig.editor->setSize (1412, 738);
        rig.editor->addToDesktop (0);
        rig.editor->setVisible (true);
        pompe (20);
    }
    ~EditeurAffiche()
    {
        if (rig.editor != nullptr)
            rig.editor->removeFromDesktop();
    }
    EditorRig rig;
};

/** Every shortcut text of a menu and its sub-menus. */
void raccourcis (const juce::PopupMenu& menu, juce::StringArray& out)
{
    for (const auto& l : lignes (menu))
    {
        if (l.raccourci.isNotEmpty())
            out.addIfNotAlreadyThere (l.raccourci);
        if (l.sousMenu != nullptr)
            raccourcis (*l.sousMenu, out);
    }
}
} // namespace

TEST (MenusShown, RightClickOnEveryControlShowsItsMenu)
{
    AssertionWatch assertions;
    {
        EditeurAffiche affiche;
        auto& e = *affiche.rig.editor;
        Souris souris (e);

        for (const bool pasOuvert : { false, true })
        {
            e.pasOuvert = pasOuvert ? 4 : -1;   // the step and knob menus differ with a step open
            for (int i = 0; i < ui::plaque::kNumControls; ++i)
            {
                const auto& c = ui::plaque::controlTable()[i];
                const auto centre = souris.centre (c.name);
                souris.appuie (centre, kDroit);
                souris.relache (centre, kDroit);
                EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << c.name;
                pompe (2);   // the dismissed menu's callback runs with no choice
            }
        }
        e.pasOuvert = -1;

        // The bar buttons' learn menus, the RELOAD zone's, and the menus of the two names.
        for (auto* b : e.boutonsBarre)
            if (b->isShowing())   // the hidden ones are reached by name only
            {
                b->mouseDown (evenementBouton (*b, kDroit));
                b->mouseUp (evenementBouton (*b, kDroit));
                EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << b->nomCommande;
                pompe (2);
            }
        const auto recharge = e.versEcran (e.zoneRecharge.getCentre()).roundToInt().toFloat();
        souris.appuie (recharge, kDroit);
        souris.relache (recharge, kDroit);
        EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
        for (auto* nom : { &e.nomPreset, &e.nomMotif })
        {
            const auto centre = nom->getBounds().getCentre().toFloat();
            souris.appuie (centre);
            souris.relache (centre);
            EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << nom->getText();
            pompe (2);
        }

        // A menu still open when the editor closes: it lets go of the editor's look.
        ASSERT_TRUE (affiche.rig.processor().savePreset ("Open"));
        e.menuPresets();
        e.menuContexte (ui::plaque::trouveControle ("track2"), { 300, 300 });
        affiche.rig.editor->removeFromDesktop();
        affiche.rig.editor.reset();
        pompe (20);
    }
    EXPECT_TRUE (assertions.collected().isEmpty()) << assertions.collected().joinIntoString ("\n");
}

TEST (MenusShown, TheEditorClosingWithADialogOrTheChooserOpenDropsTheirResults)
{
    AssertionWatch assertions;
    {
        EditeurAffiche affiche;
        auto& p = affiche.rig.processor();
        affiche.rig.editor->promptAndSavePreset();
        ASSERT_NE (affiche.rig.editor->dialogue, nullptr);
        affiche.rig.editor->dialogue->getTextEditor ("name")->setText ("Never");
        affiche.rig.editor->removeFromDesktop();
        affiche.rig.editor.reset();
        pompe (50);
        EXPECT_FALSE (p.currentPresetName == "Never");
    }
    {
        // The import chooser's answer after the editor has gone: nothing.
        EditeurAffiche affiche;
        affiche.rig.editor->demandeImportPresets();
        ASSERT_NE (affiche.rig.editor->selecteurImport, nullptr);
        affiche.rig.editor->removeFromDesktop();
        affiche.rig.editor.reset();
        pompe (50);
    }
    EXPECT_TRUE (assertions.collected().isEmpty()) << assertions.collected().joinIntoString ("\n");
}

TEST (MenusShown, KeyGlyphsOfTheMenusAreDrawnNotBoxed)
{
    EditorRig rig;
    auto& e = *rig.editor;
    e.pasOuvert = 2;

    juce::StringArray textes;
    for (const auto* nom : { "step1", "track1", "scaleSetup", "ledScale1", "copy" })
    {
        const auto menu = e.construitMenuContexte (ui::plaque::trouveControle (nom));
        raccourcis (menu, textes);
    }
    const auto potard = e.construitMenuPotard (0);
    raccourcis (potard, textes);
    const auto glyphes = juce::String::fromUTF8 ("\xe2\x8c\x98\xe2\x87\xa7\xe2\x8c\xab");
    const auto tous = textes.joinIntoString ("");
    for (auto p = glyphes.getCharPointer(); ! p.isEmpty(); ++p)
        EXPECT_TRUE (tous.containsChar (*p)) << "the menus print U+" << juce::String::toHexString ((int) *p);

    // The look draws shortcut texts at 12 and item texts at 14 bold: every
    // character of every shortcut text has its own glyph in both.
    auto& look = e.lookPrincipal;
    for (const auto& t : textes)
    {
        const auto encre = t.removeCharacters (" ");   // a blank draws nothing in any face
        EXPECT_TRUE (ui::aTousLesGlyphes (look.polices->police (12.0f), encre)) << t;
        EXPECT_TRUE (ui::aTousLesGlyphes (look.getPopupMenuFont(), encre)) << t;
    }

    // Drawn, the glyphs leave ink: a picture of three items for the eye.
    juce::Image image (juce::Image::ARGB, 260, 72, true);
    {
        juce::Graphics g (image);
        look.drawPopupMenuBackground (g, 260, 72);
        look.drawPopupMenuItem (g, { 0, 0, 260, 24 }, false, true, false, false, false, "Copy", glyphes.substring (0, 1) + "C",
                                nullptr, nullptr);
        look.drawPopupMenuItem (g, { 0, 24, 260, 24 }, false, true, true, false, false, "Clear locks",
                                glyphes.substring (1, 3), nullptr, nullptr);
        look.drawPopupMenuItem (g, { 0, 48, 260, 24 }, false, true, false, false, false, "Paste", glyphes.substring (0, 1) + "V",
                                nullptr, nullptr);
    }
    int encre = 0;
    for (int y = 0; y < 72; ++y)
        for (int x = 180; x < 248; ++x)   // the shortcut column
            encre += image.getPixelAt (x, y).getBrightness() > 0.5f ? 1 : 0;
    EXPECT_GT (encre, 30);
    if (const auto dossier = juce::SystemStats::getEnvironmentVariable ("ZANTO_PNG_DIR", {}); dossier.isNotEmpty())
    {
        const auto png = juce::File (dossier).getChildFile ("menu-glyphs.png");
        png.deleteFile();
        juce::FileOutputStream sortie (png);
        juce::PNGImageFormat().writeImageToStream (image, sortie);
    }
}

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace zanto::test
{
/** Menus read as data. The iterator keeps a reference to the menu it
    walks, so every menu handed in here must be a named object that
    outlives the call (never a temporary). */
struct Vu
{
    juce::String texte, raccourci;
    int id = 0;
    bool actif = false, coche = false, separateur = false, entete = false;
    const juce::PopupMenu* sousMenu = nullptr;
    juce::PopupMenu::CustomComponent* propre = nullptr;
};

inline std::vector<Vu> lignes (const juce::PopupMenu& menu)
{
    std::vector<Vu> v;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& i = it.getItem();
        v.push_back ({ i.text, i.shortcutKeyDescription, i.itemID, i.isEnabled, i.isTicked, i.isSeparator,
                       i.isSectionHeader, i.subMenu.get(), i.customComponent.get() });
    }
    return v;
}

/** The item with that id, searched through every sub-menu; id 0 when none. */
inline Vu item (const juce::PopupMenu& menu, int id)
{
    for (const auto& l : lignes (menu))
    {
        if (l.id == id && ! l.separateur && ! l.entete && l.sousMenu == nullptr)
            return l;
        if (l.sousMenu != nullptr)
            if (auto trouve = item (*l.sousMenu, id); trouve.id == id)
                return trouve;
    }
    return {};
}

/** The first sub-menu of this level whose title starts with the text. */
inline const juce::PopupMenu* sous (const juce::PopupMenu& menu, const juce::String& debut, juce::String* titre = nullptr)
{
    for (const auto& l : lignes (menu))
        if (l.sousMenu != nullptr && l.texte.startsWith (debut))
        {
            if (titre != nullptr)
                *titre = l.texte;
            return l.sousMenu;
        }
    return nullptr;
}

/** The texts of one level's items (headers and sub-menus included, separators as "---"). */
inline juce::StringArray textes (const juce::PopupMenu& menu)
{
    juce::StringArray t;
    for (const auto& l : lignes (menu))
        t.add (l.separateur ? juce::String ("---") : l.texte);
    return t;
}

/** Every id of the menu and its sub-menus. */
inline void ids (const juce::PopupMenu& menu, std::vector<int>& out)
{
    for (const auto& l : lignes (menu))
    {
        if (l.sousMenu != nullptr)
            ids (*l.sousMenu, out);
        else if (! l.separateur && ! l.entete)
            out.push_back (l.id);
    }
}
} // namespace zanto::test

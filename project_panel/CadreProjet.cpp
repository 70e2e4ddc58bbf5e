// The frame's layout, painting and mouse dispatch: what every page shares.
#include "project_panel/ProjetZanto.h"

#include "processor/ZantoAudioProcessor.h"

namespace zanto::ui
{
namespace
{
constexpr int kMarge = 14;                                          // content inset, px
// Widths follow the page order 0 to 5, the same numbers the switches below use for a page, so
// moving a tab means changing this table, the names and those switches together. The six tabs and
// five gaps take 790 + 40 = 830 px of content width, or a panel 858 px wide.
constexpr int kLargeursOnglets[6] = { 150, 110, 130, 130, 170, 100 };
constexpr int kEcartOnglets = 8;
const char* const kNomsOnglets[6] = { "PROJECT", "SONG", "SAMPLES", "SOUNDS", "SHORTCUTS", "MIDI" };

// Clamped because a panel narrower than its two margins would give a negative width: at 20 px, 20
// - 28 = -8 becomes 0.
int largeurContenu (int w) { return juce::jmax (0, w - 2 * kMarge); }
int hauteurContenu (int h) { return juce::jmax (0, h - 2 * kMarge); }
// Tabs are 30 px high until the content is lower than that: a 50 px panel leaves 22, and the tabs
// shrink to 22.
int hauteurOnglets (int h) { return juce::jmin (30, hauteurContenu (h)); }
} // namespace

// Works from the current size alone, so it does not depend on resized() having run. The body ends
// 12 px above the bottom buttons: for a height of 600, T is 30 and f is 542, the body runs from 54
// to 544, and the close button starts at 556.
juce::Rectangle<int> ProjetZanto::corpsPage() const
{
    const int cw = largeurContenu (getWidth());
    const int T = hauteurOnglets (getHeight());
    const int f = hauteurContenu (getHeight()) - T;
    return { kMarge, kMarge + T + 10, cw, juce::jmax (0, f - 52) };
}

void ProjetZanto::resized()
{
    const int W = getWidth(), H = getHeight();
    const int cw = largeurContenu (W);
    const int T = hauteurOnglets (H);
    // Covers just the tab strip, not the page body; paint() takes the content width and the status
    // line's height from it.
    zoneContenu = { kMarge, kMarge, cw, T };

    // Tabs, clipped to what is left: at the smallest sizes the last ones get
    // no width at all, and a click there finds nothing.
    RangeeCellules rangeeOnglets { kMarge, kMarge, T, cw };
    for (int i = 0; i < 6; ++i)
        onglets[(size_t) i] = rangeeOnglets.prend (kLargeursOnglets[i], i < 5 ? kEcartOnglets : 0);

    // Buttons of the other pages lose their rectangle, so none keeps a stale position from when
    // its page was shown. Page -1 marks a button that belongs to every page.
    for (auto& b : boutons)
        if (b.page != page && b.page != -1)
            b.zone = {};

    if (auto* b = bouton ("inverser"))
        b->zone = { kMarge + cw - 190, kMarge, 190, 26 };
    if (auto* b = bouton ("close"))
    {
        // Too low a panel: the button keeps its bottom edge and loses height.
        const int bas = H - kMarge;
        // At a height of 600 the button runs from 556 to 586. At 40 the top stops at 0 and the
        // bottom stays at 26, leaving 26 px.
        const int haut = juce::jmax (0, H - 44);
        b->zone = { kMarge + cw - juce::jmin (cw, 90), haut, juce::jmin (cw, 90), juce::jmax (0, bas - haut) };
    }

    boitePresets.setVisible (page == 0);
    boiteSons.setVisible (page == 0 || page == 3);
    boiteMidi.setVisible (page == 5);
    champNom.setVisible (page == 0 || page == 3 || page == 5);

    // Must come after the close button is placed, since disposeRangeeBas() copies that button's
    // top and height.
    switch (page)
    {
        case 0: disposePageProjet(); break;
        case 1: disposeRangeeBas (150); disposePageSong(); break;
        case 2: disposeRangeeBas (160); disposePageSamples(); break;
        case 3: disposeRangeeBas (140); disposePageSons(); break;
        case 4: disposePageRaccourcis(); break;
        case 5: disposeRangeeBas (190); disposePageMidi(); break;
        default: break;
    }
}

void ProjetZanto::disposeRangeeBas (int largeurBouton)
{
    const auto fermer = boutonParId ("close");
    // Holding back 90 px, the close button's full width, makes the row stop where that button
    // begins: 800 px wide gives 772 of content, a row of 682 ending at 696, and close starting at
    // 696.
    RangeeCellules rangee { kMarge, fermer.getY(), fermer.getHeight(), juce::jmax (0, largeurContenu (getWidth()) - 90) };
    for (auto& b : boutons)
        if (b.page == page)
            b.zone = rangee.prend (largeurBouton, 10);

    // The label is a copy taken at layout time. Repainting alone does not refresh it, unlike the
    // song mode button, which reads its flag at each paint.
    if (page == 5)
        if (auto* b = bouton ("midiPickup"))
            b->libelle = processeur.midiLearn.pickupEnabled.load() ? "PICKUP: ON" : "PICKUP: OFF";
}

//==============================================================================
void ProjetZanto::paint (juce::Graphics& g)
{
    g.fillAll (couleurFond);
    g.setColour (couleurTexte);
    g.drawRect (getLocalBounds(), 3);

    g.setFont (policePanneau (18.0f));
    for (int i = 0; i < 6; ++i)
    {
        const auto onglet = onglets[(size_t) i];
        if (i == page)
        {
            g.setColour (couleurTexte);
            g.fillRect (onglet);
            g.setColour (couleurFond);
            g.drawText (kNomsOnglets[i], onglet.reduced (6, 0), juce::Justification::centred, true);
        }
        else
        {
            g.setColour (couleurTexte);
            g.drawRect (onglet, 2);
            g.drawText (kNomsOnglets[i], onglet, juce::Justification::centred, true);
        }
    }

    const int cw = zoneContenu.getWidth();
    // The status text sits between the last tab and 200 px kept for the 190 px button at the top
    // right. With all tabs at full width s is 842, so the text gets no room until the content is
    // wider than 1042 px.
    const int s = juce::jmin (cw, onglets[5].getRight() - kMarge + 12);
    const juce::Rectangle<int> zoneStatut { kMarge + s, kMarge, juce::jmax (0, cw - s - 200), zoneContenu.getHeight() };
    const auto statut = texteStatut.isNotEmpty() ? texteStatut
                      : page == 4                ? juce::String ("click a key to give it a command")
                                                 : juce::String ("PROJECT or ESC closes");
    g.setColour (couleurTexte);
    g.setFont (policePanneau (16.0f));
    g.drawText (statut, zoneStatut, juce::Justification::centredLeft, true);

    // Pages 0 and 4 return early so that dessineBoutons() does not draw their buttons a second
    // time.
    switch (page)
    {
        // These two draw their buttons themselves.
        case 0: dessinePageProjet (g); return;
        case 4: dessinePageRaccourcis (g); return;

        case 1: dessinePageSong (g); break;
        case 2: dessinePageSamples (g); break;
        case 3: dessinePageSons (g); break;
        case 5: dessinePageMidi (g); break;
        default: break;
    }
    dessineBoutons (g);
}

void ProjetZanto::dessineBoutons (juce::Graphics& g) const
{
    for (const auto& b : boutons)
    {
        if (b.zone.isEmpty() || (b.page != page && b.page != -1))
            continue;

        // While live mode is on, this button is drawn inverted, with a fixed text in place of its
        // own label.
        if (b.id == "songMode" && processeur.liveMode.load())
        {
            g.setColour (couleurTexte);
            g.fillRect (b.zone);
            g.setColour (couleurFond);
            g.setFont (policePanneau (16.0f));
            g.drawText ("SONG MODE ON", b.zone.reduced (6, 0), juce::Justification::centred, true);
            continue;
        }
        dessineBouton (g, b);
    }
}

void ProjetZanto::dessineBouton (juce::Graphics& g, const BoutonProjet& b) const
{
    g.setColour (couleurTexte);
    g.drawRect (b.zone, 2);
    g.setFont (policePanneau (16.0f));
    g.drawText (b.libelle, b.zone, juce::Justification::centred, true);
}

// Uses the top 27 px of the zone: 22 of text, a gap of 3 and a rule of 2. Page content has to
// start below that.
void ProjetZanto::dessineTitre (juce::Graphics& g, const juce::String& titre, juce::Rectangle<int> zone) const
{
    g.setColour (couleurTexte);
    g.setFont (policePanneau (16.0f));
    g.drawText (titre, zone.withHeight (22), juce::Justification::centredLeft, true);
    g.fillRect (zone.getX(), zone.getY() + 25, zone.getWidth(), 2);
}

//==============================================================================
void ProjetZanto::mouseDown (const juce::MouseEvent& e)
{
    const auto point = e.getPosition();

    // Tabs are tested before buttons, so where the two overlap on a narrow panel the tab gets the
    // click.
    for (int i = 0; i < 6; ++i)
        if (onglets[(size_t) i].contains (point))
        {
            choisitPage (i);
            return;
        }

    for (auto& b : boutons)
        if ((b.page == page || b.page == -1) && b.zone.contains (point))
        {
            // A button without an action still consumes the click, which never reaches the page
            // underneath.
            if (b.action)
                b.action();
            repaint();
            return;
        }

    switch (page)
    {
        case 0: cliquePageProjet (point); break;
        case 1: cliquePageSong (e); break;
        case 2: cliquePageSamples (point); break;
        case 3: cliquePageSons (point); break;
        case 4: cliquePageRaccourcis (point); break;
        default: break;   // MIDI: only its buttons and its list
    }
    repaint();
}

void ProjetZanto::mouseDrag (const juce::MouseEvent& e)
{
    if (page == 1)
        glissePageSong (e);
}

void ProjetZanto::mouseUp (const juce::MouseEvent&)
{
    if (page == 1)
        glisseSong = false;
}

void ProjetZanto::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& w)
{
    // On the other pages the wheel stops here, because JUCE's base method, which would hand the
    // event to the parent, is not called.
    if (page == 1)
        molettePageSong (e, w);
}
} // namespace zanto::ui

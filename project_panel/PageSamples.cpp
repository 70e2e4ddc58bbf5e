// The SAMPLES page: the built-in and user sample banks, the bank a ZO-RUZUR
// track plays, its 24 pads (a click plays one), RESCAN and OPEN FOLDER.
#include "project_panel/ProjetZanto.h"

#include "engine/Banque.h"
#include "engine/UserBanks.h"
#include "processor/ZantoAudioProcessor.h"

namespace zanto::ui
{
namespace
{
constexpr int kMsNotePad = 900;   // a pad plays this long
// The 24 pads cover notes 48 to 71.
constexpr int kNotePad0 = 48;     // pad i plays note 48 + i

// Bank names are UTF-8 bytes; fromUTF8 keeps accented letters intact, which a plain conversion
// from char* would not.
juce::String nomBanque (const Banque& b) { return juce::String::fromUTF8 (b.name.c_str()); }
} // namespace

void ProjetZanto::disposePageSamples()
{
    disposePistesPage();

    const auto corps = corpsPage();
    const int x0 = corps.getX(), y0 = corps.getY(), W = corps.getWidth(), H = corps.getHeight();
    // The left quarter is left free of banks and pads. With W = 800: TW = 200, G = 16, RW = 584, S
    // = 194 and U = 16, so the banks start at 216, the pads at 426, and 426 + 374 ends at 800. The
    // gaps are capped by the space left, so a narrow page gives zero widths, not negative ones.
    const int TW = W / 4;
    const int G = juce::jmin (W - TW, 16);
    const int RW = W - TW - G;
    const int S = RW / 3;
    const int U = juce::jmin (RW - S, 16);

    zoneBanques = { x0 + TW + G, y0, S, H };
    zonePads = { zoneBanques.getX() + S + U, y0, RW - S - U, H };
}

juce::Rectangle<int> ProjetZanto::ligneBanque (int i) const
{
    // Rows are 24 px high, 26 px apart, under a 30 px title. Row i needs 26 * i + 56 px: a zone of
    // 134 px fits row 3 (78 + 56) but not row 4. A row that does not fit is empty, so it is
    // neither drawn nor clickable.
    const auto& zone = zoneBanques;
    if (zone.getWidth() < 1 || zone.getHeight() < 1 || i < 0 || i >= (int) processeur.bankList.size()
        || zone.getHeight() < 26 * i + 56)
        return {};
    return { zone.getX(), zone.getY() + 30 + 26 * i, zone.getWidth(), 24 };
}

juce::Rectangle<int> ProjetZanto::cellulePad (int i) const
{
    const auto& zone = zonePads;
    if (zone.getWidth() <= 0 || zone.getHeight() <= 0 || i < 0 || i > 23)
        return {};
    // Pads fill four columns and six rows, left to right. In a zone of 374 by 300, cw is 93 and rh
    // is min (44, 270 / 6) = 44, so pad 5 lands in column 1, row 1, at offset (96, 77), and
    // measures 87 by 38.
    const int c = i % 4, r = i / 4;
    const int cw = zone.getWidth() / 4;
    const int rh = juce::jmin (44, juce::jmax (0, zone.getHeight() - 30) / 6);
    return { zone.getX() + cw * c + 3, zone.getY() + rh * r + 33, juce::jmax (0, cw - 6), juce::jmax (0, rh - 6) };
}

void ProjetZanto::ecouterSonSample (int pad)
{
    const int t = piste;
    if (! pisteRuzur (t))
    {
        afficheMessage ("T" + juce::String (t + 1) + " IS NOT ZO-RUZUR");
        return;
    }

    // The note starts whether or not the pad has a sample; pad 3 plays note 51.
    lanceNoteAudition (t, kNotePad0 + pad, kMsNotePad);

    const auto banque = processeur.getTrackBank (t);
    // A bank may be null or hold fewer samples than there are pads, so the index is tested before
    // the name is read. Otherwise the message shows the pad's number, counted from 1.
    const bool aSample = banque != nullptr && pad >= 0 && pad < (int) banque->samples.size();
    afficheMessage ("LISTEN " + (aSample ? juce::String::fromUTF8 (banque->samples[(size_t) pad].name.c_str())
                                         : juce::String (pad + 1)));
}

void ProjetZanto::rescanneBanques()
{
    processeur.reloadBanks();
    // The count is read after the reload, so the message gives the size of the new list.
    afficheMessage ("BANKS RESCANNED: " + juce::String ((int) processeur.bankList.size()));
}

void ProjetZanto::ouvreDossierSamples()
{
    // The folder the banks are read from, created with its parents when
    // missing, so there is always somewhere to drop the first kit.
    const auto dossier = userSamplesFolder();
    dossier.createDirectory();
    // Showing the folder is left to a callback; when none is set, the folder is still created.
    if (montreDossier)
        montreDossier (dossier);
}

void ProjetZanto::dessinePageSamples (juce::Graphics& g)
{
    dessinePistesPage (g, "TRACK", true);

    const int nBanques = (int) processeur.bankList.size();
    dessineTitre (g, "BANKS (" + juce::String (nBanques) + ")", zoneBanques);

    const bool ruzur = pisteRuzur (piste);
    const auto& nomPiste = processeur.trackBankNames[(size_t) piste];

    g.setFont (policePanneau (14.0f));
    for (int i = 0; i < nBanques; ++i)
    {
        const auto ligne = ligneBanque (i);
        // Later rows need even more height, so the first one that does not fit ends the list.
        if (ligne.isEmpty())
            break;
        const auto& banque = processeur.bankList[(size_t) i];
        // A null bank leaves its row blank instead of moving the others up, which keeps row
        // numbers equal to bankList indices for the clicks.
        if (banque == nullptr)
            continue;
        const auto nom = nomBanque (*banque);
        const auto zoneTexte = juce::Rectangle<int> (ligne.getX() + 6, ligne.getY(), juce::jmax (0, ligne.getWidth() - 12), 24);
        // The track's bank is recognised by name, not by index, so banks that share a name are
        // highlighted together.
        if (ruzur && nom == nomPiste)
        {
            g.setColour (couleurTexte);
            g.fillRect (ligne);
            g.setColour (couleurFond);
        }
        else
        {
            g.setColour (couleurTexte);
        }
        g.drawText (nom + "  (" + juce::String ((int) banque->samples.size()) + ")", zoneTexte,
                    juce::Justification::centredLeft, true);
    }

    if (! ruzur)
    {
        dessineTitre (g, "SOUNDS", zonePads);
        g.setColour (couleurAccent);
        g.setFont (policePanneau (15.0f));
        g.drawText ("T" + juce::String (piste + 1) + " is not ZO-RUZUR: choose a ZO-RUZUR track on the left",
                    juce::Rectangle<int> (zonePads.getX(), zonePads.getY() + 36, zonePads.getWidth(), 22),
                    juce::Justification::centredLeft, true);
        return;
    }

    dessineTitre (g, "SOUNDS  " + nomPiste + "   click = listen", zonePads);
    const auto banque = processeur.getTrackBank (piste);
    // A null bank counts as zero samples. That makes plein false for the whole grid, so the name
    // lookup below does not touch a null pointer.
    const int nSamples = banque != nullptr ? (int) banque->samples.size() : 0;
    for (int i = 0; i < 24; ++i)
    {
        const auto pad = cellulePad (i);
        const bool plein = i < nSamples;
        g.setColour (plein ? couleurTexte : couleurAccent);
        g.drawRect (pad, 1);

        g.setFont (policePanneau (13.0f));
        g.drawText (juce::String (i + 1),
                    juce::Rectangle<int> (pad.getX() + 5, pad.getY() + 2, juce::jmax (0, pad.getWidth() - 10),
                                          juce::jmax (0, pad.getHeight() - 4)),
                    juce::Justification::topLeft, false);

        g.setFont (policePanneau (14.0f));
        g.drawFittedText (plein ? juce::String::fromUTF8 (banque->samples[(size_t) i].name.c_str()) : juce::String ("--"),
                          juce::Rectangle<int> (pad.getX() + 5, pad.getY() + 13, juce::jmax (0, pad.getWidth() - 10),
                                                juce::jmax (0, juce::jmax (0, pad.getHeight() - 4) - 11)),
                          juce::Justification::centred, 1, 0.7f);
    }
}

void ProjetZanto::cliquePageSamples (juce::Point<int> point)
{
    // The track list gets the click first; when it takes it, banks and pads are not tested.
    if (cliquePistePage (point))
        return;

    for (int i = 0; i < (int) processeur.bankList.size(); ++i)
        if (ligneBanque (i).contains (point))
        {
            const auto banque = processeur.getBank (i);
            // A bank that getBank cannot supply is passed on as "ROM".
            const auto nom = banque != nullptr ? nomBanque (*banque) : juce::String ("ROM");
            if (! pisteRuzur (piste))
            {
                afficheMessage ("T" + juce::String (piste + 1) + " IS NOT ZO-RUZUR");
            }
            else
            {
                processeur.setTrackBankName (piste, nom);
                afficheMessage ("T" + juce::String (piste + 1) + " BANK " + nom);
            }
            repaint();
            return;
        }

    // Pads answer even when the grid is not drawn: on a track that is not ZO-RUZUR,
    // ecouterSonSample replies with a message and plays nothing.
    for (int i = 0; i < 24; ++i)
        if (cellulePad (i).contains (point))
        {
            ecouterSonSample (i);
            return;
        }
}
} // namespace zanto::ui

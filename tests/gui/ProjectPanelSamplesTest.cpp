// The SAMPLES page: its geometry, pad auditions on a ZO-RUZUR track (one
// note, ended 900 ms later, also when the editor goes), the bank a track
// plays, RESCAN over WAV files the test writes, and OPEN FOLDER.
#include "gui/PanelAuditionRig.h"

#include "engine/Banque.h"
#include "engine/UserBanks.h"
#include "engine/machines/MachineRegistry.h"

#include <juce_audio_formats/juce_audio_formats.h>

using namespace zanto;
using namespace zanto::test;

namespace
{
using R = juce::Rectangle<int>;

/** A short mono WAV file of a decaying tone. */
void ecritWav (const juce::File& f, float frequence)
{
    ASSERT_TRUE (f.getParentDirectory().createDirectory());
    f.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> ecrivain (wav.createWriterFor (new juce::FileOutputStream (f), 48000.0, 1, 16, {}, 0));
    ASSERT_TRUE (ecrivain != nullptr);
    juce::AudioBuffer<float> b (1, 2400);
    for (int i = 0; i < b.getNumSamples(); ++i)
        b.setSample (0, i, 0.5f * std::exp (-(float) i / 600.0f) * std::sin (juce::MathConstants<float>::twoPi * frequence * (float) i / 48000.0f));
    ASSERT_TRUE (ecrivain->writeFromAudioSampleBuffer (b, 0, b.getNumSamples()));
}

struct SamplesRig
{
    SamplesRig (int w = 1241, int h = 610)
    {
        r.panel.setSize (w, h);
        r.panel.ouvre();
        r.panel.choisitPage (2);
    }

    void ruzur (int piste) { r.p.mixer.chains[(size_t) piste].machineIndex.store (findMachine ("dp_bbox")); }

    PanelRig r;
    Horaire horaire { r.panel };
};
} // namespace

TEST (ProjectPanelSamples, PadsAndBankRowsAtTheDefaultSizeAndNoRowWhenTooLow)
{
    SamplesRig s;
    auto& panel = s.r.panel;
    // Body (14, 54, 1213, 500): track column 303 wide, then 16, banks 298, 16, pads 580.
    EXPECT_EQ (panel.zoneBanques, R (333, 54, 298, 500));
    EXPECT_EQ (panel.zonePads, R (647, 54, 580, 500));
    EXPECT_EQ (panel.cellulePad (0), R (650, 87, 139, 38));
    EXPECT_EQ (panel.cellulePad (5), R (795, 131, 139, 38));
    EXPECT_EQ (panel.cellulePad (23), R (1085, 307, 139, 38));
    EXPECT_TRUE (panel.cellulePad (24).isEmpty());
    EXPECT_TRUE (panel.cellulePad (-1).isEmpty());
    EXPECT_EQ (panel.ligneBanque (0), R (333, 84, 298, 24));
    EXPECT_TRUE (panel.ligneBanque (1).isEmpty()) << "only ROM";
    EXPECT_EQ (panel.cellulesPistesPage[0], R (14, 84, 303, 32));
    EXPECT_EQ (panel.boutonParId ("smpRescan"), R (14, 566, 160, 30));
    EXPECT_EQ (panel.boutonParId ("smpReveal"), R (184, 566, 160, 30));
    for (auto* liste : { (juce::Component*) &panel.boitePresets, (juce::Component*) &panel.boiteSons,
                         (juce::Component*) &panel.boiteMidi, (juce::Component*) &panel.champNom })
        EXPECT_FALSE (liste->isVisible());

    // A body of 55 px: no bank row fits (56 are needed), the pads shrink to nothing.
    SamplesRig bas (1241, 55 + 28 + 30 + 52);
    ASSERT_EQ (bas.r.panel.zoneBanques.getHeight(), 55);
    EXPECT_TRUE (bas.r.panel.ligneBanque (0).isEmpty());
    EXPECT_EQ (bas.r.panel.cellulePad (0).getHeight(), 0);
    SamplesRig juste (1241, 56 + 28 + 30 + 52);
    EXPECT_FALSE (juste.r.panel.ligneBanque (0).isEmpty());
}

TEST (ProjectPanelSamples, APadPlaysItsNoteOnTheTrackForNineHundredMilliseconds)
{
    struct Cas
    {
        int piste, pad;
        bool ruzur;
        std::vector<NotesClavier::Note> notes;
        const char* statut;
    };
    const Cas cas[] = {
        { 0, 0, true, { { true, 1, 48, 0.8f }, { false, 1, 48, 0.0f } }, "LISTEN BD1" },
        { 3, 23, true, { { true, 4, 71, 0.8f }, { false, 4, 71, 0.0f } }, "LISTEN BLIP" },
        { 1, 0, false, {}, "T2 IS NOT ZO-RUZUR" },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.pad);
        SamplesRig s;
        auto& p = s.r.p;
        if (c.ruzur)
            s.ruzur (c.piste);
        s.r.clic (s.r.panel.cellulesPistesPage[(size_t) c.piste]);
        NotesClavier notes (p.keyboardState);

        s.r.clic (s.r.panel.cellulePad (c.pad));
        EXPECT_EQ (s.r.panel.texteStatut, c.statut);
        if (c.ruzur)
        {
            ASSERT_EQ (notes.notes.size(), 1u) << "one note-on at once";
            EXPECT_EQ (p.auditionNote[(size_t) c.piste].load(), 48 + c.pad);
            s.horaire.avance (899);
            EXPECT_EQ (notes.notes.size(), 1u);
            s.horaire.avance (1);
        }
        EXPECT_TRUE (s.horaire.etapes.empty());
        EXPECT_EQ (notes.notes, c.notes);
        EXPECT_EQ (p.auditionNote[(size_t) c.piste].load(), -1);
    }
}

TEST (ProjectPanelSamples, ClosingTheEditorMidPadEndsTheNote)
{
    SamplesRig s;
    auto& p = s.r.p;
    s.ruzur (0);
    NotesClavier notes (p.keyboardState);
    s.r.clic (s.r.panel.cellulePad (2));
    s.r.clic (s.r.panel.cellulePad (5));
    s.horaire.avance (400);
    s.r.editorRig.editor.reset();
    s.horaire.avance (2000);   // the delayed note-offs find no panel

    const std::vector<NotesClavier::Note> attendu { { true, 1, 50, 0.8f }, { true, 1, 53, 0.8f },
                                                    { false, 1, 50, 0.0f }, { false, 1, 53, 0.0f } };
    EXPECT_EQ (notes.notes, attendu);
    EXPECT_EQ (p.auditionNote[0].load(), -1);
}

TEST (ProjectPanelSamples, RescanFindsTheNewBanksAndATrackChoosesOne)
{
    SamplesRig s;
    auto& p = s.r.p;
    auto& panel = s.r.panel;
    const auto dossier = userSamplesFolder();
    ASSERT_TRUE (dossier.isAChildOf (s.r.editorRig.home.home));
    for (int i = 0; i < 3; ++i)
        ecritWav (dossier.getChildFile ("Kit").getChildFile ("Hit " + juce::String (i + 1) + ".wav"), 200.0f + 100.0f * (float) i);

    s.r.clicBouton ("smpRescan");
    EXPECT_EQ (panel.texteStatut, "BANKS RESCANNED: 2");
    ASSERT_FALSE (panel.ligneBanque (1).isEmpty());
    const auto kit = p.getBank (1);
    ASSERT_EQ (kit->samples.size(), 3u);

    // Not a ZO-RUZUR track: nothing changes.
    s.r.clic (panel.ligneBanque (1));
    EXPECT_EQ (panel.texteStatut, "T1 IS NOT ZO-RUZUR");
    EXPECT_EQ (p.trackBankNames[0], "ROM");

    s.ruzur (0);
    s.r.clic (panel.ligneBanque (1));
    const auto nom = juce::String::fromUTF8 (kit->name.c_str());
    EXPECT_EQ (panel.texteStatut, "T1 BANK " + nom);
    EXPECT_EQ (p.trackBankNames[0], nom);
    EXPECT_EQ (p.getTrackBank (0), kit);

    // Pads past the bank's samples still play, and say their number.
    s.r.clic (panel.cellulePad (3));
    EXPECT_EQ (panel.texteStatut, "LISTEN 4");
    s.r.clic (panel.cellulePad (0));
    EXPECT_EQ (panel.texteStatut, "LISTEN " + juce::String::fromUTF8 (kit->samples[0].name.c_str()));

    // The chosen bank's row is lit; ROM's is not. A pad without a sample is dim.
    const auto image = panel.createComponentSnapshot (panel.getLocalBounds());
    const auto lit = [&] (R zone) { return image.getPixelAt (zone.getRight() - 3, zone.getCentreY()); };
    EXPECT_EQ (lit (panel.ligneBanque (1)), panel.couleurTexte);
    EXPECT_EQ (lit (panel.ligneBanque (0)), panel.couleurFond);
    EXPECT_EQ (image.getPixelAt (panel.cellulePad (0).getX(), panel.cellulePad (0).getCentreY()), panel.couleurTexte);
    EXPECT_EQ (image.getPixelAt (panel.cellulePad (3).getX(), panel.cellulePad (3).getCentreY()), panel.couleurAccent);

    // The same bank on another track that is no ZO-RUZUR is not lit there.
    p.trackBankNames[1] = nom;
    s.r.clic (panel.cellulesPistesPage[1]);
    const auto autre = panel.createComponentSnapshot (panel.getLocalBounds());
    EXPECT_EQ (autre.getPixelAt (panel.ligneBanque (1).getRight() - 3, panel.ligneBanque (1).getCentreY()), panel.couleurFond);

    // The files gone: a rescan leaves ROM alone.
    dossier.getChildFile ("Kit").deleteRecursively();
    s.r.clicBouton ("smpRescan");
    EXPECT_EQ (panel.texteStatut, "BANKS RESCANNED: 1");
    EXPECT_TRUE (panel.ligneBanque (1).isEmpty());
}

TEST (ProjectPanelSamples, OpenFolderShowsTheSamplesFolderMadeWhenMissing)
{
    SamplesRig s;
    juce::Array<juce::File> montres;
    s.r.panel.montreDossier = [&] (const juce::File& f) { montres.add (f); };
    const auto dossier = userSamplesFolder();
    ASSERT_TRUE (dossier.deleteRecursively());

    const auto statut = s.r.panel.texteStatut;
    s.r.clicBouton ("smpReveal");
    ASSERT_EQ (montres.size(), 1);
    EXPECT_EQ (montres[0], dossier);
    EXPECT_TRUE (dossier.isDirectory());
    EXPECT_EQ (s.r.panel.texteStatut, statut) << "nothing on the status line";
}

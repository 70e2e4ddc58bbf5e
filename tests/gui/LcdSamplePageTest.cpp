// The SAMPLE page of a drum track: its bank, the chosen pad's waveform,
// name, note and number, and the waveform cache.
#include "gui/EditorRig.h"
#include "gui/LcdProbe.h"

#include "engine/Banque.h"
#include "engine/machines/MachineRegistry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zanto;
using namespace zanto::test;
using namespace zanto::ui::plaque;

namespace
{
/** A user bank over sample data the test keeps. */
std::shared_ptr<Banque> banque (const std::string& nom, std::vector<std::pair<std::string, const std::vector<float>*>> samples)
{
    auto b = std::make_shared<Banque>();
    b->name = nom;
    for (const auto& [n, donnees] : samples)
    {
        Echantillon s;
        s.name = n;
        s.data = donnees->data();
        s.length = (int) donnees->size();
        s.sampleRate = 48000.0;
        b->samples.push_back (s);
    }
    return b;
}

std::vector<float> sinus (int n, float amplitude)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = amplitude * std::sin (2.0f * juce::MathConstants<float>::pi * (float) i / 97.0f);
    return v;
}

struct SampleRig
{
    SampleRig()
    {
        rig.processor().machineChoice[0].store (findMachine ("dp_bbox"));
        rig.editor->modeSample = true;
    }

    /** Puts the bank last in the list and gives it to track 1. */
    void donne (std::shared_ptr<Banque> b)
    {
        auto& p = rig.processor();
        p.bankList.push_back (b);
        p.trackBankNames[0] = juce::String::fromUTF8 (b->name.c_str());
    }

    const EcranLcd& ecran() { return construitEcran (*rig.editor); }

    EditorRig rig;
};

/** Ink pixels inside the waveform box. */
int encreOnde (const EcranLcd& e) { return pixelsAllumes (e, 2, 10, 124, 30, 2); }
} // namespace

TEST (LcdSamplePage, BankPadsAndNames)
{
    SampleRig s;
    auto& e = *s.rig.editor;
    const auto kick = sinus (4000, 0.8f), court = sinus (300, 0.5f);
    s.donne (banque ("My Drum Kit", { { "Kick", &kick }, { "Long sample name with many letters", &court } }));
    const int numero = (int) s.rig.processor().bankList.size();

    auto ecran = s.ecran();
    EXPECT_TRUE (afficheTexte (ecran, "SAMPLE T1"));
    // The bank's name (8 characters), its number and the count, right-aligned in the band.
    const juce::String entete = "MY DRUM  " + juce::String (numero) + "/" + juce::String (numero);
    const auto droite = texteEn (ecran, 126, 2);
    EXPECT_EQ (droite.texte, entete);
    EXPECT_EQ (droite.alignement, 2);
    EXPECT_EQ (droite.teinte, 0);
    EXPECT_EQ (ecran.teinteEn (127 - 4 * entete.length(), 2), 0);   // the glyphs end short of x 126

    // A short name large, the note of the pad, its number out of the bank's.
    const auto nom = texteEn (ecran, 64, 44);
    EXPECT_EQ (nom.texte, "KICK");
    EXPECT_EQ (nom.taille, 2);
    EXPECT_EQ (texteEn (ecran, 3, 57).texte, "C3");
    EXPECT_EQ (texteEn (ecran, 125, 57).texte, "01/02");
    EXPECT_TRUE (afficheTexte (ecran, "<> SOUND"));
    EXPECT_TRUE (afficheTexte (ecran, "<"));
    EXPECT_TRUE (afficheTexte (ecran, ">"));
    EXPECT_GT (encreOnde (ecran), 200);

    // A name of 10 characters or more drops to the small size, cut to 25.
    e.padSelectionne = 1;
    ecran = s.ecran();
    const auto long_ = texteEn (ecran, 64, 47);
    EXPECT_EQ (long_.texte, "LONG SAMPLE NAME WITH MAN");
    EXPECT_EQ (long_.taille, 1);
    EXPECT_EQ (texteEn (ecran, 3, 57).texte, "C#3");
    EXPECT_EQ (texteEn (ecran, 125, 57).texte, "02/02");

    // With a step open, its note and the step in the title.
    auto& pas = e.motifAffiche->tracks[0].steps[4];
    pas.note = 72;
    e.pasOuvert = 4;
    ecran = s.ecran();
    EXPECT_TRUE (afficheTexte (ecran, "SAMPLE T1 S5"));
    EXPECT_EQ (texteEn (ecran, 3, 57).texte, "C5");
    e.pasTenus = 0b11110000;
    EXPECT_TRUE (afficheTexte (s.ecran(), "SAMPLE T1 4S"));
    e.pasOuvert = -1;
    e.pasTenus = 0;

    // A pad past the bank's end, and an empty bank: "EMPTY".
    e.padSelectionne = 2;
    ecran = s.ecran();
    EXPECT_TRUE (afficheTexte (ecran, "EMPTY"));
    EXPECT_FALSE (afficheTexte (ecran, "<> SOUND"));
    e.padSelectionne = 0;
    s.donne (banque ("NOTHING", {}));
    ecran = s.ecran();
    EXPECT_TRUE (afficheTexte (ecran, "EMPTY"));
    EXPECT_EQ (encreOnde (ecran), 0);
}

TEST (LcdSamplePage, AMissingBankPlaysTheRom)
{
    SampleRig s;
    s.rig.processor().trackBankNames[0] = juce::String::fromUTF8 ("Gon\xc3\xa9 away");
    const auto ecran = s.ecran();
    EXPECT_EQ (texteEn (ecran, 126, 2).texte, "GON- AWA ?");
    EXPECT_TRUE (afficheTexte (ecran, "MISSING BANK"));
    EXPECT_TRUE (afficheTexte (ecran, "PLAYS ROM"));
    EXPECT_EQ (texteEn (ecran, 64, 18).teinte, 2);
    EXPECT_EQ (texteEn (ecran, 64, 27).teinte, 1);
    EXPECT_EQ (ecran.teinteEn (40, 18), 0);   // "MISSING BANK" from x 41
    EXPECT_NE (pixelsAllumes (ecran, 41, 18, 3, 5), 0);
    // The ROM's pads still show, without a waveform.
    EXPECT_TRUE (afficheTexte (ecran, "<> SOUND"));
    EXPECT_EQ (pixelsAllumes (ecran, 3, 25, 122, 1), 0);
}

TEST (LcdSamplePage, WaveformAndItsCache)
{
    SampleRig s;
    auto& e = *s.rig.editor;

    // A silent sample draws only the dim centre line.
    std::vector<float> donnees (5000, 0.0f);
    s.donne (banque ("SHARED", { { "Quiet", &donnees } }));
    auto ecran = s.ecran();
    EXPECT_EQ (encreOnde (ecran), 0);
    EXPECT_EQ (pixelsAllumes (ecran, 3, 25, 122, 1, 1), 122);
    EXPECT_EQ (e.calculsOnde, 1);

    // Drawing again does not compute again.
    s.ecran();
    s.ecran();
    EXPECT_EQ (e.calculsOnde, 1);

    // The bank rebuilt over the same data at the same length (a rescan that
    // reused the memory) is a new bank: the waveform is computed again.
    const auto bruyant = sinus (5000, 0.9f);
    std::copy (bruyant.begin(), bruyant.end(), donnees.begin());
    s.rig.processor().bankList.pop_back();
    s.donne (banque ("SHARED", { { "Quiet", &donnees } }));
    ecran = s.ecran();
    EXPECT_EQ (e.calculsOnde, 2);
    EXPECT_GT (encreOnde (ecran), 500);
    // The loudest samples reach 14 rows above and below the centre, no further.
    EXPECT_GT (pixelsAllumes (ecran, 3, 11, 122, 1, 2), 0);
    EXPECT_GT (pixelsAllumes (ecran, 3, 39, 122, 1, 2), 0);
    EXPECT_EQ (pixelsAllumes (ecran, 3, 10, 122, 1), 0);
}

// A sample of 18 million frames (six minutes at 48 kHz): column x length
// passes 2^31, so the column bounds must be computed in 64 bits.
TEST (LcdSamplePage, LongSamplesFindTheirLastColumn)
{
    SampleRig s;
    std::vector<float> long_ (18000000, 0.0f);
    long_.back() = 1.0f;                       // the loudest frame, in the last column
    long_[long_.size() / 2] = -0.5f;           // half way down, in the middle
    s.donne (banque ("LONG", { { "Long", &long_ } }));
    const auto& ecran = s.ecran();
    EXPECT_EQ (ecran.teinteEn (3 + 121, 11), 2);    // +14 rows in the last column
    EXPECT_EQ (ecran.teinteEn (3 + 121, 26), 0);
    EXPECT_EQ (ecran.teinteEn (3 + 61, 32), 2);     // -7 rows in column 61
    EXPECT_EQ (ecran.teinteEn (3 + 60, 32), 0);
    EXPECT_EQ (ecran.teinteEn (3 + 60, 24), 0);
}

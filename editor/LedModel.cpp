#include "editor/PlaqueEditor.h"

#include "processor/ZantoAudioProcessor.h"

#include <cmath>

// The plate's LEDs as colours in the display model, rebuilt every tick.
// Blinking follows the editor's millisecond clock, so a phase shows within
// one tick of 1/30 s.
namespace zanto::ui::plaque
{
namespace
{
constexpr juce::uint32 kRouge = kLedRouge, kVerte = kLedVerte, kJaune = kLedJauneVert;

bool bit (uint64_t masque, int i) { return i >= 0 && i < 64 && ((masque >> i) & 1u) != 0; }

/** Lit during the odd (or even) half-periods of a blink. */
bool phaseImpaire (juce::uint32 ms, juce::uint32 demiPeriode) { return ((ms / demiPeriode) & 1u) != 0; }
} // namespace

void PlaqueEditor::metAJourLeds()
{
    const int t = juce::jlimit (0, kTracksPerMotif - 1, processeur.uiTrack.load());
    const juce::uint32 ms = maintenant();
    auto& mixer = processeur.mixer;

    // Tracks: red the current one, green the others; a silenced track is dark
    // (yellow when current), an audible one goes dark for a moment on each trigger.
    const int solo = mixer.soloMask.load(), muetsSong = mixer.songMuteMask.load();
    for (int i = 0; i < kTracksPerMotif; ++i)
    {
        const bool silence = mixer.trackMuted[(size_t) i].load() != 0 || ((muetsSong >> i) & 1) != 0
                             || (solo != 0 && ((solo >> i) & 1) == 0);
        juce::uint32 c = 0;
        if (silence)
            c = i == t ? kJaune : 0;
        else if (flashPistes[i] <= 0)
            c = i == t ? kRouge : kVerte;
        metCouleurLed ("ledTrack" + juce::String (i + 1), c);
    }

    static const char* const pages[7] = { "ledSynth", "ledAmp", "ledFltr", "ledFx", "ledLfo1", "ledLfo2", "ledLfo3" };
    metCouleurLed (pages[juce::jlimit (0, 6, processeur.uiPage.load())], kRouge);

    // REC: steady while armed, blinking (360 ms) while locks are being recorded.
    if (processeur.sequencer.recordFlag.load()
        && (! processeur.lockRecording.load() || ! phaseImpaire (ms, 180)))
        metCouleurLed ("ledRec", kRouge);

    // TEMPO blinks at the tempo, playing or not; never slower than 20 BPM.
    float bpm = tempoCourant();
    if (! (bpm >= 20.0f))
        bpm = 20.0f;
    const double periode = 60000.0 / bpm;
    if (std::fmod ((double) ms, periode) < 0.35 * periode)
        metCouleurLed ("ledTempo", kRouge);

    metCouleurLed (moitieBanques ? "ledBankD" : "ledBankH", kRouge);
    metCouleurLed (processeur.liveMode.load() ? "ledSong" : "ledPattern", kRouge);

    // The trigger kind the step keys toggle; all three when none is chosen.
    if (declencheurChoisi == 0 || declencheurChoisi == 1)
        metCouleurLed ("ledTrigAmp", kRouge);
    if (declencheurChoisi == 0 || declencheurChoisi == 2)
        metCouleurLed ("ledTrigFilter", kRouge);
    if (declencheurChoisi == 0 || declencheurChoisi == 3)
        metCouleurLed ("ledTrigLfo", kRouge);
}

void PlaqueEditor::metAJourLedsPas()
{
    const int t = juce::jlimit (0, kTracksPerMotif - 1, processeur.uiTrack.load());
    const juce::uint32 ms = maintenant();
    const int lecture = processeur.sequencer.currentStep (t);   // -1 stopped
    const auto& piste = motifAffiche->tracks[t];
    const int page = pageVueBornee();
    auto ledPas = [this] (int i, juce::uint32 c) { metCouleurLed ("ledStep" + juce::String (i + 1), c); };

    if (banqueTenue >= 0)
    {
        // The keys choose a pattern of the held bank: the playing one yellow,
        // those with content red.
        metCouleurLed ("ledScale" + juce::String (banqueTenue % 4 + 1), kRouge);
        const int courant = processeur.currentPattern.load();
        for (int i = 0; i < 16; ++i)
        {
            const int p = 16 * banqueTenue + i;
            ledPas (i, p == courant ? kJaune : processeur.patternHasContent (p) ? kRouge : 0);
        }
        return;
    }

    // Pages: the viewed one yellow, the others red, the playing one blinking (440 ms).
    const int pageLecture = lecture >= 0 ? juce::jlimit (0, 3, lecture / 16) : -1;
    for (int i = 0; i < nombrePages(); ++i)
        if (i != pageLecture || phaseImpaire (ms, 220))
            metCouleurLed ("ledScale" + juce::String (i + 1), i == page ? kJaune : kRouge);

    const bool clignoteVerrous = phaseImpaire (ms, 160);   // 320 ms: steps with locks
    for (int i = 0; i < 16; ++i)
    {
        const int s = i + 16 * page;
        if (s >= kStepsPerPiste)
            break;
        const auto& pas = piste.steps[s];
        const bool choisi = s == pasOuvert || (pasOuvert >= 0 && bit (pasTenus, s));

        if (vueSong && songExtra)
        {
            if (i < kTracksPerMotif)
            {
                const auto& ligne = processeur.song.rows[(size_t) juce::jlimit (0, 199, ligneVue)];
                ledPas (i, ((ligne.mutes >> i) & 1) != 0 ? kRouge : kVerte);
            }
        }
        else if (processeur.arpPageOn.load() != 0)
        {
            if (i < juce::jlimit (1, kArpSteps, (int) piste.arpLength))
                ledPas (i, i == pasArpChoisi ? kJaune : piste.arpGates[i] ? kVerte : kRouge);
        }
        else if (modeLongueur)
        {
            const int longueur = clampedLength (piste);
            if (s < longueur)
                ledPas (i, s == longueur - 1 ? kRouge : kVerte);
        }
        else if (modeEditionPas >= 1 && modeEditionPas <= 4)
        {
            const bool drapeau = modeEditionPas == 1 ? pas.mute
                               : modeEditionPas == 2 ? pas.accent
                               : modeEditionPas == 3 ? pas.slide
                                                     : piste.swingSteps[s];
            if (choisi || s == lecture)
                ledPas (i, kJaune);
            else if (drapeau)
                ledPas (i, kVerte);
            else if (pas.trig)
                ledPas (i, kRouge);
        }
        else
        {
            if (choisi || s == lecture)
                ledPas (i, kJaune);
            else if (pas.trig)
            {
                const bool allume = declencheurChoisi == 1 ? pas.trigAmp
                                  : declencheurChoisi == 2 ? pas.trigFilter
                                  : declencheurChoisi == 3 ? pas.trigLfo
                                                           : pas.trigAmp && pas.trigFilter && pas.trigLfo;
                const bool aVerrous = clampedLockCount (pas) > 0 || pas.hasTranspose;
                if (! aVerrous || clignoteVerrous)
                    ledPas (i, allume ? kRouge : kVerte);
            }
        }
    }
}
} // namespace zanto::ui::plaque

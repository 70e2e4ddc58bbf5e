/*
 * Builds the short status text from the editor's modes and the processor's shared state.
 * texteLigneStatut keeps its ordered rules in a lambda whose first return wins, then cuts the
 * result to the line's length and reports a tint through its argument. An open step outranks every
 * other rule and is handed to resumePasOuvert, which shortens its own summary by giving up the
 * note first and then the extras. Both read through motifAffiche, so it must point to a motif
 * before either runs.
 */
#include "editor/LcdTexts.h"
#include "editor/PlaqueEditor.h"

#include "engine/machines/MachineRegistry.h"
#include "engine/ParamSlots.h"
#include "processor/ZantoAudioProcessor.h"

// The main page's status line: one short text that says what the panel is
// doing now. The rules are tried in order; the first that holds wins, so a
// running status text hides the modes and a mode hides the idle line.
namespace zanto::ui::plaque
{
namespace
{
constexpr int kLongueurStatut = 11;   // characters the line holds

// Only a positive value needs its sign added: 3 gives "+3", -3 already carries its minus and 0
// stays "0".
juce::String signe (int v) { return (v > 0 ? "+" : "") + juce::String (v); }

// Counts from zero: 0 gives "A", 2 gives "C".
juce::String lettre (int n) { return juce::String::charToString ((juce::juce_wchar) ('A' + n)); }

/** " 1 3" for bits 0 and 2. */
juce::String pistesDuMasque (int masque)
{
    // Each number brings its own leading blank, so callers append the result straight to a word;
    // an empty mask gives an empty text.
    juce::String s;
    for (int i = 0; i < kTracksPerMotif; ++i)
        if ((masque >> i) & 1)
            s << " " << (i + 1);
    return s;
}
} // namespace

juce::String PlaqueEditor::resumePasOuvert() const
{
    // Read once, so the step and its note text come from the same track even if uiTrack changes
    // meanwhile.
    const int t = juce::jlimit (0, kTracksPerMotif - 1, processeur.uiTrack.load());
    const auto& pas = motifAffiche->tracks[t].steps[juce::jlimit (0, kStepsPerPiste - 1, pasOuvert)];
    const int choisis = nombrePasEdites();
    const auto note = texteNotePiste (t, pas.note);
    // The short head: "S5 " for the open step with index 4, "3S " when three steps are edited
    // together.
    const juce::String tete = choisis < 2 ? "S" + juce::String (pasOuvert + 1) + " " : juce::String (choisis) + "S ";

    // The order matters: when room runs out extras are dropped from the end, so transpose goes
    // first and probability last. Values at their neutral setting add nothing.
    juce::StringArray extras;
    if (pas.probability < 100)
        extras.add (juce::String (pas.probability) + "%");
    if (pas.micro != 0)
        extras.add (signe (pas.micro));
    if (pas.ratchet > 1)
        extras.add ("x" + juce::String (pas.ratchet));
    if (pas.hasTranspose)
        extras.add ("T" + signe (pas.transpose));

    if (extras.isEmpty())
    {
        // With nothing extra the long wording is tried first. "STEP 12 C#4" is exactly 11
        // characters and stays; a note text one character longer falls back to the "S12 " head.
        const auto s = choisis < 2 ? "STEP " + juce::String (pasOuvert + 1) + " " + note
                                   : juce::String (choisis) + " STEPS " + note;
        return s.length() > kLongueurStatut ? tete + note : s;
    }

    auto s = tete + note + " " + extras.joinIntoString (" ");
    if (s.length() <= kLongueurStatut)
        return s;
    // Too long with the note: the extras alone, fewer until they fit.
    s = tete + extras.joinIntoString (" ");
    // Step 12 with 50%, +3, x2 and T+5 starts as "S12 50% +3 x2 T+5", 17 characters. Dropping T+5
    // leaves 13, dropping x2 leaves "S12 50% +3", which fits. The last extra is never removed; the
    // caller's cut bounds the length then.
    while (s.length() > kLongueurStatut && extras.size() >= 2)
    {
        extras.remove (extras.size() - 1);
        s = tete + extras.joinIntoString (" ");
    }
    return s;
}

juce::String PlaqueEditor::texteLigneStatut (int& teinte) const
{
    // The tint stays 2 for every rule except the idle MIDI channel line, which sets 1 through the
    // lambda's reference capture.
    teinte = 2;
    const int t = juce::jlimit (0, kTracksPerMotif - 1, processeur.uiTrack.load());
    const auto& piste = motifAffiche->tracks[t];
    const juce::String surPiste = " T" + juce::String (t + 1);
    const int pageMode = processeur.pageMode.load();
    const juce::String prefixeRec = processeur.sequencer.recordFlag.load() ? "REC " : "";
    const int armee = processeur.midiLearn.learnArmSlot.load();

    auto texte = [&]() -> juce::String
    {
        if (pasOuvert >= 0)
            return resumePasOuvert();
        // Shown only while the countdown runs; an open step still comes before it.
        if (decompteStatut > 0)
            return texteStatut;
        // Mode 4 has a value to show, so it is handled here, apart from edit modes 1 to 3 further
        // down.
        if (modeEditionPas == 4)
            return "SWING " + juce::String (clampedSwing (*motifAffiche)) + "%";
        if (processeur.lockRecording.load())
            return "LIVE REC";
        // A chain of one pattern is not announced. The position counts from zero, hence the + 1.
        if (const auto& chaine = processeur.song.liveChain; chaine.size() >= 2)
            return "CHAIN " + juce::String (processeur.song.chainPosition + 1) + "/" + juce::String ((int) chaine.size());
        if (banqueTenue >= 0)
            return "BANK " + lettre (banqueTenue) + " ?";
        if (processeur.transpPageOn.load() != 0)
            return "TRANSP" + surPiste;
        if (processeur.arpPageOn.load() != 0)
        {
            // This test also guards the index into arpOffsets below: without a valid chosen step
            // the line shows the on or off state instead.
            if (pasArpChoisi < 0 || pasArpChoisi >= kArpSteps)
                return juce::String ("ARP ") + (piste.arpActiveMode != 0 ? "ON" : "OFF") + surPiste;
            return "S" + juce::String (pasArpChoisi + 1) + " OFS " + signe (piste.arpOffsets[pasArpChoisi]);
        }
        // Away from the arp page an active arp is announced only when no global menu, page mode or
        // machine choice is open, since their own rules come later and would otherwise be hidden.
        if (piste.arpActiveMode != 0 && ! menuGlobal && pageMode == -1 && ! choixMachine)
            return "ARP ON" + surPiste;
        if (menuGlobal)
        {
            static const char* const items[3] = { "<MACHINE>", "<ASSIGN>", "<OUTPUT>" };
            return items[juce::jlimit (0, 2, choixGlobal)];
        }
        if (pageMode == 2)
        {
            // Tracks sent to their own output that the host has not connected.
            juce::String nonConnectees;
            for (int i = 0; i < kTracksPerMotif; ++i)
            {
                // A track without an output parameter counts as 0 and is never listed. Track
                // numbers are joined without blanks, so tracks 2 and 5 give "OUT NC 25".
                const float sortie = processeur.outputRaw[(size_t) i] != nullptr ? processeur.outputRaw[(size_t) i]->load() : 0.0f;
                if (sortie >= 1.0f && ! processeur.trackBusActive[(size_t) i].load())
                    nonConnectees << (i + 1);
            }
            return nonConnectees.isEmpty() ? juce::String ("OUTPUT") : "OUT NC " + nonConnectees;
        }
        // Three letters of the source name keep the track visible: 4 + 3 + 3 characters for a
        // one-digit track.
        if (pageMode == 0 || pageMode == 1)
            return "ASG " + assignSourceName (pageMode).substring (0, 3) + surPiste;
        if (choixMachine)
            return machineInfo (machineCandidate).displayName.substring (0, kLongueurStatut);
        if (modeEditionPas >= 1 && modeEditionPas <= 3)
            return juce::String (nomEditionPas (modeEditionPas)) + ": STEP";
        if (muetPistes)
            return "MUTE: TRACK";
        if (declencheurChoisi >= 1 && declencheurChoisi <= 3)
            return juce::String ("TRIG ") + nomDeclencheur (declencheurChoisi);
        if (controleAApprendre.isNotEmpty())
            return "KEY " + nomCourtControle (controleAApprendre) + " ?";
        // A negative slot means nothing is armed. The two exact slots are tested before the
        // ranges, and whatever no test claims is shown as a letter, slot 0 as "A".
        if (armee >= 0)
        {
            if (armee == kLearnSlotPrevPattern)
                return "LRN PREV";
            if (armee == kLearnSlotNextPattern)
                return "LRN NEXT";
            if (armee >= kFirstMuteLearnSlot && armee < kNumFixedLearnSlots)
                return "LRN MUTE" + juce::String (armee - 9);
            if (armee >= kNumFixedLearnSlots)
                return "LRN " + nomCourtControle (processeur.getLearnControlName (armee));
            return "LEARN " + lettre (armee) + " ?";
        }
        // A negative note means none is sounding. Drum tracks show the track's note text, others
        // the bare number; "REC NOTE 60" just fills the line.
        if (const int note = processeur.mixer.chains[(size_t) t].currentNote.load(); note >= 0)
            return prefixeRec + "NOTE " + (estPisteDrums (t) ? texteNotePiste (t, note) : juce::String (note));
        // Mask 5 gives "SOLO 1 3"; the final cut leaves room for three one-digit tracks.
        if (const int solo = processeur.mixer.soloMask.load(); solo != 0)
            return "SOLO" + pistesDuMasque (solo);
        if (motifAffiche->mutes != 0)
            return "MUTE" + pistesDuMasque (motifAffiche->mutes);
        teinte = 1;
        return prefixeRec + "MIDI CH " + juce::String (t + 1);
    };
    // The single cut for all rules, so none of them has to guarantee its own length.
    return texte().substring (0, kLongueurStatut);
}
} // namespace zanto::ui::plaque

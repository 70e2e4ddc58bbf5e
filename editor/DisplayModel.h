#pragma once

#include "editor/ControlTable.h"
#include "editor/LcdRenderer.h"

#include <cstdint>

/*  The display model: everything on the plate that can change, as plain
    data. The editor's timer rebuilds it from the processor each tick, keeps
    the previous one and repaints only what differs; paint reads nothing
    else. Message thread only. */
namespace zanto::ui::plaque
{
/** A step key's badge word with no badge: ratchet 1, nothing else. */
constexpr uint16_t kMotPasSansBadge = 4;

struct ModeleAffichage
{
    EcranLcd ecran;                              // only its pixels are compared
    uint32_t couleursLed[kNumControls] {};       // ARGB per control row; 0 dark
    float valeursPotards[kNumControls] {};       // per row, the normalised value a knob shows; -1 nothing
    uint16_t motsPas[16] {};                     // per step key: bit 0 mute, 1 accent, 2..5 ratchet, 6..10 condition
    juce::String nomAppuye;                      // the command drawn pressed
    int ligneSurvol = 0;                         // the row under the mouse, -1 none
    int pasOuvertVisible = 0;                    // key 0..15 of the open step on the page shown, -1 none
    int ligneFlash = 0;                          // -1 none
    uint32_t couleurFlash = 0;
    bool rechargeAppuye = false, rechargeSurvole = false, fonctionActive = false, themeSombre = false,
         fillActif = false, effacementActif = false;
};

/** Copies every field, the recorded LCD ops deeply (reusing the storage). */
void copieModele (ModeleAffichage& vers, const ModeleAffichage& depuis);

/** Copies an LCD record into the model. */
void copieEcran (ModeleAffichage& modele, const EcranLcd& ecran);

/** Sets the 118 knob values. */
void remplitValeurs (ModeleAffichage& modele, float v) noexcept;

/** A value as the model keeps it: a NaN (a parameter gone wrong) shows
    nothing, so it cannot repaint its knob on every tick. */
inline float valeurSaine (float v) noexcept { return v == v ? v : -1.0f; }

/** The badge word of a step's mute, accent, ratchet (1..15) and condition (0..31). */
uint16_t motDuPas (bool mute, bool accent, int ratchet, int condition) noexcept;

// The plate's colours (ARGB).
constexpr uint32_t kLedVerte = 0xff4cd964, kLedRouge = 0xffff3a2a, kLedJauneVert = 0xffd7f03c;
constexpr uint32_t kCouleurAiguille = 0xfff4f6f8;
constexpr uint32_t kFondFenetre = 0xff101012;
constexpr uint32_t kBarreHaut = 0xff26282d, kBarreBas = 0xff121316, kBarreLigne = 0xff8a7a52;
constexpr uint32_t kSeparateur = 0xffd8d4cb;
constexpr uint32_t kAccentAppui = 0xffe0402f;
constexpr uint32_t kBadgeAccent = 0xfffd4633, kBadgeClair = 0xffebebeb;

// The key glyphs the popup menus show as shortcut hints.
inline const char* const kGlypheCommande = "\u2318";
inline const char* const kGlypheMaj = "\u21e7";
inline const char* const kGlypheEfface = "\u232b";
} // namespace zanto::ui::plaque

/*
 * Holds the panel as one constant table and answers questions about it with linear scans. Lookups
 * by point or by name hand back pointers into the table itself, which estPressable can then judge
 * and indexOf in the header can turn into a row number by subtraction. The text lookups start from
 * a command name and try small override lists, the short label falling back on the table's printed
 * label. Nothing changes once built, so where two rows could match, row order alone decides.
 */
#include "editor/ControlTable.h"

namespace zanto::ui::plaque
{
namespace
{
// Row order matters because indexOf returns positions: level is 0, data1 is 1, fill is 117. A row
// inserted in the middle shifts the index of each later one. The four last numbers are x, y, width
// and height, so level is a knob covering x from 816 up to but not including 871. An added row
// needs kNumControls raised too, or the initialiser has too many entries and does not compile.
const Control kControls[kNumControls] = {
    { "level", "LEVEL", 0, 816, 93, 55, 55 },
    { "data1", "A", 0, 814, 212, 55, 55 },
    { "data2", "B", 0, 945, 212, 55, 55 },
    { "data3", "C", 0, 1074, 212, 55, 55 },
    { "data4", "D", 0, 1206, 212, 55, 55 },
    { "data5", "E", 0, 814, 331, 55, 55 },
    { "data6", "F", 0, 945, 331, 55, 55 },
    { "data7", "G", 0, 1074, 331, 55, 55 },
    { "data8", "H", 0, 1206, 331, 55, 55 },
    { "master", "MASTER", 0, 31, 60, 65, 65 },
    { "display", "", 4, 220, 144, 434, 214 },
    { "ledTrack1", "", 3, 1483, 92, 15, 15 },
    { "ledTrack2", "", 3, 1483, 168, 15, 15 },
    { "ledTrack3", "", 3, 1483, 245, 15, 15 },
    { "ledTrack4", "", 3, 1483, 322, 15, 15 },
    { "ledTrack5", "", 3, 1483, 400, 15, 15 },
    { "ledTrack6", "", 3, 1483, 475, 15, 15 },
    { "track1", "TRACK 1", 1, 1575, 79, 74, 42 },
    { "track2", "TRACK 2", 1, 1575, 155, 74, 42 },
    { "track3", "TRACK 3", 1, 1575, 233, 74, 42 },
    { "track4", "TRACK 4", 1, 1575, 310, 74, 42 },
    { "track5", "TRACK 5", 1, 1575, 387, 74, 42 },
    { "track6", "TRACK 6", 1, 1575, 464, 74, 42 },
    { "mute1", "MUTE 1", 2, 1655, 74, 24, 46 },
    { "mute2", "MUTE 2", 2, 1655, 152, 24, 46 },
    { "mute3", "MUTE 3", 2, 1655, 230, 24, 46 },
    { "mute4", "MUTE 4", 2, 1655, 307, 24, 46 },
    { "mute5", "MUTE 5", 2, 1656, 386, 25, 47 },
    { "mute6", "MUTE 6", 2, 1656, 465, 25, 47 },
    { "pagePrev", "EDIT -", 1, 1334, 75, 74, 42 },
    { "pageNext", "EDIT +", 1, 1334, 361, 74, 42 },
    { "ledSynth", "", 3, 1301, 171, 15, 15 },
    { "ledAmp", "", 3, 1301, 198, 15, 15 },
    { "ledFltr", "", 3, 1301, 225, 15, 15 },
    { "ledFx", "", 3, 1301, 253, 15, 15 },
    { "ledLfo1", "", 3, 1301, 280, 15, 15 },
    { "ledLfo2", "", 3, 1301, 307, 15, 15 },
    { "ledLfo3", "", 3, 1301, 334, 15, 15 },
    { "pageSynth", "SYNTHESIS", 2, 1296, 165, 150, 26 },
    { "pageAmp", "AMPLIFICATION", 2, 1296, 193, 150, 26 },
    { "pageFltr", "FILTER", 2, 1296, 219, 150, 27 },
    { "pageFx", "EFFECTS", 2, 1296, 247, 150, 26 },
    { "pageLfo1", "LFO 1", 2, 1296, 275, 150, 26 },
    { "pageLfo2", "LFO 2", 2, 1296, 301, 150, 26 },
    { "pageLfo3", "LFO 3", 2, 1296, 329, 150, 26 },
    { "ledTempo", "", 3, 56, 176, 15, 15 },
    { "tempo", "TEMPO", 1, 26, 202, 74, 42 },
    { "function", "FUNCTION", 1, 26, 360, 74, 42 },
    { "ledPattern", "", 3, 1347, 507, 15, 15 },
    { "ledSong", "", 3, 1347, 534, 15, 15 },
    { "global", "GLOBAL", 1, 1249, 584, 74, 42 },
    { "poly", "POLY", 1, 1352, 584, 74, 42 },
    { "enter", "ENTER", 1, 836, 510, 74, 42 },
    { "exit", "EXIT", 1, 836, 584, 74, 42 },
    { "up", "UP", 1, 1036, 510, 74, 42 },
    { "left", "LEFT", 1, 943, 584, 74, 42 },
    { "down", "DOWN", 1, 1036, 584, 74, 42 },
    { "right", "RIGHT", 1, 1128, 584, 74, 42 },
    { "bank", "BANK", 1, 26, 510, 74, 42 },
    { "muteMode", "MUTE MODE", 2, 26, 557, 74, 18 },
    { "ledBankD", "", 3, 469, 507, 15, 15 },
    { "ledBankH", "", 3, 469, 534, 15, 15 },
    { "arp", "ARP", 1, 131, 584, 74, 42 },
    { "transp", "TRANSP", 1, 224, 584, 74, 42 },
    { "swing", "SWING", 1, 318, 584, 74, 42 },
    { "slide", "SLIDE", 1, 410, 584, 74, 42 },
    { "ledRec", "", 3, 564, 545, 15, 15 },
    { "rndSteps", "STEPS", 1, 933, 100, 70, 42 },
    { "rndNotes", "NOTES", 1, 1020, 100, 70, 42 },
    { "rndParams", "PARAMS", 1, 1107, 100, 70, 42 },
    { "rndSynth", "SYNTH", 1, 1194, 100, 70, 42 },
    { "copy", "COPY", 1, 534, 584, 74, 42 },
    { "clear", "CLEAR", 1, 624, 584, 74, 42 },
    { "paste", "PASTE", 1, 717, 584, 74, 42 },
    { "ledTrigAmp", "", 3, 1500, 556, 15, 15 },
    { "ledTrigFilter", "", 3, 1500, 584, 15, 15 },
    { "ledTrigLfo", "", 3, 1500, 611, 15, 15 },
    { "trigSelect", "TRIG SELECT", 1, 1575, 584, 74, 42 },
    { "midiSeq", "SAMPLE", 2, 1575, 640, 74, 18 },
    { "ledStep1", "", 3, 101, 687, 15, 15 },
    { "ledStep2", "", 3, 193, 686, 15, 15 },
    { "ledStep3", "", 3, 286, 687, 15, 15 },
    { "ledStep4", "", 3, 378, 686, 15, 15 },
    { "ledStep5", "", 3, 470, 686, 15, 15 },
    { "ledStep6", "", 3, 563, 686, 15, 15 },
    { "ledStep7", "", 3, 655, 686, 15, 15 },
    { "ledStep8", "", 3, 748, 687, 15, 15 },
    { "ledStep9", "", 3, 840, 686, 15, 15 },
    { "ledStep10", "", 3, 932, 687, 15, 15 },
    { "ledStep11", "", 3, 1024, 687, 15, 15 },
    { "ledStep12", "", 3, 1117, 686, 15, 15 },
    { "ledStep13", "", 3, 1209, 686, 15, 15 },
    { "ledStep14", "", 3, 1301, 686, 15, 15 },
    { "ledStep15", "", 3, 1394, 687, 15, 15 },
    { "ledStep16", "", 3, 1486, 687, 15, 15 },
    { "step1", "1", 1, 70, 711, 74, 66 },
    { "step2", "2", 1, 163, 711, 74, 66 },
    { "step3", "3", 1, 256, 711, 74, 66 },
    { "step4", "4", 1, 348, 711, 74, 66 },
    { "step5", "5", 1, 440, 711, 74, 66 },
    { "step6", "6", 1, 533, 711, 74, 66 },
    { "step7", "7", 1, 625, 711, 74, 66 },
    { "step8", "8", 1, 718, 711, 74, 66 },
    { "step9", "9", 1, 810, 711, 74, 66 },
    { "step10", "10", 1, 902, 711, 74, 66 },
    { "step11", "11", 1, 994, 711, 74, 66 },
    { "step12", "12", 1, 1086, 711, 74, 66 },
    { "step13", "13", 1, 1178, 711, 74, 66 },
    { "step14", "14", 1, 1271, 711, 74, 66 },
    { "step15", "15", 1, 1363, 711, 74, 66 },
    { "step16", "16", 1, 1456, 711, 74, 66 },
    { "ledScale1", "", 3, 1562, 710, 15, 15 },
    { "ledScale2", "", 3, 1590, 710, 15, 15 },
    { "ledScale3", "", 3, 1618, 710, 15, 15 },
    { "ledScale4", "", 3, 1646, 710, 15, 15 },
    { "scaleSetup", "SCALE SETUP", 1, 1575, 748, 74, 32 },
    { "kit", "KIT", 1, 1249, 506, 74, 42 },
    { "fill", "FILL", 1, 26, 584, 74, 42 },
};

// Pairs a command name with the text returned for it: a short display text in the first list
// below, a version tag in the second.
struct ShortLabel
{
    const char* command;
    const char* label;
};

// nomCourtControle tries these before the table, so they win over the printed label. Without its
// entry pageAmp would be cut from AMPLIFICATION to AMPLIFI. Names such as reload and barSave have
// no panel row, hence no printed label to fall back on.
const ShortLabel kShortLabels[] = {
    { "copy", "REC" },
    { "clear", "PLAY" },
    { "paste", "STOP" },
    { "function", "FUNC" },
    { "global", "KIT" },
    { "poly", "SONG" },
    { "trigSelect", "TRIG" },
    { "scaleSetup", "SCALE" },
    { "muteMode", "MUTE" },
    { "pagePrev", "EDIT-" },
    { "pageNext", "EDIT+" },
    { "pageSynth", "SYNTH" },
    { "pageAmp", "AMP" },
    { "pageFltr", "FLTR" },
    { "pageFx", "FX" },
    { "pageLfo1", "LFO1" },
    { "pageLfo2", "LFO2" },
    { "pageLfo3", "LFO3" },
    { "level", "LEVEL" },
    { "master", "MASTER" },
    { "reload", "RELOAD" },
    { "barPresetPrev", "PRST<" },
    { "barPresetNext", "PRST>" },
    { "barSave", "SAVE" },
    { "barSaveAs", "SAVEAS" },
    { "barPatPrev", "PREV" },
    { "barPatNext", "NEXT" },
    { "barChange", "SEQJMP" },
    { "barLink", "LINK" },
    { "barFill", "FILL" },
    { "barReload", "RELOAD" },
    { "barMode", "RNDCLR" },
    { "barEtendue", "PGTRK" },
    { "barSteps", "STEPS" },
    { "barNotes", "NOTES" },
    { "barParams", "PARAMS" },
    { "barSynth", "RSYNTH" },
    { "barUndo", "UNDO" },
    { "barRedo", "REDO" },
    { "barTheme", "THEME" },
};

const ShortLabel kVersionTags[] = {
    { "enter", "M4" }, { "exit", "M4" }, { "left", "M4" }, { "right", "M4" },
    { "arp", "V2" }, { "transp", "M4" }, { "swing", "V2" }, { "slide", "V2" },
};

// Tests the rectangle widened by `grow` on all four sides, which is why the size gains twice that
// amount. With grow 6, ledTrack1 (x 1483, width 15) accepts x from 1477 up to but not including
// 1504. The open right and bottom edges keep touching rectangles from both claiming a point.
bool contains (const Control& c, float px, float py, float grow) noexcept
{
    const auto x0 = (float) c.x - grow, y0 = (float) c.y - grow;
    return px >= x0 && px < x0 + (float) c.w + 2.0f * grow
        && py >= y0 && py < y0 + (float) c.h + 2.0f * grow;
}

// The digit test comes first because getTrailingIntValue gives 0 when no number ends the text:
// "step12" yields "12", while a bare "step" yields an empty string instead of "0".
juce::String trailingNumber (const juce::String& s)
{
    return s.retainCharacters ("0123456789").isEmpty() ? juce::String()
                                                       : juce::String (s.getTrailingIntValue());
}
} // namespace

const Control* controlTable() noexcept { return kControls; }

const juce::StringArray& barCommandNames()
{
    // Built on the first call and shared by later ones; being static, it outlives the call, so
    // returning a reference is valid.
    static const juce::StringArray names { "barPresetPrev", "barPresetNext", "barSave", "barSaveAs",
                                           "barPatPrev", "barPatNext", "barChange", "barLink", "barFill",
                                           "barAll", "barReload", "barMode", "barEtendue", "barSteps",
                                           "barNotes", "barParams", "barSynth", "barUndo", "barRedo",
                                           "barProject", "barTheme" };
    return names;
}

const Control* trouveControle (const juce::String& name) noexcept
{
    if (name.isEmpty())
        return nullptr;
    // Iterating by reference is essential: the address returned must be that of the table row,
    // since indexOf subtracts the table start from it.
    for (const auto& c : kControls)
        if (name == c.name)
            return &c;
    return nullptr;
}

const Control* controleEn (juce::Point<float> p) noexcept
{
    // The comparison relies on the enum order, with knob, button and selector numbered below LED
    // and display. At y 219 pageAmp (193 plus 26) has just ended, so a point at x 1300 falls to
    // pageFltr, which starts there.
    for (const auto& c : kControls)
        if (c.kind <= kindSelector && contains (c, p.x, p.y, 0.0f))
            return &c;
    return nullptr;
}

const Control* controleProche (juce::Point<float> p) noexcept
{
    // A direct hit goes first, so an LED lying inside a selector never hides it: a point on
    // ledSynth returns pageSynth.
    if (auto* c = controleEn (p))
        return c;
    // Six units is as far as some neighbours can grow without overlapping: ledPattern then ends at
    // y 528, exactly where ledSong begins. With a larger margin the earlier row would win the
    // shared strip.
    for (const auto& c : kControls)
        if (c.kind == kindLed && contains (c, p.x, p.y, 6.0f))
            return &c;
    return nullptr;
}

bool estPressable (const Control* c) noexcept
{
    if (c == nullptr)
        return false;
    if (c->kind == kindButton)
        return true;
    if (c->kind != kindSelector)
        return false;
    // Selectors are accepted by name, not by kind, so a new selector row stays unpressable until
    // its name is covered here or by the mute test below.
    const juce::String n (c->name);
    if (n.startsWith ("page") || n == "muteMode" || n == "midiSeq")
        return true;
    // The length check and digit range admit exactly mute1 to mute6; "mute7" or "mute12" fails.
    return n.length() == 5 && n.startsWith ("mute") && n.getLastCharacter() >= '1' && n.getLastCharacter() <= '6';
}

juce::String nomCourtControle (const juce::String& name)
{
    for (const auto& s : kShortLabels)
        if (name == s.command)
            return s.label;
    // Steps and tracks are handled before the table lookup because a step's printed label is only
    // its number: step5 would otherwise read "5" instead of "STEP5".
    if (name.startsWith ("step"))
        return "STEP" + trailingNumber (name);
    if (name.startsWith ("track"))
        return "TRK" + trailingNumber (name);
    // Spaces go before the cut to seven characters, so they use up none of them: "MUTE 3" becomes
    // "MUTE3". LEDs and the display have empty labels and give an empty string.
    if (auto* c = trouveControle (name))
        return juce::String (c->label).toUpperCase().removeCharacters (" ").substring (0, 7);
    // Names without a row or an override are shown as themselves, so "barAll" becomes "BARALL".
    return name.toUpperCase().substring (0, 7);
}

juce::String etiquetteAVenir (const juce::String& name)
{
    for (const auto& t : kVersionTags)
        if (name == t.command)
            return t.label;
    return {};
}

bool estCommande (const juce::String& name)
{
    // Any row counts, LEDs and the display included, so acceptance here does not mean estPressable
    // would agree. The match is case-sensitive throughout.
    return trouveControle (name) != nullptr || barCommandNames().contains (name) || name == "reload";
}
} // namespace zanto::ui::plaque

/*
 * Translates the panel's state (current track, page and page flags) into what the eight encoders
 * show and edit, and answers the routing and bank questions beside it. The knob queries take a
 * PanelPosition and switch on its kind. On the sound, assignment and output pages a knob leads to
 * a host parameter identifier. Transpositions and arpeggiator settings live in the pattern
 * instead: they are read from a fresh sequencer snapshot and written through the edit functions,
 * only when the value really differs.
 */
#include "ZantoAudioProcessor.h"

#include "KnobTexts.h"

#include "engine/RomBank.h"
#include "engine/UserBanks.h"
#include "engine/machines/MachineRegistry.h"

#include <cmath>

namespace zanto
{
namespace
{
// An out-of-range track lands on the nearest end (-1 gives 0, kNumTracks gives the last one), so
// the result can index the per-track arrays without another check.
int clampTrack (int track) noexcept { return juce::jlimit (0, kNumTracks - 1, track); }

// Clamps to 0..1; NaN reads as 0, so the rounding below stays defined.
float clampUnit (float value) noexcept
{
    // The test asks for "greater than 0" because each comparison with NaN is false: NaN then takes
    // the last branch. Testing for "below 0" first would let it through to the integer cast.
    return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
}

// An exact half goes to the even neighbour, as the default rounding mode does.
int roundHalfEven (float x) noexcept { return (int) std::nearbyint (x); }

/** Which set of controls the eight encoders work on. */
enum class EncoderPage
{
    // These first two pages have no host parameter behind their knobs, so the identifier and slot
    // queries answer empty and -1 for them.
    transpositions,
    arpeggiator,
    outputs,
    assignments,
    sound
};

/** The panel position as the encoder operations read it: the TRANSP flag
    wins over the ARP flag, and the page mode and page count only when both
    are clear. A page mode other than 0, 1 or 2 shows the sound pages. */
struct PanelPosition
{
    EncoderPage kind = EncoderPage::sound;
    int track = 0;
    int page = 0;
    int mode = -1;
};

// Loads each atomic once, so a caller's switch and its later use of track, page and mode work on
// the same values even if the panel changes meanwhile.
PanelPosition panelPosition (const ZantoAudioProcessor& p) noexcept
{
    PanelPosition pos;
    pos.track = clampTrack (p.uiTrack.load());
    pos.page = juce::jlimit (0, kNumKnobPages - 1, p.uiPage.load());
    pos.mode = p.pageMode.load();

    if (p.transpPageOn.load() != 0)
        pos.kind = EncoderPage::transpositions;
    else if (p.arpPageOn.load() != 0)
        pos.kind = EncoderPage::arpeggiator;
    else if (pos.mode == 2)
        pos.kind = EncoderPage::outputs;
    else if (pos.mode == 0 || pos.mode == 1)
        pos.kind = EncoderPage::assignments;

    return pos;
}

// Knob comparisons are unsigned: a negative knob counts as above any limit.
bool knobAtMost (int knob, int last) noexcept { return (unsigned) knob <= (unsigned) last; }

// Assignments 0 to 11 are four groups of three: page, destination knob, amount. The amounts are
// therefore 2, 5, 8 and 11; 14 also leaves remainder 2, which is why the limit of 12 is tested as
// well.
bool isAmountAssignment (int a) noexcept { return a < 12 && a % 3 == 2; }

juce::String ownText (juce::RangedAudioParameter& parameter, float normalised)
{
    // The length passed to getText is only a request that a parameter's own text function may
    // ignore; the substring makes five characters certain.
    return parameter.getText (normalised, 5).substring (0, 5);
}
} // namespace

//==============================================================================
// Routing. Both switches are host parameters: the change reaches the host and
// the audio thread like any automation.

void ZantoAudioProcessor::setTrackOutput (int track, int output)
{
    // 0 is the main bus and 1 the track's own output; other numbers go to the nearer of the two.
    // The host expects a normalised value, hence the conversion.
    if (auto* parameter = parameters.getParameter (paramIdOut (clampTrack (track))))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) juce::jlimit (0, 1, output)));
}

int ZantoAudioProcessor::getTrackSource (int track) const
{
    // The raw value is in the parameter's own range, not 0 to 1, so it only needs rounding: 2.5
    // gives 3. A missing parameter, NaN or infinity gives 0. The result is not limited to the 0 to
    // 6 that setTrackSource writes.
    const auto* raw = parameters.getRawParameterValue (paramIdSrc (clampTrack (track)));
    const float v = raw != nullptr ? raw->load() : 0.0f;

    // Halves away from zero; a hostile raw value must not make the cast undefined.
    return std::isfinite (v) ? (int) std::lround (juce::jlimit (-1.0e6f, 1.0e6f, v)) : 0;
}

void ZantoAudioProcessor::setTrackSource (int track, int source)
{
    if (auto* parameter = parameters.getParameter (paramIdSrc (clampTrack (track))))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) juce::jlimit (0, 6, source)));
}

//==============================================================================
// Banks. The list only grows or is replaced on this thread; machines hold
// their own references, so a replaced list never pulls a bank from under a
// playing drum machine.

std::shared_ptr<Banque> ZantoAudioProcessor::getBank (int index) const
{
    // Covers the time before the first reloadBanks, when front() on the empty list would be
    // undefined.
    if (bankList.empty())
        return romBank();

    if (index < 0 || index >= (int) bankList.size())
        return bankList.front();

    return bankList[(size_t) index];
}

std::shared_ptr<Banque> ZantoAudioProcessor::getTrackBank (int track) const
{
    // A track remembers its bank by name, since a reload may move banks to other positions. An
    // unknown name falls back to the first bank but stays stored, so the track finds its bank
    // again once a reload brings it back.
    const int found = findBank (trackBankNames[(size_t) clampTrack (track)]);
    return getBank (found >= 0 ? found : 0);
}

bool ZantoAudioProcessor::isTrackBankMissing (int track) const
{
    // getTrackBank hides the fallback from its caller; this is how to tell that the bank it
    // returned is not the one the track asked for.
    return findBank (trackBankNames[(size_t) clampTrack (track)]) < 0;
}

void ZantoAudioProcessor::setTrackBankName (int track, const juce::String& name)
{
    // The name is not compared with the list, so a track may name a bank that is not loaded yet.
    trackBankNames[(size_t) clampTrack (track)] = name.isNotEmpty() ? name : juce::String ("ROM");
}

void ZantoAudioProcessor::reloadBanks()
{
    std::vector<std::shared_ptr<Banque>> banks;
    // The first entry is carried over as the same object, so index 0, the fallback of the lookups
    // above, stays the same bank through every reload.
    banks.push_back (bankList.empty() ? romBank() : bankList.front());

    for (auto& bank : userBanks (true))
        banks.push_back (std::move (bank));

    // The new list replaces the old one only when complete; an exception while the user banks load
    // leaves the old list as it was.
    bankList = std::move (banks);
}

//==============================================================================
// Transpositions: the TRANSP page and the note latch.

int ZantoAudioProcessor::setTransposeFromNote (int note, bool track)
{
    // Note 60 means no transposition: 72 gives +12, 48 gives -12, and 100 would give 40 but stops
    // at 36.
    const int t = juce::jlimit (-36, 36, note - 60);
    markEdited (-1.0); // a played note is a user edit, even when it changes nothing

    const int current = clampTrack (uiTrack.load());
    auto snap = makeMotif();
    sequencer.snapshot (*snap);
    const int present = track ? snap->tracks[current].transpose : snap->transpose;

    if (t != present)
        editSetTranspose (current, track, t);

    // The limited value is returned whether or not the pattern had to change.
    return t;
}

float ZantoAudioProcessor::getSpecialKnobValue (int knob)
{
    // Only the TRANSP flag is tested here: whenever it is clear, the knob is taken as an
    // arpeggiator knob. The setter and the text below divide the work the same way.
    if (transpPageOn.load() == 0)
        return getArpKnobValue (knob);

    if (knob != 0 && knob != 1)
        return 0.0f;

    auto snap = makeMotif();
    sequencer.snapshot (*snap);
    const int t = knob == 0 ? snap->tracks[clampTrack (uiTrack.load())].transpose : snap->transpose;
    // Maps -36..36 onto 0..1: -36 reads 0, no transposition 0.5, and +18 reads 0.75.
    return (float) (t + 36) / 72.0f;
}

void ZantoAudioProcessor::setSpecialKnobValue (int knob, float value)
{
    if (transpPageOn.load() == 0)
    {
        setArpKnobValue (knob, value);
        return;
    }

    if (knob != 0 && knob != 1)
        return;

    const int track = clampTrack (uiTrack.load());
    // The inverse of getSpecialKnobValue: 0.75 * 72 is 54, less 36 gives +18. Rounding makes a
    // value read there and written back land on the same semitone.
    const int t = roundHalfEven (clampUnit (value) * 72.0f) - 36;
    auto snap = makeMotif();
    sequencer.snapshot (*snap);
    const int present = knob == 0 ? snap->tracks[track].transpose : snap->transpose;

    // A small turn within one semitone gives the same t and must not count as an edit of the
    // pattern.
    if (t != present)
        editSetTransposeKnob (track, knob, t);
}

juce::String ZantoAudioProcessor::getSpecialKnobText (int knob)
{
    if (transpPageOn.load() == 0)
        return getArpKnobText (knob);

    if (knob != 0 && knob != 1)
        return {};

    auto snap = makeMotif();
    sequencer.snapshot (*snap);
    return transposeText (knob == 0 ? snap->tracks[clampTrack (uiTrack.load())].transpose : snap->transpose);
}

//==============================================================================
// The ARP page: the current track's arpeggiator in the newest pattern copy.

float ZantoAudioProcessor::getArpKnobValue (int knob)
{
    const int n = arpKnobChoiceCount (knob);

    // With fewer than two choices there is nothing to turn, and a count of 1 would divide by zero
    // below.
    if (n < 2)
        return 0.0f;

    auto snap = makeMotif();
    sequencer.snapshot (*snap);
    return (float) arpKnobIndex (snap->tracks[clampTrack (uiTrack.load())], knob) / (float) (n - 1);
}

void ZantoAudioProcessor::setArpKnobValue (int knob, float value)
{
    const int n = arpKnobChoiceCount (knob);

    if (n < 2)
        return;

    const int track = clampTrack (uiTrack.load());
    // Spreads the choices evenly over the knob's travel: with 4 choices, 0.5 gives 1.5, which
    // rounds to index 2; with 6 choices it gives 2.5, which also rounds to 2.
    const int index = roundHalfEven ((float) (n - 1) * clampUnit (value));
    auto snap = makeMotif();
    sequencer.snapshot (*snap);

    if (index != arpKnobIndex (snap->tracks[track], knob))
        editSetArpSetting (track, knob, index);
}

juce::String ZantoAudioProcessor::getArpKnobText (int knob)
{
    auto snap = makeMotif();
    sequencer.snapshot (*snap);
    return arpKnobText (snap->tracks[clampTrack (uiTrack.load())], knob);
}

void ZantoAudioProcessor::toggleArp()
{
    editToggleArp (clampTrack (uiTrack.load()));
}

//==============================================================================
// The encoder page.

juce::String ZantoAudioProcessor::getKnobParamId (int knob) const
{
    const auto pos = panelPosition (*this);

    switch (pos.kind)
    {
        case EncoderPage::transpositions:
        case EncoderPage::arpeggiator:
            return {};
        case EncoderPage::outputs:
            return knobAtMost (knob, 5) ? paramIdOut (knob) : juce::String();
        case EncoderPage::assignments:
        {
            // A negative index means that this knob has no assignment in the current mode.
            const int a = assignIndex (pos.mode, knob);
            return a >= 0 ? assignParamId (pos.track, a) : juce::String();
        }
        case EncoderPage::sound:
        default:
            return paramId (pos.track, pos.page, knob);
    }
}

juce::String ZantoAudioProcessor::getKnobLabel (int knob) const
{
    const auto pos = panelPosition (*this);

    switch (pos.kind)
    {
        case EncoderPage::transpositions:
        {
            const int k = juce::jlimit (0, 7, knob);
            return k == 0 ? "TRCK" : (k == 1 ? "PAT" : "");
        }
        case EncoderPage::arpeggiator:
            return arpKnobLabel (knob);
        case EncoderPage::outputs:
            return knobAtMost (knob, 5) ? "T" + juce::String (knob + 1) : juce::String();
        case EncoderPage::assignments:
            return assignKnobLabel (pos.mode, knob);
        case EncoderPage::sound:
        default:
            return knobLabel (pos.page, knob, mixer.chains[(size_t) pos.track].machineIndex.load());
    }
}

bool ZantoAudioProcessor::isKnobUnused (int knob) const
{
    const auto pos = panelPosition (*this);

    switch (pos.kind)
    {
        case EncoderPage::transpositions: return ! knobAtMost (knob, 1);
        case EncoderPage::arpeggiator:    return ! knobAtMost (knob, 7);
        case EncoderPage::outputs:        return ! knobAtMost (knob, 5);
        case EncoderPage::assignments:    return assignIndex (pos.mode, knob) < 0;
        case EncoderPage::sound:
        default:
            return isUnusedMachineKnob (pos.page, knob, mixer.chains[(size_t) pos.track].machineIndex.load());
    }
}

int ZantoAudioProcessor::getKnobParamSlot (int knob) const
{
    // Tested before the page is looked at, so the signed comparison for the outputs below need not
    // consider negative knobs.
    if (! knobAtMost (knob, 7))
        return -1;

    const auto pos = panelPosition (*this);

    switch (pos.kind)
    {
        case EncoderPage::transpositions:
        case EncoderPage::arpeggiator:
            return -1;
        case EncoderPage::outputs:
            if (knob > 5)
                return -1;
            break;
        case EncoderPage::assignments:
            if (assignIndex (pos.mode, knob) < 0)
                return -1;
            break;
        case EncoderPage::sound:
        default:
            // getKnobParamId does not make this test, so a knob the current machine does not use
            // has to be turned away here.
            if (isUnusedMachineKnob (pos.page, knob, mixer.chains[(size_t) pos.track].machineIndex.load()))
                return -1;
            break;
    }

    // The outputs have no slot: their identifiers give -1 here.
    return getParamSlot (getKnobParamId (knob));
}

bool ZantoAudioProcessor::isKnobStepped (int knob) const
{
    const auto pos = panelPosition (*this);

    switch (pos.kind)
    {
        case EncoderPage::transpositions: return knobAtMost (knob, 1);
        case EncoderPage::arpeggiator:    return knobAtMost (knob, 7);
        case EncoderPage::outputs:        return knobAtMost (knob, 5);
        case EncoderPage::assignments:
        {
            // PAGE and DEST step through pages and knobs, HPF and LPF are
            // switches; only the ADD amounts turn smoothly.
            const int a = assignIndex (pos.mode, knob);
            // The negative case must be excluded first, because isAmountAssignment is false for it
            // and the knob would count as stepped.
            return a >= 0 && ! isAmountAssignment (a);
        }
        case EncoderPage::sound:
        default:
            return isSteppedPageKnob (pos.page, knob, mixer.chains[(size_t) pos.track].machineIndex.load());
    }
}

int ZantoAudioProcessor::getKnobFormat (int knob) const
{
    const auto pos = panelPosition (*this);

    // 0 means no special format; getKnobValueText reads the flag the same way and then falls
    // through to the parameter's own text.
    if (pos.kind != EncoderPage::sound || pos.page != kPageSynth)
        return 0;

    return machineParamFlag (mixer.chains[(size_t) pos.track].machineIndex.load(), knob);
}

// The most specific text wins: pattern values, routing and assignments first, then named choices,
// the hold knob, machine formats and LFO destinations, and last the parameter's own text. A
// negative value asks for the present setting, and one above 1 counts as 1.
juce::String ZantoAudioProcessor::getKnobValueText (int knob, float value)
{
    const auto pos = panelPosition (*this);

    if (pos.kind == EncoderPage::transpositions || pos.kind == EncoderPage::arpeggiator)
        return getSpecialKnobText (knob);

    auto* parameter = parameters.getParameter (getKnobParamId (knob));

    if (parameter == nullptr)
        return {};

    // NaN fails the test and reads the present value too.
    const float v = value >= 0.0f ? std::min (value, 1.0f) : parameter->getValue();
    const float raw = parameter->convertFrom0to1 (v);
    const int machine = mixer.chains[(size_t) pos.track].machineIndex.load();

    const auto presentRaw = [this] (const juce::String& id)
    {
        const auto* r = parameters.getRawParameterValue (id);
        return r != nullptr ? r->load() : 0.0f;
    };

    if (pos.kind == EncoderPage::outputs)
    {
        // The routing as it is now, whatever value the caller passed.
        const float routed = presentRaw (paramIdOut (knob));
        // The same range test as in processBlock, which truncates the choice: 0.9 is still MAIN,
        // 1.7 already the own output.
        return routed >= 1.0f && routed < 2.0f ? "OUT" + juce::String (knob + 1) : juce::String ("MAIN");
    }

    if (pos.kind == EncoderPage::assignments)
    {
        const int a = assignIndex (pos.mode, knob);

        // A destination can only be named from its page and knob together: for a = 4 the page is
        // assignment 3. Both are read as they stand now, not from the passed value.
        if (a >= 0 && a < 12 && a % 3 == 1)
            return destinationText (presentRaw (assignParamId (pos.track, a - 1)),
                                    presentRaw (assignParamId (pos.track, a)), machine);

        return ownText (*parameter, v);
    }

    // An empty choice text means this knob has no named choices, and the later cases get their
    // turn.
    if (pos.page == kPageSynth)
        if (auto text = knobChoiceText (machine, knob, raw); text.isNotEmpty())
            return text;

    if (pos.page == kPageAmp && knob == 1)
        return holdNotchText (raw);

    if (pos.page == kPageSynth)
        if (const int flag = machineParamFlag (machine, knob); flag != 0)
            return machineValueText (flag, raw);

    if (pos.page >= kPageLfo1 && pos.page <= kPageLfo3 && knob == 1)
    {
        // The LFO pages follow each other, so the distance from the first gives the LFO number
        // from 0. As with the assignments, parameters 0 and 1 together name the destination.
        const int lfo = pos.page - kPageLfo1;
        return destinationText (presentRaw (lfoParamId (pos.track, lfo, 0)),
                                presentRaw (lfoParamId (pos.track, lfo, 1)), machine);
    }

    return ownText (*parameter, v);
}

} // namespace zanto

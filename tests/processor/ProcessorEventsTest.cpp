#include "ProcessorRig.h"

#include <gtest/gtest.h>

namespace zanto::test
{
namespace
{
using Notes = std::vector<std::pair<int64_t, int>>;

Notes notesOf (const MarkerMachine& machine, int64_t before = INT64_MAX)
{
    Notes notes;

    for (const auto& entry : machine.noteOns())
        if (entry.position < before)
            notes.emplace_back (entry.position, entry.note);

    return notes;
}

juce::MidiBuffer midiOf (std::initializer_list<std::pair<int, juce::MidiMessage>> messages)
{
    juce::MidiBuffer midi;

    for (const auto& [position, message] : messages)
        midi.addEvent (message, position);

    return midi;
}

juce::MidiMessage on (int channel, int note) { return juce::MidiMessage::noteOn (channel, note, 0.8f); }
juce::MidiMessage off (int channel, int note) { return juce::MidiMessage::noteOff (channel, note); }
} // namespace

//==============================================================================
TEST (ProcessorEvents, MidiAndStepEventsPlayInSampleOrderMidiFirstAtOnePosition)
{
    ProcessorRig rig;
    auto markers = rig.installMarkers();
    rig.prepare (256);
    rig.play (*patternWithSteps (0, { 0, 1, 2 }));

    // The MIDI note-off lands on the sample of step 1: handled first, it
    // gives the track back to the sequencer, so step 1 plays there. Handled
    // after the step, it would have silenced it.
    rig.render (3 * kSamplesPerStep + 500,
                midiOf ({ { 1500, on (1, 72) }, { kSamplesPerStep, off (1, 72) } }));

    const Notes expected { { 0, 60 }, { 1500, 72 }, { kSamplesPerStep, 61 }, { 2 * kSamplesPerStep, 62 } };
    EXPECT_EQ (notesOf (*markers[0]), expected);
}

TEST (ProcessorEvents, EventsInsideOneBlockSplitTheRenderAtTheirSamples)
{
    ProcessorRig rig;
    auto markers = rig.installMarkers();
    rig.prepare (4096);
    rig.play (*patternWithSteps (0, { 0 }));

    // Several MIDI notes between two block edges, one at the last sample.
    rig.render (4096, midiOf ({ { 17, on (1, 70) }, { 18, on (1, 71) }, { 2000, on (1, 72) }, { 4095, on (1, 73) } }));

    const Notes expected { { 0, 60 }, { 17, 70 }, { 18, 71 }, { 2000, 72 }, { 4095, 73 } };
    EXPECT_EQ (notesOf (*markers[0]), expected);
}

TEST (ProcessorEvents, MidiChannelNPlaysTrackN)
{
    for (int channel = 1; channel <= 16; ++channel)
    {
        SCOPED_TRACE ("channel " + std::to_string (channel));
        ProcessorRig rig;
        auto markers = rig.installMarkers();
        rig.prepare (256);
        rig.render (512, midiOf ({ { 0, on (channel, 64) } }));

        for (int t = 0; t < kNumTracks; ++t)
        {
            const Notes expected = t == channel - 1 ? Notes { { 0, 64 } } : Notes {};
            EXPECT_EQ (notesOf (*markers[(size_t) t]), expected) << "track " << t + 1;
        }
    }
}

TEST (ProcessorEvents, NoteHeldOnTrackChannelSilencesItsStepsUntilNoteOff)
{
    ProcessorRig rig;
    auto markers = rig.installMarkers();
    rig.prepare (256);
    rig.play (*patternWithSteps (2, { 0, 1, 2, 3, 4, 5 }));

    // Held from just after step 0 to just after step 3; track 2 (channel 2)
    // is not held and keeps its own steps.
    rig.render (5 * kSamplesPerStep + 100,
                midiOf ({ { 100, on (3, 50) }, { 3 * kSamplesPerStep + 100, off (3, 50) } }));

    const Notes expected { { 0, 60 }, { 100, 50 }, { 4 * kSamplesPerStep, 64 }, { 5 * kSamplesPerStep, 65 } };
    EXPECT_EQ (notesOf (*markers[2]), expected);
}

TEST (ProcessorEvents, ControllersAllSoundOffAndAllNotesOffHandTracksBackWithoutReleasing)
{
    for (int controller : { 120, 123 })
    {
        for (int channel : { 3, 9 }) // the track's channel or any other
        {
            SCOPED_TRACE ("controller " + std::to_string (controller) + " on channel " + std::to_string (channel));
            ProcessorRig rig;
            auto markers = rig.installMarkers();
            rig.prepare (256);
            rig.play (*patternWithSteps (2, { 0, 1, 2, 3 }));

            rig.render (3 * kSamplesPerStep + 100,
                        midiOf ({ { 100, on (3, 50) },
                                  { kSamplesPerStep + 100, juce::MidiMessage::controllerEvent (channel, controller, 0) } }));

            // Step 1 falls while the note is held; after the controller the
            // sequencer plays the track again. The held note was not released:
            // it sounds until step 2 takes the voice over.
            const Notes expected { { 0, 60 }, { 100, 50 }, { 2 * kSamplesPerStep, 62 }, { 3 * kSamplesPerStep, 63 } };
            EXPECT_EQ (notesOf (*markers[2]), expected);
            EXPECT_EQ (markers[2]->noteOffCount (2 * kSamplesPerStep + 1), 0);
        }
    }
}

TEST (ProcessorEvents, AuditionNoteSoundsWithoutSilencingTheSequencer)
{
    ProcessorRig rig;
    auto markers = rig.installMarkers();
    rig.prepare (256);
    rig.processor->auditionNote[1].store (60);
    rig.play (*patternWithSteps (1, { 0, 1 }));

    rig.render (kSamplesPerStep + 100, midiOf ({ { 50, on (2, 60) } }));

    const Notes expected { { 0, 60 }, { 50, 60 }, { kSamplesPerStep, 61 } };
    EXPECT_EQ (notesOf (*markers[1]), expected);
}

TEST (ProcessorEvents, NoteLatchCapturesMidiNotesButNeverKeyboardNotes)
{
    ProcessorRig rig;
    auto markers = rig.installMarkers();
    rig.prepare (256);
    rig.processor->transpPageSeen.store (1);

    rig.render (256, midiOf ({ { 0, on (1, 64) }, { 10, on (9, 66) } }));
    EXPECT_EQ (rig.processor->pendingTransposeNote.load(), 66);
    EXPECT_EQ (markers[0]->count, 0);

    // The latch ends; the latched notes' releases are swallowed.
    rig.processor->transpPageSeen.store (0);
    rig.processor->pushKeyboardEvent (true, 1, 67, 0.8f);
    rig.render (256, midiOf ({ { 5, off (1, 64) } }));

    EXPECT_EQ (notesOf (*markers[0]), (Notes { { 0, 67 } }));
    EXPECT_EQ (markers[0]->noteOffCount(), 0);

    // A keyboard note is not latched even while the latch is on.
    rig.processor->transpPageSeen.store (1);
    rig.processor->pushKeyboardEvent (true, 1, 69, 0.8f);
    rig.render (256);
    EXPECT_EQ (notesOf (*markers[0]).back().second, 69);
}

TEST (ProcessorEvents, KeyboardNotesPlayAtTheStartOfTheNextBlockInOrder)
{
    ProcessorRig rig;
    auto markers = rig.installMarkers();
    rig.prepare (256);

    rig.processor->keyboardState.noteOn (2, 62, 0.8f);
    rig.processor->keyboardState.noteOn (2, 64, 0.8f);
    rig.processor->keyboardState.noteOff (2, 64, 0.0f);
    rig.render (512);

    EXPECT_EQ (notesOf (*markers[1]), (Notes { { 0, 62 }, { 0, 64 } }));
    EXPECT_EQ (markers[1]->noteOffCount(), 1);
    EXPECT_EQ (rig.processor->lastNoteOn[1].load(), 65);
}

TEST (ProcessorEvents, AFullKeyboardFifoDropsTheNewestNotes)
{
    ProcessorRig rig;
    auto markers = rig.installMarkers();
    rig.prepare (256);

    for (int i = 0; i < 300; ++i)
        rig.processor->pushKeyboardEvent (true, 1, i % 128, 0.8f);

    rig.render (256);

    // The FIFO holds 255 entries: the first 255 notes play, in order.
    const auto notes = notesOf (*markers[0]);
    ASSERT_EQ (notes.size(), 255u);
    EXPECT_EQ (notes.front().second, 0);
    EXPECT_EQ (notes.back().second, 254 % 128);
}

TEST (ProcessorEvents, TrackPatternAndOwnTranspositionsShapeStepNotes)
{
    ProcessorRig rig;
    auto markers = rig.installMarkers();
    rig.prepare (256);

    auto pattern = patternWithSteps (0, { 0, 1, 2 });
    pattern->tracks[0].steps[1].hasTranspose = true;
    pattern->tracks[0].steps[1].transpose = 12;
    pattern->tracks[0].transpose = -2;
    pattern->transpose = 1;
    rig.play (*pattern);
    rig.render (2 * kSamplesPerStep + 100);

    // Track -2 and pattern +1 on every step; step 1's own +12 holds on for step 2.
    const Notes expected { { 0, 59 }, { kSamplesPerStep, 61 + 12 - 1 }, { 2 * kSamplesPerStep, 62 + 12 - 1 } };
    EXPECT_EQ (notesOf (*markers[0]), expected);
}

} // namespace zanto::test

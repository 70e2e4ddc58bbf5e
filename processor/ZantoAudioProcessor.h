#pragma once

#include "AbletonLinkState.h"
#include "Arpeggiator.h"
#include "FifoRecords.h"
#include "MidiLearnTable.h"
#include "PatternLink.h"
#include "TeteLink.h"
#include "SongRows.h"
#include "UndoHistory.h"
#include "PatternLocks.h"
#include "PresetPacks.h"
#include "ShortcutTable.h"
#include "SoundFiles.h"

#include "engine/Banque.h"
#include "engine/Motif.h"
#include "engine/ParamSlots.h"
#include "engine/Sequencer.h"
#include "engine/StepEvent.h"
#include "engine/TrackMixer.h"
#include "engine/machines/Machine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zanto
{

class XmlTextReader;

/** The one object of an instrument instance, in the VST3 plug-in and in the
    standalone program alike. It owns every engine object of the instance by
    value and is the facade the panel editor and the project panel call.

    Threads:
    - Message thread: construction, destruction, createEditor, the 30 ms
      timer (machine creation and hand-over, live recording), the keyboard
      listener callbacks, setLockRecording and noteControlTouched.
    - The thread that starts audio: prepareToPlay, while no block runs.
    - Audio thread: processBlock and what it calls (handleMidiInput,
      handleSequencerEvent, drainKeyboardFifo, resetTransportState,
      pushLiveRecordEvent). None of them locks, allocates or frees.

    What the audio thread and the message thread both touch is atomic, or
    crosses through the chains' machine slots, the sequencer's pattern slots
    or one of the two single-writer FIFOs. The members are public: the panel
    editor reads and writes them directly, with atomic operations.

    A processor is large (the engine holds every track's buffers and delay
    lines inline): it lives on the heap, as createPluginFilter makes it. */
class ZantoAudioProcessor : public juce::AudioProcessor,
                            public juce::Timer,
                            public juce::MidiKeyboardState::Listener
{
public:
    ZantoAudioProcessor();
    ~ZantoAudioProcessor() override;

    //==============================================================================
    // The framework's processor, in the order of its interface.
    const juce::String getName() const override;
    void prepareToPlay (double newSampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    // Message thread.

    /** The 30 ms housekeeping: machines, then live recording. */
    void timerCallback() override;

    /** Keyboard-state listener: queues the note for the audio thread. */
    void handleNoteOn (juce::MidiKeyboardState* source, int midiChannel, int midiNoteNumber, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState* source, int midiChannel, int midiNoteNumber, float velocity) override;

    /** A new machine of registry entry registryIndex for track 0..5, owned
        by the caller; the drum machine gets the track's bank. */
    std::unique_ptr<Machine> createTrackMachine (int track, int registryIndex);

    /** The index in bankList of the bank with that name, -1 when none. */
    int findBank (const juce::String& name) const;

    /** Timer steps. updateTrackMachines frees retired machines and pattern
        copies, resets the knobs of a track whose machine choice the user or
        the host changed, and posts a prepared machine to every chain whose
        machine (or drum bank) no longer matches the choice. */
    void updateTrackMachines();
    void applyMachineDefaults (int track, int choice);
    void recordLiveEvents();
    void closeRecordedLocks (juce::uint32 nowMs);

    /** Writes a batch of recorded events into the pattern that plays, as one
        pattern edit. applyRecordedEvents makes them on a copy (the record
        states follow) and tells whether the copy changed. */
    void commitRecordedEvents (const LiveRecordEvent* events, int count);
    bool applyRecordedEvents (Motif& work, const LiveRecordEvent* events, int count);

    /** Touched controls are recorded as step locks while on; switching on
        also arms the sequencer's record flag, switching off forgets the
        touched controls. */
    void setLockRecording (bool on);

    /** The user moved parameter 0..55 (page * 8 + knob) of track 0..5. */
    void noteControlTouched (int track, int parameter);

    /** Writes one keyboard note into the FIFO; a full FIFO drops it. Called
        on the thread that changes keyboardState. */
    void pushKeyboardEvent (bool on, int channel, int note, float velocity) noexcept;

    //==============================================================================
    // Pattern edits (message thread). The playing pattern is never changed in
    // place: each edit copies the newest pattern from the sequencer, changes
    // the copy and publishes it. The bank entry of the current pattern is not
    // touched; it is refreshed when the pattern is switched away.

    /** What an edit does to its copy of the pattern. */
    using PatternChange = void (*) (void* context, Motif& copy);

    /** The commit every edit goes through, the panel's too: change (context,
        copy) changes a fresh copy of the newest pattern, which is published.
        When the audio thread takes a queued pattern switch meanwhile, change
        is called a second time on the pattern that plays now, so an edit
        never writes the outgoing pattern over the incoming one. */
    void commitPatternEdit (PatternChange change, void* context);

    void editClearPatternLocks();
    void editSetTranspose (int track, bool perTrack, int value);
    void editSetTransposeKnob (int track, int knob, int value);
    void editExtendTracks (int stepCount);
    void editShortenTracks (int stepCount);
    void editClearSteps (int track, int first, int end);
    void editResetNotes (int track, int first, int end);
    void editSetNotes (int track, int first, int end, const std::vector<int>& notes);
    void editSetSteps (int track, int first, int end, const std::vector<int>& triples);
    void editRotateTrack (int track, int amount);
    void editTransposeTrack (int track, int semitones);
    void editSetMuteBits (uint8_t mask, bool on);
    void editSetArpSetting (int track, int setting, int choice);
    void editToggleArp (int track);
    void editReplacePattern (const Motif& pattern);
    void editRestorePattern (const Motif& pattern);
    void editSetLockOnSteps (int track, uint64_t stepMask, int target, float value, int ref);
    void editLockMachinePage (int track, uint64_t stepMask, const std::array<bool, 8>& enabled, const std::array<float, 8>& values);
    void editLockSoundPages (int track, uint64_t stepMask, const std::array<bool, 24>& enabled, const std::array<float, 24>& values);
    void editClearMachineStepLocks (int track, uint64_t stepMask, int machine);
    void editClearSoundStepLocks (int track, uint64_t stepMask);
    void editOffsetLocks (const Motif& source, int trackMask, int target, float offset);
    void editCloseRecordedLocks (bool recording, juce::uint32 nowMs);
    void editSetParamLock (int slot, float value);
    void editClearParamLock (int slot);
    void editSetMachineLock (int track, int choice, int firstSlot, const std::array<float, 8>& values);
    void editClearMachineLock (int track, int firstSlot);

    /** The 7-bit position 0..127 that track parameter 0..55 has now (the
        reference a new step lock is written with). */
    int presentReferencePosition (int track, int target) const noexcept;

    // Facade operations built on the edits.
    void setTrackMute (int track, bool on);
    void clearSteps (int track, int first, int count);   // count < 0: to the end
    void rotateTrack (int track, int amount);
    bool transposeTrack (int track, int semitones);      // false: a note would leave 0..127, or no trig
    void extendPatternBars (int bars);
    void shortenPatternBars (int bars);
    juce::String transposeTrackAllPatterns (int track, int semitones);
    void offsetLockedParam (const Motif& source, int target, int trackMask, float offset);
    void applyAllTracksOffset (int knob, float delta);

    //==============================================================================
    // Pattern-level parameter and machine locks (message thread).

    /** Reads the parameter tree back: a slot (or machine) that m locks goes
        into m, every other one into b. */
    void captureParams (Motif& m, BaseParams& b);

    /** Sets every parameter from m's locks or the base sound, and every
        machine parameter from m's override or the base machine. */
    void applyPatternParams (const Motif& m);

    /** Fills the switch set of a copy that a queued or deferred switch will
        make current, and posts the pattern machines it needs. */
    void prepareIncomingPattern (Motif& m);

    int getParamSlot (const juce::String& parameterId) const;
    bool isParamLocked (int slot) const;
    void setParamLocked (int slot, bool on);
    bool isMachineLocked (int track) const;
    void setMachineLocked (int track, bool on);
    int countPatternLocks (int pattern);
    int clearPatternLocks (int pattern);

    // Migrations of older states, run by the state reader only.
    void applyLegacyKits (const std::vector<LegacyKit>& kits);
    void migrateDrumKnobs();
    void migrateHoldKnobs (bool hasHoldSteps);
    void fillLockRefValues();

    //==============================================================================
    // Pattern bank and switching (message thread).

    /** Selects (current + delta) wrapped into 0..127; the timer switches. */
    void stepPattern (int delta);

    /** Pattern 0..127 (clamped) without hand-over fields: the current one
        from the sequencer with the present knob values, any other from the
        bank. Returns out. */
    Motif& getPatternCopy (Motif& out, int pattern);

    /** Writes pattern 0..127 (negative as 0), cancelling a switch to it; the
        current pattern is replaced through an edit and its sound applied. */
    void storePattern (int pattern, const Motif& m);

    bool patternHasContent (int pattern);

    /** The pattern whose content the sequencer's copies hold: after the
        audio thread took a queued or deferred copy and before the timer
        finished the switch, that is already the target. */
    int playingPatternIndex() const;

    /** Immediate (or, while playing a song or chain, deferred) switch; false
        while an earlier switch still waits for its handed-back copy. */
    bool switchPattern (int pattern, bool deferred);

    void applyQueuedPatternSwitch();
    void cancelQueuedPatternSwitch();
    void cancelPendingPatternChanges();
    bool endTemporaryPattern (bool force);
    bool stopTemporaryPattern();
    void endTemporaryPatternAndReselect();

    /** Timer step: follows "pattern_select" with an immediate or a queued switch. */
    void updatePatternSelection();

    /** The track mixer's six mute flags from a pattern's mutes. */
    void applyPatternMutes (const Motif& m);

    /** Construction step: the base sound from the present parameter values. */
    void initialisePatternState();

    //==============================================================================
    // State XML and host state (message thread). The document holds the base
    // sound (PARAM), the non-empty patterns (MOTIF), the song, the MIDI-learn
    // and key-learn assignments, the track bank names and the panel position.

    /** The state XML of the live processor; null when the parameter tree
        gives no XML. Changes nothing. */
    std::unique_ptr<juce::XmlElement> createStateXml();

    /** createStateXml without the MOTIF elements, and the patterns that
        would have gone in them, in bank order (the live pattern as saved). */
    std::unique_ptr<juce::XmlElement> createStateRoot (std::unique_ptr<Motif>& current);

    /** Puts a state document into the live processor, in a fixed order; a
        root other than "ZANTO" changes nothing. resetSequencer is handed to
        the sequencer with the published current pattern. */
    void applyStateXml (const juce::XmlElement& state, bool resetSequencer);

    /** The same with the state's MOTIF elements read already, as text, from
        patterns (the host chunk's fast reader); the state's own MOTIF
        children are then not read. */
    void applyStateXml (const juce::XmlElement& state, bool resetSequencer, const XmlTextReader* patterns);

    /** The state XML of a host chunk, or null when the chunk is not one we
        accept: too short, without the magic, with a zero or negative
        length, nested deeper than any state, with a document type
        declaration, or not parsing as XML. Bounded in time and stack. */
    static std::unique_ptr<juce::XmlElement> readStateChunk (const void* data, int sizeInBytes);

    //==============================================================================
    // Instance link and Ableton Link (message thread, but for onLinkTransport).

    /** Switches the instance link. On: remembers the present pattern and
        tempo as sent, then starts the link; false when it cannot start, and
        the switch stays on (the state keeps the user's choice). Off: stops
        it, true. */
    bool setLinkEnabled (bool on);

    /** Timer step: the Ableton Link tempo exchange, then the instance link:
        takes what peers sent (each value once) and announces a pattern or
        tempo that changed here, never echoing what came in. */
    void pollLinks();

    /** The link thread's transport callback: PLAY or STOP from another
        instance, written straight into the sequencer's atomics unless a
        host drives the transport. */
    void onLinkTransport (bool play, juce::int64 startNs) noexcept;

    /** True inside a plug-in host, whose play head then drives the transport. */
    bool isHostTransport() const noexcept
    {
        return wrapperType != wrapperType_Standalone && wrapperType != wrapperType_Undefined;
    }

    /** Ableton Link sync, standalone only (switching on is refused in the
        plug-in): the flag, the 60-tick search for peers, and the session. */
    void setAbletonLinkEnabled (bool on);

    /** Timer step: while joining, takes the peers' tempo or, alone, gives the
        session ours once the search ends; then passes local changes to the
        session and peers' changes to "seq_bpm" (limited to its range). */
    void syncAbletonTempo();

    /** The beat the transport starts on when Link drives it: the next bar
        line (multiple of 4 beats), or the beat itself within 1e-9 of one. */
    static double linkStartBarLine (double beat) noexcept;

    //==============================================================================
    // Audio thread.

    /** One incoming MIDI message; fromKeyboard for the keyboard FIFO's notes. */
    void handleMidiInput (const juce::MidiMessage& message, bool fromKeyboard) noexcept;

    /** One step event of the block. */
    void handleSequencerEvent (const StepEvent& event) noexcept;

    /** Plays every ready keyboard note, in order. */
    void drainKeyboardFifo() noexcept;

    /** Writes one event for the live recorder; false (dropped) when full. */
    bool pushLiveRecordEvent (const LiveRecordEvent& event) noexcept;

    /** After a pattern published with a voice reset: voices restart and the
        note bookkeeping starts afresh. */
    void resetTransportState() noexcept;

    /** True in the standalone program. */
    bool isStandalone() const noexcept { return wrapperType == wrapperType_Standalone; }

    //==============================================================================
    /** A parameter slot: the host parameter and its live raw value, both
        null where the slot has no parameter. */
    struct ParamSlot
    {
        juce::RangedAudioParameter* parameter = nullptr;
        std::atomic<float>* raw = nullptr;
    };

    static constexpr int kKeyboardFifoSize = 256;
    static constexpr int kLiveRecordFifoSize = 32;
    static constexpr int kMinPreparedBlock = 8192; // chains and sequencer are prepared for at least this
    static constexpr int kTimerIntervalMs = 30;
    static constexpr juce::uint32 kLockSettleMs = 350; // a recorded lock closes once its control rests this long

    // Transport edge of the audio callback (audio thread).
    bool wasPlaying = false;
    bool prevRunning = false;

    // The step open for editing in the panel editor and the held steps.
    std::atomic<int> selectedStepTrack { 0 };
    std::atomic<int> selectedStep { -1 };       // -1 none
    std::atomic<uint64_t> selectedStepMask { 0 };

    std::atomic<int> songTranspose { 0 };       // semitones the playing song row adds

    // Lock recording: touched controls become step locks at the next
    // triggered step of their track.
    std::atomic<bool> lockRecording { false };
    std::array<std::atomic<uint64_t>, kNumTracks> touchedMask {};   // bit p: parameter p touched
    juce::uint32 touchTime[kNumTracks][kPageSlotsPerTrack] {};      // millisecond counter of the last touch
    bool recordingLocks = false;                // some recorded lock still follows its control
    int lastPatternSeen = -1;

    // The links, built before the parameter tree; the destructor stops the
    // instance link before anything else goes.
    PatternLink patternLink;
    bool instanceLinkEnabled = false;           // the user's switch; stays on when the link failed to start
    AbletonLinkState abletonLink;
    TeteLink teteLink;                          // the play head while Link drives (audio thread)
    bool linkStartArmed = false;                // audio thread: waiting for the bar line
    bool linkStarted = false;
    double linkStartBeat = 0.0;
    bool linkCaptureActive = false;
    std::atomic<double> lastLinkTempo { 0.0 };  // the last captured session tempo, 0 before any
    int lastSentPattern = -1;                   // what the instance link last announced or took
    float lastSentTempo = -1.0f;
    int tempoSyncCountdown = 0;                 // ticks left to look for Link peers
    double lastSyncedTempo = 0.0;               // the tempo last exchanged with the session

    std::atomic<bool> abletonSync { false };    // Ableton Link drives the standalone's transport
    std::atomic<bool> facadeFlag { false };     // set by the panel editor; kept in the host chunk

    // The parameter tree's value-text functions read the machine choices, so
    // they are declared (and built) before it.
    std::array<std::atomic<int>, kNumTracks> machineChoice {};
    juce::AudioProcessorValueTreeState parameters;

    std::array<const std::atomic<float>*, kNumTracks> machineRaw {};  // "t<n>_machine"
    std::array<const std::atomic<float>*, kNumTracks> outputRaw {};   // "t<n>_out"
    std::array<std::atomic<bool>, kNumTracks> trackBusActive {};      // written by the audio callback
    std::array<int, kNumTracks> lastMachineChoice {};

    TrackMixer mixer;
    Sequencer sequencer;

    /** The panel editor and the project panel play their keyboard and
        audition notes into it (channel = track + 1); this processor listens. */
    juce::MidiKeyboardState keyboardState;
    juce::AbstractFifo keyboardFifo { kKeyboardFifoSize };
    std::array<KeyboardEvent, kKeyboardFifoSize> keyboardEvents {};

    std::atomic<int> currentPattern { 0 };
    const std::atomic<float>* patternSelectRaw = nullptr;
    const std::atomic<float>* patternChangeRaw = nullptr;

    std::array<ParamSlot, kNumParamSlots> paramSlots {};
    std::array<juce::RangedAudioParameter*, kNumTracks> machineParams {}; // "t<n>_machine"
    juce::HashMap<juce::String, int> slotByParamId { 101 };

    // The 128 patterns. Entry currentPattern is stale while that pattern is
    // current: its content lives in the sequencer's copies.
    Motif patternBank[kMotifBankSize];
    BaseParams baseParams;

    int queuedPatternIndex = -1;                // target of a queued switch, -1 none
    std::atomic<int> queuedPatternShown { -1 }; // the same, for the panel editor

    // Deferred switch (song or chain): taken at the next segment boundary.
    bool temporaryActive = false;
    int temporaryFrom = 0;
    int temporaryTo = -1;
    int temporaryLength = 1;
    int temporaryCounterMark = 0;

    /** Hook points for the undo, song and chain code (message thread):
        before and after a bank entry other than the current one is changed
        directly (clearPatternLocks: the undo code flushes a pending step and
        pushes the entry's snapshot before, and takes a new baseline after),
        and when a deferred switch is dropped before it played (the song
        forgets its last started pattern). */
    std::function<void (int pattern)> beforeBankEntryEdit;
    std::function<void (int pattern)> afterBankEntryEdit;
    std::function<void()> onTemporaryPatternDropped;

    juce::AbstractFifo liveRecordFifo { kLiveRecordFifoSize };
    std::array<LiveRecordEvent, kLiveRecordFifoSize> liveRecordEvents {};
    std::array<RecordState, kNumTracks> recordState {};

    std::atomic<float> hostTempo { 0.0f };      // the play head's last tempo, 0 before any

    // What the panel shows: read by the audio thread for the note latch.
    std::atomic<int> uiTrack { 0 };
    std::atomic<int> uiPage { 0 };
    std::atomic<int> pageMode { -1 };
    std::atomic<uint8_t> arpPageOn { 0 };
    std::atomic<uint8_t> transpPageOn { 0 };
    std::atomic<uint8_t> transpPageSeen { 0 };  // the note latch: MIDI notes set a transposition
    std::atomic<int> pendingTransposeNote { -1 }; // the latched note, -1 none

    // Note bookkeeping (audio thread, but for the atomics the panels read or write).
    std::array<NoteSet, 16> heldNotesByChannel {};             // notes caught by the latch
    std::array<NoteSet, kNumTracks> liveHeldNotes {};          // MIDI notes held on a track: its steps are silent
    std::array<std::atomic<int>, kNumTracks> lastNoteOn {};    // last note started + 1, 0 none
    std::array<std::atomic<int>, kNumTracks> auditionNote {};  // the panels' audition note, -1 none
    std::array<int, kNumTracks> lastStepNote {};
    std::array<int, kNumTracks> lastPlayedNote {};
    std::array<int, kNumTracks> stepTranspose {};

    int drumMachineIndex = -1;                  // registry index of "dp_bbox"
    std::vector<std::shared_ptr<Banque>> bankList; // "ROM" first, then the user banks
    std::array<juce::String, kNumTracks> trackBankNames;
    std::array<juce::String, kNumTracks> appliedBankNames;

    // Written by prepareToPlay, read by the timer when it prepares machines.
    std::atomic<double> sampleRate { 48000.0 };
    std::atomic<int> blockSize { 512 };

    //==============================================================================
    // Keyboard shortcuts and track sounds (message thread).

    /** The 32 key bindings, saved in "Shortcuts.xml" after every change. */
    ShortcutTable shortcuts;

    /** False in a processor built only to read files (the sound catalogue's):
        it never writes a settings file, so listing sounds leaves the
        user's files alone. */
    bool writesSettingsFiles = true;

    int getShortcutKey (const juce::String& control) const;
    juce::String getShortcutControl (int code) const;
    bool setShortcut (const juce::String& control, int code);   // false: empty control, code 0 or table full
    void removeShortcut (const juce::String& control);
    void setDefaultShortcuts();                                  // does not save
    void resetShortcuts();
    void loadShortcuts();
    void saveShortcuts();

    /** The sound of track 0..5 (clamped) from the present parameter values,
        pattern-level locks included. */
    std::unique_ptr<juce::XmlElement> createSoundXml (int track) const;

    /** Puts a sound onto track 0..5 (any root tag): machine, parameters
        (a slot the current pattern locks changes only its base value), bank
        and FX input. */
    void applySoundXml (int track, const juce::XmlElement& sound);
    /** saveSound takes a typed name (trimmed, made legal); loadSound a
        listed one, used unchanged (listedSoundFile). */
    bool saveSound (int track, const juce::String& name);
    bool loadSound (int track, const juce::String& name);
    SoundCatalogue buildSoundCatalogue (int category);
    bool applyCatalogueSound (int track, const SoundCatalogueEntry& entry);

    //==============================================================================
    // The six arpeggiators (audio thread). A track's arpeggiator settings live
    // in its Piste; these are the running states and the notes they hold.

    std::array<ArpState, kNumTracks> arpStates {};
    std::array<NoteSet, kNumTracks> arpHeldNotes {};           // MIDI notes the arpeggiator holds
    std::array<int, kNumTracks> arpSoundingNote { -1, -1, -1, -1, -1, -1 }; // the arpeggiated note holding the voice
    std::array<int, kNumTracks> arpStepNote { -1, -1, -1, -1, -1, -1 };     // the step note the arpeggiator holds

    /** A note leaves the track's arpeggiator in mode 0..3; once the
        arpeggiator has nothing left to play, its sounding note is released. */
    void arpReleaseNote (int track, int note, int mode) noexcept;

    //==============================================================================
    // Tracks, sample banks and the eight encoders, then randomise and reset
    // (message thread). The encoder operations read the panel position
    // (uiTrack, uiPage, pageMode, arpPageOn, transpPageOn); the TRANSP flag
    // wins over the ARP flag. ProcessorFacade.cpp, ProcessorRandom.cpp.

    void setTrackOutput (int track, int output);        // 0 main, 1 the track's own output
    int getTrackSource (int track) const;               // 0 the previous track, 1..6 that track
    void setTrackSource (int track, int source);

    std::shared_ptr<Banque> getBank (int index) const;  // "ROM" for an index outside the list
    std::shared_ptr<Banque> getTrackBank (int track) const;
    bool isTrackBankMissing (int track) const;
    void setTrackBankName (int track, const juce::String& name); // the timer hands the bank over
    void reloadBanks();                                 // rescans the user banks

    int setTransposeFromNote (int note, bool track);
    float getSpecialKnobValue (int knob);
    void setSpecialKnobValue (int knob, float value);
    juce::String getSpecialKnobText (int knob);
    float getArpKnobValue (int knob);
    void setArpKnobValue (int knob, float value);
    juce::String getArpKnobText (int knob);
    void toggleArp();

    juce::String getKnobParamId (int knob) const;
    int getKnobParamSlot (int knob) const;              // 0..426, -1 where the knob has no lockable slot
    juce::String getKnobLabel (int knob) const;
    bool isKnobUnused (int knob) const;
    bool isKnobStepped (int knob) const;
    int getKnobFormat (int knob) const;
    juce::String getKnobValueText (int knob, float value); // value < 0: the parameter's present value

    void randomiseMachinePage (int track);
    void randomiseSoundPages (int track);
    void randomiseMachineLocks (int track, uint64_t stepMask);
    void randomiseSoundLocks (int track, uint64_t stepMask);
    void clearMachineStepLocks (int track, uint64_t stepMask);
    void clearSoundStepLocks (int track, uint64_t stepMask);
    void resetMachinePage (int track);                  // TUNE keeps its value
    void resetSoundPages (int track);                   // AMP VOL keeps its value
    void randomiseSteps (int track, int first, int count);
    void randomiseNotes (int track, int first, int count);
    void resetNotes (int track, int first, int count);

    juce::Random random;                                // the random and reset commands' draws

    //==============================================================================
    // MIDI learn, soft takeover and MIDI profiles (message thread; the audio
    // thread reaches the table only through handleMidiInput, which writes
    // its atomics). ProcessorMidiLearn.cpp, MidiProfiles.cpp.

    void armMidiLearn (int slot);                       // 0..111, anything else disarms
    void clearMidiLearn (int slot);                     // unbinds; always disarms
    int findLearnSlot (const juce::String& control) const;
    int armMidiLearnForControl (const juce::String& control);  // -1: every named slot taken
    void clearMidiLearnForControl (const juce::String& control);
    juce::String getLearnControlName (int slot) const;
    bool softTakeover (int slot, const juce::String& name, float incoming, float target);
    void setPickupTarget (int slot, float value);

    /** Replaces the whole table from the MIDILEARN children of root. */
    void applyMidiLearnXml (const juce::XmlElement& root);
    void reloadMidiLearn();
    void saveMidiLearn();

    /** Timer step: profile choice, saving, then slots 0..15. */
    void applyLearnedControls();

    bool loadMidiProfile (const juce::String& name);
    bool saveMidiProfile (const juce::String& name, const juce::String& device);
    bool deleteMidiProfile (const juce::String& name);
    void autoSelectMidiProfile();

    MidiLearnTable midiLearn;

    // The panel's all-tracks switches that learned encoders follow: the
    // ALL TRACKS toggle, the held FUNCTION key, and the time a learned move
    // used FUNCTION (ms, 0 none), after which the panel lets FUNCTION go.
    std::atomic<uint8_t> allTracks { 0 };
    std::atomic<uint8_t> functionHeld { 0 };
    std::atomic<int> learnedFunctionTime { 0 };

    //==============================================================================
    // Song, chain and transport, then undo and redo (message thread;
    // ProcessorSong.cpp, ProcessorUndo.cpp). The audio thread sees the song
    // only through liveMode, livePlaying, songTranspose and the sequencer's
    // segment length, song cue and pattern slots.

    void advanceSong();                                 // timer step
    void advanceChain();                                // timer step
    void appendChainPattern (int pattern);
    void clearChain();
    void setLiveMode (bool on);                         // "SONG MODE" / "PATT MODE"
    void setLivePlaying (bool play);                    // the song's transport; stop while stopped rewinds
    void setPlaying (bool play);                        // the instrument's play and stop

    SongState song;
    std::atomic<bool> liveMode { false };
    std::atomic<bool> livePlaying { false };

    /** Set by the panels after they edited song rows, the song length or the
        cursor in place; the song's next timer step takes it once and plays
        on from the edited rows (advanceSong). */
    std::atomic<bool> songChanged { false };

    /** The song's timer step for songChanged: the cursor (row kept) loses
        its halted and ended state, a repeat count no larger than the row's
        own, and a next row prepared from the old rows. Returns false while a
        prepared pattern is still being handed back (try again next tick). */
    bool followSongEdit();
    bool songRestartPending = false;    // the cursor's row starts at the next boundary

    /** Marks a user edit at ms (0 or more; returns 0), or now when ms is
        negative (returns the time). */
    double markEdited (double ms);

    /** Timer step, last: a marked difference becomes one undo step once the
        edits rest 350 ms (and within 2000 ms of the mark); any other
        difference moves the baseline. nowMs < 0: the present time. */
    void checkpointUndo (double nowMs);
    void captureUndoSnapshot (UndoSnapshot& out);
    std::unique_ptr<UndoSnapshot> captureUndoSnapshotOf (int pattern);
    void pushUndo();
    void flushPendingUndo();
    void undo();
    void redo();
    void restoreUndoSnapshot (const UndoSnapshot& s);
    /** Undo and redo alike: restores the newest entry of from and pushes the
        present state of its pattern onto to. */
    void swapUndoStep (std::deque<std::unique_ptr<UndoSnapshot>>& from,
                       std::deque<std::unique_ptr<UndoSnapshot>>& to);

    // The bank-entry hooks: the step of a direct bank edit, and the new baseline after it.
    void recordBankEntryUndo (int pattern);
    void retakeUndoBaseline();

    UndoHistory undoHistory;

    //==============================================================================
    // Presets and preset packs (message thread). ProcessorPresets.cpp; the
    // library functions without a processor are in PresetLibrary.h and
    // PresetPacks.h. Every name goes through the legal-file-name rule and
    // stays inside the Presets folder.

    bool savePreset (const juce::String& name);         // false: no state, bad name or failed write (old file kept)
    bool loadPresetFile (const juce::File& file, bool resetSequencer);
    bool loadPreset (const juce::String& name, bool resetSequencer);
    bool reloadCurrentPreset();                         // keeps pattern position, learn, shortcuts, panel position
    void resetToDefaults();
    bool renamePreset (const juce::String& oldName, const juce::String& newName);
    void writeLastPreset (const juce::File& file);      // ".dernier"
    bool loadLastPreset();
    void recallLastPresetOnce();                        // the standalone's first editor
    PackImportResult importPresetPack (const juce::File& pack);

    juce::String currentPresetName;                     // empty when none
    juce::File currentPresetFile;                       // none when no preset is current
    bool lastPresetRecalled = false;

private:
    /** The main output, and in the plug-in the six per-track outputs. */
    static BusesProperties makeBuses();

    void bindTracks();
    void bindParamSlots();
    void installCrochets();
    void releaseCrochets();

    // Audio callback helpers.
    void readPlayHead (juce::AudioPlayHead* head, PlayHeadInfo& info, bool& hasPlayHead) noexcept;

    /** While Link sync is on in the standalone: captures the session, arms
        and starts the transport on a bar line, and returns teteLink; else the
        host's play head. Sets the sequencer's linkDriven. */
    juce::AudioPlayHead* followAbletonLink (int numSamples) noexcept;
    void publishSwitchValues (const Motif& pattern) noexcept;
    void renderStretch (float* left, float* right, float* const* trackLeft, float* const* trackRight,
                        bool perTrack, int offset, int n) noexcept;
    void recordTouchedLocks (int track, int stepIndex) noexcept;
    void startSlides (int track, const StepEvent& event, const Motif& pattern) noexcept;

    const std::atomic<float>* seqOnRaw = nullptr;
    const std::atomic<float>* seqBpmRaw = nullptr;

    // Switch completion: the handed-back copy of the outgoing pattern, with
    // the present knob values, goes into its bank entry.
    void storeOutgoing (int pattern, Motif& handedBack);
    void settleSwitches();
    void queuePatternSwitch (int pattern);

    template <typename Change>
    void runPatternEdit (Change&& change);

    int strayHandBackOwner = -1;                 // pattern a late handed-back copy belongs to; -1 none, -2 awaited but superseded
    int storedWhileHandedBack = -1;              // outgoing pattern stored while its copy was on the way back

    // State XML steps of the parts that bring their own tables (song,
    // MIDI learn, key learn, undo, instance link); each is a no-op until its
    // table exists. StateXml.cpp.
    void writeSongXml (juce::XmlElement& root) const;
    void readSongXml (const juce::XmlElement& state);
    void writeMidiLearnXml (juce::XmlElement& root) const;
    void readMidiLearnXml (const juce::XmlElement& state);
    void writeKeyLearnXml (juce::XmlElement& root) const;
    void readKeyLearnXml (const juce::XmlElement& state);
    void clearUndoHistory();
    bool instanceLinkOn() const;
    void applyInstanceLinkFlag (bool on);
    void applyAbletonSyncFlag (bool on);

    /** The live recorder's working copy of the playing pattern: a Motif is
        too large for the stack, so it is allocated once. */
    std::unique_ptr<Motif> workingCopy;

    /** The size of the last host state, so the next one is written into a
        stream sized for it at once. */
    size_t stateSizeHint = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZantoAudioProcessor)
};

} // namespace zanto

#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

namespace zanto
{

/** The instance link: keeps the running instances on one computer
    (standalone programs and plug-in instances, in any mix) on the same
    pattern, transport and tempo.

    A running link owns a UDP socket bound to 127.0.0.1 only, on a port the
    system picks, and announces that port in a port file in the Link folder
    ("<pid>-<instance id>.port", holding the port in decimal). To send, it
    writes one text datagram to every live peer listed there; its thread
    ("ZANTO link") takes datagrams in. A datagram is five blank-separated
    ASCII fields:

        ZEDIVAVAVAD 1 <PAT|PLAY|STOP|BPM> <value> <sender's instance id>

    A receiver is no stricter than that: it reads the first 255 bytes of a
    datagram, splits them at blanks and ignores fields past the fifth. It
    drops a datagram with fewer than five fields, another magic, a version
    that does not read as the integer 1, an unknown command, a fifth field
    equal to its own id, a PAT below 0 or that reads as no integer, and a
    BPM that reads as no number above 0. What it takes is limited to what
    the instrument holds: PAT to pattern 127, the tempo by its parameter's
    range (pollLinks), a start time beyond two seconds by the sequencer.
    Any process on this machine may send the link values, so none gets
    through unlimited.

    Threads:
    - message thread: start, stop, the senders, and taking the pending values
      (exchange with their "none" value, so each is applied once);
    - link thread: run; it writes the pending atomics and calls the transport
      callback, which must only write atomics. The callback is set before the
      first start and not changed while the link runs.
    The audio thread never touches the link. */
class PatternLink : public juce::Thread
{
public:
    using TransportCallback = std::function<void (bool playing, juce::int64 startNs)>;

    PatternLink();

    /** Stops like stop when running. */
    ~PatternLink() override;

    /** True at once when already running. Otherwise binds a new socket to an
        ephemeral port on 127.0.0.1 (false, and nothing written, when that
        fails), takes a new instance id, writes the port file and starts the
        thread. */
    bool start();

    /** Nothing when not running. Joins the thread before the socket is shut
        down and freed, then deletes the port file. */
    void stop();

    bool isRunning() const noexcept { return port > 0; }

    /** Senders: each returns the number of peers written to, 0 when not
        running. */
    int sendPattern (int index);
    int sendTransport (bool playing, juce::int64 startNs);
    int sendTempo (double bpm);
    int broadcast (const juce::String& command, const juce::String& value);

    /** <user application data>/"Application Support"/"Brevane Audio"/"Link". */
    static juce::File linkFolder();

    /** False for ids below 1, else whether that process still runs. */
    static bool isProcessAlive (int pid);

    /** The receive loop. */
    void run() override;

    int getPort() const noexcept { return port; }
    juce::String getInstanceId() const { return instanceId; }
    juce::File getPortFile() const { return portFile; }

    //==============================================================================
    /** One accepted datagram. */
    enum class Command
    {
        none,   // dropped
        pat,
        play,
        stop,
        bpm
    };

    struct Message
    {
        Command command = Command::none;
        int pattern = -1;           // PAT: 0..127
        juce::int64 startNs = 0;    // PLAY: 0 for "now"
        double bpm = -1.0;          // BPM: above 0, at most 1e6
    };

    /** Reads one datagram of `size` bytes (only the first 255 count);
        ownId is this link's instance id (null or empty: none). Never
        allocates. */
    static Message parseDatagram (const char* bytes, int size, const char* ownId) noexcept;

    static constexpr int kMaxDatagramBytes = 255;
    static constexpr int kWaitMs = 100;          // the thread sees an exit request at least this often
    static constexpr int kStopWaitMs = 1000;

    TransportCallback transportCallback;

    std::atomic<int> pendingPattern { -1 };          // last PAT received, -1 none
    std::atomic<int> pendingPlay { -1 };             // 1 PLAY, 0 STOP, -1 none
    std::atomic<juce::int64> pendingStart { 0 };     // start time of the last PLAY in ns, 0 none
    std::atomic<double> pendingTempo { -1.0 };       // last BPM received, -1 none

    // What the thread did with what it read (for diagnostics and tests).
    std::atomic<juce::uint32> acceptedDatagrams { 0 };
    std::atomic<juce::uint32> droppedDatagrams { 0 };

private:
    void apply (const Message& message);
    void handleDatagram (const char* bytes, int size);

    // The socket exists while the link runs. The thread reads it; only the
    // message thread creates and frees it, before the thread starts and
    // after it has ended.
    std::unique_ptr<juce::DatagramSocket> socket;
    int port = 0;                   // 0: not running
    juce::String instanceId;
    char ownId[20] {};              // the id as the thread compares it, set before the thread starts
    juce::File portFile;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternLink)
};

} // namespace zanto

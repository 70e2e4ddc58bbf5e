// The instance link between running instances: port files in the Link
// folder, datagrams on 127.0.0.1, the receive thread and the liveness test of
// other processes. Every test has a Link folder of its own (ScopedLinkHome).

#include "LinkTestSupport.h"
#include "LockCounter.h"
#include "ProcessorRig.h"

#include "processor/PatternLink.h"
#include "processor/ProcessLiveness.h"

#include "support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace zanto::test
{
namespace
{
constexpr const char* kPeerId = "1f2e3d4c5b6a7980";

class PatternLinkTest : public ::testing::Test
{
protected:
    ScopedLinkHome scopedHome;
};

juce::Array<juce::File> portFiles()
{
    return PatternLink::linkFolder().findChildFiles (juce::File::findFiles, false, "*.port");
}

/** The local address of the UDP socket bound to `port`, as /proc/net/udp
    writes it ("0100007F" is 127.0.0.1), empty when there is none. */
std::string boundAddressOf (int port)
{
    std::ifstream table ("/proc/net/udp");
    std::string line;
    std::getline (table, line); // header

    while (std::getline (table, line))
    {
        char local[64] {};

        if (std::sscanf (line.c_str(), " %*d: %63s", local) != 1)
            continue;

        const std::string entry (local);
        const auto colon = entry.find (':');

        if (colon != std::string::npos && std::stoi (entry.substr (colon + 1), nullptr, 16) == port)
            return entry.substr (0, colon);
    }

    return {};
}

struct TransportLog
{
    std::atomic<int> calls { 0 };
    std::atomic<bool> playing { false };
    std::atomic<juce::int64> start { -1 };

    PatternLink::TransportCallback callback()
    {
        return [this] (bool play, juce::int64 startNs)
        {
            playing.store (play);
            start.store (startNs);
            calls.fetch_add (1);
        };
    }
};

bool pendingUntouched (const PatternLink& link)
{
    return link.pendingPattern.load() == -1 && link.pendingPlay.load() == -1
        && link.pendingStart.load() == 0 && link.pendingTempo.load() == -1.0;
}
} // namespace

//==============================================================================
TEST (ProcessLiveness, TellsRunningProcessesFromEndedOnes)
{
    EXPECT_EQ (ProcessLiveness::currentProcessId(), (int) ::getpid());
    EXPECT_TRUE (ProcessLiveness::isAlive (ProcessLiveness::currentProcessId()));
    EXPECT_FALSE (ProcessLiveness::isAlive (0));
    EXPECT_FALSE (ProcessLiveness::isAlive (-1));

    const int dead = deadProcessId();
    ASSERT_GT (dead, 0);
    EXPECT_FALSE (ProcessLiveness::isAlive (dead));

    // A child that has ended but is not reaped yet is a zombie: not running.
    pid_t child = 0;
    char program[] = "/bin/true";
    char* argv[] = { program, nullptr };
    ASSERT_EQ (::posix_spawn (&child, program, nullptr, nullptr, argv, environ), 0);
    siginfo_t info {};
    ASSERT_EQ (::waitid (P_PID, (id_t) child, &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE (ProcessLiveness::isAlive ((int) child));
    int status = 0;
    ::waitpid (child, &status, 0);
}

TEST_F (PatternLinkTest, PortFileAppearsAndVanishesWithTheLink)
{
    PatternLink link;
    EXPECT_FALSE (link.isRunning());
    EXPECT_EQ (portFiles().size(), 0);

    ASSERT_TRUE (link.start());
    ASSERT_TRUE (link.isRunning());
    EXPECT_TRUE (link.isThreadRunning());
    EXPECT_EQ (link.getThreadName(), "ZANTO link");

    const auto id = link.getInstanceId();
    EXPECT_TRUE (id.isNotEmpty() && id.length() <= 16 && id.containsOnly ("0123456789abcdef") && ! id.startsWith ("0"));

    // "<pid>-<id>.port" holding the port in decimal, nothing else.
    const auto files = portFiles();
    ASSERT_EQ (files.size(), 1);
    EXPECT_EQ (files[0], link.getPortFile());
    EXPECT_EQ (files[0].getFileName(), juce::String (::getpid()) + "-" + id + ".port");
    EXPECT_EQ (files[0].loadFileAsString(), juce::String (link.getPort()));
    EXPECT_EQ (files[0].getSize(), (juce::int64) juce::String (link.getPort()).length());

    // Reachable from this machine only.
    EXPECT_EQ (boundAddressOf (link.getPort()), "0100007F");

    EXPECT_TRUE (link.start()); // already running: nothing changes
    EXPECT_EQ (link.getInstanceId(), id);

    link.stop();
    EXPECT_FALSE (link.isRunning());
    EXPECT_FALSE (link.isThreadRunning());
    EXPECT_EQ (link.getPort(), 0);
    EXPECT_EQ (portFiles().size(), 0);

    // A second start: a new id and a new port file.
    ASSERT_TRUE (link.start());
    EXPECT_NE (link.getInstanceId(), id);
    ASSERT_EQ (portFiles().size(), 1);
    EXPECT_TRUE (portFiles()[0].getFileName().contains (link.getInstanceId()));

    {
        PatternLink other;
        ASSERT_TRUE (other.start());
        EXPECT_EQ (portFiles().size(), 2);
    } // the destructor stops it

    EXPECT_EQ (portFiles().size(), 1);
}

TEST_F (PatternLinkTest, TwoLinksExchangeEveryCommandAndIgnoreTheirOwnDatagrams)
{
    PatternLink a, b;
    TransportLog aLog, bLog;
    a.transportCallback = aLog.callback();
    b.transportCallback = bLog.callback();
    ASSERT_TRUE (a.start());
    ASSERT_TRUE (b.start());

    EXPECT_EQ (a.sendPattern (5), 1); // b is the only peer; a skips its own port file
    ASSERT_TRUE (waitUntil ([&] { return b.pendingPattern.load() == 5; }));

    EXPECT_EQ (a.sendTransport (true, 123456789012345), 1);
    ASSERT_TRUE (waitUntil ([&] { return bLog.calls.load() == 1; }));
    EXPECT_TRUE (bLog.playing.load());
    EXPECT_EQ (bLog.start.load(), 123456789012345);
    EXPECT_EQ (b.pendingPlay.load(), 1);
    EXPECT_EQ (b.pendingStart.load(), 123456789012345);

    // No start time ("0"): start at once.
    EXPECT_EQ (a.sendTransport (true, -7), 1);
    ASSERT_TRUE (waitUntil ([&] { return bLog.calls.load() == 2; }));
    EXPECT_EQ (bLog.start.load(), 0);
    EXPECT_EQ (b.pendingStart.load(), 0);

    EXPECT_EQ (a.sendTransport (false, 99), 1);
    ASSERT_TRUE (waitUntil ([&] { return bLog.calls.load() == 3; }));
    EXPECT_FALSE (bLog.playing.load());
    EXPECT_EQ (b.pendingPlay.load(), 0);
    EXPECT_EQ (b.pendingStart.load(), 0);

    EXPECT_EQ (b.sendTempo (121.5), 1);
    ASSERT_TRUE (waitUntil ([&] { return a.pendingTempo.load() == 121.5; }));

    // Each side took exactly what the other sent, nothing of its own.
    EXPECT_EQ (b.acceptedDatagrams.load(), 4u);
    EXPECT_EQ (a.acceptedDatagrams.load(), 1u);
    EXPECT_EQ (aLog.calls.load(), 0);
    EXPECT_EQ (a.pendingPattern.load(), -1);

    // A datagram that carries a's own id is a's own echo: dropped.
    RawPeer raw;
    raw.send (a.getPort(), "ZEDIVAVAVAD 1 PAT 9 " + a.getInstanceId());
    ASSERT_TRUE (waitUntil ([&] { return a.droppedDatagrams.load() == 1; }));
    EXPECT_EQ (a.pendingPattern.load(), -1);
}

TEST_F (PatternLinkTest, DatagramsAreWrittenInTheExactWireFormat)
{
    PatternLink link;
    ASSERT_TRUE (link.start());

    // A listening socket announced like a peer of this process.
    RawPeer listener;
    ASSERT_GT (listener.port, 0);
    PatternLink::linkFolder().getChildFile (juce::String (::getpid()) + "-abc.port").replaceWithText (juce::String (listener.port));

    const auto id = link.getInstanceId();
    const struct { std::function<int()> send; juce::String expected; } cases[] = {
        { [&] { return link.sendPattern (5); },                "ZEDIVAVAVAD 1 PAT 5 " + id },
        { [&] { return link.sendPattern (300); },              "ZEDIVAVAVAD 1 PAT 127 " + id },
        { [&] { return link.sendTransport (true, 42); },       "ZEDIVAVAVAD 1 PLAY 42 " + id },
        { [&] { return link.sendTransport (true, 0); },        "ZEDIVAVAVAD 1 PLAY 0 " + id },
        { [&] { return link.sendTransport (false, 42); },      "ZEDIVAVAVAD 1 STOP 0 " + id },
        { [&] { return link.sendTempo (120.0); },              "ZEDIVAVAVAD 1 BPM 120.00 " + id },
        { [&] { return link.sendTempo (121.5); },              "ZEDIVAVAVAD 1 BPM 121.50 " + id },
        { [&] { return link.sendTempo (99.999); },             "ZEDIVAVAVAD 1 BPM 100.00 " + id },
        { [&] { return link.sendTempo (20.05); },              "ZEDIVAVAVAD 1 BPM 20.05 " + id },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.send(), 1) << c.expected;
        EXPECT_EQ (listener.receive (2000), c.expected);
    }

    // Values no receiver would take are not sent at all.
    EXPECT_EQ (link.sendTempo (std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ (link.sendTempo (-3.0), 0);
    EXPECT_EQ (listener.receive (50), juce::String());

    link.stop();
    EXPECT_EQ (link.sendPattern (1), 0); // not running
}

TEST_F (PatternLinkTest, StalePortFilesAreDeletedAndNeverWrittenTo)
{
    PatternLink a, b;
    ASSERT_TRUE (a.start());
    ASSERT_TRUE (b.start());

    // Each stale file names the port of a listening socket, so a datagram
    // sent to it would show.
    RawPeer trap;
    const auto folder = PatternLink::linkFolder();
    const int dead = deadProcessId();
    ASSERT_GT (dead, 0);

    const juce::StringArray staleNames {
        juce::String (dead) + "-deadbeef.port",   // a process that has ended
        "0-abc.port",                             // no process id
        "-abc.port",
        "notanumber-abc.port",                    // a non-numeric id
        "12ab-abc.port",
    };

    for (const auto& name : staleNames)
        folder.getChildFile (name).replaceWithText (juce::String (trap.port));

    // Live, but holding no usable port: skipped, kept.
    const auto self = juce::String (::getpid());
    const juce::StringArray oddNames { self + "-empty.port", self + "-text.port", self + "-zero.port", self + "-big.port" };
    const juce::StringArray oddContents { "", "port", "0", "70000" };

    for (int i = 0; i < oddNames.size(); ++i)
        folder.getChildFile (oddNames[i]).replaceWithText (oddContents[i]);

    EXPECT_EQ (a.sendPattern (3), 1); // b only
    ASSERT_TRUE (waitUntil ([&] { return b.pendingPattern.load() == 3; }));
    EXPECT_EQ (trap.receive (100), juce::String());

    for (const auto& name : staleNames)
        EXPECT_FALSE (folder.getChildFile (name).exists()) << name;

    for (const auto& name : oddNames)
        EXPECT_TRUE (folder.getChildFile (name).exists()) << name;

    EXPECT_TRUE (a.getPortFile().existsAsFile());
    EXPECT_TRUE (b.getPortFile().existsAsFile());
}

TEST_F (PatternLinkTest, MalformedDatagramsAreDroppedAndChangeNothing)
{
    PatternLink link;
    TransportLog log;
    link.transportCallback = log.callback();
    ASSERT_TRUE (link.start());

    const juce::String id (kPeerId);
    const std::string ownId = link.getInstanceId().toStdString();
    const std::string longJunk (300, 'a');

    const struct { const char* name; std::string bytes; } cases[] = {
        { "wrong magic",            "ZEDIVAVAVAX 1 PAT 5 1f2e" },
        { "magic in lower case",    "zedivavavad 1 PAT 5 1f2e" },
        { "version 2",              "ZEDIVAVAVAD 2 PAT 5 1f2e" },
        { "version 01",             "ZEDIVAVAVAD 01 PAT 5 1f2e" },
        { "version 1.0",            "ZEDIVAVAVAD 1.0 PAT 5 1f2e" },
        { "four fields",            "ZEDIVAVAVAD 1 PAT 5" },
        { "six fields",             "ZEDIVAVAVAD 1 PAT 5 1f2e 7" },
        { "two blanks",             "ZEDIVAVAVAD 1  PAT 5 1f2e" },
        { "leading blank",          " ZEDIVAVAVAD 1 PAT 5 1f2e" },
        { "trailing blank",         "ZEDIVAVAVAD 1 PAT 5 1f2e " },
        { "tabs",                   "ZEDIVAVAVAD\t1\tPAT\t5\t1f2e" },
        { "line end",               "ZEDIVAVAVAD 1 PAT 5 1f2e\n" },
        { "unknown command",        "ZEDIVAVAVAD 1 PAUSE 0 1f2e" },
        { "command in lower case",  "ZEDIVAVAVAD 1 pat 5 1f2e" },
        { "PAT -4",                 "ZEDIVAVAVAD 1 PAT -4 1f2e" },
        { "PAT 128",                "ZEDIVAVAVAD 1 PAT 128 1f2e" },
        { "PAT 5x",                 "ZEDIVAVAVAD 1 PAT 5x 1f2e" },
        { "PAT 1e2",                "ZEDIVAVAVAD 1 PAT 1e2 1f2e" },
        { "PAT 0005",               "ZEDIVAVAVAD 1 PAT 0005 1f2e" },
        { "PLAY -1",                "ZEDIVAVAVAD 1 PLAY -1 1f2e" },
        { "PLAY 12a",               "ZEDIVAVAVAD 1 PLAY 12a 1f2e" },
        { "PLAY past int64",        "ZEDIVAVAVAD 1 PLAY 9223372036854775808 1f2e" },
        { "PLAY 20 digits",         "ZEDIVAVAVAD 1 PLAY 12345678901234567890 1f2e" },
        { "STOP 1",                 "ZEDIVAVAVAD 1 STOP 1 1f2e" },
        { "BPM without decimals",   "ZEDIVAVAVAD 1 BPM 120 1f2e" },
        { "BPM one decimal",        "ZEDIVAVAVAD 1 BPM 120.5 1f2e" },
        { "BPM three decimals",     "ZEDIVAVAVAD 1 BPM 120.500 1f2e" },
        { "BPM 0.00",               "ZEDIVAVAVAD 1 BPM 0.00 1f2e" },
        { "BPM negative",           "ZEDIVAVAVAD 1 BPM -120.00 1f2e" },
        { "BPM 1000.00",            "ZEDIVAVAVAD 1 BPM 1000.00 1f2e" },
        { "BPM nan",                "ZEDIVAVAVAD 1 BPM nan 1f2e" },
        { "BPM inf",                "ZEDIVAVAVAD 1 BPM inf 1f2e" },
        { "BPM comma",              "ZEDIVAVAVAD 1 BPM 120,50 1f2e" },
        { "BPM exponent",           "ZEDIVAVAVAD 1 BPM 1e2.00 1f2e" },
        { "id in upper case",       "ZEDIVAVAVAD 1 PAT 5 1F2E" },
        { "id of 17 digits",        "ZEDIVAVAVAD 1 PAT 5 1f2e3d4c5b6a79801" },
        { "id not hex",             "ZEDIVAVAVAD 1 PAT 5 xyz" },
        { "own id",                 "ZEDIVAVAVAD 1 PAT 5 " + ownId },
        { "NUL inside",             std::string ("ZEDIVAVAVAD 1 PAT 5\0 1f2e", 25) },
        { "byte above ASCII",       "ZEDIVAVAVAD 1 PAT 5 1f2\xc3\xa9" },
        { "over-long",              "ZEDIVAVAVAD 1 PAT 5 " + longJunk },
        { "binary",                 std::string (200, '\xff') },
    };

    // The parser alone, case by case.
    for (const auto& c : cases)
        EXPECT_EQ (PatternLink::parseDatagram (c.bytes.data(), (int) c.bytes.size(), ownId.c_str()).command,
                   PatternLink::Command::none) << c.name;

    // And through the socket: every one is read and dropped.
    RawPeer raw;
    raw.send (link.getPort(), "", 0); // an empty datagram is not even counted

    for (const auto& c : cases)
        raw.send (link.getPort(), c.bytes.data(), (int) c.bytes.size());

    const auto expected = (juce::uint32) std::size (cases);
    ASSERT_TRUE (waitUntil ([&] { return link.droppedDatagrams.load() == expected; }))
        << link.droppedDatagrams.load() << " of " << expected << " read";
    EXPECT_EQ (link.acceptedDatagrams.load(), 0u);
    EXPECT_TRUE (pendingUntouched (link));
    EXPECT_EQ (log.calls.load(), 0);

    // The link still takes what is well formed.
    raw.send (link.getPort(), "ZEDIVAVAVAD 1 PAT 0 " + id);
    ASSERT_TRUE (waitUntil ([&] { return link.pendingPattern.load() == 0; }));
    raw.send (link.getPort(), "ZEDIVAVAVAD 1 BPM 999.99 " + id);
    ASSERT_TRUE (waitUntil ([&] { return link.pendingTempo.load() == 999.99; }));
}

TEST_F (PatternLinkTest, AFloodOfJunkChangesNothingAndTheLinkStaysResponsive)
{
    PatternLink link;
    TransportLog log;
    link.transportCallback = log.callback();
    ASSERT_TRUE (link.start());

    RawPeer raw;
    juce::Random random (20261221);
    const std::string prefixes[] = { "ZEDIVAVAVAD", "ZEDIVAVAVAD 1", "ZEDIVAVAVAD 1 PAT", "ZEDIVAVAVAD 1 BPM 1", "ZEDIVAVAVAD 2 PLAY 0 1f" };
    constexpr int kBatches = 100, kPerBatch = 40;
    char bytes[400];

    // Paced in batches, so the socket's buffer never overflows and every
    // datagram is read: the count says so.
    for (int batch = 0; batch < kBatches; ++batch)
    {
        for (int i = 0; i < kPerBatch; ++i)
        {
            const auto& prefix = prefixes[(size_t) random.nextInt ((int) std::size (prefixes))];
            const int size = 1 + random.nextInt ((int) sizeof (bytes) - 1);
            const bool structured = random.nextBool();

            for (int k = 0; k < size; ++k)
                bytes[k] = structured && k < (int) prefix.size() ? prefix[(size_t) k] : (char) random.nextInt (256);

            raw.send (link.getPort(), bytes, size);
        }

        const auto target = (juce::uint32) ((batch + 1) * kPerBatch);
        ASSERT_TRUE (waitUntil ([&] { return link.droppedDatagrams.load() + link.acceptedDatagrams.load() >= target; }))
            << "batch " << batch;
    }

    EXPECT_EQ (link.acceptedDatagrams.load(), 0u);
    EXPECT_TRUE (pendingUntouched (link));
    EXPECT_EQ (log.calls.load(), 0);

    raw.send (link.getPort(), juce::String ("ZEDIVAVAVAD 1 STOP 0 ") + kPeerId);
    ASSERT_TRUE (waitUntil ([&] { return log.calls.load() == 1; }, 1000));

    // Stopping joins the thread at once (the wake-up datagram), well inside its bound.
    const auto before = juce::Time::getMillisecondCounterHiRes();
    link.stop();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - before, (double) PatternLink::kStopWaitMs);
    EXPECT_FALSE (link.isThreadRunning());
}

TEST_F (PatternLinkTest, StartsAndStopsWhileDatagramsKeepArriving)
{
    // The socket changes hands between the message thread and the link
    // thread at every start and stop; a sender keeps writing to whatever port
    // is current, and to ports that have just closed.
    PatternLink link;
    std::atomic<int> port { 0 };
    std::atomic<bool> done { false };

    std::thread sender ([&]
    {
        RawPeer raw;
        const juce::String text = juce::String ("ZEDIVAVAVAD 1 PAT 7 ") + kPeerId;

        while (! done.load())
            if (const int p = port.load(); p > 0)
                raw.send (p, text);
    });

    for (int round = 0; round < 20; ++round)
    {
        ASSERT_TRUE (link.start());
        port.store (link.getPort());
        juce::Thread::sleep (3);
        link.stop();

        EXPECT_FALSE (link.isThreadRunning());
        EXPECT_EQ (portFiles().size(), 0);
    }

    done.store (true);
    sender.join();
    EXPECT_GT (link.acceptedDatagrams.load(), 0u);
    EXPECT_EQ (link.pendingPattern.load(), 7);
}

//==============================================================================
// Two instruments.

namespace
{
/** A prepared processor with its instance link on; the timer is ticked by
    the test. */
struct LinkedInstrument
{
    explicit LinkedInstrument (juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_Undefined)
        : rig (wrapper)
    {
        rig.prepare (256);
        started = rig.processor->setLinkEnabled (true);
    }

    ZantoAudioProcessor& p() { return *rig.processor; }

    /** One timer tick, then the time until the next. */
    void tick()
    {
        p().timerCallback();
        juce::Thread::sleep (30);
    }

    ProcessorRig rig;
    bool started = false;
};
} // namespace

TEST_F (PatternLinkTest, TwoInstrumentsFollowEachOthersPatternAndTempoWithoutEcho)
{
    LinkedInstrument a, b;
    ASSERT_TRUE (a.started && b.started);
    EXPECT_TRUE (a.p().instanceLinkEnabled);
    EXPECT_EQ (portFiles().size(), 2);

    // Pattern 5 on one: the other selects it within two ticks.
    a.rig.setParameter ("pattern_select", 5.0f);
    a.tick();
    b.tick(); // takes it
    EXPECT_EQ (b.rig.rawValue ("pattern_select"), 5.0f);
    b.tick(); // switches to it
    EXPECT_EQ (b.p().currentPattern.load(), 5);

    // A tempo of 121.5.
    a.rig.setParameter ("seq_bpm", 121.5f);
    a.tick();
    b.tick();
    EXPECT_FLOAT_EQ (b.rig.rawValue ("seq_bpm"), 121.5f);

    // What b took, b does not send back.
    for (int i = 0; i < 3; ++i)
    {
        b.tick();
        a.tick();
    }

    EXPECT_EQ (a.p().patternLink.acceptedDatagrams.load(), 0u);
    EXPECT_EQ (a.rig.rawValue ("pattern_select"), 5.0f);

    // b's own change goes the other way.
    b.rig.setParameter ("pattern_select", 9.0f);
    b.tick();
    a.tick();
    EXPECT_EQ (a.rig.rawValue ("pattern_select"), 9.0f);
    EXPECT_EQ (a.p().patternLink.acceptedDatagrams.load(), 1u);

    // A tempo beyond the range of "seq_bpm" ends at its limit, on both.
    PatternLink other;
    ASSERT_TRUE (other.start());
    EXPECT_EQ (other.sendTempo (400.0), 2);
    juce::Thread::sleep (30);
    a.tick();
    b.tick();
    EXPECT_FLOAT_EQ (a.rig.rawValue ("seq_bpm"), 300.0f);
    EXPECT_FLOAT_EQ (b.rig.rawValue ("seq_bpm"), 300.0f);
    EXPECT_EQ (other.acceptedDatagrams.load(), 0u); // neither echoed it

    // Switching off removes the port file; the destructor does it too.
    EXPECT_TRUE (a.p().setLinkEnabled (false));
    EXPECT_FALSE (a.p().patternLink.isRunning());
    EXPECT_EQ (portFiles().size(), 2);
    b.rig.processor.reset();
    EXPECT_EQ (portFiles().size(), 1);
}

TEST_F (PatternLinkTest, PlayAndStopDriveTheTransportUnlessAHostDoes)
{
    const struct { const char* name; juce::AudioProcessor::WrapperType wrapper; bool follows; } cases[] = {
        { "standalone", juce::AudioProcessor::wrapperType_Standalone, true },
        { "no wrapper", juce::AudioProcessor::wrapperType_Undefined, true },
        { "VST3 plug-in", juce::AudioProcessor::wrapperType_VST3, false },
    };

    // The transport senders of the song player and the panel go through the
    // instrument's own link; a never hears its own messages.
    LinkedInstrument a;
    ASSERT_TRUE (a.started);
    auto& sender = a.p().patternLink;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LinkedInstrument b (c.wrapper);
        ASSERT_TRUE (b.started);
        auto& seq = b.p().sequencer;

        EXPECT_EQ (sender.sendTransport (true, 987654321), 1);
        ASSERT_TRUE (waitUntil ([&] { return b.p().patternLink.pendingPlay.load() == 1; }));
        EXPECT_EQ (seq.internalPlaying.load(), c.follows);
        EXPECT_EQ (seq.startTimeNs.load(), c.follows ? 987654321 : 0);

        // PLAY with no start time starts at once.
        seq.startTimeNs.store (0);
        EXPECT_EQ (sender.sendTransport (true, 0), 1);
        ASSERT_TRUE (waitUntil ([&] { return b.p().patternLink.acceptedDatagrams.load() == 2; }));
        EXPECT_EQ (seq.startTimeNs.load(), 0);

        EXPECT_EQ (sender.sendTransport (false, 0), 1);
        ASSERT_TRUE (waitUntil ([&] { return b.p().patternLink.pendingPlay.load() == 0; }));
        EXPECT_FALSE (seq.internalPlaying.load());
        EXPECT_EQ (seq.startTimeNs.load(), 0);

        // The timer takes the transport message once and echoes nothing.
        const auto before = sender.acceptedDatagrams.load();
        b.tick();
        b.tick();
        EXPECT_EQ (b.p().patternLink.pendingPlay.load(), -1);
        EXPECT_EQ (sender.acceptedDatagrams.load(), before);
    }

    EXPECT_EQ (sender.acceptedDatagrams.load(), 0u);
    EXPECT_FALSE (a.p().sequencer.internalPlaying.load());
}

TEST_F (PatternLinkTest, AJunkFloodNeitherChangesTheInstrumentNorReachesItsAudioThread)
{
    LinkedInstrument b;
    ASSERT_TRUE (b.started);
    b.rig.setParameter ("pattern_select", 3.0f);
    b.rig.setParameter ("seq_bpm", 97.0f);
    b.tick();

    std::atomic<bool> done { false };
    std::atomic<int> sent { 0 };
    const int port = b.p().patternLink.getPort();

    std::thread flood ([&]
    {
        RawPeer raw;
        juce::Random random (7);
        char bytes[300];

        while (! done.load())
        {
            const int size = 1 + random.nextInt ((int) sizeof (bytes) - 1);

            for (int k = 0; k < size; ++k)
                bytes[k] = (char) random.nextInt (256);

            std::memcpy (bytes, "ZEDIVAVAVAD 1 ", (size_t) juce::jmin (size, 14));
            raw.send (port, bytes, size);
            sent.fetch_add (1);
        }
    });

    // The audio thread never touches the link: blocks rendered meanwhile
    // neither allocate nor lock.
    for (int block = 0; block < 200; ++block)
    {
        AllocationCounter allocations;
        LockCounter locks;
        b.rig.processBlock();
        EXPECT_EQ (allocations.allocations(), 0u);
        EXPECT_EQ (locks.locks(), 0u);

        if (block % 20 == 0)
            b.p().timerCallback();
    }

    ASSERT_TRUE (waitUntil ([&] { return b.p().patternLink.droppedDatagrams.load() > 1000; }, 20000));
    done.store (true);
    flood.join();

    b.tick();
    EXPECT_EQ (b.p().patternLink.acceptedDatagrams.load(), 0u);
    EXPECT_EQ (b.rig.rawValue ("pattern_select"), 3.0f);
    EXPECT_FLOAT_EQ (b.rig.rawValue ("seq_bpm"), 97.0f);
    EXPECT_FALSE (b.p().sequencer.internalPlaying.load());
}

} // namespace zanto::test

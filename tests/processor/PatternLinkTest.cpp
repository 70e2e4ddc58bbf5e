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
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

// The tests work at three levels: link objects alone, a link fed by hand-written datagrams from a
// raw socket, and whole processors whose timer the test ticks. Datagrams arrive on the link's own
// thread, which leaves its results in atomics (the pending values and the accepted and dropped
// counts), so a test first waits for one of these to change and then checks the rest. With a
// processor, the timer tick then moves a pending pattern or tempo into the parameters. Links of
// one test find each other through the port files in the shared folder, so the number a send
// returns depends on which links are running at that moment.
extern char** environ;

namespace zanto::test
{
namespace
{
// The sender id of hand-written datagrams. It must differ from the id of the link under test,
// because a datagram carrying the receiver's own id is dropped as an echo.
constexpr const char* kPeerId = "1f2e3d4c5b6a7980";

class PatternLinkTest : public ::testing::Test
{
protected:
    // A fixture member is built before the test body and destroyed after it, so links local to the
    // body still find their folder when their destructors delete the port files.
    ScopedLinkHome scopedHome;
};

juce::Array<juce::File> portFiles()
{
    // Looks at names only, without descending into subfolders. Stale or unusable files count as
    // well, so a size check here is about what lies in the folder and not about who is alive.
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

        // Skips the slot number and takes the second column, the local "address:port". The width
        // of 63 leaves room for the terminating zero in the 64 bytes; a line of another shape is
        // passed over.
        if (std::sscanf (line.c_str(), " %*d: %63s", local) != 1)
            continue;

        const std::string entry (local);
        const auto colon = entry.find (':');

        // The port is hexadecimal too: "0100007F:1F90" has port 0x1F90, which is 8080, and yields
        // "0100007F".
        if (colon != std::string::npos && std::stoi (entry.substr (colon + 1), nullptr, 16) == port)
            return entry.substr (0, colon);
    }

    return {};
}

struct TransportLog
{
    std::atomic<int> calls { 0 };
    std::atomic<bool> playing { false };
    // No time handed on in these tests is negative, since a negative time is sent and received as
    // 0. A remaining -1 therefore means that the callback never ran.
    std::atomic<juce::int64> start { -1 };

    PatternLink::TransportCallback callback()
    {
        return [this] (bool play, juce::int64 startNs)
        {
            playing.store (play);
            start.store (startNs);
            // Counted last: a test that sees the new count also sees the play state and start time
            // stored by the same call.
            calls.fetch_add (1);
        };
    }
};
} // namespace

//==============================================================================
TEST (ProcessLiveness, TellsRunningProcessesFromEndedOnes)
{
    EXPECT_EQ (ProcessLiveness::currentProcessId(), (int) ::getpid());
    EXPECT_TRUE (ProcessLiveness::isAlive (ProcessLiveness::currentProcessId()));
    // For kill(), 0 and -1 stand for the caller's process group and for every process it may
    // signal, so a plain signal probe would report them as alive. They have to be refused as ids.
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
    // WNOWAIT waits for the end of the child but leaves it unreaped, so it is still a zombie when
    // isAlive looks. An ordinary wait would remove it from the process table and turn this into
    // the case tested above.
    ASSERT_EQ (::waitid (P_PID, (id_t) child, &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE (ProcessLiveness::isAlive ((int) child));
    // Now the child is really reaped, so no zombie outlives the test.
    int status = 0;
    ::waitpid (child, &status, 0);
}

TEST_F (PatternLinkTest, PortFileAppearsAndVanishesWithTheLink)
{
    PatternLink link;
    EXPECT_FALSE (link.isRunning());
    // Constructing a link announces nothing; the port file comes only with start.
    EXPECT_EQ (portFiles().size(), 0);

    ASSERT_TRUE (link.start());
    ASSERT_TRUE (link.isRunning());
    EXPECT_TRUE (link.isThreadRunning());
    EXPECT_EQ (link.getThreadName(), "ZANTO link");

    const auto id = link.getInstanceId();
    // The shape of a 64-bit number printed in hexadecimal without padding: at most 16 lower-case
    // digits and no leading zero.
    EXPECT_TRUE (id.isNotEmpty() && id.length() <= 16 && id.containsOnly ("0123456789abcdef") && ! id.startsWith ("0"));

    // "<pid>-<id>.port" holding the port in decimal, nothing else.
    const auto files = portFiles();
    ASSERT_EQ (files.size(), 1);
    EXPECT_EQ (files[0], link.getPortFile());
    EXPECT_EQ (files[0].getFileName(), juce::String (::getpid()) + "-" + id + ".port");
    EXPECT_EQ (files[0].loadFileAsString(), juce::String (link.getPort()));
    // The byte count catches what reading the file as text can hide, such as a byte order mark. A
    // port of 40123 must take exactly 5 bytes.
    EXPECT_EQ (files[0].getSize(), (juce::int64) juce::String (link.getPort()).length());

    // Reachable from this machine only.
    EXPECT_EQ (boundAddressOf (link.getPort()), "0100007F");

    EXPECT_TRUE (link.start()); // already running: nothing changes
    EXPECT_EQ (link.getInstanceId(), id);

    link.stop();
    EXPECT_FALSE (link.isRunning());
    EXPECT_FALSE (link.isThreadRunning());
    // After stop the port reads 0, so a stopped link cannot be mistaken for one that still listens
    // on its old port.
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

    // Only the file of the inner link is gone. Stopping one link must leave the files of the
    // others in place, even those of the same process.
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

    // The start time has to survive as a full 64-bit integer: 123456789012345 is far beyond 32
    // bits and must come out unchanged at the other end.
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

    // STOP has no use for a time, so the 99 given here must not reach the receiver.
    EXPECT_EQ (a.sendTransport (false, 99), 1);
    ASSERT_TRUE (waitUntil ([&] { return bLog.calls.load() == 3; }));
    EXPECT_FALSE (bLog.playing.load());
    EXPECT_EQ (b.pendingPlay.load(), 0);
    EXPECT_EQ (b.pendingStart.load(), 0);

    EXPECT_EQ (b.sendTempo (121.5), 1);
    // 121.5 has an exact binary form and survives the two decimals of the wire format, so
    // comparing with == is sound here.
    ASSERT_TRUE (waitUntil ([&] { return a.pendingTempo.load() == 121.5; }));

    // Each side took exactly what the other sent, nothing of its own.
    EXPECT_EQ (b.acceptedDatagrams.load(), 4u);
    EXPECT_EQ (a.acceptedDatagrams.load(), 1u);
    EXPECT_EQ (aLog.calls.load(), 0);
    EXPECT_EQ (a.pendingPattern.load(), -1);

    // A datagram that carries a's own id is a's own echo: dropped.
    RawPeer raw;
    // The link never writes to its own port, so the echo has to be forged through a raw socket to
    // reach this rule at all.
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
    // The name carries the id of this test process, which is alive, and an instance id other than
    // the link's. The sender therefore takes the socket for a running peer and writes to the port
    // in the file.
    PatternLink::linkFolder().getChildFile (juce::String (::getpid()) + "-abc.port").replaceWithText (juce::String (listener.port));

    const auto id = link.getInstanceId();
    // Values are brought into form before they are written: pattern 300 is limited to 127, STOP
    // carries 0 even when a time of 42 is given, and tempos get two rounded decimals, so 99.999
    // goes out as 100.00.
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
        // One receive for each send keeps the two in step; a surplus datagram would show up as the
        // wrong text in the next case.
        EXPECT_EQ (listener.receive (2000), c.expected);
    }

    // Values no receiver would take are not sent at all.
    EXPECT_EQ (link.sendTempo (std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ (link.sendTempo (-3.0), 0);
    // Silence can only be shown by waiting a while. The 50 ms are enough on the loopback, where a
    // datagram that had been sent would already be queued.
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
    // Paired by index with the contents below. The process id passes the liveness test, so only
    // the content can rule the file out: nothing, no number, 0, and 70000, which is above the
    // highest port, 65535.
    const juce::StringArray oddNames { self + "-empty.port", self + "-text.port", self + "-zero.port", self + "-big.port" };
    const juce::StringArray oddContents { "", "port", "0", "70000" };

    for (int i = 0; i < oddNames.size(); ++i)
        folder.getChildFile (oddNames[i]).replaceWithText (oddContents[i]);

    // The files were written after both links had started, so it is this send that goes through
    // the folder. Of the eleven files in it, five are deleted, four skipped, one is a's own, and
    // only b's gets a datagram.
    EXPECT_EQ (a.sendPattern (3), 1); // b only
    ASSERT_TRUE (waitUntil ([&] { return b.pendingPattern.load() == 3; }));
    EXPECT_EQ (trap.receive (100), juce::String());

    for (const auto& name : staleNames)
        EXPECT_FALSE (folder.getChildFile (name).exists()) << name;

    for (const auto& name : oddNames)
        EXPECT_TRUE (folder.getChildFile (name).exists()) << name;

    // Clearing up must spare the sender's own file and that of a live peer; without them neither
    // link could be found any more.
    EXPECT_TRUE (a.getPortFile().existsAsFile());
    EXPECT_TRUE (b.getPortFile().existsAsFile());
}

TEST_F (PatternLinkTest, TheReceiverTakesWhatAPeerMaySendAndDropsOnlyWhatTheRulesDrop)
{
    PatternLink link;
    TransportLog log;
    link.transportCallback = log.callback();
    ASSERT_TRUE (link.start());

    const std::string ownId = link.getInstanceId().toStdString();
    // A start time too large for 64 bits is held at this largest value. It does not wrap to a
    // negative number, which would mean an immediate start.
    constexpr auto kLatest = std::numeric_limits<juce::int64>::max();

    enum class Takes { nothing, pattern, play, stop, tempo };
    // The bytes are std::string because some cases hold a NUL or bytes above ASCII; the NUL case
    // needs its length of 25 spelled out. In the over-long cases the cut decides: 18 bytes of
    // header and 300 digits leave no room for a fifth field before byte 255, so the datagram is
    // dropped, whereas 300 letters in the fifth field itself are merely shortened and the five
    // fields remain.
    const struct Case { const char* name; std::string bytes; Takes takes; double value = 0.0; juce::int64 start = 0; } cases[] = {
        // The drop rules: magic, version 1, five fields, own id, PAT below 0
        // or no integer, BPM no number above 0, and commands there are none of.
        { "wrong magic",             "ZEDIVAVAVAX 1 PAT 5 1f2e",                  Takes::nothing },
        { "magic in lower case",     "zedivavavad 1 PAT 5 1f2e",                  Takes::nothing },
        { "version 2",               "ZEDIVAVAVAD 2 PAT 5 1f2e",                  Takes::nothing },
        { "version 1.0",             "ZEDIVAVAVAD 1.0 PAT 5 1f2e",                Takes::nothing },
        { "version x",               "ZEDIVAVAVAD x PAT 5 1f2e",                  Takes::nothing },
        { "four fields",             "ZEDIVAVAVAD 1 PAT 5",                       Takes::nothing },
        { "tabs, so one field",      "ZEDIVAVAVAD\t1\tPAT\t5\t1f2e",              Takes::nothing },
        { "leading blank",           " ZEDIVAVAVAD 1 PAT 5 1f2e",                 Takes::nothing },
        { "two blanks",              "ZEDIVAVAVAD 1  PAT 5 1f2e",                 Takes::nothing },
        { "unknown command",         "ZEDIVAVAVAD 1 PAUSE 0 1f2e",                Takes::nothing },
        { "command in lower case",   "ZEDIVAVAVAD 1 pat 5 1f2e",                  Takes::nothing },
        { "own id",                  "ZEDIVAVAVAD 1 PAT 5 " + ownId,              Takes::nothing },
        { "own id, more fields",     "ZEDIVAVAVAD 1 PAT 5 " + ownId + " x",       Takes::nothing },
        { "PAT -4",                  "ZEDIVAVAVAD 1 PAT -4 1f2e",                 Takes::nothing },
        { "PAT 5x",                  "ZEDIVAVAVAD 1 PAT 5x 1f2e",                 Takes::nothing },
        { "PAT 1e2",                 "ZEDIVAVAVAD 1 PAT 1e2 1f2e",                Takes::nothing },
        { "PAT with a NUL",          std::string ("ZEDIVAVAVAD 1 PAT 5\0 1f2e", 25), Takes::nothing },
        { "BPM 0",                   "ZEDIVAVAVAD 1 BPM 0 1f2e",                  Takes::nothing },
        { "BPM 0.00",                "ZEDIVAVAVAD 1 BPM 0.00 1f2e",               Takes::nothing },
        { "BPM -120.00",             "ZEDIVAVAVAD 1 BPM -120.00 1f2e",            Takes::nothing },
        { "BPM nan",                 "ZEDIVAVAVAD 1 BPM nan 1f2e",                Takes::nothing },
        { "BPM inf",                 "ZEDIVAVAVAD 1 BPM inf 1f2e",                Takes::nothing },
        { "BPM with a comma",        "ZEDIVAVAVAD 1 BPM 120,50 1f2e",             Takes::nothing },
        { "BPM 1e2.00",              "ZEDIVAVAVAD 1 BPM 1e2.00 1f2e",             Takes::nothing },
        { "BPM .",                   "ZEDIVAVAVAD 1 BPM . 1f2e",                  Takes::nothing },
        { "over-long, fifth field past byte 255",
                                     "ZEDIVAVAVAD 1 PAT " + std::string (300, '5') + " 1f2e", Takes::nothing },
        { "binary",                  std::string (200, '\xff'),                   Takes::nothing },

        // Everything else a peer may send is taken, limited to what the
        // instrument holds.
        { "PAT 5",                   "ZEDIVAVAVAD 1 PAT 5 1f2e",                  Takes::pattern, 5 },
        { "PAT 0",                   "ZEDIVAVAVAD 1 PAT 0 1f2e",                  Takes::pattern, 0 },
        { "PAT 127",                 "ZEDIVAVAVAD 1 PAT 127 1f2e",                Takes::pattern, 127 },
        { "PAT 200",                 "ZEDIVAVAVAD 1 PAT 200 1f2e",                Takes::pattern, 127 },
        { "PAT past 64 bits",        "ZEDIVAVAVAD 1 PAT 99999999999999999999999 1f2e", Takes::pattern, 127 },
        { "PAT 0005",                "ZEDIVAVAVAD 1 PAT 0005 1f2e",               Takes::pattern, 5 },
        { "version 01",              "ZEDIVAVAVAD 01 PAT 6 1f2e",                 Takes::pattern, 6 },
        { "six fields",              "ZEDIVAVAVAD 1 PAT 7 1f2e 7",                Takes::pattern, 7 },
        { "own id in the sixth field", "ZEDIVAVAVAD 1 PAT 8 1f2e " + ownId,       Takes::pattern, 8 },
        { "trailing blank",          "ZEDIVAVAVAD 1 PAT 9 1f2e ",                 Takes::pattern, 9 },
        { "line end",                "ZEDIVAVAVAD 1 PAT 10 1f2e\n",               Takes::pattern, 10 },
        { "id in upper case",        "ZEDIVAVAVAD 1 PAT 11 1F2E",                 Takes::pattern, 11 },
        { "id of 17 digits",         "ZEDIVAVAVAD 1 PAT 12 1f2e3d4c5b6a79801",    Takes::pattern, 12 },
        { "id not hex",              "ZEDIVAVAVAD 1 PAT 13 xyz",                  Takes::pattern, 13 },
        { "id above ASCII",          "ZEDIVAVAVAD 1 PAT 14 1f2\xc3\xa9",          Takes::pattern, 14 },
        { "empty id",                "ZEDIVAVAVAD 1 PAT 15 ",                     Takes::pattern, 15 },
        { "over-long, cut in the sixth field",
                                     "ZEDIVAVAVAD 1 PAT 16 1f2e " + std::string (300, 'x'), Takes::pattern, 16 },
        { "over-long, cut in the id", "ZEDIVAVAVAD 1 PAT 17 " + std::string (300, 'a'), Takes::pattern, 17 },
        { "BPM 120",                 "ZEDIVAVAVAD 1 BPM 120 1f2e",                Takes::tempo, 120.0 },
        { "BPM 121.5",               "ZEDIVAVAVAD 1 BPM 121.5 1f2e",              Takes::tempo, 121.5 },
        { "BPM 121.50",              "ZEDIVAVAVAD 1 BPM 121.50 1f2e",             Takes::tempo, 121.5 },
        { "BPM 120.500",             "ZEDIVAVAVAD 1 BPM 120.500 1f2e",            Takes::tempo, 120.5 },
        { "BPM 999.99",              "ZEDIVAVAVAD 1 BPM 999.99 1f2e",             Takes::tempo, 999.99 },
        { "BPM 500",                 "ZEDIVAVAVAD 1 BPM 500 1f2e",                Takes::tempo, 500.0 },
        { "BPM 1000.00",             "ZEDIVAVAVAD 1 BPM 1000.00 1f2e",            Takes::tempo, 1000.0 },
        { "BPM 1.2e2",               "ZEDIVAVAVAD 1 BPM 1.2e2 1f2e",              Takes::tempo, 120.0 },
        { "BPM +90",                 "ZEDIVAVAVAD 1 BPM +90 1f2e",                Takes::tempo, 90.0 },
        { "PLAY at a time",          "ZEDIVAVAVAD 1 PLAY 987654321 1f2e",         Takes::play, 0, 987654321 },
        { "PLAY 0",                  "ZEDIVAVAVAD 1 PLAY 0 1f2e",                 Takes::play, 0 },
        { "PLAY -1",                 "ZEDIVAVAVAD 1 PLAY -1 1f2e",                Takes::play, 0 },
        { "PLAY 12a",                "ZEDIVAVAVAD 1 PLAY 12a 1f2e",               Takes::play, 0 },
        { "PLAY past 64 bits",       "ZEDIVAVAVAD 1 PLAY 12345678901234567890 1f2e", Takes::play, 0, kLatest },
        { "STOP 0",                  "ZEDIVAVAVAD 1 STOP 0 1f2e",                 Takes::stop },
        { "STOP 1",                  "ZEDIVAVAVAD 1 STOP 1 1f2e",                 Takes::stop },
    };

    // Through the socket, one datagram at a time: each is read, and taken
    // or dropped as the table says.
    RawPeer raw;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Back to the "nothing pending" values before every case. No timer takes them here, so
        // without this the result of an earlier case would pass for that of the present one.
        link.pendingPattern.store (-1);
        link.pendingPlay.store (-1);
        link.pendingStart.store (0);
        link.pendingTempo.store (-1.0);
        const auto accepted = link.acceptedDatagrams.load();
        // Accepted plus dropped is the number of datagrams read. Waiting for this sum lets the
        // test go on after a drop as promptly as after an accepted datagram.
        const auto read = accepted + link.droppedDatagrams.load();
        const int calls = log.calls.load();

        raw.send (link.getPort(), c.bytes.data(), (int) c.bytes.size());
        ASSERT_TRUE (waitUntil ([&] { return link.acceptedDatagrams.load() + link.droppedDatagrams.load() == read + 1; }));

        const bool taken = c.takes != Takes::nothing;
        EXPECT_EQ (link.acceptedDatagrams.load(), accepted + (taken ? 1u : 0u));
        // Each case checks all pending values, not only its own, so a PAT that also touched the
        // tempo or the transport would fail. The number stored for the play state is 1 for PLAY, 0
        // for STOP and -1 for neither.
        EXPECT_EQ (link.pendingPattern.load(), c.takes == Takes::pattern ? (int) c.value : -1);
        EXPECT_EQ (link.pendingTempo.load(), c.takes == Takes::tempo ? c.value : -1.0);
        EXPECT_EQ (link.pendingPlay.load(), c.takes == Takes::play ? 1 : c.takes == Takes::stop ? 0 : -1);
        EXPECT_EQ (link.pendingStart.load(), c.start);

        const bool transport = c.takes == Takes::play || c.takes == Takes::stop;
        // Only PLAY and STOP call back. A pattern or tempo is left in its pending value.
        EXPECT_EQ (log.calls.load(), calls + (transport ? 1 : 0));

        if (transport)
        {
            EXPECT_EQ (log.playing.load(), c.takes == Takes::play);
            EXPECT_EQ (log.start.load(), c.start);
        }
    }

    // An empty datagram (the wake-up of stop) is not even counted.
    const auto read = link.acceptedDatagrams.load() + link.droppedDatagrams.load();
    raw.send (link.getPort(), "", 0);
    // A marker sent from the same socket after the empty datagram: once pattern 3 shows, the link
    // has already passed the empty one, and the sum may have grown by this one only.
    raw.send (link.getPort(), juce::String ("ZEDIVAVAVAD 1 PAT 3 ") + kPeerId);
    ASSERT_TRUE (waitUntil ([&] { return link.pendingPattern.load() == 3; }));
    EXPECT_EQ (link.acceptedDatagrams.load() + link.droppedDatagrams.load(), read + 1);
}

TEST_F (PatternLinkTest, AFloodOfJunkTakesOnlyWhatTheRulesTakeAndTheLinkStaysResponsive)
{
    PatternLink link;
    TransportLog log;
    link.transportCallback = log.callback();
    ASSERT_TRUE (link.start());

    RawPeer raw;
    // A fixed seed, so a failing batch can be repeated with the same bytes.
    juce::Random random (20261221);
    // Purely random bytes would nearly always fail at the magic word. These beginnings carry the
    // junk past one rule after another, as far as the digits of a tempo, and one has the wrong
    // version.
    const std::string prefixes[] = { "ZEDIVAVAVAD", "ZEDIVAVAVAD 1", "ZEDIVAVAVAD 1 PAT", "ZEDIVAVAVAD 1 BPM 1", "ZEDIVAVAVAD 2 PLAY 0 1f" };
    constexpr int kBatches = 100, kPerBatch = 40;
    char bytes[400];
    const auto ownId = link.getInstanceId();
    juce::uint32 takes = 0;

    // Paced in batches, so the socket's buffer never overflows and every
    // datagram is read: the count says so.
    for (int batch = 0; batch < kBatches; ++batch)
    {
        for (int i = 0; i < kPerBatch; ++i)
        {
            const auto& prefix = prefixes[(size_t) random.nextInt ((int) std::size (prefixes))];
            // From 1 to 399 bytes. Never 0, because an empty datagram is not counted and the wait
            // at the end of the batch would then never reach its target.
            const int size = 1 + random.nextInt ((int) sizeof (bytes) - 1);
            const bool structured = random.nextBool();

            for (int k = 0; k < size; ++k)
                bytes[k] = structured && k < (int) prefix.size() ? prefix[(size_t) k] : (char) random.nextInt (256);

            raw.send (link.getPort(), bytes, size);

            // A random tail may well make a datagram a peer could send.
            if (PatternLink::parseDatagram (bytes, size, ownId.toRawUTF8()).command != PatternLink::Command::none)
                ++takes;
        }

        // The total so far, 40 after the first batch and 4000 after the last. One lost datagram is
        // enough to make the wait fail.
        const auto target = (juce::uint32) ((batch + 1) * kPerBatch);
        ASSERT_TRUE (waitUntil ([&] { return link.droppedDatagrams.load() + link.acceptedDatagrams.load() >= target; }))
            << "batch " << batch;
    }

    // Whatever was taken lies within what the link hands on.
    EXPECT_EQ (link.acceptedDatagrams.load(), takes);
    EXPECT_EQ (link.droppedDatagrams.load(), (juce::uint32) (kBatches * kPerBatch) - takes);
    EXPECT_GE (link.pendingPattern.load(), -1);
    EXPECT_LE (link.pendingPattern.load(), 127);
    EXPECT_TRUE (link.pendingTempo.load() == -1.0 || (link.pendingTempo.load() > 0.0 && link.pendingTempo.load() <= 1.0e6));
    // None of the beginnings leads to a PLAY or STOP of version 1, so the flood must not have
    // moved the transport.
    EXPECT_EQ (log.calls.load(), 0);

    raw.send (link.getPort(), juce::String ("ZEDIVAVAVAD 1 STOP 0 ") + kPeerId);
    // A real command must still get through within a second, which shows that the thread has
    // survived the flood and is not stuck behind it.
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
    // 0 keeps the sender idle until the first start has published a port. It is not reset after a
    // stop, which is how datagrams also go to a port just closed.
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
        // Leaves the link a few milliseconds to receive before it is stopped again; without them
        // the rounds might pass with hardly a datagram read.
        juce::Thread::sleep (3);
        link.stop();

        EXPECT_FALSE (link.isThreadRunning());
        EXPECT_EQ (portFiles().size(), 0);
    }

    // Must come before the join, since the sender loops until it sees this flag.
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
        // A constructor cannot use the ASSERT macros, which return from the function, so the
        // result is kept for the test to assert.
        started = rig.processor->setLinkEnabled (true);
    }

    ZantoAudioProcessor& p() { return *rig.processor; }

    /** One timer tick, then the time until the next. */
    void tick()
    {
        p().timerCallback();
        // Gives a datagram sent by this tick time to reach the other instrument's link thread, so
        // that the other's next tick finds it pending.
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
    // Both instruments are peers of this third link, hence 2. The link itself passes 400 on
    // unchanged; the parameter's range brings it down to 300.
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
    // The files of b and of the third link remain.
    EXPECT_EQ (portFiles().size(), 2);
    b.rig.processor.reset();
    EXPECT_EQ (portFiles().size(), 1);
}

TEST_F (PatternLinkTest, PlayAndStopDriveTheTransportUnlessAHostDoes)
{
    // The last column tells whether the sequencer obeys the link. In a plug-in the host drives the
    // transport, so a message received there must leave the sequencer alone.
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
        // Built anew in each round and destroyed at its end, which removes its port file. The
        // sender therefore has exactly one peer each time and every send returns 1.
        LinkedInstrument b (c.wrapper);
        ASSERT_TRUE (b.started);
        auto& seq = b.p().sequencer;

        EXPECT_EQ (sender.sendTransport (true, 987654321), 1);
        // The link stores the message even in the plug-in case; what differs is only whether the
        // sequencer acts on it.
        ASSERT_TRUE (waitUntil ([&] { return b.p().patternLink.pendingPlay.load() == 1; }));
        EXPECT_EQ (seq.internalPlaying.load(), c.follows);
        EXPECT_EQ (seq.startTimeNs.load(), c.follows ? 987654321 : 0);

        // PLAY with no start time starts at once.
        seq.startTimeNs.store (0);
        EXPECT_EQ (sender.sendTransport (true, 0), 1);
        // The pending value is still 1 from the first PLAY and would end the wait at once, so the
        // second one is recognised by the count.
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
        // Back to -1, nothing pending: the timer has consumed the STOP, so the second tick cannot
        // apply it again.
        EXPECT_EQ (b.p().patternLink.pendingPlay.load(), -1);
        EXPECT_EQ (sender.acceptedDatagrams.load(), before);
    }

    EXPECT_EQ (sender.acceptedDatagrams.load(), 0u);
    EXPECT_FALSE (a.p().sequencer.internalPlaying.load());
}

TEST_F (PatternLinkTest, AReceivedPatternOrTempoEndsWithinTheInstrumentsRange)
{
    LinkedInstrument b;
    ASSERT_TRUE (b.started);
    RawPeer raw;
    const int port = b.p().patternLink.getPort();

    // Two limits are at work. The link holds a pattern at 127, and the parameter holds a tempo
    // between 20 and 300. 1e400 is more than a double can hold, yet it is taken as a number and
    // ends at 300, unlike the word "inf", which the link drops. Values within the range follow
    // those beyond it, to show that a limited value does not stick.
    const struct { const char* datagram; const char* parameter; float value; } cases[] = {
        { "ZEDIVAVAVAD 1 PAT 200 1f2e",   "pattern_select", 127.0f },
        { "ZEDIVAVAVAD 1 PAT 4 1f2e",     "pattern_select", 4.0f },
        { "ZEDIVAVAVAD 1 BPM 500 1f2e",   "seq_bpm",        300.0f },
        { "ZEDIVAVAVAD 1 BPM 120 1f2e",   "seq_bpm",        120.0f },
        { "ZEDIVAVAVAD 1 BPM 121.5 1f2e", "seq_bpm",        121.5f },
        { "ZEDIVAVAVAD 1 BPM 5 1f2e",     "seq_bpm",        20.0f },
        { "ZEDIVAVAVAD 1 BPM 1e400 1f2e", "seq_bpm",        300.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.datagram);
        const auto accepted = b.p().patternLink.acceptedDatagrams.load();
        raw.send (port, juce::String (c.datagram));
        ASSERT_TRUE (waitUntil ([&] { return b.p().patternLink.acceptedDatagrams.load() == accepted + 1; }));
        b.tick();
        EXPECT_FLOAT_EQ (b.rig.rawValue (c.parameter), c.value);
    }
}

TEST_F (PatternLinkTest, AJunkFloodNeitherChangesTheInstrumentNorReachesItsAudioThread)
{
    LinkedInstrument b;
    ASSERT_TRUE (b.started);
    // Values set before the flood starts, to be found unchanged at the end.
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

            // The first 14 bytes are the magic word, the version and the blanks after them, so
            // that the junk gets as far as the command. A datagram shorter than 14 bytes gets only
            // as much of this as it holds.
            std::memcpy (bytes, "ZEDIVAVAVAD 1 ", (size_t) juce::jmin (size, 14));
            raw.send (port, bytes, size);
            sent.fetch_add (1);
        }
    });

    // The audio thread never touches the link: blocks rendered meanwhile
    // neither allocate nor lock.
    for (int block = 0; block < 200; ++block)
    {
        // New counters for each block, read right after processBlock, so the timer call further
        // down, which is not the audio thread's work, does not enter the result.
        AllocationCounter allocations;
        LockCounter locks;
        b.rig.processBlock();
        EXPECT_EQ (allocations.allocations(), 0u);
        EXPECT_EQ (locks.locks(), 0u);

        if (block % 20 == 0)
            b.p().timerCallback();
    }

    // The 200 blocks may be done before much has arrived. Waiting for more than 1000 drops makes
    // sure that the checks below follow a real flood.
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

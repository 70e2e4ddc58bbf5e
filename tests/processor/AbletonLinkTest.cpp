// Ableton Link sync and the Link play head.
//
// Link discovery multicasts on every network interface, so nothing in this
// test program may put a session on the network: the guard below keeps every
// session local (it still keeps its own timeline, which is all the tests in
// the normal process need). Sessions that meet each other run only in a
// child of this program inside a private network namespace with nothing but
// loopback (AbletonLink.PeersMeetInAPrivateNetworkNamespace), where the
// AbletonLinkNetns tests lift the guard after checking where they are.

#include "LinkTestSupport.h"
#include "ProcessorRig.h"

#include "processor/AbletonLinkState.h"
#include "processor/TeteLink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include <ifaddrs.h>
#include <net/if.h>
#include <unistd.h>

namespace zanto::test
{
namespace
{
const bool linkKeptOffTheNetwork = []
{
    AbletonLinkState::setNetworkAllowed (false);
    return true;
}();

constexpr const char* kNamespaceVariable = "ZANTO_LINK_NETNS"; // holds the parent's namespace

juce::String networkNamespace()
{
    char target[128] {};
    const auto got = ::readlink ("/proc/self/ns/net", target, sizeof (target) - 1);
    return got > 0 ? juce::String (target, (size_t) got) : juce::String();
}

juce::String executablePath()
{
    char path[4096] {};
    const auto got = ::readlink ("/proc/self/exe", path, sizeof (path) - 1);
    return got > 0 ? juce::String (path, (size_t) got) : juce::String();
}

/** Every interface here is loopback: no Link message can leave the machine. */
bool onlyLoopbackInterfaces()
{
    ifaddrs* list = nullptr;

    if (::getifaddrs (&list) != 0)
        return false;

    bool onlyLoopback = true;

    for (auto* i = list; i != nullptr; i = i->ifa_next)
        if ((i->ifa_flags & IFF_LOOPBACK) == 0)
            onlyLoopback = false;

    ::freeifaddrs (list);
    return onlyLoopback;
}

float seqBpm (ProcessorRig& rig) { return rig.rawValue ("seq_bpm"); }

constexpr double kWireTempo = 1.0e-3; // peers exchange microseconds per beat, not BPM

/** Commits a session tempo as a peer would, once the library has handled
    the commits before it: its network thread applies each commit a moment
    later and, doing so, briefly shows an earlier one again. */
void setSessionTempo (AbletonLinkState& link, double bpm)
{
    juce::Thread::sleep (30);
    link.setTempo (bpm);
    juce::Thread::sleep (30);
}

/** A standalone processor whose Link session stays local (the guard). */
struct StandaloneLinkRig
{
    StandaloneLinkRig()
    {
        rig.prepare (256);
        processor().setAbletonLinkEnabled (true);
    }

    ZantoAudioProcessor& processor() { return *rig.processor; }

    /** One timer tick's tempo step after a block (the block captures). */
    void tick()
    {
        rig.processBlock();
        processor().syncAbletonTempo();
    }

    ProcessorRig rig { juce::AudioProcessor::wrapperType_Standalone };
};
} // namespace

//==============================================================================
TEST (AbletonLink, SessionStartsAt120BpmDisabled)
{
    ASSERT_TRUE (linkKeptOffTheNetwork);
    AbletonLinkState link;
    EXPECT_FALSE (link.isEnabled());
    EXPECT_FALSE (link.isOnNetwork());
    EXPECT_EQ (link.numPeers(), 0);

    const auto position = link.capture();
    EXPECT_TRUE (position.valid);
    EXPECT_DOUBLE_EQ (position.tempo, 120.0);

    EXPECT_DOUBLE_EQ (link.getSampleRate(), 44100.0);
    EXPECT_EQ (link.getBlockSize(), 512);
    link.setAudioParams (0.0, 0);
    EXPECT_DOUBLE_EQ (link.getSampleRate(), 44100.0);
    EXPECT_EQ (link.getBlockSize(), 512);
    link.setAudioParams (48000.0, 256);
    EXPECT_DOUBLE_EQ (link.getSampleRate(), 48000.0);
    EXPECT_EQ (link.getBlockSize(), 256);

    link.setTempo (133.0);
    EXPECT_DOUBLE_EQ (link.capture().tempo, 133.0);

    // The capture looks one block ahead: a one-second block puts the beat
    // 133/60 beats on, less the 256 samples the first capture looked ahead.
    const auto near = link.capture().beat;
    link.setAudioParams (48000.0, 48000);
    EXPECT_NEAR (link.capture().beat - near, 133.0 / 60.0 * (1.0 - 256.0 / 48000.0), 0.05);
}

TEST (AbletonLink, InThisTestProgramNoSessionReachesTheNetwork)
{
    StandaloneLinkRig s;
    EXPECT_TRUE (s.processor().abletonSync.load());
    EXPECT_TRUE (s.processor().abletonLink.isEnabled());
    EXPECT_FALSE (s.processor().abletonLink.isOnNetwork());
}

TEST (AbletonLink, ThePlugInRefusesSyncAndItsTempoStepDoesNothing)
{
    ProcessorRig rig (juce::AudioProcessor::wrapperType_VST3);
    rig.prepare (256);
    auto& p = *rig.processor;

    p.setAbletonLinkEnabled (true);
    EXPECT_FALSE (p.abletonSync.load());
    EXPECT_FALSE (p.abletonLink.isEnabled());
    EXPECT_EQ (p.tempoSyncCountdown, 0);

    // Even with the flag forced on (a state saved by the standalone) nothing
    // follows Link in the plug-in.
    p.abletonSync.store (true);
    p.lastLinkTempo.store (150.0);
    rig.processBlock();
    EXPECT_FALSE (p.sequencer.linkDriven);
    p.syncAbletonTempo();
    EXPECT_FLOAT_EQ (seqBpm (rig), 120.0f);
}

TEST (AbletonLink, TeteLinkReportsPositionTempoAndPlayingOnly)
{
    TeteLink head;
    head.set (true, 5.25, 133.0);
    const auto position = head.getPosition();
    ASSERT_TRUE (position.hasValue());
    EXPECT_TRUE (position->getIsPlaying());
    EXPECT_DOUBLE_EQ (*position->getPpqPosition(), 5.25);
    EXPECT_DOUBLE_EQ (*position->getBpm(), 133.0);
    EXPECT_FALSE (position->getTimeSignature().hasValue());
    EXPECT_FALSE (position->getLoopPoints().hasValue());
    EXPECT_FALSE (position->getFrameRate().hasValue());
    EXPECT_FALSE (position->getTimeInSamples().hasValue());
    EXPECT_FALSE (position->getTimeInSeconds().hasValue());
    EXPECT_FALSE (position->getBarCount().hasValue());
    EXPECT_FALSE (position->getPpqPositionOfLastBarStart().hasValue());
    EXPECT_FALSE (position->getHostTimeNs().hasValue());
    EXPECT_FALSE (position->getIsRecording());
    EXPECT_FALSE (position->getIsLooping());
}

TEST (AbletonLink, TheTransportStartsOnTheNextBarLine)
{
    const struct { double beat, start; } cases[] = {
        { 5.3, 8.0 }, { 8.0, 8.0 }, { 7.9999999995, 7.9999999995 }, { 8.0000000005, 8.0000000005 },
        { 8.5, 12.0 }, { 0.0, 0.0 }, { 0.01, 4.0 }, { -1.5, 0.0 }, { -4.0, -4.0 },
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (ZantoAudioProcessor::linkStartBarLine (c.beat), c.start) << c.beat;
}

TEST (AbletonLink, PlayingWaitsForTheBarLineAndFollowsTheSessionBeat)
{
    StandaloneLinkRig s;
    auto& p = s.processor();
    p.abletonLink.setTempo (240.0); // a bar a second: the test waits at most that
    p.sequencer.publish (patternWithSteps (0, { 0, 4, 8, 12 }), false, false);
    p.sequencer.internalPlaying.store (true);

    const double blockBeats = 240.0 / 60.0 * 256.0 / 48000.0;
    bool started = false;

    for (int i = 0; i < 400 && ! started; ++i)
    {
        s.rig.processBlock();
        ASSERT_TRUE (p.sequencer.linkDriven);
        EXPECT_DOUBLE_EQ (p.teteLink.tempo, 240.0);
        started = p.teteLink.playing;

        if (! started)
        {
            EXPECT_FALSE (p.sequencer.playing.load());
            EXPECT_DOUBLE_EQ (p.teteLink.ppqPosition, 0.0);
            juce::Thread::sleep (5);
        }
    }

    ASSERT_TRUE (started);
    EXPECT_DOUBLE_EQ (std::fmod (p.linkStartBeat, 4.0), 0.0);

    // The first playing block is the one the bar line falls into, so the
    // play head sits within a block of it (the test sleeps 5 ms between blocks).
    EXPECT_GT (p.teteLink.ppqPosition, -blockBeats);
    EXPECT_LT (p.teteLink.ppqPosition, 0.05);
    EXPECT_TRUE (p.sequencer.playing.load());

    // Stopping the transport stops the play head at 0.
    p.sequencer.internalPlaying.store (false);
    s.rig.processBlock();
    EXPECT_FALSE (p.teteLink.playing);
    EXPECT_DOUBLE_EQ (p.teteLink.ppqPosition, 0.0);
}

TEST (AbletonLink, AloneTheInstrumentGivesTheSessionItsTempoWhenTheSearchEnds)
{
    StandaloneLinkRig s;
    auto& p = s.processor();
    s.rig.setParameter ("seq_bpm", 133.0f);
    p.setAbletonLinkEnabled (true); // already on: nothing changes
    EXPECT_EQ (p.tempoSyncCountdown, 60);

    for (int tick = 1; tick < 60; ++tick)
        s.tick();

    EXPECT_DOUBLE_EQ (p.abletonLink.capture().tempo, 120.0);
    s.tick();
    EXPECT_EQ (p.tempoSyncCountdown, 0);
    EXPECT_NEAR (p.abletonLink.capture().tempo, 133.0, 1.0e-4);
    EXPECT_NEAR (seqBpm (s.rig), 133.0f, 1.0e-4f);
}

TEST (AbletonLink, FollowingPassesChangesBothWaysWithinTheTempoRange)
{
    StandaloneLinkRig s;
    auto& p = s.processor();
    p.tempoSyncCountdown = 1;
    s.tick(); // alone: the search ends, the session takes 120
    ASSERT_EQ (p.tempoSyncCountdown, 0);

    // A peer's change (here made on the session itself) reaches "seq_bpm".
    setSessionTempo (p.abletonLink, 140.0);
    s.tick();
    EXPECT_NEAR (seqBpm (s.rig), 140.0f, 1.0e-3f);

    // Beyond the range: "seq_bpm" stops at 300 and never pushes 300 back.
    setSessionTempo (p.abletonLink, 310.0);

    for (int i = 0; i < 5; ++i)
    {
        s.tick();
        EXPECT_NEAR (seqBpm (s.rig), 300.0f, 1.0e-3f);
        EXPECT_DOUBLE_EQ (p.abletonLink.capture().tempo, 310.0);
    }

    // Local changes: 0.004 BPM is rounding, 0.01 BPM goes to the session.
    setSessionTempo (p.abletonLink, 140.0);
    s.tick();
    ASSERT_NEAR (seqBpm (s.rig), 140.0f, 1.0e-3f);
    const double synced = p.abletonLink.capture().tempo;

    s.rig.setParameter ("seq_bpm", seqBpm (s.rig) + 0.004f);
    s.tick();
    juce::Thread::sleep (30);
    EXPECT_DOUBLE_EQ (p.abletonLink.capture().tempo, synced);

    s.rig.setParameter ("seq_bpm", 140.01f);
    s.tick();
    juce::Thread::sleep (30);
    EXPECT_NEAR (p.abletonLink.capture().tempo, 140.01, 1.0e-4);
}

TEST (AbletonLink, SyncOffGivesTempoSyncedVoicesTheInstrumentsOwnTempoAgain)
{
    StandaloneLinkRig s;
    auto& p = s.processor();
    s.rig.setParameter ("seq_bpm", 100.0f);
    setSessionTempo (p.abletonLink, 150.0);

    s.rig.processBlock();
    ASSERT_TRUE (p.sequencer.linkDriven);

    for (const auto& chain : p.mixer.chains)
        EXPECT_FLOAT_EQ (chain.tempo, 150.0f);

    // The standalone's own play head has no tempo: without care the last
    // Link tempo would stay in force.
    p.setAbletonLinkEnabled (false);
    EXPECT_FALSE (p.abletonLink.isEnabled());
    s.rig.processBlock();
    EXPECT_FALSE (p.sequencer.linkDriven);

    for (const auto& chain : p.mixer.chains)
        EXPECT_FLOAT_EQ (chain.tempo, 100.0f);

    s.rig.setParameter ("seq_bpm", 90.0f);
    s.rig.processBlock();
    EXPECT_FLOAT_EQ (p.mixer.chains[0].tempo, 90.0f);
}

//==============================================================================
// Sessions that meet: only in the private namespace.

TEST (AbletonLink, PeersMeetInAPrivateNetworkNamespace)
{
    if (std::getenv (kNamespaceVariable) != nullptr)
        GTEST_SKIP() << "already inside the namespace";

    // The child brings loopback up with a multicast route on it, and runs
    // the AbletonLinkNetns tests of this same program there.
    const juce::String script =
        "PATH=$PATH:/usr/sbin:/sbin; "
        "ip link set lo up && ip route add 224.0.0.0/4 dev lo || exit 77; "
        "echo ZANTO-NETNS-READY; "
        "exec env " + juce::String (kNamespaceVariable) + "=\"$1\" \"$0\" --gtest_filter='AbletonLinkNetns.*'";

    juce::ChildProcess child;
    const juce::StringArray command { "unshare", "--net", "--map-root-user", "sh", "-c", script,
                                      executablePath(), networkNamespace() };

    if (! child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        GTEST_SKIP() << "cannot run unshare: no private network namespace here, Link peers are not tested";

    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish (10000);
    const auto exitCode = child.getExitCode();

    if (! output.contains ("ZANTO-NETNS-READY") || exitCode == 77)
        GTEST_SKIP() << "no private network namespace with loopback multicast here "
                        "(unshare --net --map-root-user, ip link, ip route); Link peers are not tested:\n" << output;

    EXPECT_EQ (exitCode, 0u) << output;
    EXPECT_TRUE (output.contains ("[  PASSED  ]")) << output;
    EXPECT_FALSE (output.contains ("[  SKIPPED ]")) << output;
}

class AbletonLinkNetns : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* parent = std::getenv (kNamespaceVariable);

        if (parent == nullptr)
            GTEST_SKIP() << "runs only in the private network namespace of AbletonLink.PeersMeetInAPrivateNetworkNamespace";

        // Checked before any session may join: another namespace than the
        // parent's, with loopback only.
        ASSERT_NE (networkNamespace(), juce::String (parent)) << "not a namespace of our own: Link stays off";
        ASSERT_TRUE (onlyLoopbackInterfaces()) << "an interface other than loopback: Link stays off";
        AbletonLinkState::setNetworkAllowed (true);
    }

    void TearDown() override { AbletonLinkState::setNetworkAllowed (false); }
};

TEST_F (AbletonLinkNetns, TwoSessionsSeeEachOtherAndAgreeOnTempoAndBeat)
{
    AbletonLinkState a, b;
    a.setEnabled (true);
    b.setEnabled (true);
    ASSERT_TRUE (a.isOnNetwork() && b.isOnNetwork());
    ASSERT_TRUE (waitUntil ([&] { return a.numPeers() == 1 && b.numPeers() == 1; }, 15000))
        << a.numPeers() << " and " << b.numPeers() << " peers";

    setSessionTempo (a, 141.0);
    ASSERT_TRUE (waitUntil ([&] { return std::abs (b.capture().tempo - 141.0) < kWireTempo; }));

    setSessionTempo (b, 97.5);
    ASSERT_TRUE (waitUntil ([&] { return std::abs (a.capture().tempo - 97.5) < kWireTempo; }));

    // One timeline: the same beat at the same moment (captured back to back).
    EXPECT_NEAR (a.capture().beat, b.capture().beat, 0.01);

    b.setEnabled (false);
    EXPECT_TRUE (waitUntil ([&] { return a.numPeers() == 0; }, 15000));
}

TEST_F (AbletonLinkNetns, AnInstrumentJoiningPeersTakesTheirTempoAndSharesItsChanges)
{
    // The peer's session is the older one: joining, the instrument adopts it.
    // (Sessions that start within half a second of each other are ordered by
    // their random ids instead.)
    AbletonLinkState peer;
    peer.setTempo (150.0);
    peer.setEnabled (true);
    juce::Thread::sleep (700);

    StandaloneLinkRig s;
    auto& p = s.processor();
    s.rig.setParameter ("seq_bpm", 100.0f);
    p.lastSyncedTempo = 100.0;
    ASSERT_TRUE (p.abletonLink.isOnNetwork());
    ASSERT_TRUE (waitUntil ([&] { return p.abletonLink.numPeers() == 1; }, 15000));

    // The first tick that sees the peer ends the search.
    s.tick();
    EXPECT_EQ (p.tempoSyncCountdown, 0);
    ASSERT_TRUE (waitUntil ([&] { s.tick(); return std::abs (seqBpm (s.rig) - 150.0f) < (float) kWireTempo; }))
        << "seq_bpm " << seqBpm (s.rig) << ", session " << p.abletonLink.capture().tempo << ", peer " << peer.capture().tempo;
    EXPECT_NEAR (peer.capture().tempo, 150.0, kWireTempo);

    // A change made on the instrument reaches the peer.
    s.rig.setParameter ("seq_bpm", 123.0f);
    s.tick();
    ASSERT_TRUE (waitUntil ([&] { return std::abs (peer.capture().tempo - 123.0) < kWireTempo; }));

    // And the peer's next change comes back.
    setSessionTempo (peer, 171.0);
    ASSERT_TRUE (waitUntil ([&] { s.tick(); return std::abs (seqBpm (s.rig) - 171.0f) < (float) kWireTempo; }));
}

} // namespace zanto::test

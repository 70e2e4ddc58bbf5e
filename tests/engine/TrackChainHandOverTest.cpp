// The lock-free machine hand-over between the message thread and the audio
// thread: sequences of post, take and free, and a stress run of both threads
// at once (meant for the ThreadSanitizer and AddressSanitizer builds).

#include "engine/TrackChain.h"
#include "engine/machines/MachineRegistry.h"
#include "support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

using namespace zanto;

namespace
{
// A registry machine that counts how many machines are alive and carries the
// registry index it was built from.
class CountedMachine final : public Machine
{
public:
    // Builds the real machine from the registry and wraps it. The count goes up in the constructor
    // body, after the inner machine exists, so a create that throws leaves the count untouched.
    explicit CountedMachine (int registryIndex)
        : tag (registryIndex), inner (machineInfo (registryIndex).create())
    {
        live.fetch_add (1);
    }

    ~CountedMachine() override { live.fetch_sub (1); }

    // Atomic, so a machine may be built or freed on either thread without a race on the count.
    static std::atomic<int> live;
    const int tag;

    // The overrides from here on hand each call to the real machine, so the chain gets its true
    // answers and sound. A virtual with a default body that is added to Machine has to be
    // forwarded here as well, or the wrapper would answer with the base default.
    void prepare (double rate, int block) override { inner->prepare (rate, block); }
    void reset() override { inner->reset(); }
    void setParam (int knob, float value) override { inner->setParam (knob, value); }
    void noteOn (float hz, float velocity) override { inner->noteOn (hz, velocity); }
    void setNote (int note) override { inner->setNote (note); }
    void setBank (std::shared_ptr<Banque> bank) override { inner->setBank (std::move (bank)); }
    void setGate (bool open) override { inner->setGate (open); }
    void setSyncFrequency (float hz) override { inner->setSyncFrequency (hz); }
    void setTempo (float bpm) override { inner->setTempo (bpm); }
    void setExternalInput (const float* l, const float* r) override { inner->setExternalInput (l, r); }
    bool consumesPreviousTrack() const override { return inner->consumesPreviousTrack(); }
    bool isEffect() const override { return inner->isEffect(); }
    void processEffect (const float* inL, const float* inR, float* outL, float* outR, int n) override { inner->processEffect (inL, inR, outL, outR, n); }
    bool isStereo() const override { return inner->isStereo(); }
    void renderStereo (float* l, float* r, int n) override { inner->renderStereo (l, r, n); }
    bool hasKitFx() const override { return inner->hasKitFx(); }
    bool kitFxRinging() const override { return inner->kitFxRinging(); }
    void processKitFx (float* l, float* r, int n) override { inner->processKitFx (l, r, n); }
    void noteOff() override { inner->noteOff(); }
    void setFrequency (float hz) override { inner->setFrequency (hz); }
    void render (float* out, int n) override { inner->render (out, n); }
    bool isActive() const override { return inner->isActive(); }

private:
    // Owned by the wrapper and freed with it, so the live count holds for the real machines too.
    std::unique_ptr<Machine> inner;
};

std::atomic<int> CountedMachine::live { 0 };

std::unique_ptr<Machine> counted (int index)
{
    return std::make_unique<CountedMachine> (index);
}

// Gives -1 when the chain has no machine or one of another type, since the cast yields null for
// both. Comparing the tag with machineIndex shows whether machine and index changed together.
int currentTag (const TrackChain& chain)
{
    const auto* m = dynamic_cast<const CountedMachine*> (chain.machine.get());
    return m != nullptr ? m->tag : -1;
}

//==============================================================================
enum class Op { post, postPattern, take, takePattern, free };

// One call on the chain and the state expected right after it. Only the two post operations read
// index; the take and free rows carry a 0 that is ignored.
struct Step
{
    Op op;
    int index;        // registry index of a posted machine
    bool canPost;     // afterwards
    int machineIndex; // afterwards
    // Counts the playing machine, the posted ones and the retired one, so it shows exactly when
    // something is destroyed.
    int live;         // machines alive afterwards
};

struct Sequence
{
    const char* name;
    std::vector<Step> steps;
};

// All calls run on one thread here, so every row has one right answer. In the first sequence,
// posting 0 leaves 17 playing with two machines alive; the take makes 0 current and retires 17,
// still two alive; the free destroys 17, and only then is posting open again.
TEST (TrackChainHandOver, SequencesOfPostTakeAndFree)
{
    // The chain starts on machine 17 (GND-NONE); one machine alive.
    const Sequence sequences[] = {
        { "post, take, free",
          { { Op::post, 0, false, 17, 2 }, { Op::take, 0, false, 0, 2 }, { Op::free, 0, true, 0, 1 } } },

        { "a post waits for the free of the previous swap",
          { { Op::post, 1, false, 17, 2 }, { Op::take, 0, false, 1, 2 }, { Op::take, 0, false, 1, 2 },
            { Op::takePattern, 0, false, 1, 2 }, { Op::free, 0, true, 1, 1 },
            { Op::post, 2, false, 1, 2 }, { Op::take, 0, false, 2, 2 }, { Op::free, 0, true, 2, 1 } } },

        { "a pattern machine comes in only at a pattern change",
          { { Op::postPattern, 2, false, 17, 2 }, { Op::take, 0, false, 17, 2 },
            { Op::takePattern, 0, false, 2, 2 }, { Op::free, 0, true, 2, 1 } } },

        { "a pattern machine waits while the retired slot is full",
          { { Op::post, 0, false, 17, 2 }, { Op::take, 0, false, 0, 2 },
            { Op::postPattern, 1, false, 0, 3 }, { Op::takePattern, 0, false, 0, 3 },
            { Op::free, 0, false, 0, 2 }, { Op::takePattern, 0, false, 1, 2 }, { Op::free, 0, true, 1, 1 } } },

        { "a pending machine waits while the retired slot is full",
          { { Op::post, 0, false, 17, 2 }, { Op::take, 0, false, 0, 2 },
            { Op::post, 2, false, 0, 3 }, { Op::take, 0, false, 0, 3 },
            { Op::free, 0, false, 0, 2 }, { Op::take, 0, false, 2, 2 }, { Op::free, 0, true, 2, 1 } } },

        { "a second post before the take replaces the first",
          { { Op::post, 0, false, 17, 2 }, { Op::post, 1, false, 17, 2 }, { Op::take, 0, false, 1, 2 },
            { Op::free, 0, true, 1, 1 } } },
    };

    for (const auto& sequence : sequences)
    {
        SCOPED_TRACE (sequence.name);
        // An assert, not an expectation: a machine left over from one sequence would shift every
        // live count in the next, so the test stops here.
        ASSERT_EQ (CountedMachine::live.load(), 0);
        {
            // The inner block ends the chain's life before the last check, which relies on its
            // destructor having run.
            TrackChain chain;
            chain.setMachine (counted (17), 17);
            chain.prepare (48000.0, 64);
            // Installing a machine directly fills neither the pending nor the retired slot, so the
            // chain starts out open for posts.
            ASSERT_TRUE (chain.canPostMachine());

            int stepNumber = 0;
            for (const auto& step : sequence.steps)
            {
                SCOPED_TRACE (testing::Message() << "step " << ++stepNumber);

                switch (step.op)
                {
                    case Op::post:        chain.postMachine (counted (step.index), step.index); break;
                    case Op::postPattern: chain.postPatternMachine (counted (step.index), step.index); break;
                    case Op::take:        chain.takePendingMachine(); break;
                    case Op::takePattern: chain.takePatternMachine(); break;
                    case Op::free:        chain.freeRetiredMachine(); break;
                }

                // True only when nothing is pending and nothing waits to be freed. With the
                // retired slot full and 1 posted for a pattern, three machines are alive; the free
                // drops 17, but the answer stays false because 1 is still pending. The flag does
                // not block a post: some rows post while it is false, and a second pending post
                // destroys the first, which keeps the count at 2.
                EXPECT_EQ (chain.canPostMachine(), step.canPost);
                EXPECT_EQ (chain.machineIndex.load(), step.machineIndex);
                EXPECT_EQ (currentTag (chain), step.machineIndex);
                EXPECT_EQ (CountedMachine::live.load(), step.live);
            }
        }
        EXPECT_EQ (CountedMachine::live.load(), 0); // the destructor frees every slot
    }
}

TEST (TrackChainHandOver, TheDestructorFreesMachinesInEverySlot)
{
    // State 0 leaves machine 1 in the pending slot, state 1 in the pattern slot, and state 2
    // leaves machine 0 in the retired slot because nothing frees it after the take.
    for (int state = 0; state < 3; ++state)
    {
        {
            TrackChain chain;
            chain.setMachine (counted (0), 0);
            if (state == 0)
                chain.postMachine (counted (1), 1);
            if (state == 1)
                chain.postPatternMachine (counted (1), 1);
            if (state == 2)
            {
                chain.postMachine (counted (1), 1);
                chain.takePendingMachine();
            }
            // Both machines must still be held here, or the zero after the block would prove
            // nothing about the destructor.
            EXPECT_EQ (CountedMachine::live.load(), 2);
        }
        EXPECT_EQ (CountedMachine::live.load(), 0) << state;
    }
}

TEST (TrackChainHandOver, ASwapEndsTheNoteButTheDelayTailRingsOn)
{
    TrackParamValues values;
    values.setSlot (28, -64.0f); // full delay send
    values.setSlot (10, 127.0f);
    TrackChain chain;
    // The chain keeps pointers into values, so values is declared first and outlives the chain.
    chain.params = TrackChain::bindValues (values);
    chain.setMachine (counted (0), 0);
    chain.prepare (48000.0, 256);

    float left[256] {}, right[256] {};
    chain.noteOn (60, 1.0f, true, true, true);
    // Eight blocks are 2048 samples, far short of the 24000 of the delay, so no echo has sounded
    // yet when the swap comes.
    for (int b = 0; b < 8; ++b)
        chain.render (left, right, 256);

    chain.postMachine (counted (1), 1);
    chain.takePendingMachine();
    // The take cuts the envelope to zero and forgets the note, so the new machine does not go on
    // with a note it was never given.
    EXPECT_EQ (chain.ampEnv.stage, AmpEnvelope::kIdle);
    EXPECT_EQ (chain.ampEnv.level, 0.0f);
    EXPECT_EQ (chain.currentNote.load(), -1);
    EXPECT_FALSE (chain.delay.isSilent());

    // The old sound's echo still comes out of the idle voice.
    float echo = 0.0f;
    // 120 blocks are 30720 samples. After the 2048 already rendered the echo is due about 21952
    // samples in, so the loop runs well past it.
    for (int b = 0; b < 120; ++b) // the echo comes a beat (24000 samples) after the note
    {
        std::fill (left, left + 256, 0.0f);
        chain.render (left, right, 256);
        for (float x : left)
            echo = std::max (echo, std::abs (x));
    }
    EXPECT_GT (echo, 0.05f);
    chain.freeRetiredMachine();
}

//==============================================================================
TEST (TrackChainHandOver, StressPostAndFreeWhileTheAudioThreadRenders)
{
    ASSERT_EQ (CountedMachine::live.load(), 0);
    constexpr int kBlock = 128;
    // The posts cycle through these four, and the range check on machineIndex below must list the
    // same ones.
    constexpr int kIndexes[] = { 0, 1, 2, 17 };

    {
        TrackParamValues values;
        values.setSlot (28, 30.0f); // some delay, so the idle path works too
        values.setSlot (9, 20.0f);  // and some hold
        TrackChain chain;
        chain.params = TrackChain::bindValues (values);
        chain.setMachine (counted (0), 0);
        chain.prepare (48000.0, kBlock);

        std::atomic<bool> stop { false };
        // Plain variables are enough: the audio thread writes them as its last act and this thread
        // reads them after the join, which orders the two.
        std::size_t audioAllocations = 0;
        int audioBlocks = 0;

        std::thread audio ([&]
        {
            // Spans every chain call of the audio thread. Zero is expected although the other
            // thread builds machines all the while, so the count has to be this thread's own.
            zanto::test::AllocationCounter counter;
            float left[kBlock], right[kBlock];
            int block = 0;

            while (! stop.load())
            {
                // Taken between blocks, so a machine is never swapped in the middle of a render.
                chain.takePendingMachine();
                // Stands in for a pattern change. 7 and 16 share no factor, so the pattern takes
                // drift through every position of the note cycle below.
                if (block % 7 == 0)
                    chain.takePatternMachine();

                switch (block % 16)
                {
                    case 0:  chain.noteOn (48 + block % 24, 1.0f, true, true, true); break;
                    case 5:  chain.noteOn (50, 1.0f, false, false, false); break;
                    // Bit 16 flips with each cycle: block 8 releases at once, block 24 lets the
                    // hold defer the release.
                    case 8:  chain.noteOff (chain.currentNote.load(), (block & 16) != 0); break;
                    case 12: chain.releaseDeferredNote(); break;
                    default: break;
                }

                std::fill (left, left + kBlock, 0.0f);
                std::fill (right, right + kBlock, 0.0f);
                chain.render (left, right, kBlock);
                ++block;
            }

            audioAllocations = counter.allocations();
            audioBlocks = block;
        });

        int posts = 0;
        int lastCounter = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (1000);

        while (std::chrono::steady_clock::now() < until)
        {
            // Freed before the check, because a full retired slot keeps canPostMachine false.
            chain.freeRetiredMachine();

            if (chain.canPostMachine())
            {
                const int index = kIndexes[posts % 4];
                auto machine = counted (index);
                // Prepared before it is posted, so the audio thread receives a machine that is
                // ready to render.
                machine->prepare (48000.0, kBlock);

                // Every third post goes by the pattern route. Against the cycle of four indexes,
                // twelve posts send each index down both routes.
                if (posts % 3 == 2)
                    chain.postPatternMachine (std::move (machine), index);
                else
                    chain.postMachine (std::move (machine), index);

                ++posts;
            }

            // What the editor reads while audio runs.
            const int index = chain.machineIndex.load();
            EXPECT_TRUE (index == 0 || index == 1 || index == 2 || index == 17) << index;
            const int count = chain.noteCounter.load();
            // The counter must not fall back when a machine is swapped.
            EXPECT_GE (count, lastCounter);
            lastCounter = count;
            (void) chain.currentNote.load (std::memory_order_relaxed);

            // Host automation on the knobs.
            values.setSlot (0, (float) (posts % 128));
            values.setSlot (14, (float) (posts % 100) - 50.0f);

            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }

        // Must come before the join, since the audio loop ends only on this flag.
        stop.store (true);
        audio.join();
        chain.freeRetiredMachine();

        EXPECT_EQ (audioAllocations, 0u);
        // These floors show that both threads really ran. Posts can only mount up if takes and
        // frees keep emptying the slots.
        EXPECT_GT (audioBlocks, 100);
        EXPECT_GT (posts, 20);
        EXPECT_LE (CountedMachine::live.load(), 2); // the current one and at most one posted
    }

    EXPECT_EQ (CountedMachine::live.load(), 0);
}

} // namespace

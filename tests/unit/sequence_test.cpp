// Timed sequences and delayed calls: when steps run, copies, stopping, and ending with the component.
#include <gtest/gtest.h>

#include "platform/scene/engine.h"
#include "test_components.h"
#include "test_world.h"

namespace stopline::testing {
namespace {

// Two objects carry the same component, so a test can show that stopping a name on s leaves t's
// copies alone.
const char* kScene = R"({"objects": [
  {"name": "S", "components": [{"type": "TestSequencer"}]},
  {"name": "T", "components": [{"type": "TestSequencer"}]}
]})";

class SequenceTest : public ::testing::Test {
protected:
    SequenceTest() : w({{"S", kScene}}) {
        w.load("S");
        s = w.obj("/S").getComponent<TestSequencer>();
        t = w.obj("/T").getComponent<TestSequencer>();
        // The log is one static for the whole process; lines left by an earlier test would break
        // the full-text comparisons below.
        eventLog().clear();
    }
    TestWorld w;
    TestSequencer* s = nullptr;
    TestSequencer* t = nullptr;
};

TEST_F(SequenceTest, FirstStepRunsAtOnceAndWaitsResumeAtTheFirstFrameAtOrPastTheirTime) {
    w.frames(6);  // time 0.1
    s->startSequence("stepper");
    ASSERT_EQ(s->stepTimes.size(), 1u) << "the first step runs inside the call";
    EXPECT_DOUBLE_EQ(s->stepTimes[0], 0.1);
    // 0.1 + 0.04 = 0.14: frames are at 0.1167, 0.1333, 0.15. The wait of 0 then takes one more frame.
    w.frames(2);
    EXPECT_EQ(s->stepTimes.size(), 1u);
    w.frames(1);
    ASSERT_EQ(s->stepTimes.size(), 2u);
    EXPECT_NEAR(s->stepTimes[1], 0.15, 1e-12);
    w.frames(1);
    ASSERT_EQ(s->stepTimes.size(), 3u);
    EXPECT_NEAR(s->stepTimes[2], 10.0 / 60.0, 1e-12);
    EXPECT_EQ(s->runningSequences("stepper"), 0);
}

TEST_F(SequenceTest, AWaitEndingExactlyOnAFrameTimeResumesInThatFrame) {
    s->firstWait = 0.5;  // 30 frames at 60 per second
    s->startSequence("stepper");
    // After 29 frames the time is about 0.483; frame 30 lands on 0.5 and must already count as
    // due.
    w.frames(29);
    EXPECT_EQ(s->stepTimes.size(), 1u);
    w.frames(1);
    EXPECT_EQ(s->stepTimes.size(), 2u);
}

TEST_F(SequenceTest, SeveralCopiesRunAndStopByNameEndsThemAll) {
    s->startSequence("tagged");
    // Half a second apart, the two copies of s overlap, due at 1.0 and 1.5. The 120 frames below
    // run to 2.5, past both, so their missing lines prove the stop.
    w.frames(30);
    s->startSequence("tagged");
    t->startSequence("tagged");
    EXPECT_EQ(s->runningSequences("tagged"), 2);
    EXPECT_EQ(t->runningSequences("tagged"), 1);
    s->stopSequence("tagged");
    EXPECT_EQ(s->runningSequences("tagged"), 0);
    w.frames(120);
    // Only t's copy resumed; s's waiting steps never did.
    EXPECT_EQ(joined(eventLog()), "tagged1:0 tagged2:0 tagged1:0 tagged1:1");
}

TEST_F(SequenceTest, ASequenceThatStopsItsOwnNameDoesNotResume) {
    s->startSequence("selfStop");
    // The first step runs inside startSequence, so the stop comes while the sequence is still
    // executing, before it reaches its wait of 0.1.
    EXPECT_EQ(s->runningSequences("selfStop"), 0);
    w.frames(30);
    EXPECT_EQ(joined(eventLog()), "selfStop:before");
}

TEST_F(SequenceTest, SequencesEndWithTheirComponentButNotWhenTheObjectIsHidden) {
    s->startSequence("tagged");
    t->startSequence("tagged");
    w.obj("/T").hide();
    w.engine().destroy(w.obj("/S"));
    w.frames(1);
    // The one left is t's, still counted though its object is hidden.
    EXPECT_EQ(w.engine().scheduler().runningTotal(), 1);
    w.frames(60);
    EXPECT_EQ(joined(eventLog()), "tagged1:0 tagged1:0 tagged1:1");
}

TEST_F(SequenceTest, StepsDueInTheSameFrameRunInTheOrderTheyWereScheduled) {
    t->startSequence("tagged");  // due at 1.0, scheduled first
    s->startSequence("tagged");
    w.frames(60);
    EXPECT_EQ(joined(eventLog()), "tagged1:0 tagged1:0 tagged1:1 tagged1:1");
    // Which copy resumed first: t was scheduled first.
    eventLog().clear();
    // Both components logged as tagged1 above, which hides the order. With the counters set apart,
    // s logs tagged1 and t logs tagged11; s starts first this time and so leads again at the
    // resume.
    s->copies = 0;
    t->copies = 10;
    s->startSequence("tagged");
    t->startSequence("tagged");
    w.frames(60);
    EXPECT_EQ(joined(eventLog()), "tagged1:0 tagged11:0 tagged1:1 tagged11:1");
}

TEST_F(SequenceTest, DelayedCallsOnceRepeatingAndCancelled) {
    s->invoke("ping", 0.5);
    // Due at 0.25 and 0.5, so two pings by frame 30. Four more, at 0.75 to 1.5, would fall in the
    // frames after the cancel.
    t->invokeRepeating("ping", 0.25, 0.25);
    w.frames(30);  // 0.5
    EXPECT_EQ(s->pings, 1);
    EXPECT_EQ(t->pings, 2);
    EXPECT_TRUE(t->isInvoking("ping"));
    t->cancelInvoke("ping");
    EXPECT_FALSE(t->isInvoking("ping"));
    w.frames(60);
    EXPECT_EQ(s->pings, 1);
    EXPECT_EQ(t->pings, 2);
}

TEST_F(SequenceTest, UnknownNamesAreSceneFaults) {
    // Counted from here because loading may have logged already; each unknown name adds one line.
    size_t before = w.engine().logLines().size();
    s->startSequence("nope");
    s->invoke("nope", 1);
    EXPECT_EQ(w.engine().logLines().size(), before + 2);
}

}  // namespace
}  // namespace stopline::testing

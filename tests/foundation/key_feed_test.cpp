// SPDX-License-Identifier: GPL-2.0-or-later
// The machine's key feed and clock with a host that types: the rules every display shares.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/exit.h"
#include "platform/key_feed.h"
#include "platform/key_script.h"
#include "platform/machine.h"

namespace {

using platform::KeyWait;

// A host in real time whose keys arrive when the test says: `typed` are there from the start,
// `atWait` come with the first wait. It counts its waits and returns from them at once.
class HostDisplay final : public platform::Display {
  public:
    void Present(const platform::Pc&, platform::PresentMoment moment) override {
        if (moment.reason == platform::PresentReason::KeyWait) ++keyWaits;
    }
    void Wait(const platform::Pc&, int64_t deadlineNs) override {
        ++waits;
        lastDeadlineNs = deadlineNs;
        typed.insert(typed.end(), atWait.begin(), atWait.end());
        atWait.clear();
    }
    void TakeKeys(std::vector<uint16_t>& out) override {
        out.insert(out.end(), typed.begin(), typed.end());
        typed.clear();
    }
    void Finish(platform::Pc&, const platform::Ending&) override {}

    std::vector<uint16_t> typed, atWait;
    int waits = 0, keyWaits = 0;
    int64_t lastDeadlineNs = 0;
};

class KeyFeedTest : public ::testing::Test {
  protected:
    void TearDown() override { platform::machine::AttachDisplay(nullptr); }
    void Start(const std::string& script) {
        const platform::KeyScript parsed = platform::ParseKeyScript(script);
        ASSERT_EQ(parsed.error, "");
        platform::StartMachine(host_, parsed.keys);
    }
    static std::vector<uint16_t> Keys(const std::string& text) { return platform::ParseKeyScript(text).keys; }
    static std::string ReadKeys(size_t count) {
        std::string read;
        for (size_t i = 0; i < count; ++i) read += static_cast<char>(platform::DosReadKey());
        return read;
    }

    HostDisplay host_;
};

TEST_F(KeyFeedTest, ScriptKeysComeFirstThenTheHostsInTheOrderTyped) {
    struct Case {
        const char* script;
        const char* typed;
        const char* atWait;
        const char* read;
    };
    const Case cases[] = {
        {"ab", "xy", "", "abxy"},
        {"ab", "", "xy", "abxy"},
        {"", "xy", "z", "xyz"},
        {"a", "x", "y", "axy"},
    };
    for (const Case& c : cases) {
        Start(c.script);
        host_.typed = Keys(c.typed);
        host_.atWait = Keys(c.atWait);
        EXPECT_EQ(ReadKeys(std::string(c.read).size()), c.read)
            << c.script << "|" << c.typed << "|" << c.atWait;
    }
}

TEST_F(KeyFeedTest, APollTypesAScriptKeyOnlyAtTheSecondEmptyPollButAHostKeyAtOnce) {
    Start("s");
    EXPECT_FALSE(platform::DosKeyAvailable(KeyWait::Poll));
    EXPECT_TRUE(platform::DosKeyAvailable(KeyWait::Poll));
    EXPECT_EQ(platform::DosReadKey(), 's');

    host_.typed = Keys("h");
    EXPECT_TRUE(platform::DosKeyAvailable(KeyWait::Poll));
    EXPECT_EQ(platform::DosReadKey(), 'h');
}

TEST_F(KeyFeedTest, ADrainTakesTheHostsKeysButNeverTheScripts) {
    Start("ab");
    for (int i = 0; i < 3; ++i) {
        while (platform::DosKeyAvailable(KeyWait::Peek)) platform::DosReadKey();
    }
    EXPECT_EQ(ReadKeys(2), "ab");

    host_.typed = Keys("xyz");
    while (platform::DosKeyAvailable(KeyWait::Peek)) platform::DosReadKey();
    EXPECT_EQ(platform::machine::HostKeysWaiting(), 0u);
    EXPECT_TRUE(platform::KeyBufferEmpty());
}

TEST_F(KeyFeedTest, APastedPageWaitsInTheTypeAheadStoreWithoutLoss) {
    Start("");
    std::string page;
    for (int i = 0; i < 6000; ++i) page += static_cast<char>('a' + i % 26);
    host_.typed = Keys(page);
    EXPECT_EQ(platform::DosReadKey(), 'a');
    // The BIOS buffer stays the PC's: 15 keys were moved in (one read since), the rest waits.
    EXPECT_EQ(platform::machine::HostKeysWaiting(), page.size() - (platform::KeyBufferSlots - 1));
    EXPECT_EQ(ReadKeys(page.size() - 1), page.substr(1));

    platform::KeyFeed feed;
    size_t kept = 0;
    for (size_t i = 0; i < platform::TypeAheadCapacity; ++i) kept += feed.AddHostKey('k');
    EXPECT_EQ(kept, platform::TypeAheadCapacity - platform::PasteReserve);  // a paste leaves the reserve
}

// A paste larger than the store is cut where it arrives; keys typed after it still get in: a command
// key at once, text after a pause (into the reserve); beyond the whole store nothing.
TEST(KeyFeed, APasteLargerThanTheStoreIsCutWhereItArrives) {
    constexpr int64_t Ms = 1'000'000;
    constexpr uint16_t F10 = 0x4400, Esc = 0x011B;
    struct Step {
        const char* what;
        int64_t atMs;
        uint16_t key;
        int count;
        size_t waiting;  // keys in the store after the step
    };
    // A store of 100 keys keeps 25 in reserve.
    const Step steps[] = {
        {"a paste of 200 keys", 0, 'x', 200, 75},
        {"more of it", 1, 'y', 5, 75},
        {"F10 right behind it", 2, F10, 1, 76},
        {"still the paste", 3, 'y', 5, 76},
        {"typed after a pause", 300, 'z', 3, 79},
        {"Esc", 301, Esc, 1, 80},
        {"a second paste after a pause fills the reserve", 700, 'w', 100, 100},
        {"a command key past the whole store", 701, F10, 1, 100},
    };
    platform::KeyFeed feed;
    feed.SetCapacity(100);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        for (int i = 0; i < step.count; ++i) feed.AddHostKey(step.key, step.atMs * Ms);
        EXPECT_EQ(feed.hostKeysWaiting(), step.waiting);
    }
}

TEST_F(KeyFeedTest, AProgramPollingWithoutWaitingSleepsToTheNextFrameInsteadOfSpinning) {
    Start("");
    EXPECT_FALSE(platform::DosKeyAvailable(KeyWait::Poll));
    EXPECT_EQ(host_.waits, 0);  // one empty poll is no wait for a key yet
    const int64_t before = platform::MonotonicNs();
    EXPECT_FALSE(platform::DosKeyAvailable(KeyWait::Poll));
    EXPECT_GE(host_.waits, 1);
    EXPECT_LE(host_.lastDeadlineNs - before, int64_t{platform::FrameMicroseconds} * 1000);

    // A poll after a retrace is the program's own pace: no extra sleep.
    platform::WaitVerticalRetrace();
    const int waits = host_.waits;
    EXPECT_FALSE(platform::DosKeyAvailable(KeyWait::Poll));
    EXPECT_EQ(host_.waits, waits);

    host_.atWait = Keys("q");
    EXPECT_TRUE(platform::DosKeyAvailable(KeyWait::Poll));  // a key ends the sleep and is seen
    EXPECT_EQ(platform::DosReadKey(), 'q');
}

TEST_F(KeyFeedTest, RealTimeRetracesAdvanceTheFrameAndMachineTime) {
    Start("");
    const uint64_t frame = platform::ThePc().frame;
    const uint64_t startUs = platform::ThePc().elapsedUs;
    for (int i = 0; i < 3; ++i) platform::WaitVerticalRetrace();
    EXPECT_GE(platform::ThePc().frame, frame + 3);
    // The first wait may end a frame already begun; the other two each last a whole frame. A busy
    // host wakes late, so machine time lands on a frame boundary or a little after it.
    EXPECT_GE(platform::ThePc().elapsedUs, startUs + 2 * platform::FrameMicroseconds);
    EXPECT_LE(platform::ThePc().elapsedUs / platform::FrameMicroseconds, platform::ThePc().frame);
    const uint64_t us = platform::ThePc().elapsedUs;
    platform::DelayMilliseconds(20);
    EXPECT_GE(platform::ThePc().elapsedUs, us + 20000);
}

}  // namespace

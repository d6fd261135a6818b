// The keys typed ahead of the machine's buffer: a ring that keeps their
// order through every wrap, refuses a key when full without losing one,
// takes out a Ctrl-C that raised the break from among the rest, and can
// make every Ctrl-C waiting a plain key.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/terminal_key_queue.h"

namespace {

TerminalKeyEvent key(std::uint16_t word) { return {TerminalKeyEvent::key, word}; }
const TerminalKeyEvent ctrl_c{TerminalKeyEvent::interrupt, 0x2E03};
const TerminalKeyEvent ctrl_break{TerminalKeyEvent::brk, 0x0000};

// Empties the queue it is given, so a test must look at size or room before calling it.
std::vector<TerminalKeyEvent> take_all(TerminalKeyQueue& q) {
    std::vector<TerminalKeyEvent> events;
    while (!q.empty()) {
        events.push_back(q.front());
        q.pop();
    }
    return events;
}

void expect_same(const std::vector<TerminalKeyEvent>& got, const std::vector<TerminalKeyEvent>& want) {
    // A different size ends this helper, not the test that called it, and keeps the loop from
    // indexing past the shorter vector.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].kind, want[i].kind) << "key " << i;
        EXPECT_EQ(got[i].word, want[i].word) << "key " << i;
    }
}

TEST(TerminalKeyQueue, KeepsTheOrderTypedThroughManyWraps) {
    TerminalKeyQueue q;
    // Pushes run ahead of pops by a varying amount, so the ring's end
    // passes its start at every offset.
    std::uint16_t next_in = 0, next_out = 0;
    for (int round = 0; round < 7; ++round) {
        // The first round fills up to one below capacity and the seventh to capacity less 223, so
        // the capacity must be at least 223 or this unsigned subtraction wraps.
        std::size_t ahead = terminal_key_queue_capacity - 1 - static_cast<std::size_t>(round) * 37;
        while (q.size() < ahead) ASSERT_TRUE(q.push(key(next_in++)));
        // Only half is taken out, so the next round starts with keys still waiting and the ring
        // moves on without being emptied.
        for (std::size_t n = 0; n < ahead / 2; ++n) {
            ASSERT_EQ(q.front().word, next_out++);
            q.pop();
        }
    }
    while (!q.empty()) {
        ASSERT_EQ(q.front().word, next_out++);
        q.pop();
    }
    // The two counters meet only if every key pushed came out once.
    EXPECT_EQ(next_out, next_in);
}

TEST(TerminalKeyQueue, AFullQueueRefusesAKeyAndKeepsAllItHas) {
    TerminalKeyQueue q;
    EXPECT_TRUE(q.empty());
    EXPECT_EQ(q.room(), terminal_key_queue_capacity);
    q.push(key(0xFFFF));
    q.pop();  // the ring starts mid-way
    for (std::size_t n = 0; n < terminal_key_queue_capacity; ++n)
        ASSERT_TRUE(q.push(key(static_cast<std::uint16_t>(n))));
    EXPECT_TRUE(q.full());
    EXPECT_EQ(q.room(), 0u);
    // A refused key must not overwrite the oldest one; the words read back below would show it.
    EXPECT_FALSE(q.push(key(0xAAAA)));
    EXPECT_EQ(q.size(), terminal_key_queue_capacity);
    std::vector<TerminalKeyEvent> got = take_all(q);
    ASSERT_EQ(got.size(), terminal_key_queue_capacity);
    for (std::size_t n = 0; n < got.size(); ++n) ASSERT_EQ(got[n].word, n);
    EXPECT_TRUE(q.empty());
    q.pop();  // on an empty queue: nothing happens
    EXPECT_TRUE(q.empty());
    // Had the pop on the empty queue moved the count or the start, this key would not be the one
    // at the front.
    EXPECT_TRUE(q.push(key(7)));
    EXPECT_EQ(q.front().word, 7);
}

TEST(TerminalKeyQueue, KindsComeOutAsTheyWentIn) {
    TerminalKeyQueue q;
    const std::vector<TerminalKeyEvent> events = {key(0x1E61), ctrl_c, ctrl_break, key(0x48E0), key(0x0000)};
    for (const TerminalKeyEvent& e : events) q.push(e);
    expect_same(take_all(q), events);
}

// The drop goes by the kind of event, takes one Ctrl-C at most and reports whether it found one.
TEST(TerminalKeyQueue, DroppingABreakKeyTakesTheOldestCtrlCAndKeepsTheRestInOrder) {
    const struct {
        const char* name;
        std::size_t start;  // where in the ring the first key lands
        std::vector<TerminalKeyEvent> before, after;
        bool dropped;
    } cases[] = {
        {"first of two", 0, {key(1), ctrl_c, key(2), ctrl_c, key(3)}, {key(1), key(2), ctrl_c, key(3)}, true},
        {"at the front", 0, {ctrl_c, key(1)}, {key(1)}, true},
        {"at the back", 0, {key(1), key(2), ctrl_c}, {key(1), key(2)}, true},
        {"Ctrl-Break is no Ctrl-C", 0, {ctrl_break, key(1)}, {ctrl_break, key(1)}, false},
        {"none", 0, {key(1), key(2)}, {key(1), key(2)}, false},
        {"empty", 0, {}, {}, false},
        {"across the wrap", terminal_key_queue_capacity - 2, {key(1), key(2), key(3), ctrl_c, key(4)},
         {key(1), key(2), key(3), key(4)}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalKeyQueue q;
        // Pushing and popping the same number of fillers moves the start of the ring without
        // leaving anything in it. With a start of capacity - 2, keys 1 and 2 fill the last two
        // slots and key 3, Ctrl-C and key 4 lie at the beginning, so the gap is closed beyond the
        // wrap.
        for (std::size_t n = 0; n < c.start; ++n) q.push(key(0));
        for (std::size_t n = 0; n < c.start; ++n) q.pop();
        for (const TerminalKeyEvent& e : c.before) q.push(e);
        EXPECT_EQ(q.drop_first_interrupt(), c.dropped);
        expect_same(take_all(q), c.after);
    }
}

TEST(TerminalKeyQueue, CtrlCsKeptAsKeysStayInOrderAndNoBreakCheckTakesThem) {
    TerminalKeyQueue q;
    // Across the wrap, so every entry is reached where it lies.
    for (std::size_t n = 0; n < terminal_key_queue_capacity - 2; ++n) q.push(key(0));
    for (std::size_t n = 0; n < terminal_key_queue_capacity - 2; ++n) q.pop();
    for (const TerminalKeyEvent& e : {ctrl_c, key(1), ctrl_break, ctrl_c, key(2), ctrl_c}) q.push(e);
    q.keep_interrupts_as_keys();
    EXPECT_FALSE(q.drop_first_interrupt());
    const TerminalKeyEvent paged = key(ctrl_c.word);
    expect_same(take_all(q), {paged, key(1), ctrl_break, paged, key(2), paged});
}

TEST(TerminalKeyQueue, AFullQueueTakesAKeyAgainOnceABreakKeyIsDropped) {
    TerminalKeyQueue q;
    q.push(ctrl_c);
    // The size is read before the push, so the keys after the Ctrl-C carry 1, 2 and so on up to
    // capacity - 1. The loop ends at the first refusal.
    while (q.push(key(static_cast<std::uint16_t>(q.size())))) {
    }
    ASSERT_TRUE(q.full());
    ASSERT_TRUE(q.drop_first_interrupt());
    EXPECT_TRUE(q.push(key(0xBEEF)));
    std::vector<TerminalKeyEvent> got = take_all(q);
    ASSERT_EQ(got.size(), terminal_key_queue_capacity);
    // With the Ctrl-C gone key 1 leads, the last filler is second from the end and the new key
    // comes last, so the freed slot was gained at the back.
    EXPECT_EQ(got.front().word, 1);
    EXPECT_EQ(got[got.size() - 2].word, terminal_key_queue_capacity - 1);
    EXPECT_EQ(got.back().word, 0xBEEF);
}

}  // namespace

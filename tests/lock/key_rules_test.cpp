// The rules by which the locking library's hooks swallow keys: which entries the table keeps, which
// presses an entry blocks, and how the filter follows presses to their releases.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lock/key_rules.h"

namespace vyn::lock {
namespace {

constexpr uint32_t kAlt = VYN_LOCK_MODIFIER_ALT, kCtrl = VYN_LOCK_MODIFIER_CTRL, kShift = VYN_LOCK_MODIFIER_SHIFT,
                   kWin = VYN_LOCK_MODIFIER_WIN;
constexpr uint32_t kTab = 0x09, kEscape = 0x1B, kApps = 0x5D, kLeftWin = 0x5B, kRightWin = 0x5C, kLeftAlt = 0xA4,
                   kLeftCtrl = 0xA2, kLeftShift = 0xA0, kA = 0x41;

const auto kNothingInFront = [](uintptr_t) { return false; };

TEST(KeyTable, EntriesAreNamedByKeyAndModifiers) {
    KeyTable table;
    EXPECT_TRUE(table.set(kEscape, kAlt, 0x1234, true));
    EXPECT_TRUE(table.set(kEscape, kCtrl, 0, true));
    EXPECT_TRUE(table.set(kEscape, kAlt, 0, true)) << "blocking again replaces the window";
    ASSERT_EQ(table.entries().size(), 2u);
    EXPECT_EQ(table.entries()[0].window, 0u);
    // Freed whatever window it was blocked for: a host blocks Alt+Esc for its window and frees it with 0.
    EXPECT_TRUE(table.set(kEscape, kAlt, 0x1234, true));
    EXPECT_TRUE(table.set(kEscape, kAlt, 0, false));
    EXPECT_FALSE(table.isBlocked(kEscape, kAlt));
    EXPECT_TRUE(table.isBlocked(kEscape, kCtrl));
    EXPECT_FALSE(table.set(kEscape, kAlt, 0, false)) << "nothing to free";

    EXPECT_FALSE(table.set(kTab, 16, 0, true)) << "no such modifier";
    EXPECT_FALSE(table.set(0, 0, 0, true)) << "key 0 without modifiers names no key";
    EXPECT_FALSE(table.set(0x100, 0, 0, true));
    EXPECT_EQ(table.entries().size(), 1u);
}

TEST(KeyTable, MouseButtonsAndKeysNeedTheirOwnHooks) {
    KeyTable table;
    EXPECT_FALSE(table.hasKeyboardEntries());
    table.set(kKeyRightButton, 0, 0, true);
    EXPECT_TRUE(table.hasMouseEntries());
    EXPECT_FALSE(table.hasKeyboardEntries());
    table.set(0x03, 0, 0, true);  // Cancel is a key, though its code lies among the buttons
    EXPECT_TRUE(table.hasKeyboardEntries());
}

TEST(KeyTable, WhichPressesAnEntryBlocks) {
    KeyTable table;
    table.set(kTab, kAlt, 0, true);
    table.set(kEscape, kCtrl | kAlt, 0, true);
    table.set(kApps, 0, 0, true);
    table.set(0, kWin, 0, true);
    const struct {
        uint32_t key, held;
        bool blocked;
    } cases[] = {
        {kTab, 0, false},
        {kTab, kAlt, true},
        {kTab, kAlt | kShift, true},  // the reverse switch too
        {kTab, kCtrl, false},
        {kEscape, kCtrl, false},  // both of the set are needed
        {kEscape, kCtrl | kAlt, true},
        {kApps, 0, true},
        {kApps, kCtrl | kShift, true},
        {kLeftWin, 0, true},  // key 0 with the Windows set: the Windows keys themselves
        {kRightWin, kAlt, true},
        {kLeftAlt, 0, false},
        {kA, kWin, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("key " + std::to_string(c.key) + " held " + std::to_string(c.held));
        EXPECT_EQ(table.blocking(c.key, c.held, kNothingInFront) != nullptr, c.blocked);
    }
}

TEST(KeyTable, AnEntryForAWindowBlocksOnlyWhileItsProcessIsInFront) {
    KeyTable table;
    table.set(kEscape, kAlt, 0x50, true);
    std::vector<uintptr_t> asked;
    bool front = false;
    auto inFront = [&](uintptr_t window) {
        asked.push_back(window);
        return front;
    };
    EXPECT_EQ(table.blocking(kEscape, kAlt, inFront), nullptr);
    front = true;
    EXPECT_NE(table.blocking(kEscape, kAlt, inFront), nullptr);
    EXPECT_EQ(asked, (std::vector<uintptr_t>{0x50, 0x50}));
    EXPECT_EQ(table.blocking(kEscape, kAlt, nullptr), nullptr) << "no one to ask: not in front";
}

// Feeds events to a filter and writes what it did: "+" a passed event, "x" a swallowed one, "X"
// the swallowed press to report.
std::string run(KeyFilter& filter, const KeyTable& table, const std::vector<std::pair<uint32_t, bool>>& events) {
    std::string out;
    for (const auto& [key, down] : events) {
        switch (filter.onEvent(key, down, table, kNothingInFront)) {
            case KeyFilter::Verdict::Pass: out += '+'; break;
            case KeyFilter::Verdict::Swallow: out += 'x'; break;
            case KeyFilter::Verdict::SwallowPress: out += 'X'; break;
        }
    }
    return out;
}

TEST(KeyFilter, ReleasesGoWhereTheirPressesWent) {
    KeyTable table;
    table.set(kTab, kAlt, 0, true);
    const struct {
        const char* name;
        std::vector<std::pair<uint32_t, bool>> events;
        std::string expected;
    } cases[] = {
        {"Alt+Tab", {{kLeftAlt, true}, {kTab, true}, {kTab, false}, {kLeftAlt, false}}, "+Xx+"},
        {"Alt let go before Tab", {{kLeftAlt, true}, {kTab, true}, {kLeftAlt, false}, {kTab, false}}, "+X+x"},
        {"Tab repeats while Alt is held", {{kLeftAlt, true}, {kTab, true}, {kTab, true}, {kTab, false}}, "+Xxx"},
        // Tab went down alone, so its window gets its release; the repeat made a switch.
        {"Alt pressed while Tab is held", {{kTab, true}, {kLeftAlt, true}, {kTab, true}, {kTab, false}}, "++x+"},
        {"Tab alone", {{kTab, true}, {kTab, false}}, "++"},
        {"Shift and Alt", {{kLeftShift, true}, {kLeftAlt, true}, {kTab, true}, {kTab, false}}, "++Xx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeyFilter filter;
        EXPECT_EQ(run(filter, table, c.events), c.expected);
    }
}

TEST(KeyFilter, AModifierHeldBeforeTheHookCountsUntilItIsLetGo) {
    KeyTable table;
    table.set(kEscape, kCtrl, 0, true);
    KeyFilter filter;
    filter.seedModifiers(kCtrl);
    uint32_t held = 0;
    EXPECT_EQ(filter.onEvent(kEscape, true, table, kNothingInFront, &held), KeyFilter::Verdict::SwallowPress);
    EXPECT_EQ(held, kCtrl);
    EXPECT_EQ(run(filter, table, {{kEscape, false}, {kLeftCtrl, false}, {kEscape, true}, {kEscape, false}}), "x+++");
}

TEST(KeyFilter, TheWindowsKeysThemselves) {
    KeyTable table;
    table.set(0, kWin, 0, true);
    table.set(kA, kWin, 0, true);
    KeyFilter filter;
    // The Windows key is swallowed, yet it is down: Win+A is still a blocked combination.
    EXPECT_EQ(run(filter, table, {{kLeftWin, true}, {kA, true}, {kA, false}, {kLeftWin, false}, {kA, true}}), "XXxx+");
    table.set(0, kWin, 0, false);
    EXPECT_EQ(run(filter, table, {{kA, false}, {kRightWin, true}, {kRightWin, false}}), "+++");
}

}  // namespace
}  // namespace vyn::lock

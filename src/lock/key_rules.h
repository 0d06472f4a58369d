// Which key presses the locking library swallows: the table of blocked keys with their modifier
// sets, and the filter that the library's input hooks ask about every key and mouse-button event.
// Portable: no window system, so that the rules are tested natively; the hooks only translate
// their events into these calls.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "lock/lock_values.h"

namespace vyn::lock {

// Virtual-key codes the rules need to know by name (the system's values).
inline constexpr uint32_t kKeyLeftButton = 0x01;
inline constexpr uint32_t kKeyRightButton = 0x02;
inline constexpr uint32_t kKeyMiddleButton = 0x04;

// The modifier bit a key stands for (VYN_LOCK_MODIFIER_...), 0 for every other key.
uint32_t modifierOfKey(uint32_t key);
// Mouse buttons are blocked by the mouse hook, every other key by the keyboard hook.
bool isMouseButton(uint32_t key);

struct BlockedKey {
    uint32_t key = 0;
    uint32_t modifiers = 0;
    // 0: everywhere; otherwise the key is blocked only while a window of this window's process
    // is in front (the caller decides that, see KeyFilter).
    uintptr_t window = 0;
};

class KeyTable {
public:
    // Blocks or frees key + modifiers. An entry is named by its key and modifier set alone: blocking
    // it again replaces its window, and freeing it removes it whatever window it was blocked for.
    // False for a modifier set outside VYN_LOCK_MODIFIER_ALL, or key 0 without modifiers (it
    // names no key), and when freeing an entry that is not there.
    bool set(uint32_t key, uint32_t modifiers, uintptr_t window, bool blocked);
    bool isBlocked(uint32_t key, uint32_t modifiers) const;
    void clear() { entries_.clear(); }

    const std::vector<BlockedKey>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }
    bool hasKeyboardEntries() const;
    bool hasMouseEntries() const;

    // The entry that blocks a press of key while the modifiers `held` are down, or null.
    // `inFront` answers for an entry with a window whether that window's process is in front.
    const BlockedKey* blocking(uint32_t key, uint32_t held, const std::function<bool(uintptr_t)>& inFront) const;

private:
    std::vector<BlockedKey> entries_;
};

// The state the hooks keep between events: which modifiers are down, and which keys had their
// press swallowed, so that their release is swallowed too (a window never sees the release of a
// key it never saw go down, nor loses the release of one it saw).
class KeyFilter {
public:
    enum class Verdict {
        Pass,
        Swallow,       // a release, or a repeat of a press that was swallowed already
        SwallowPress,  // the press of a blocked key: the one to report
    };
    // One key or mouse-button event. For a swallowed press, `heldOut` gets the modifiers that were
    // down, for the report.
    Verdict onEvent(uint32_t key, bool down, const KeyTable& table, const std::function<bool(uintptr_t)>& inFront,
                    uint32_t* heldOut = nullptr);
    // The modifiers down before the first event was seen (the hook asks the system once).
    void seedModifiers(uint32_t held) { seeded_ = held; }
    uint32_t heldModifiers() const;

private:
    enum class KeyState : uint8_t { Up, DownPassed, DownSwallowed };
    bool down_[256] = {};         // modifier keys that are down, by key code
    KeyState state_[256] = {};    // where each key's last press went
    uint32_t seeded_ = 0;        // modifiers held before the first event; cleared by their release
};

}  // namespace vyn::lock

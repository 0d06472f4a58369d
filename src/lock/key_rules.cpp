#include "lock/key_rules.h"

#include <algorithm>
#include <iterator>

namespace vyn::lock {

uint32_t modifierOfKey(uint32_t key) {
    switch (key) {
        case 0x12: case 0xA4: case 0xA5:  // Alt, left and right
            return VYN_LOCK_MODIFIER_ALT;
        case 0x11: case 0xA2: case 0xA3:  // Ctrl
            return VYN_LOCK_MODIFIER_CTRL;
        case 0x10: case 0xA0: case 0xA1:  // Shift
            return VYN_LOCK_MODIFIER_SHIFT;
        case 0x5B: case 0x5C:  // the Windows keys
            return VYN_LOCK_MODIFIER_WIN;
        default:
            return 0;
    }
}

bool isMouseButton(uint32_t key) {
    // Left, right, middle and the two extra buttons; 0x03 is Cancel, a key.
    return key == 0x01 || key == 0x02 || key == 0x04 || key == 0x05 || key == 0x06;
}

bool KeyTable::set(uint32_t key, uint32_t modifiers, uintptr_t window, bool blocked) {
    if ((modifiers & ~VYN_LOCK_MODIFIER_ALL) != 0 || key > 0xFF) return false;
    if (key == VYN_LOCK_KEY_MODIFIERS_THEMSELVES && modifiers == 0) return false;
    auto found = std::find_if(entries_.begin(), entries_.end(),
                              [&](const BlockedKey& e) { return e.key == key && e.modifiers == modifiers; });
    if (!blocked) {
        if (found == entries_.end()) return false;
        entries_.erase(found);
        return true;
    }
    if (found != entries_.end()) found->window = window;
    else entries_.push_back(BlockedKey{key, modifiers, window});
    return true;
}

bool KeyTable::isBlocked(uint32_t key, uint32_t modifiers) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const BlockedKey& e) { return e.key == key && e.modifiers == modifiers; });
}

bool KeyTable::hasKeyboardEntries() const {
    return std::any_of(entries_.begin(), entries_.end(), [](const BlockedKey& e) { return !isMouseButton(e.key); });
}

bool KeyTable::hasMouseEntries() const {
    return std::any_of(entries_.begin(), entries_.end(), [](const BlockedKey& e) { return isMouseButton(e.key); });
}

const BlockedKey* KeyTable::blocking(uint32_t key, uint32_t held,
                                     const std::function<bool(uintptr_t)>& inFront) const {
    const uint32_t modifier = modifierOfKey(key);
    for (const BlockedKey& e : entries_) {
        const bool matches = e.key == VYN_LOCK_KEY_MODIFIERS_THEMSELVES ? (modifier & e.modifiers) != 0
                                                                       : e.key == key && (e.modifiers & ~held) == 0;
        if (!matches) continue;
        if (e.window != 0 && !(inFront && inFront(e.window))) continue;
        return &e;
    }
    return nullptr;
}

uint32_t KeyFilter::heldModifiers() const {
    uint32_t held = seeded_;
    for (uint32_t key = 0; key < 256; ++key)
        if (down_[key]) held |= modifierOfKey(key);
    return held;
}

KeyFilter::Verdict KeyFilter::onEvent(uint32_t key, bool down, const KeyTable& table,
                                      const std::function<bool(uintptr_t)>& inFront, uint32_t* heldOut) {
    if (key > 0xFF) return Verdict::Pass;
    // The combination is judged by the modifiers down before this event.
    const uint32_t held = heldModifiers();
    if (const uint32_t modifier = modifierOfKey(key)) {
        down_[key] = down;
        if (!down) seeded_ &= ~modifier;
    }
    if (!down) {
        // The release goes where the press went: a window that saw the press gets its release.
        const bool swallow = state_[key] == KeyState::DownSwallowed;
        state_[key] = KeyState::Up;
        return swallow ? Verdict::Swallow : Verdict::Pass;
    }
    // A held key repeats its press. A repeat of a swallowed press stays swallowed; a repeat of a
    // press that passed is swallowed when it makes a blocked combination now (Tab held, then Alt),
    // but its release still passes.
    if (state_[key] == KeyState::DownSwallowed) return Verdict::Swallow;
    if (!table.blocking(key, held, inFront)) {
        if (state_[key] == KeyState::Up) state_[key] = KeyState::DownPassed;
        return Verdict::Pass;
    }
    if (heldOut) *heldOut = held;
    if (state_[key] == KeyState::DownPassed) return Verdict::Swallow;
    state_[key] = KeyState::DownSwallowed;
    return Verdict::SwallowPress;
}

}  // namespace vyn::lock

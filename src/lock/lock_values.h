/* The values that cross the locking library's exports: modifier sets, items, the file name and the
   version. Plain macros without any system header, so that the portable key rules, the library,
   the runtime and the tests share them. */
#pragma once

/* The file name under which the runtime writes and loads the library. */
#define VYN_LOCK_FILE_NAME L"dwlGina2.dll"

/* Modifier sets of wlDisableKey: bits that may be combined. A key is blocked while at least the
   modifiers of its set are held (Alt+Tab blocks Alt+Shift+Tab too). */
#define VYN_LOCK_MODIFIER_NONE 0u
#define VYN_LOCK_MODIFIER_ALT 1u
#define VYN_LOCK_MODIFIER_CTRL 2u
#define VYN_LOCK_MODIFIER_SHIFT 4u
#define VYN_LOCK_MODIFIER_WIN 8u
#define VYN_LOCK_MODIFIER_ALL 15u
/* Key 0 with a modifier set means the modifier keys of the set themselves (0 with
   VYN_LOCK_MODIFIER_WIN: both Windows keys). */
#define VYN_LOCK_KEY_MODIFIERS_THEMSELVES 0u

/* Items of wlDisableItem. */
#define VYN_LOCK_ITEM_DESKTOP 2u
#define VYN_LOCK_ITEM_START_BUTTON 3u
#define VYN_LOCK_ITEM_TASKBAR 5u

/* wlVersion: the major version in the high word, the minor in the low word. */
#define VYN_LOCK_VERSION 0x00010000u

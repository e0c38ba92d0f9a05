#pragma once

#include <QString>
#include <Qt>

#include <cstdint>

namespace zw {

// A menu shortcut as the form declares it: the low byte is the key's virtual key code
// (letters by their upper-case character code, digits by theirs, Esc 27, F1 to F24 as
// 112 to 135), plus 0x2000 for Shift, 0x4000 for Ctrl and 0x8000 for Alt. 0 is none.
using ShortcutValue = std::uint16_t;

inline constexpr ShortcutValue ShortcutShift = 0x2000;
inline constexpr ShortcutValue ShortcutCtrl = 0x4000;
inline constexpr ShortcutValue ShortcutAlt = 0x8000;

// The text a menu shows for the shortcut: "Shift+", "Ctrl+", "Alt+" in this order, then
// the key's name ("O", "Esc", "F5"). Empty for 0 or a key without a name here.
QString shortcutText(ShortcutValue value);

// The shortcut value of a pressed key with exactly the held Shift, Ctrl and Alt
// (other modifiers play no part); 0 when the key has no virtual key code here.
ShortcutValue shortcutFromKey(int qtKey, Qt::KeyboardModifiers modifiers);

} // namespace zw

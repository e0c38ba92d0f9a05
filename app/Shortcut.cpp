/*
 * Converts between Qt key presses, 16-bit shortcut values and menu text. shortcutFromKey() builds
 * a value from a key and its modifiers, shortcutText() takes one apart again; both depend on
 * vkOf() and keyName() covering the same keys.
 */
#include "app/Shortcut.h"

namespace zw {

namespace {

constexpr int VkEscape = 27;
constexpr int VkF1 = 112;
constexpr int VkF24 = 135;

// The virtual key code of a Qt key, or 0.
int vkOf(int qtKey)
{
    // Qt's codes for these keys are the character codes themselves, so no conversion is needed.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;
    if (qtKey == Qt::Key_Escape)
        return VkEscape;
    // Qt numbers the function keys in sequence: F5 gives 112 + 4 = 116.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return VkF1 + (qtKey - Qt::Key_F1);
    return 0;
}

// The name a shortcut text uses for a virtual key code, or empty.
QString keyName(int vk)
{
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        return QString(QChar(vk));
    if (vk == VkEscape)
        return QStringLiteral("Esc");
    if (vk >= VkF1 && vk <= VkF24)
        return QStringLiteral("F%1").arg(vk - VkF1 + 1);
    return {};
}

} // namespace

QString shortcutText(ShortcutValue value)
{
    // 0x404F splits into key 0x4F, "O", and the Ctrl bit 0x4000, which gives "Ctrl+O".
    const QString name = keyName(value & 0xFF);
    if (name.isEmpty())
        return {};
    QString text;
    if (value & ShortcutShift)
        text += QStringLiteral("Shift+");
    if (value & ShortcutCtrl)
        text += QStringLiteral("Ctrl+");
    if (value & ShortcutAlt)
        text += QStringLiteral("Alt+");
    return text + name;
}

ShortcutValue shortcutFromKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const int vk = vkOf(qtKey);
    if (vk == 0)
        return 0;
    ShortcutValue value = ShortcutValue(vk);
    if (modifiers & Qt::ShiftModifier)
        value |= ShortcutShift;
    if (modifiers & Qt::ControlModifier)
        value |= ShortcutCtrl;
    if (modifiers & Qt::AltModifier)
        value |= ShortcutAlt;
    return value;
}

} // namespace zw

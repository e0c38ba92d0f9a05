#include "Shortcut.h"

namespace zw {

namespace {

constexpr int VkEscape = 27;
constexpr int VkF1 = 112;
constexpr int VkF24 = 135;

// The Qt key of a virtual key code, or 0.
int qtKeyOf(int vk)
{
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        return vk; // Qt::Key_A.. and Qt::Key_0.. use the same codes
    if (vk == VkEscape)
        return Qt::Key_Escape;
    if (vk >= VkF1 && vk <= VkF24)
        return Qt::Key_F1 + (vk - VkF1);
    return 0;
}

int vkOf(int qtKey)
{
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;
    if (qtKey == Qt::Key_Escape)
        return VkEscape;
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return VkF1 + (qtKey - Qt::Key_F1);
    return 0;
}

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

QKeySequence shortcutKeySequence(ShortcutValue value)
{
    const int key = qtKeyOf(value & 0xFF);
    if (key == 0)
        return {};
    Qt::KeyboardModifiers modifiers;
    if (value & ShortcutShift)
        modifiers |= Qt::ShiftModifier;
    if (value & ShortcutCtrl)
        modifiers |= Qt::ControlModifier;
    if (value & ShortcutAlt)
        modifiers |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(key)));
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

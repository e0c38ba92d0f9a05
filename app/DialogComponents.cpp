#include "app/DialogComponents.h"

#include <QFileInfo>

namespace zw {

QString qtNameFilter(const QString &pairs)
{
    const QStringList parts = pairs.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString &label = parts.at(i);
        QString patterns = parts.at(i + 1);
        patterns.replace(u';', u' ');
        // Qt reads the patterns from the label's last parentheses; add them where missing.
        if (label.endsWith(QStringLiteral("(") + patterns + QStringLiteral(")")))
            filters << label;
        else
            filters << label + QStringLiteral(" (") + patterns + QStringLiteral(")");
    }
    return filters.join(QStringLiteral(";;"));
}

QString withDefaultExtension(const QString &path, const QString &extension)
{
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    if (name.contains(u'.') || QFileInfo::exists(path))
        return path;
    return path + extension;
}

FileDialogComponent::FileDialogComponent(Settings settings)
    : m_settings(std::move(settings)), m_fileName(m_settings.initialFileName)
{ }

std::optional<QString> FileDialogComponent::execute(QWidget *owner)
{
    FileDialogRequest request;
    request.objectName = m_settings.objectName;
    request.mode = m_settings.mode;
    request.title = m_settings.title;
    request.nameFilter = qtNameFilter(m_settings.filter);
    request.fileName = m_fileName;
    const std::optional<QString> chosen = Dialogs::instance().askFileName(owner, request);
    if (!chosen || chosen->isEmpty())
        return std::nullopt;
    m_fileName = withDefaultExtension(*chosen, m_settings.defaultExtension);
    return m_fileName;
}

ColourDialogComponent::ColourDialogComponent()
    : m_customColours {
          QColor(0, 0, 0),       QColor(128, 0, 0),   QColor(0, 128, 0),   QColor(128, 128, 0),
          QColor(0, 0, 128),     QColor(128, 0, 128), QColor(0, 128, 128), QColor(128, 128, 128),
          QColor(192, 192, 192), QColor(255, 0, 0),   QColor(0, 255, 0),   QColor(255, 255, 0),
          QColor(0, 0, 255),     QColor(255, 0, 255), QColor(0, 255, 255), QColor(255, 255, 255)}
{ }

bool ColourDialogComponent::execute(QWidget *owner)
{
    CustomColours custom = m_customColours;
    const std::optional<QColor> chosen = Dialogs::instance().askColour(owner, m_color, custom);
    if (!chosen)
        return false;
    m_color = *chosen;
    m_customColours = custom;
    return true;
}

} // namespace zw

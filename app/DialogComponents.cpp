/*
 * Wraps the file and colour dialogs with values that last from one showing to the next. Each
 * execute hands the remembered values to the installed Dialogs and takes the answer over only on
 * confirm, so a cancel leaves them as they were.
 */
#include "app/DialogComponents.h"

#include <QFileInfo>

namespace zw {

namespace {

// Appends the extension (".xml") to a path whose file name has no extension, unless a
// file of exactly that name exists.
QString withDefaultExtension(const QString &path, const QString &extension)
{
    // Without a "/" lastIndexOf gives -1, and the whole path is the name.
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    // Dots in folder names don't count: with ".xml", "/a.b/plan" becomes "/a.b/plan.xml", while
    // "plan.txt" stays.
    if (name.contains(u'.') || QFileInfo::exists(path))
        return path;
    return path + extension;
}

} // namespace

FileDialogComponent::FileDialogComponent(FileDialogRequest request, QString defaultExtension)
    : m_request(std::move(request)), m_defaultExtension(std::move(defaultExtension))
{ }

std::optional<QString> FileDialogComponent::execute(QWidget *owner)
{
    const std::optional<QString> chosen = Dialogs::instance().askFileName(owner, m_request);
    if (!chosen || chosen->isEmpty())
        return std::nullopt;
    m_request.fileName = withDefaultExtension(*chosen, m_defaultExtension);
    return m_request.fileName;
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
    // askColour may write into this copy; the member changes only after a confirm, together with
    // the colour.
    CustomColours custom = m_customColours;
    const std::optional<QColor> chosen = Dialogs::instance().askColour(owner, m_color, custom);
    if (!chosen)
        return false;
    m_color = *chosen;
    m_customColours = custom;
    return true;
}

} // namespace zw

#include "Dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace zw {

namespace {
std::unique_ptr<Dialogs> &installed()
{
    static std::unique_ptr<Dialogs> dialogs;
    return dialogs;
}
} // namespace

Dialogs::~Dialogs() = default;

Dialogs &Dialogs::instance()
{
    std::unique_ptr<Dialogs> &dialogs = installed();
    if (!dialogs)
        dialogs = std::make_unique<QtDialogs>();
    return *dialogs;
}

std::unique_ptr<Dialogs> Dialogs::install(std::unique_ptr<Dialogs> dialogs)
{
    return std::exchange(installed(), std::move(dialogs));
}

void QtDialogs::showMessage(QWidget *owner, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::NoButton, owner);
    box.setObjectName(QStringLiteral("messageBox"));
    box.setTextFormat(Qt::PlainText);
    QPushButton *ok = box.addButton(QStringLiteral("&OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

FailureAnswer QtDialogs::showFailure(QWidget *owner, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::NoButton, owner);
    box.setObjectName(QStringLiteral("failureDialog"));
    box.setTextFormat(Qt::PlainText);
    QPushButton *ok = box.addButton(QStringLiteral("&OK"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == ok ? FailureAnswer::Ok : FailureAnswer::Cancel;
}

std::optional<QString> QtDialogs::askFileName(QWidget *owner, const FileDialogRequest &request)
{
    QFileDialog dialog(owner, request.title);
    dialog.setObjectName(request.objectName);
    // Qt's own dialog behaves the same on every desktop, which the tests rely on.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(request.mode == FileDialogRequest::Save ? QFileDialog::AcceptSave
                                                                 : QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(request.nameFilter);
    dialog.setViewMode(QFileDialog::Detail);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QColor> QtDialogs::askColour(QWidget *owner, const QColor &initial,
                                           CustomColours &customColours)
{
    for (int i = 0; i < int(customColours.size()); ++i)
        QColorDialog::setCustomColor(i, customColours[size_t(i)]);
    QColorDialog dialog(initial, owner);
    dialog.setObjectName(QStringLiteral("cdgColor"));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    for (int i = 0; i < int(customColours.size()); ++i)
        customColours[size_t(i)] = QColorDialog::customColor(i);
    return dialog.selectedColor();
}

} // namespace zw

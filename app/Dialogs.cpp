#include "app/Dialogs.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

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
    // A dialog of its own rather than QMessageBox, which indents the text for an icon even
    // without one and wraps every text wider than 500 pixels.
    QDialog box(owner);
    box.setObjectName(QStringLiteral("messageBox"));
    box.setWindowTitle(title);
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *buttons = new QDialogButtonBox;
    QPushButton *ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    auto *layout = new QVBoxLayout(&box);
    layout->addWidget(label);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // One line where the screen allows; else lines of even length, so that no word is left
    // alone on the last one.
    const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const QMargins margins = layout->contentsMargins();
    const int widest = (screen ? screen->availableGeometry().width() : 1024) * 9 / 10 -
                       margins.left() - margins.right();
    const int natural = label->sizeHint().width();
    if (natural > widest && widest > 0) {
        const int lines = (natural + widest - 1) / widest;
        label->setWordWrap(true);
        label->setFixedWidth(
            std::min(widest, natural / lines + label->fontMetrics().averageCharWidth() * 8));
    }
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
    // Esc and the close box are habits, not a choice to end the program.
    box.setEscapeButton(ok);
    box.exec();
    return box.clickedButton() == cancel ? FailureAnswer::Cancel : FailureAnswer::Ok;
}

SaveChangesAnswer QtDialogs::askSaveChanges(QWidget *owner, const QString &title,
                                            const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::NoButton, owner);
    box.setObjectName(QStringLiteral("saveChangesQuestion"));
    box.setTextFormat(Qt::PlainText);
    // Each button has its first letter as its access key, which in a message box works
    // without Alt too.
    QPushButton *save = box.addButton(QStringLiteral("&Speichern"), QMessageBox::AcceptRole);
    QPushButton *discard =
        box.addButton(QStringLiteral("&Verwerfen"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(QStringLiteral("&Abbrechen"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save)
        return SaveChangesAnswer::Save;
    if (box.clickedButton() == discard)
        return SaveChangesAnswer::Discard;
    return SaveChangesAnswer::Cancel;
}

QuestionAnswer QtDialogs::ask(QWidget *owner, const Question &question)
{
    QMessageBox box(QMessageBox::NoIcon, question.title, question.text, QMessageBox::NoButton,
                    owner);
    box.setObjectName(question.objectName);
    box.setTextFormat(Qt::PlainText);
    QPushButton *accept = box.addButton(question.accept, QMessageBox::AcceptRole);
    QPushButton *reject = box.addButton(question.reject, QMessageBox::RejectRole);
    box.setDefaultButton(question.acceptIsDefault ? accept : reject);
    // Esc and the close box close it without an answer.
    QPushButton *none = box.addButton(QMessageBox::Cancel);
    none->hide();
    box.setEscapeButton(none);
    box.exec();
    if (box.clickedButton() == accept)
        return QuestionAnswer::Accept;
    if (box.clickedButton() == reject)
        return QuestionAnswer::Reject;
    return QuestionAnswer::None;
}

namespace {
// Icons and type names judged by the file's name alone. Qt's own provider asks QMimeDatabase,
// which reads a file's first bytes; a read of some files (under /proc, on a hung network
// share, a FIFO) never returns, and the dialog would freeze with it.
class NameOnlyIconProvider : public QFileIconProvider
{
public:
    using QFileIconProvider::icon;

    QIcon icon(const QFileInfo &info) const override
    {
        if (info.isDir())
            return icon(info.isRoot() ? Drive : Folder);
        const QIcon themed = QIcon::fromTheme(mimeType(info).iconName());
        return themed.isNull() ? icon(File) : themed;
    }

    QString type(const QFileInfo &info) const override
    {
        if (!info.isFile())
            return QFileIconProvider::type(info);
        const QMimeType mime = mimeType(info);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

private:
    QMimeType mimeType(const QFileInfo &info) const
    {
        return m_mimeTypes.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    }

    QMimeDatabase m_mimeTypes;
};
} // namespace

std::optional<QString> QtDialogs::askFileName(QWidget *owner, const FileDialogRequest &request)
{
    // Deleted once the program is back in its event loop, as Qt deletes widgets whose own
    // events may still be queued. Not for speed: a save measured the same either way
    // (zw_gui_probe's save, medians of three runs each: 1.35x, 1.39x, 1.87x deleted later;
    // 1.91x, 1.37x, 1.82x at once).
    auto *dialog = new QFileDialog(owner, request.title);
    const auto deleteLater = qScopeGuard([kept = QPointer(dialog)] {
        if (kept)
            kept->deleteLater();
    });
    // Kept for the program's whole run: a dialog uses its provider until it is deleted.
    static NameOnlyIconProvider *const iconProvider = new NameOnlyIconProvider;
    dialog->setObjectName(request.objectName);
    // Qt's own dialog behaves the same on every desktop, which the tests rely on.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->setAcceptMode(request.mode == FileDialogRequest::Save ? QFileDialog::AcceptSave
                                                                  : QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(request.nameFilter);
    dialog->setViewMode(QFileDialog::Detail);
    dialog->setIconProvider(iconProvider);
    // Large enough that the columns of the detail view (name, size, type, date) show whole.
    const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    QSize size(900, 560);
    if (screen)
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    dialog->resize(size);
    // The detail view's columns fit their contents and the name takes the rest, so that
    // sizes, types and dates never show cut off.
    auto *details = dialog->findChild<QTreeView *>();
    if (details) {
        details->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        details->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    // While a path is typed, Qt's dialog selects in its view each existing folder the text
    // names on its way and takes what is selected over the typed text. Which of them it drops
    // again depends on when each folder's listing arrives from its loader thread, so a folder
    // on the path could stay selected beside the file, be taken for the chosen file and
    // disable Open. Every edit of the text therefore starts from an empty selection, and Qt
    // then selects no more than what the whole text names.
    auto *nameField = dialog->findChild<QLineEdit *>();
    if (nameField && details && details->selectionModel())
        QObject::connect(nameField, &QLineEdit::textEdited, details->selectionModel(),
                         &QItemSelectionModel::clearSelection);
    if (!request.folder.isEmpty())
        dialog->setDirectory(request.folder);
    if (!request.fileName.isEmpty())
        dialog->selectFile(request.fileName);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    return dialog->selectedFiles().constFirst();
}

namespace {
// Qt's colour chooser shows its custom colours in two rows of eight and numbers them down
// each column; the program's list reads along the rows. Qt's number of the list's entry i:
int qtCustomColourIndex(int i)
{
    return (i % 8) * 2 + i / 8;
}
} // namespace

std::optional<QColor> QtDialogs::askColour(QWidget *owner, const QColor &initial,
                                           CustomColours &customColours)
{
    for (int i = 0; i < int(customColours.size()); ++i)
        QColorDialog::setCustomColor(qtCustomColourIndex(i), customColours[size_t(i)]);
    QColorDialog dialog(initial, owner);
    dialog.setObjectName(QStringLiteral("cdgColor"));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    for (int i = 0; i < int(customColours.size()); ++i)
        customColours[size_t(i)] = QColorDialog::customColor(qtCustomColourIndex(i));
    return dialog.selectedColor();
}

} // namespace zw

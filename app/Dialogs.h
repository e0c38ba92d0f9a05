#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <memory>
#include <optional>

class QWidget;

namespace zw {

// What a file dialog is asked to show.
struct FileDialogRequest
{
    enum Mode { Open, Save };

    QString objectName; // "odgOpenFile", "sdgSaveFile", "spdSavePicture"
    Mode mode = Open;
    QString title;
    QString nameFilter; // in Qt's form: "Derodazuviduvov (*.xml)"
    QString fileName;   // proposed name or path; may be empty
    QString folder {};  // where the dialog starts unless fileName is a path; empty: the toolkit's choice
};

enum class FailureAnswer { Ok, Cancel };

// The answers to the question whether to save unsaved changes first.
enum class SaveChangesAnswer { Save, Discard, Cancel };

// A question with two answers, each a button: "&Wiederherstellen" and "&Verwerfen".
struct Question
{
    QString objectName; // "restoreQuestion"
    QString title;
    QString text;
    QString accept; // the button that goes on, shown first
    QString reject;
    bool acceptIsDefault = true; // otherwise reject is the default button
};
// Esc and the close box give no answer.
enum class QuestionAnswer { Accept, Reject, None };

using CustomColours = std::array<QColor, 16>;

// The one seam through which the program opens modal dialogs. The program uses
// Dialogs::instance(); tests install a scripted implementation so they never block.
class Dialogs
{
public:
    virtual ~Dialogs();

    // The message box: no icon, one button "&OK"; returns when the user has closed it.
    // The text stands on one line where the screen is wide enough.
    virtual void showMessage(QWidget *owner, const QString &title, const QString &text) = 0;
    // The failure dialog: error icon, "&OK" (default) and "Cancel"; Esc and the close
    // box answer OK, so only the button itself ends the program.
    virtual FailureAnswer showFailure(QWidget *owner, const QString &title,
                                      const QString &text) = 0;
    // The question before unsaved changes would go: no icon, "&Speichern" (default),
    // "&Verwerfen" and "&Abbrechen"; Esc and the close box answer Abbrechen.
    virtual SaveChangesAnswer askSaveChanges(QWidget *owner, const QString &title,
                                             const QString &text) = 0;
    // A question with two answers: no icon, the two buttons, the default as asked.
    virtual QuestionAnswer ask(QWidget *owner, const Question &question) = 0;
    // A file dialog; the chosen path, or nothing when cancelled.
    virtual std::optional<QString> askFileName(QWidget *owner,
                                               const FileDialogRequest &request) = 0;
    // The colour chooser with the initial colour selected and the custom colours shown in
    // two rows of eight, in their order read along the rows; on confirm the chosen colour, and customColours holds what the user left there.
    virtual std::optional<QColor> askColour(QWidget *owner, const QColor &initial,
                                            CustomColours &customColours) = 0;

    // The installed implementation; Qt's dialogs unless a test installed another.
    static Dialogs &instance();
    // Installs an implementation and returns the previous one (null for the built-in one).
    static std::unique_ptr<Dialogs> install(std::unique_ptr<Dialogs> dialogs);
};

// The implementation with Qt's own modal dialogs.
class QtDialogs : public Dialogs
{
public:
    void showMessage(QWidget *owner, const QString &title, const QString &text) override;
    FailureAnswer showFailure(QWidget *owner, const QString &title, const QString &text) override;
    SaveChangesAnswer askSaveChanges(QWidget *owner, const QString &title,
                                     const QString &text) override;
    QuestionAnswer ask(QWidget *owner, const Question &question) override;
    std::optional<QString> askFileName(QWidget *owner, const FileDialogRequest &request) override;
    std::optional<QColor> askColour(QWidget *owner, const QColor &initial,
                                    CustomColours &customColours) override;
};

} // namespace zw

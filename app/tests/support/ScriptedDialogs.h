#pragma once

#include "app/Dialogs.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zw::test {

// A Dialogs implementation for tests: records every dialog the program asks for and
// answers from scripted queues, so no test ever blocks on a modal dialog.
class ScriptedDialogs : public Dialogs
{
public:
    enum class Kind { Message, Failure, File, Colour, SaveChanges, Question };

    struct Shown
    {
        Kind kind;
        QString title;             // window title (message box, failure dialog)
        QString text;              // message box, failure dialog or question text
        FileDialogRequest request; // file dialogs
        QColor initialColour;      // colour chooser
        CustomColours customColours;
        Question question {}; // a question with two answers
    };

    std::vector<Shown> shown;

    // Answers, taken from the front; when a queue is empty, file and colour dialogs are
    // cancelled, the failure dialog is answered with OK and the question whether to save
    // changes with Abbrechen (as Esc answers them).
    std::deque<std::optional<QString>> fileAnswers;
    std::deque<std::optional<QColor>> colourAnswers;
    std::deque<FailureAnswer> failureAnswers;
    std::deque<SaveChangesAnswer> saveChangesAnswers;
    // Questions with two answers; with none left, no answer (as Esc).
    std::deque<QuestionAnswer> questionAnswers;

    // Runs while a message box or failure dialog "is open" (for nesting tests).
    std::function<void()> whileShowing;

    void showMessage(QWidget *owner, const QString &title, const QString &text) override;
    FailureAnswer showFailure(QWidget *owner, const QString &title, const QString &text) override;
    SaveChangesAnswer askSaveChanges(QWidget *owner, const QString &title,
                                     const QString &text) override;
    QuestionAnswer ask(QWidget *owner, const Question &question) override;
    std::optional<QString> askFileName(QWidget *owner, const FileDialogRequest &request) override;
    std::optional<QColor> askColour(QWidget *owner, const QColor &initial,
                                    CustomColours &customColours) override;

    // The texts of the message boxes shown so far, in order.
    QStringList messages() const;
    // The texts of the failure dialogs shown so far, in order.
    QStringList failures() const;
    // The texts of the questions whether to save changes asked so far, in order.
    QStringList saveChangesQuestions() const;
};

// Installs a ScriptedDialogs for the life of the scope and restores the previous one.
class ScopedScriptedDialogs
{
public:
    ScopedScriptedDialogs();
    ~ScopedScriptedDialogs();
    ScriptedDialogs *operator->() { return m_dialogs; }
    ScriptedDialogs &operator*() { return *m_dialogs; }

private:
    ScriptedDialogs *m_dialogs;
    std::unique_ptr<Dialogs> m_previous;
};

} // namespace zw::test

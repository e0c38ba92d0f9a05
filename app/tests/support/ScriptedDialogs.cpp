/*
 * Stands in for the real dialogs in tests. A request is appended to shown, then answered from the
 * front of the queue for its kind, so a test fills the queues before it triggers a command and
 * reads shown afterwards. ScopedScriptedDialogs swaps such an object in and puts the former one
 * back.
 */
#include "ScriptedDialogs.h"

#include <QStringList>

namespace zw::test {

namespace {
// An empty queue and a queued nullopt both come back as nullopt, a cancelled dialog; the
// difference is that the queued one is used up.
template<typename T>
std::optional<T> takeFront(std::deque<std::optional<T>> &queue)
{
    std::optional<T> answer;
    if (!queue.empty()) {
        answer.swap(queue.front());
        queue.pop_front();
    }
    return answer;
}
} // namespace

void ScriptedDialogs::showMessage(QWidget *, const QString &title, const QString &text)
{
    shown.push_back({Kind::Message, title, text, {}, {}, {}});
    if (whileShowing)
        whileShowing();
}

FailureAnswer ScriptedDialogs::showFailure(QWidget *, const QString &title, const QString &text)
{
    shown.push_back({Kind::Failure, title, text, {}, {}, {}});
    // Runs after the record and before an answer is taken, so a failure dialog nested in it is
    // recorded later but takes the front answer first.
    if (whileShowing)
        whileShowing();
    if (failureAnswers.empty())
        return FailureAnswer::Ok;
    const FailureAnswer answer = failureAnswers.front();
    failureAnswers.pop_front();
    return answer;
}

SaveChangesAnswer ScriptedDialogs::askSaveChanges(QWidget *, const QString &title,
                                                  const QString &text)
{
    shown.push_back({Kind::SaveChanges, title, text, {}, {}, {}});
    if (whileShowing)
        whileShowing();
    if (saveChangesAnswers.empty())
        return SaveChangesAnswer::Cancel;
    const SaveChangesAnswer answer = saveChangesAnswers.front();
    saveChangesAnswers.pop_front();
    return answer;
}

QuestionAnswer ScriptedDialogs::ask(QWidget *, const Question &question)
{
    // whileShowing is not run for these questions.
    shown.push_back({Kind::Question, question.title, question.text, {}, {}, {}, question});
    if (questionAnswers.empty())
        return QuestionAnswer::None;
    const QuestionAnswer answer = questionAnswers.front();
    questionAnswers.pop_front();
    return answer;
}

std::optional<QString> ScriptedDialogs::askFileName(QWidget *, const FileDialogRequest &request)
{
    shown.push_back({Kind::File, request.title, {}, request, {}, {}});
    return takeFront(fileAnswers);
}

std::optional<QColor> ScriptedDialogs::askColour(QWidget *, const QColor &initial,
                                                 CustomColours &customColours)
{
    // Stores a copy of the custom colours as they were passed in; the caller's own are left
    // unchanged.
    shown.push_back({Kind::Colour, {}, {}, {}, initial, customColours});
    return takeFront(colourAnswers);
}

QStringList ScriptedDialogs::messages() const
{
    QStringList texts;
    for (const Shown &s : shown)
        if (s.kind == Kind::Message)
            texts << s.text;
    return texts;
}

QStringList ScriptedDialogs::failures() const
{
    QStringList texts;
    for (const Shown &s : shown)
        if (s.kind == Kind::Failure)
            texts << s.text;
    return texts;
}

QStringList ScriptedDialogs::saveChangesQuestions() const
{
    QStringList texts;
    for (const Shown &s : shown)
        if (s.kind == Kind::SaveChanges)
            texts << s.text;
    return texts;
}

ScopedScriptedDialogs::ScopedScriptedDialogs()
{
    auto dialogs = std::make_unique<ScriptedDialogs>();
    // The raw pointer is taken before ownership moves to Dialogs; it is valid as long as these
    // dialogs stay installed.
    m_dialogs = dialogs.get();
    m_previous = Dialogs::install(std::move(dialogs));
}

ScopedScriptedDialogs::~ScopedScriptedDialogs()
{
    Dialogs::install(std::move(m_previous));
}

} // namespace zw::test

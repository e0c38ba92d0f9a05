// Qt's real modal dialogs behind the seam, closed the way a user closes them: the test finds
// the active modal widget from a timer and presses a key or clicks a button on it.
#include "ApplicationTitle.h"
#include "CatchPoint.h"
#include "Failure.h"
#include "FailureHandling.h"
#include "unitZugwaage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace zw;

namespace {

enum class Closing { Enter, Esc, ClickOk, ClickCancel, CloseBox };

// Waits, from timers inside the dialog's own event loop, for a modal message box and hands it
// to inspect(); then closes it as a user would. If none shows up, closes whatever dialog is
// open so that the test cannot hang.
class ModalCloser : public QObject
{
public:
    ModalCloser(Closing closing, std::function<void(QMessageBox *)> inspect)
        : m_closing(closing), m_inspect(std::move(inspect))
    {
        connect(&m_poll, &QTimer::timeout, this, [this] { poll(); });
        m_poll.start(10);
        m_started.start();
    }
    bool found() const { return m_found; }

private:
    void poll()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            if (m_started.elapsed() > 10000) {
                m_poll.stop();
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *dialog = qobject_cast<QDialog *>(w))
                        dialog->reject();
            }
            return;
        }
        m_poll.stop();
        m_found = true;
        m_inspect(box);
        switch (m_closing) {
        case Closing::Enter:
            QTest::keyClick(box, Qt::Key_Return);
            break;
        case Closing::Esc:
            QTest::keyClick(box, Qt::Key_Escape);
            break;
        case Closing::ClickOk:
        case Closing::ClickCancel: {
            const QString caption = m_closing == Closing::ClickOk ? QStringLiteral("&OK")
                                                                   : QStringLiteral("Cancel");
            for (QAbstractButton *button : box->buttons())
                if (button->text() == caption)
                    QTest::mouseClick(button, Qt::LeftButton);
            break;
        }
        case Closing::CloseBox:
            box->close();
            break;
        }
    }

    Closing m_closing;
    std::function<void(QMessageBox *)> m_inspect;
    QTimer m_poll;
    QElapsedTimer m_started;
    bool m_found = false;
};

QStringList buttonTexts(const QMessageBox *box)
{
    QStringList texts;
    for (const QAbstractButton *button : box->buttons())
        texts << button->text();
    texts.sort();
    return texts;
}

} // namespace

Q_DECLARE_METATYPE(Closing)

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void messageBoxHasTheTitleTextAndOneOkButtonAndAnyWayOfClosingJustClosesIt_data()
    {
        QTest::addColumn<Closing>("closing");
        QTest::newRow("Enter") << Closing::Enter;
        QTest::newRow("Esc") << Closing::Esc;
        QTest::newRow("click OK") << Closing::ClickOk;
        QTest::newRow("close box") << Closing::CloseBox;
    }
    void messageBoxHasTheTitleTextAndOneOkButtonAndAnyWayOfClosingJustClosesIt()
    {
        QFETCH(Closing, closing);
        TfrmZugwaage window;
        window.showCentred();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QString title, text;
        QMessageBox::Icon icon = QMessageBox::Critical;
        QStringList buttons;
        QString defaultButton;
        QWidget *owner = nullptr;
        ModalCloser closer(closing, [&](QMessageBox *box) {
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = buttonTexts(box);
            defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            owner = box->parentWidget();
        });

        window.showMessage(QStringLiteral("Erste Zeile\nZweite Zeile"));

        QVERIFY(closer.found());
        QCOMPARE(title, applicationTitle());
        QCOMPARE(text, QStringLiteral("Erste Zeile\nZweite Zeile"));
        QCOMPARE(icon, QMessageBox::NoIcon);
        QCOMPARE(buttons, QStringList(QStringLiteral("&OK")));
        QCOMPARE(defaultButton, QStringLiteral("&OK"));
        QCOMPARE(owner, &window);
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(window.isVisible());
    }

    void failureDialogEndsTheProgramUnlessTheAnswerIsOk_data()
    {
        QTest::addColumn<Closing>("closing");
        QTest::addColumn<bool>("ends");
        QTest::newRow("Enter") << Closing::Enter << false;
        QTest::newRow("click OK") << Closing::ClickOk << false;
        QTest::newRow("click Cancel") << Closing::ClickCancel << true;
        QTest::newRow("Esc") << Closing::Esc << true;
        QTest::newRow("close box") << Closing::CloseBox << true;
    }
    void failureDialogEndsTheProgramUnlessTheAnswerIsOk()
    {
        QFETCH(Closing, closing);
        QFETCH(bool, ends);
        FailureHandling handling;
        handling.setInitialised(true);
        int exited = 0;
        handling.exitNow = [&] { ++exited; };

        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons;
        QString defaultButton;
        ModalCloser closer(closing, [&](QMessageBox *box) {
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = buttonTexts(box);
            defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        });

        guarded([] { throw Failure("Grid file doesn't exist"); });

        QVERIFY(closer.found());
        QCOMPARE(title, applicationTitle());
        QCOMPARE(text, QStringLiteral("Grid file doesn't exist.\n\nPress OK to ignore and risk data "
                                      "corruption.\nPress Cancel to kill the program."));
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(buttons, QStringList({QStringLiteral("&OK"), QStringLiteral("Cancel")}));
        QCOMPARE(defaultButton, QStringLiteral("&OK"));
        QCOMPARE(exited, ends ? 1 : 0);
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"

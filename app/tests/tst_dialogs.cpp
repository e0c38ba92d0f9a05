// Qt's real modal dialogs behind the seam, closed the way a user closes them: the test finds
// the active modal widget from a timer and presses a key or clicks a button on it.
#include "app/ApplicationTitle.h"
#include "app/Dialogs.h"
#include "app/FailureHandling.h"
#include "app/unitZugwaage.h"
#include "common/CatchPoint.h"
#include "common/Failure.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

using namespace zw;

namespace {

// ModalCloser::poll() handles each value. A new one needs a case there, and a new button needs its
// caption too, because the last branch of that choice takes whatever is left for Abbrechen.
enum class Closing { Enter, Esc, ClickOk, ClickCancel, CloseBox, ClickVerwerfen, ClickAbbrechen, KeyV };

// Waits, from timers inside the dialog's own event loop, for a modal dialog and hands it to
// inspect(); then closes it as a user would. If none shows up, closes whatever dialog is
// open so that the test cannot hang.
class ModalCloser : public QObject
{
public:
    // Has to be built before the call that opens the dialog. That call blocks the test, and only
    // the timer started here still runs, in the dialog's own event loop.
    ModalCloser(Closing closing, std::function<void(QDialog *)> inspect)
        : m_closing(closing), m_inspect(std::move(inspect))
    {
        connect(&m_poll, &QTimer::timeout, this, [this] { poll(); });
        m_poll.start(10);
        m_started.start();
    }
    // To be checked once the dialog call has returned; if it is false, inspect() never ran and
    // what it should have copied is still empty.
    bool found() const { return m_found; }

private:
    void poll()
    {
        auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // A dialog can already be the active modal widget before it is visible, and keys or clicks
        // would then come too early.
        if (!box || !box->isVisible()) {
            // After ten seconds every top-level dialog is rejected. The blocked call returns,
            // found() stays false and the test fails instead of hanging.
            if (m_started.elapsed() > 10000) {
                m_poll.stop();
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *dialog = qobject_cast<QDialog *>(w))
                        dialog->reject();
            }
            return;
        }
        // Stopped before anything else, since inspecting or closing may run events and the timer
        // would then take the same dialog again.
        m_poll.stop();
        m_found = true;
        // Looks before closing, because the dialog may be gone once its call returns. The tests
        // therefore copy what they need into locals.
        m_inspect(box);
        switch (m_closing) {
        case Closing::Enter:
            // Sent to the dialog and not to a button, so it is the default button that answers.
            QTest::keyClick(box, Qt::Key_Return);
            break;
        case Closing::Esc:
            QTest::keyClick(box, Qt::Key_Escape);
            break;
        case Closing::KeyV:
            // Pressed without Alt; V is the letter marked in "&Verwerfen".
            QTest::keyClick(box, Qt::Key_V);
            break;
        case Closing::ClickOk:
        case Closing::ClickCancel:
        case Closing::ClickVerwerfen:
        case Closing::ClickAbbrechen: {
            // Captions are compared as they stand, ampersand included; Cancel has none. Only an
            // exact match is clicked.
            const QString caption = m_closing == Closing::ClickOk       ? QStringLiteral("&OK")
                                    : m_closing == Closing::ClickCancel ? QStringLiteral("Cancel")
                                    : m_closing == Closing::ClickVerwerfen
                                        ? QStringLiteral("&Verwerfen")
                                        : QStringLiteral("&Abbrechen");
            for (QPushButton *button : box->findChildren<QPushButton *>())
                if (button->text() == caption)
                    QTest::mouseClick(button, Qt::LeftButton);
            break;
        }
        case Closing::CloseBox:
            // Takes the same way through the close event as the button in the title bar.
            box->close();
            break;
        }
    }

    Closing m_closing;
    std::function<void(QDialog *)> m_inspect;
    QTimer m_poll;
    // Runs from the construction of the closer, so the ten seconds include the time before the
    // dialog opens.
    QElapsedTimer m_started;
    bool m_found = false;
};

QStringList buttonTexts(const QDialog *box)
{
    QStringList texts;
    for (const QPushButton *button : box->findChildren<QPushButton *>())
        texts << button->text();
    // The order of buttons depends on the platform's style, so the texts are sorted. An ampersand
    // sorts before letters, which puts "&OK" ahead of "Cancel".
    texts.sort();
    return texts;
}

QString defaultButtonText(const QDialog *box)
{
    for (const QPushButton *button : box->findChildren<QPushButton *>())
        if (button->isDefault())
            return button->text();
    // Empty if no button is the default, which fails a comparison with any caption.
    return QString();
}

} // namespace

// Lets the data tables carry these enums in a QVariant. The macro has to stand outside every
// namespace.
Q_DECLARE_METATYPE(Closing)
Q_DECLARE_METATYPE(zw::SaveChangesAnswer)

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    // As the program does: Qt's file dialog keeps its history in the user's settings, which
    // no test may write.
    void initTestCase()
    {
        // Both formats are redirected, since either could be the default. /dev/null is no folder,
        // so no settings file can be made below it.
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
    }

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
        // The message box belongs to this window, which is therefore on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QString title, text;
        int labels = 0;
        QStringList buttons;
        QString defaultButton;
        QWidget *owner = nullptr;
        ModalCloser closer(closing, [&](QDialog *box) {
            title = box->windowTitle();
            const QList<QLabel *> found = box->findChildren<QLabel *>();
            labels = int(found.size());
            // Without a label the text stays empty, so the comparison fails and nothing is read
            // from an empty list.
            text = found.isEmpty() ? QString() : found.constFirst()->text();
            buttons = buttonTexts(box);
            defaultButton = defaultButtonText(box);
            owner = box->parentWidget();
        });

        // Returns only after the closer has shut the box, so the locals are filled from here on.
        window.showMessage(QStringLiteral("Erste Zeile\nZweite Zeile"));

        QVERIFY(closer.found());
        QCOMPARE(title, applicationTitle());
        QCOMPARE(text, QStringLiteral("Erste Zeile\nZweite Zeile"));
        QCOMPARE(labels, 1); // the text, and no icon
        QCOMPARE(buttons, QStringList(QStringLiteral("&OK")));
        QCOMPARE(defaultButton, QStringLiteral("&OK"));
        QCOMPARE(owner, &window);
        // Closing the message must end the modal state and leave the window itself open.
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(window.isVisible());
    }

    // The program's notices stand on one line, where QMessageBox would wrap them at 500
    // pixels; a text wider than the screen wraps into lines of even length.
    void messageBoxKeepsALineWholeWhereTheScreenAllows_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("Update") << QStringLiteral(
            "Das automatisierte Update steht noch nicht zur Verf\u00fcgung. Besuchen Sie "
            "https://zugwaage.example.org, um die aktuelleste Version zu beziehen!");
        QTest::newRow("conversion failure") << QStringLiteral(
            "Fehler! Der Wirkungsgrad muss mit einer Zahl zwischen 1 und 6 angegeben sein!");
        // 501 characters, with a blank after every word where a line can break.
        QTest::newRow("wider than the screen")
            << QString(QStringLiteral("Wort ").repeated(100) + u'!');
    }
    void messageBoxKeepsALineWholeWhereTheScreenAllows()
    {
        QFETCH(QString, text);
        TfrmZugwaage window;
        window.showCentred();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QRect textArea, boxArea;
        int lineHeight = 0;
        QString lastLine;
        ModalCloser closer(Closing::Enter, [&](QDialog *box) {
            const QLabel *label = box->findChild<QLabel *>();
            textArea = label->geometry();
            // With the window frame, as that too has to fit on the screen.
            boxArea = box->frameGeometry();
            lineHeight = label->fontMetrics().lineSpacing();
        });

        window.showMessage(text);

        QVERIFY(closer.found());
        // Half a line is added so that the division rounds to the nearest count: with lines of 17,
        // a height of 20 gives 28 / 17 = 1 and a height of 34 gives 42 / 17 = 2.
        const int shownLines = (textArea.height() + lineHeight / 2) / lineHeight;
        const QRect screen = window.screen()->availableGeometry();
        QVERIFY2(boxArea.width() <= screen.width(), qPrintable(QString::number(boxArea.width())));
        // The width the text would take on a single line.
        const int natural = QFontMetrics(window.font()).horizontalAdvance(text);
        // The limit is eight tenths of the screen: on one 800 wide, a text of 639 must stay whole
        // and one of 640 must wrap.
        if (natural < screen.width() * 8 / 10) {
            QCOMPARE(shownLines, 1);
        } else {
            // Even lines: the text's width spread over them leaves the last one well filled.
            QVERIFY(shownLines > 1);
            // 3000 pixels on 5 lines average 600; for a text area 620 wide that has to exceed 620
            // * 2 / 3 = 413.
            QVERIFY2(natural / shownLines > textArea.width() * 2 / 3,
                     qPrintable(QStringLiteral("%1 lines of %2 for %3")
                                    .arg(shownLines)
                                    .arg(textArea.width())
                                    .arg(natural)));
        }
    }

    // Qt's chooser shows its custom colours in two rows of eight, numbered down each column;
    // the program's list reads along the rows: black, maroon, green … on top, silver, red …
    // below. A confirmed choice hands the list back in the program's order.
    void colourChooserShowsTheCustomColoursInReadingOrder()
    {
        CustomColours colours;
        // The red part is the index, so all sixteen differ and one in the wrong place shows.
        for (int i = 0; i < int(colours.size()); ++i)
            colours[size_t(i)] = QColor(i, 100, 200);
        int found = 0;
        ModalCloser closer(Closing::Enter, [&](QDialog *dialog) {
            // Tells Qt's own chooser from any other dialog that might have come up.
            found += qobject_cast<QColorDialog *>(dialog) != nullptr;
        });
        // A copy made beforehand, because askColour() can write to the list it is given.
        const CustomColours given = colours;
        QtDialogs dialogs;
        const std::optional<QColor> chosen = dialogs.askColour(nullptr, Qt::red, colours);

        QVERIFY(closer.found());
        QCOMPARE(found, 1);
        // Enter takes the colour the chooser opened with.
        QCOMPARE(chosen, std::optional<QColor>(QColor(Qt::red)));
        for (int column = 0; column < 8; ++column) {
            // Column 3, for example: Qt's colour 6 is entry 3 of the list, and colour 7 below it
            // is entry 11.
            QCOMPARE(QColorDialog::customColor(2 * column), given[size_t(column)]); // top row
            QCOMPARE(QColorDialog::customColor(2 * column + 1),
                     given[size_t(8 + column)]); // bottom row
        }
        QCOMPARE(colours, given);
    }

    // After a load the open dialog stands in the file's folder; the full path of another file
    // of that folder, typed key by key, is taken as typed. Qt's dialog alone selects the
    // folders on the way and here keeps the dialog's own folder selected beside the file, which
    // it then takes for the choice.
    void fileDialogTakesATypedFullPathInItsOwnFolder()
    {
        QTemporaryDir temporary;
        QVERIFY(temporary.isValid());
        // Four folders deep, so that the typed path passes through several of them on its way.
        const QDir dir(temporary.filePath(QStringLiteral("a/b/c/d")));
        QVERIFY(QDir().mkpath(dir.path()));
        for (const char *name : {"Analyse.xml", "b.xml"}) {
            QFile file(dir.filePath(QLatin1String(name)));
            // write() returns the number of bytes, or -1 if it fails.
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("<CONFIG/>") > 0);
        }
        const QString typed = dir.filePath(QStringLiteral("b.xml"));
        bool openEnabled = false;
        // A timer of its own instead of a ModalCloser, because here the dialog is worked by typing
        // and not by a single key or click.
        QTimer poll;
        QElapsedTimer started;
        started.start();
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) {
                if (started.elapsed() > 10000 && dialog)
                    dialog->reject();
                return;
            }
            // The waits below run the event loop, in which a running timer would start this typing
            // again from the beginning.
            poll.stop();
            auto *field = dialog->findChild<QLineEdit *>();
            // Without a field there is nothing to type into. Rejecting lets askFileName() return,
            // and openEnabled, still false, fails the test.
            if (!field) {
                dialog->reject();
                return;
            }
            // Keys reach only the active window, and the dialog's rules rely on that.
            dialog->activateWindow();
            if (!QTest::qWaitForWindowActive(dialog)) {
                dialog->reject();
                return;
            }
            field->setFocus();
            // The field may hold the suggested file name; with all of it selected, the first key
            // replaces it.
            field->selectAll();
            // One key at a time, so the dialog deals with every unfinished path in between.
            QTest::keyClicks(field, typed);
            QTest::qWait(300); // the dialog learns of the folder's files meanwhile
            // Read before Return is pressed: the button must offer the typed path, not just react
            // to the key.
            for (QPushButton *button : dialog->findChildren<QPushButton *>())
                if (button->isDefault())
                    openEnabled = button->isEnabled();
            QTest::keyClick(field, Qt::Key_Return);
            // If the dialog did not accept the path it is still open and has to be rejected, or
            // askFileName() would never return.
            if (dialog->isVisible())
                dialog->reject();
        });
        poll.start(10);

        FileDialogRequest request;
        request.objectName = QStringLiteral("odgOpenFile");
        request.title = QStringLiteral("Open existing file");
        request.nameFilter = QStringLiteral("Derodazuviduvov (*.xml)");
        // The dialog starts with another file of the same folder than the one typed.
        request.fileName = dir.filePath(QStringLiteral("Analyse.xml"));
        QtDialogs dialogs;
        const std::optional<QString> chosen = dialogs.askFileName(nullptr, request);

        QVERIFY(openEnabled);
        // If nothing was chosen, the failed comparison shows "nothing" beside the expected path.
        QCOMPARE(chosen.value_or(QStringLiteral("nothing")), typed);
        // The dialog, with its file model and loader thread, goes once the event loop runs.
        const auto fileDialogsLeft = [] {
            // Hidden windows are in this list as well, so a dialog that is closed but not yet
            // deleted still counts.
            const QWidgetList windows = QApplication::topLevelWidgets();
            return std::count_if(windows.begin(), windows.end(), [](QWidget *window) {
                return qobject_cast<QFileDialog *>(window) != nullptr;
            });
        };
        QTRY_COMPARE(fileDialogsLeft(), 0);
    }

    void failureDialogEndsTheProgramUnlessTheAnswerIsOk_data()
    {
        QTest::addColumn<Closing>("closing");
        QTest::addColumn<bool>("ends");
        QTest::newRow("Enter") << Closing::Enter << false;
        QTest::newRow("click OK") << Closing::ClickOk << false;
        QTest::newRow("click Cancel") << Closing::ClickCancel << true;
        // Esc and the close box are habits: they go on like OK.
        QTest::newRow("Esc") << Closing::Esc << false;
        QTest::newRow("close box") << Closing::CloseBox << false;
    }
    void failureDialogEndsTheProgramUnlessTheAnswerIsOk()
    {
        QFETCH(Closing, closing);
        QFETCH(bool, ends);
        FailureHandling handling;
        handling.setInitialised(true);
        int exited = 0;
        // Replaces the real exit with a count, so that the Cancel case does not end the test
        // program.
        handling.exitNow = [&] { ++exited; };

        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons;
        QString defaultButton;
        ModalCloser closer(closing, [&](QDialog *dialog) {
            // Another kind of dialog leaves all the locals empty, and the checks below fail.
            auto *box = qobject_cast<QMessageBox *>(dialog);
            if (!box)
                return;
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = buttonTexts(box);
            defaultButton = defaultButtonText(box);
        });

        // The exception stops inside guarded(), which returns only after the dialog has been
        // answered.
        guarded([] { throw Failure("Grid file doesn't exist"); });

        QVERIFY(closer.found());
        QCOMPARE(title, applicationTitle());
        // The message was thrown without a full stop; the dialog's text adds it before the advice.
        QCOMPARE(text,
                 QStringLiteral("Grid file doesn't exist.\n\nPress OK to ignore and risk data "
                                "corruption.\nPress Cancel to kill the program."));
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(buttons, QStringList({QStringLiteral("&OK"), QStringLiteral("Cancel")}));
        QCOMPARE(defaultButton, QStringLiteral("&OK"));
        // One exit for Cancel, and none for the other four ways.
        QCOMPARE(exited, ends ? 1 : 0);
    }

    void saveChangesQuestionSavesOnlyOnSpeichernAndCancelsOnEveryHabit_data()
    {
        QTest::addColumn<Closing>("closing");
        QTest::addColumn<SaveChangesAnswer>("answer");
        // Enter saves because Speichern is the default button, which is checked below for every
        // row.
        QTest::newRow("Enter: Speichern") << Closing::Enter << SaveChangesAnswer::Save;
        QTest::newRow("click Verwerfen") << Closing::ClickVerwerfen << SaveChangesAnswer::Discard;
        QTest::newRow("click Abbrechen") << Closing::ClickAbbrechen << SaveChangesAnswer::Cancel;
        QTest::newRow("Esc") << Closing::Esc << SaveChangesAnswer::Cancel;
        QTest::newRow("close box") << Closing::CloseBox << SaveChangesAnswer::Cancel;
        QTest::newRow("the key V: Verwerfen") << Closing::KeyV << SaveChangesAnswer::Discard;
    }
    void saveChangesQuestionSavesOnlyOnSpeichernAndCancelsOnEveryHabit()
    {
        QFETCH(Closing, closing);
        QFETCH(SaveChangesAnswer, answer);
        QString title, text;
        QStringList buttons;
        QString defaultButton;
        ModalCloser closer(closing, [&](QDialog *dialog) {
            title = dialog->windowTitle();
            // The text is read only from a QMessageBox; the title and buttons any dialog can give.
            if (auto *box = qobject_cast<QMessageBox *>(dialog))
                text = box->text();
            buttons = buttonTexts(dialog);
            defaultButton = defaultButtonText(dialog);
        });
        const QString question = QStringLiteral(
            "Die Tabelle enth\u00e4lt ungespeicherte \u00c4nderungen. Vor dem Beenden speichern?");
        QtDialogs dialogs;
        // Called on the real dialogs and without a parent window, so the question is tested apart
        // from the main window.
        const SaveChangesAnswer given =
            dialogs.askSaveChanges(nullptr, QStringLiteral("Zugwaage"), question);

        QVERIFY(closer.found());
        QCOMPARE(title, QStringLiteral("Zugwaage"));
        QCOMPARE(text, question);
        // In sorted order, not in the order on screen.
        QCOMPARE(buttons, QStringList({QStringLiteral("&Abbrechen"), QStringLiteral("&Speichern"),
                                       QStringLiteral("&Verwerfen")}));
        QCOMPARE(defaultButton, QStringLiteral("&Speichern"));
        QCOMPARE(given, answer);
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"

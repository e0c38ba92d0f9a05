// Long work beside the window: the worker task, and the window while a large sort runs
// through it, offscreen.
#include "ScriptedDialogs.h"
#include "app/WorkerTask.h"
#include "app/unitZugwaage.h"
#include "common/CatchPoint.h"
#include "common/Failure.h"
#include "table/core/AnalysisFileWriter.h"
#include "table/core/FactorTable.h"
#include "table/gui/FactorGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <new>
#include <string>
#include <vector>

using namespace zw;
using namespace std::chrono_literals;

namespace {

// Looks only at visible top-level widgets, so a dialog that exists but has not come up yet counts
// as none. Returns null then, which lets callers poll it until the dialog appears.
QProgressDialog *progressDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QProgressDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Presses the progress dialog's cancel button as soon as the dialog is up; remembers what
// it saw.
struct Canceller
{
    // Fires only while the test runs the event loop, so the button is pressed from inside the
    // test's own wait.
    QTimer timer;
    QString label;
    QString button;
    // Starts at the value the test rejects, so a dialog that was never seen cannot pass as not
    // modal.
    bool modal = true;
    QElapsedTimer sinceStart;
    // Stays -1 as long as no dialog has been seen.
    qint64 shownAfterMs = -1;

    Canceller()
    {
        // The clock runs from construction, so the object has to be made just before the work
        // starts for shownAfterMs to mean the dialog's delay, exact to about one 10 ms poll.
        sinceStart.start();
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QProgressDialog *dialog = progressDialog();
            if (!dialog)
                return;
            // Everything is read before the click, because the click may take the dialog down.
            shownAfterMs = sinceStart.elapsed();
            label = dialog->labelText();
            modal = dialog->isModal();
            const auto buttons = dialog->findChildren<QPushButton *>();
            // With more or fewer buttons than one nothing is clicked and the button text stays
            // empty; the work is then not cancelled from here.
            if (buttons.size() == 1) {
                button = buttons.front()->text();
                QTest::mouseClick(buttons.front(), Qt::LeftButton);
            }
            // One sighting is enough; further ticks would overwrite what was recorded.
            timer.stop();
        });
        timer.start();
    }
};

// Rows 1 .. n of column 1 in organ-pipe order: rising to the middle, then falling. The
// exact quicksort needs quadratic time for it.
void fillOrganPipe(FactorTable &table, int n)
{
    // The row texts are views, so the characters must outlive the return: the string lives in the
    // lambda's own state and is overwritten at the next row with text. Row 0 is left without text.
    table.overlayRows(n + 1, [n, text = std::string()](int row) mutable {
        FactorTable::RowTexts texts;
        if (row >= 1) {
            // For n = 5 the ranks are 1, 2, 3, 2, 1: row 3 is the middle, and row 4 gives 6 - 4 =
            // 2. An even n has its top rank twice, as in 1, 2, 2, 1.
            const int rank = row <= (n + 1) / 2 ? row : n + 1 - row;
            // The large base gives every rank used here seven digits, so that order as text equals
            // order as numbers; plain "10" would come before "9".
            text = std::to_string(1'000'000 + rank);
            texts[DescriptionColumn] = std::string_view(text);
        }
        return texts;
    });
}

// Copies the texts, so the result stays as it was when the table is sorted later. Row 0 is
// included, and callers that check the order skip it with begin() + 1.
std::vector<std::string> column1(const FactorTable &table)
{
    std::vector<std::string> texts;
    for (int r = 0; r < table.rowCount(); ++r)
        texts.emplace_back(table.cell(DescriptionColumn, r));
    return texts;
}

// A saved file whose one factor row reads "aus der Datei", in the folder; its path.
QString oneFactorFile(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("other.xml"));
    FactorTable table;
    table.setCell(DescriptionColumn, 1, "aus der Datei");
    SaveAnalysisFile(table, path);
    return path;
}

// Collects reported failures in place of the installed handler for as long as it lives. The
// handler holds a pointer to this object, and the destructor leaves an empty handler, not the one
// set before.
struct CollectedFailures
{
    std::vector<std::string> messages;
    CollectedFailures()
    {
        setFailureHandler([this](const std::string &m) { messages.push_back(m); });
    }
    ~CollectedFailures() { setFailureHandler({}); }
};

} // namespace

// The tests run on the GUI thread and start work that ends through the event loop. What is checked
// straight after a start therefore sees the busy state, and the outcome can be checked only after
// a wait.
class TestWorkerTask : public QObject
{
    Q_OBJECT

private slots:
    void workRunsBesideTheWindowAndItsEndArrivesThroughTheEventLoop()
    {
        QWidget owner;
        auto *held = new QLineEdit(&owner);
        owner.show();
        QApplication::setActiveWindow(&owner);
        QVERIFY(QTest::qWaitForWindowActive(&owner));
        held->setFocus();
        // The focus must really be here before the work starts, or its return at the end would
        // prove nothing.
        QCOMPARE(QApplication::focusWidget(), held);
        WorkerTask task(&owner, {held});
        QSignalSpy finished(&task, &WorkerTask::finished);
        QThread *workThread = nullptr;
        QThread *doneThread = nullptr;
        // Atomic because the GUI thread sets it while the worker reads it. It holds the work back,
        // so the checks after start() cannot race with its end.
        std::atomic_bool release = false;
        task.start(QStringLiteral("Sortieren \u2026"), "sort the rows",
                   [&](const std::atomic_bool &) {
                       workThread = QThread::currentThread();
                       while (!release)
                           QThread::msleep(1);
                   },
                   [&] { doneThread = QThread::currentThread(); });
        // start() returned while the work still runs: the window is busy, not blocked.
        QVERIFY(task.isBusy());
        QVERIFY(!held->isEnabled());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        release = true;
        QVERIFY(finished.wait(5000));
        QVERIFY(workThread && workThread != QThread::currentThread());
        QCOMPARE(doneThread, QThread::currentThread());
        QVERIFY(!task.isBusy());
        QVERIFY(held->isEnabled());
        // Disabling a widget takes the focus from it, so enabling it again is not enough: the
        // focus has to be given back as well.
        QCOMPARE(QApplication::focusWidget(), held);
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!progressDialog());
    }

    void longWorkShowsProgressThatCancelsAndDoneDoesNotRun()
    {
        QWidget owner;
        WorkerTask task(&owner, {});
        QSignalSpy finished(&task, &WorkerTask::finished);
        Canceller watch;
        bool done = false;
        task.start(QStringLiteral("Sortieren \u2026"), "sort the rows",
                   [&](const std::atomic_bool &cancelled) {
                       // Nothing but the cancel flag ends this loop, so finished can arrive only
                       // if pressing the dialog's button sets the flag.
                       while (!cancelled)
                           QThread::msleep(1);
                       // Stopping by a throw is no failure.
                       throw Failure("stopped");
                   },
                   [&] { done = true; });
        CollectedFailures failures;
        QVERIFY(finished.wait(5000));
        QVERIFY(!done);
        QVERIFY(failures.messages.empty());
        // The watch's clock started before the task, so its reading can only be longer than the
        // dialog's real delay. Short work thus ends without a dialog flashing up.
        QVERIFY(watch.shownAfterMs >= 450);
        QCOMPARE(watch.label, QStringLiteral("Sortieren \u2026"));
        QCOMPARE(watch.button, QStringLiteral("Abbrechen"));
        // Not modal, so that the window's close box still reaches the window.
        QVERIFY(!watch.modal);
        QVERIFY(!QApplication::overrideCursor());
    }

    void failuresOfTheWorkAreReportedWithTheCommandsWords()
    {
        QWidget owner;
        WorkerTask task(&owner, {});
        QSignalSpy finished(&task, &WorkerTask::finished);
        CollectedFailures failures;
        bool done = false;
        // A Failure carries its own text, which is reported unchanged; the command's words are not
        // added to it.
        task.start(QString(), "save the file",
                   [](auto &) { throw Failure("Unable to create file"); }, [&] { done = true; });
        QVERIFY(finished.wait(5000));
        // The same task is started again after its end. bad_alloc has no text for the user, so the
        // message is built from the command's words: "Not enough memory to" and "save the file".
        task.start(QString(), "save the file", [](auto &) { throw std::bad_alloc(); },
                   [&] { done = true; });
        QVERIFY(finished.wait(5000));
        QVERIFY(!done);
        QCOMPARE(failures.messages,
                 (std::vector<std::string> {"Unable to create file",
                                            "Not enough memory to save the file"}));
    }

    void aLargeSortOwnsTheTableUntilItEnds()
    {
        test::ScopedScriptedDialogs dialogs;
        QTemporaryDir dir;
        const QString other = oneFactorFile(dir);
        TfrmZugwaage window;
        window.show();
        FactorTable &table = window.table();
        auto *grid = window.findChild<FactorGrid *>();
        // Enough rows in the sort's slowest order that the work is still running during the checks
        // below.
        fillOrganPipe(table, 40'000);
        emit grid->headerClicked(DescriptionColumn);
        QVERIFY(window.isBusy());

        // A drag is refused, keys do nothing, and a given file waits for the work's end.
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(other)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &enter);
        QVERIFY(!enter.isAccepted());
        QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
        QTest::keyClick(&window, Qt::Key_F5);
        // Just one answer is supplied, for one question. The size check at the end shows that it
        // was used.
        dialogs->saveChangesAnswers.push_back(SaveChangesAnswer::Discard);
        window.openGivenFile(other);
        // Row 0 and the 40'000 filled rows are still there, so neither the keys nor the given file
        // replaced the table.
        QCOMPARE(table.rowCount(), 40'001);
        // The close box waits for the work too, and says so.
        window.close();
        QVERIFY(window.isVisible());
        // The dialog comes up only after a delay, so it has to be waited for.
        QTRY_VERIFY(progressDialog());
        QVERIFY(progressDialog()->labelText().contains(
            QStringLiteral("Das Programm wird danach beendet.")));

        // The limit is generous because this row order takes quadratic time.
        QTRY_VERIFY_WITH_TIMEOUT(!window.isBusy(), 60'000);
        // The close came first and asked (Verwerfen); the file held back was not opened.
        QVERIFY(!window.isVisible());
        QCOMPARE(dialogs->saveChangesAnswers.size(), std::size_t(0));
        // The sorted rows also show that the sort ran to its end although a close was pending.
        const std::vector<std::string> sorted = column1(table);
        QVERIFY(std::is_sorted(sorted.begin() + 1, sorted.end()));
        QCOMPARE(grid->sorter().sortColumn(), int(DescriptionColumn));
    }

    void aFileGivenDuringWorkOpensAfterIt()
    {
        test::ScopedScriptedDialogs dialogs;
        QTemporaryDir dir;
        const QString other = oneFactorFile(dir);
        TfrmZugwaage window;
        FactorTable &table = window.table();
        fillOrganPipe(table, 40'000);
        emit window.findChild<FactorGrid *>()->headerClicked(DescriptionColumn);
        QVERIFY(window.isBusy());
        window.openGivenFile(other);
        // Supplied only after the file was given, since the question about the unsaved rows
        // belongs to the opening, which waits for the sort.
        dialogs->saveChangesAnswers.push_back(SaveChangesAnswer::Discard);
        QTRY_VERIFY_WITH_TIMEOUT(!window.isBusy(), 60'000);
        QCOMPARE(table.cellText(DescriptionColumn, 1), QStringLiteral("aus der Datei"));
        // The file has a single factor row, so the table is back at its smallest size and nothing
        // of the 40'000 rows is left.
        QCOMPARE(table.rowCount(), FactorTable::MinRowCount);
    }

    // The program ending during work (a signal) destroys the window: the work stops first,
    // before the table and the grid it reads go.
    void aWindowDestroyedDuringWorkStopsTheWorkFirst()
    {
        test::ScopedScriptedDialogs dialogs;
        auto window = std::make_unique<TfrmZugwaage>();
        fillOrganPipe(window->table(), 200'000);
        emit window->findChild<FactorGrid *>()->headerClicked(DescriptionColumn);
        QVERIFY(window->isBusy());
        // Gives the worker time to get well into the sort, so that the window is destroyed in the
        // middle of it.
        QTest::qWait(50);
        window.reset();
        // The override cursor belongs to the application and would outlive the window if the
        // stopped work did not take it back.
        QVERIFY(!QApplication::overrideCursor());
    }

    void cancelledSortLeavesRowsAndStateAsTheyWere()
    {
        test::ScopedScriptedDialogs dialogs;
        TfrmZugwaage window;
        FactorTable &table = window.table();
        auto *grid = window.findChild<FactorGrid *>();
        fillOrganPipe(table, 200'000);
        // Taken before the click, as the order that cancelling has to preserve.
        const std::vector<std::string> before = column1(table);

        Canceller watch;
        emit grid->headerClicked(DescriptionColumn);
        QTRY_VERIFY_WITH_TIMEOUT(!window.isBusy(), 10'000);
        // Proves that the dialog was seen; without it, unchanged rows would not show that
        // cancelling kept them.
        QVERIFY(watch.shownAfterMs >= 0);
        QVERIFY(column1(table) == before);
        // The grid must not claim an order that the rows do not have.
        QCOMPARE(grid->sorter().sortColumn(), int(ColumnSorter::NoColumn));

        // A small table sorts at once, without a worker, even in the order the sort takes
        // longest for.
        TfrmZugwaage small;
        auto *smallGrid = small.findChild<FactorGrid *>();
        fillOrganPipe(small.table(), 1'999);
        emit smallGrid->headerClicked(DescriptionColumn);
        // No event loop has run since the click, so the sort was finished within the signal
        // itself.
        QVERIFY(!small.isBusy());
        QCOMPARE(smallGrid->sorter().sortColumn(), int(DescriptionColumn));
        QCOMPARE(smallGrid->sorter().direction(), SortDirection::Ascending);
        const std::vector<std::string> after = column1(small.table());
        QVERIFY(std::is_sorted(after.begin() + 1, after.end()));
        QVERIFY(dialogs->shown.empty());
    }
};

// Supplies a main() with a QApplication, which the widgets need, and runs the private slots as
// tests.
QTEST_MAIN(TestWorkerTask)
#include "tst_workertask.moc"

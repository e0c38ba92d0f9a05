// Long work beside the window: the worker task, and the window's header-click sort through
// it, offscreen.
#include "ScriptedDialogs.h"
#include "app/WorkerTask.h"
#include "app/unitZugwaage.h"
#include "common/Failure.h"
#include "table/core/FactorTable.h"
#include "table/gui/FactorGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <new>
#include <string>
#include <vector>


using namespace zw;
using namespace std::chrono_literals;

namespace {

// Presses the progress dialog's cancel button as soon as the dialog is up; remembers what
// it saw.
struct Canceller
{
    QTimer timer;
    QString label;
    QString button;
    bool modal = false;
    Qt::CursorShape cursorAtOnce = Qt::ArrowCursor;
    QElapsedTimer sinceStart;
    qint64 shownAfterMs = -1;

    Canceller()
    {
        sinceStart.start();
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (cursorAtOnce == Qt::ArrowCursor && QApplication::overrideCursor())
                cursorAtOnce = QApplication::overrideCursor()->shape();
            auto *dialog = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            shownAfterMs = sinceStart.elapsed();
            label = dialog->labelText();
            modal = dialog->isModal();
            const auto buttons = dialog->findChildren<QPushButton *>();
            if (buttons.size() == 1) {
                button = buttons.front()->text();
                QTest::mouseClick(buttons.front(), Qt::LeftButton);
            }
            timer.stop();
        });
        timer.start();
    }
};

// Rows 1 .. n of column 1 in organ-pipe order: rising to the middle, then falling. The
// specified quicksort needs quadratic time for it.
void fillOrganPipe(FactorTable &table, int n)
{
    table.overlayRows(n + 1, [n, text = std::string()](int row) mutable {
        FactorTable::RowTexts texts;
        if (row >= 1) {
            const int rank = row <= (n + 1) / 2 ? row : n + 1 - row;
            text = std::to_string(1'000'000 + rank);
            texts[DescriptionColumn] = std::string_view(text);
        }
        return texts;
    });
}

std::vector<std::string> column1(const FactorTable &table)
{
    std::vector<std::string> texts;
    for (int r = 0; r < table.rowCount(); ++r)
        texts.emplace_back(table.cell(DescriptionColumn, r));
    return texts;
}

} // namespace

class TestWorkerTask : public QObject
{
    Q_OBJECT

private slots:
    void shortWorkRunsOnAWorkerAndShowsNoDialog()
    {
        QWidget owner;
        Canceller watch;
        QThread *workThread = nullptr;
        int result = 0;
        const bool done = WorkerTask::run(&owner, QStringLiteral("Sortieren \u2026"),
                                          [&](const std::atomic_bool &) {
                                              workThread = QThread::currentThread();
                                              result = 42;
                                          });
        QVERIFY(done);
        QCOMPARE(result, 42);
        QVERIFY(workThread && workThread != QThread::currentThread());
        QCOMPARE(watch.shownAfterMs, -1);
        QVERIFY(!QApplication::overrideCursor());
    }

    void longWorkShowsBusyCursorThenProgressAndCancelStopsIt()
    {
        QWidget owner;
        Canceller watch;
        bool sawCancel = false;
        const bool done = WorkerTask::run(&owner, QStringLiteral("Sortieren \u2026"),
                                          [&](const std::atomic_bool &cancelled) {
                                              while (!cancelled)
                                                  QThread::msleep(1);
                                              sawCancel = true;
                                              // Stopping by a throw is no failure.
                                              throw Failure("stopped");
                                          });
        QVERIFY(!done);
        QVERIFY(sawCancel);
        QCOMPARE(watch.cursorAtOnce, Qt::WaitCursor);
        QVERIFY(watch.shownAfterMs >= 450);
        QCOMPARE(watch.label, QStringLiteral("Sortieren \u2026"));
        QCOMPARE(watch.button, QStringLiteral("Abbrechen"));
        QVERIFY(watch.modal);
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(!QApplication::overrideCursor());
    }

    void failuresOfTheWorkArriveOnTheGuiThread()
    {
        QWidget owner;
        QVERIFY_THROWS_EXCEPTION(Failure, WorkerTask::run(&owner, QString(), [](auto &) {
                                     throw Failure("Unable to create file");
                                 }));
        QVERIFY_THROWS_EXCEPTION(std::bad_alloc, WorkerTask::run(&owner, QString(), [](auto &) {
                                     throw std::bad_alloc();
                                 }));
        QVERIFY(!QApplication::overrideCursor());
    }

    void cancelledSortLeavesRowsAndStateAsTheyWere()
    {
        test::ScopedScriptedDialogs dialogs;
        TfrmZugwaage window;
        FactorTable &table = window.table();
        auto *grid = window.findChild<FactorGrid *>();
        fillOrganPipe(table, 200'000);
        const std::vector<std::string> before = column1(table);

        Canceller watch;
        emit grid->headerClicked(DescriptionColumn);
        QVERIFY(watch.shownAfterMs >= 0);
        QVERIFY(column1(table) == before);
        QCOMPARE(grid->sorter().sortColumn(), int(ColumnSorter::NoColumn));

        // The same click run to its end sorts and takes the state.
        TfrmZugwaage small;
        auto *smallGrid = small.findChild<FactorGrid *>();
        fillOrganPipe(small.table(), 2'000);
        emit smallGrid->headerClicked(DescriptionColumn);
        QCOMPARE(smallGrid->sorter().sortColumn(), int(DescriptionColumn));
        QCOMPARE(smallGrid->sorter().direction(), SortDirection::Ascending);
        const std::vector<std::string> after = column1(small.table());
        QVERIFY(std::is_sorted(after.begin() + 1, after.begin() + 2'001));
        QVERIFY(dialogs->shown.empty());
    }
};

QTEST_MAIN(TestWorkerTask)
#include "tst_workertask.moc"

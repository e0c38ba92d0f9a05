#include "XvfbServer.h"
#include "common/Failure.h"
#include "table/gui/X11ClipboardReader.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>

using namespace zw;

// The X clipboard read over a connection of its own, from xclip as the holder on an Xvfb of
// the test's own: a plain transfer and an incremental one (xclip sends a text larger than
// a quarter of the server's largest request in chunks), each whole and cut at a limit.
class TestX11ClipboardReader : public QObject
{
    Q_OBJECT

private:
    e2e::XvfbServer m_server;

    QByteArray display() const { return m_server.display().toLocal8Bit(); }

    bool hold(const QByteArray &text)
    {
        QProcess xclip;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_server.display());
        xclip.setProcessEnvironment(environment);
        // xclip serves the text from a child of its own until another program takes over.
        xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"),
                                              QStringLiteral("clipboard"), QStringLiteral("-i")});
        if (!xclip.waitForStarted())
            return false;
        xclip.write(text);
        xclip.closeWriteChannel();
        if (!xclip.waitForFinished(60000) || xclip.exitCode() != 0)
            return false;
        // Its child may take the clipboard only after xclip itself has ended.
        xcb_connection_t *c = xcb_connect(display().constData(), nullptr);
        const QByteArray name("CLIPBOARD");
        xcb_intern_atom_reply_t *clipboard = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, std::uint16_t(name.size()), name.constData()), nullptr);
        bool held = false;
        for (int i = 0; i < 500 && clipboard && !held; ++i) {
            xcb_get_selection_owner_reply_t *owner = xcb_get_selection_owner_reply(
                c, xcb_get_selection_owner(c, clipboard->atom), nullptr);
            held = owner && owner->owner != XCB_NONE && owner->owner != m_lastOwner;
            if (held)
                m_lastOwner = owner->owner;
            std::free(owner);
            if (!held)
                QTest::qWait(10);
        }
        std::free(clipboard);
        xcb_disconnect(c);
        return held;
    }

    xcb_window_t m_lastOwner = XCB_NONE;

private slots:
    void initTestCase() { QVERIFY2(m_server.ok(), qPrintable(m_server.error())); }

    void shouldSayWhenNoProgramHoldsTheClipboard()
    {
        const std::atomic_bool cancel = false;
        QVERIFY(!X11ClipboardReader::read(display(), 100, cancel));
        QVERIFY(!X11ClipboardReader::read(QByteArray(":4711"), 100, cancel));
    }

    void shouldReadTheTextUpToTheLimit_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("limit");
        QTest::newRow("plain, whole") << 1000 << 1000;
        QTest::newRow("plain, cut") << 1000 << 999;
        QTest::newRow("incremental, whole") << (40 << 20) << (40 << 20);
        QTest::newRow("incremental, cut inside the first chunk") << (40 << 20) << 98304;
        QTest::newRow("incremental, cut in a later chunk") << (40 << 20) << (30 << 20);
    }

    void shouldReadTheTextUpToTheLimit()
    {
        QFETCH(int, size);
        QFETCH(int, limit);
        QByteArray text(size, 'x');
        for (int i = 0; i < size; i += 4093)
            text[i] = char('a' + i % 26);
        QVERIFY(hold(text));
        const std::atomic_bool cancel = false;
        const std::optional<X11ClipboardText> read =
            X11ClipboardReader::read(display(), std::size_t(limit), cancel);
        QVERIFY(read);
        QCOMPARE(read->more, limit < size);
        QCOMPARE(int(read->bytes.size()), std::min(size, limit));
        QVERIFY(read->bytes == text.left(limit).toStdString());
        // The holder finishes its transfer (the rest of a cut incremental one is taken beside)
        // and serves the next one. xclip drops a request that comes while it still sends:
        // the reader then gives up after its time-out, and the next try is answered.
        std::optional<X11ClipboardText> again;
        for (int tries = 0; tries < 2 && !again; ++tries) {
            try {
                again = X11ClipboardReader::read(display(), std::size_t(size), cancel);
            } catch (const Failure &) {
                QVERIFY(limit < size && size > 1000);
            }
        }
        QVERIFY(again && again->bytes.size() == std::size_t(size));
    }

    void shouldStopOnCancel()
    {
        QVERIFY(hold(QByteArray(10, 'x')));
        const std::atomic_bool cancel = true;
        const std::optional<X11ClipboardText> read = X11ClipboardReader::read(display(), 100, cancel);
        QVERIFY(read && read->bytes.size() <= 10);
    }
};

QTEST_GUILESS_MAIN(TestX11ClipboardReader)
#include "tst_x11clipboardreader.moc"

#pragma once

// Drags a list of URIs onto a window as a file manager does: the source side of the X drag
// and drop protocol (XDND, version 5) on an X connection and a window of its own. The target
// fetches the list from the XdndSelection, which the source owns for the drag, as
// "text/uri-list".
//
//     XdndSource source(session.display());
//     const XdndSource::Outcome outcome =
//         source.drop(main.id, QPoint(400, 300), {QUrl::fromLocalFile(path)});
//     QVERIFY(outcome.accepted && outcome.finished);

#include "XConnection.h"

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QString>
#include <QUrl>

namespace zw::e2e {

class XdndSource
{
public:
    explicit XdndSource(const QString &display);
    ~XdndSource();

    XdndSource(const XdndSource &) = delete;
    XdndSource &operator=(const XdndSource &) = delete;

    bool ok() const { return m_connection != nullptr; }

    struct Outcome
    {
        // The target window announced XdndAware.
        bool aware = false;
        // XdndStatus came and said the drop would be accepted (with the copy action).
        bool accepted = false;
        // The drop took place and XdndFinished said the target accepted it.
        bool finished = false;
        // What went wrong in the protocol itself (no answer in time); empty otherwise.
        QString error;
    };

    // Enters the top-level window with the URIs, moves over the position (in the window's
    // coordinates) and waits for the target's status; drops when it accepts and waits for
    // XdndFinished, leaves otherwise. The selection is answered all along.
    Outcome drop(WindowId target, QPoint position, const QList<QUrl> &uris,
                 int timeoutMs = 30000);

private:
    std::uint32_t atom(const char *name) const;
    void sendMessage(WindowId target, std::uint32_t type, const std::uint32_t (&data)[5]);
    // Handles events until a client message of this type from the target comes; answers the
    // target's selection requests meanwhile. False on time-out.
    bool waitForMessage(std::uint32_t type, std::uint32_t (&data)[5], int timeoutMs);
    void answerSelectionRequest(const void *request);

    xcb_connection_t *m_connection = nullptr;
    WindowId m_root = 0;
    WindowId m_window = 0;
    QByteArray m_uriList;
};

} // namespace zw::e2e

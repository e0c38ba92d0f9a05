#pragma once

#include "app/Dialogs.h"

#include <QColor>
#include <QString>

#include <optional>

class QWidget;

namespace zw {

// A file dialog component of the main window (odgOpenFile, sdgSaveFile, spdSavePicture):
// its fixed settings and the path last confirmed in it, proposed again at its next showing.
class FileDialogComponent
{
public:
    // request.fileName is proposed at the first showing and may be empty; defaultExtension
    // has the dot: ".xml".
    FileDialogComponent(FileDialogRequest request, QString defaultExtension);

    // Shows the dialog; on confirm remembers and returns the path (with the default
    // extension appended where it applies), on cancel returns nothing and keeps the name.
    std::optional<QString> execute(QWidget *owner);

    // Lets the dialog start in this folder from its next showing on, unless the name it
    // proposes is a path (once one was confirmed in it).
    void startIn(const QString &folder) { m_request.folder = folder; }

private:
    FileDialogRequest m_request;
    QString m_defaultExtension;
};

// The colour dialog component cdgColor: the diagram's text colour and the 16 custom
// colours, kept for the run.
class ColourDialogComponent
{
public:
    ColourDialogComponent();

    // Shows the colour chooser with the current colour; true when the user confirmed
    // (the colour and the custom colours are then taken over), false on cancel.
    bool execute(QWidget *owner);

    QColor color() const { return m_color; }

private:
    QColor m_color = Qt::black;
    CustomColours m_customColours;
};

} // namespace zw

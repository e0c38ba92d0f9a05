#pragma once

#include "app/Dialogs.h"

#include <QColor>
#include <QString>

#include <optional>

class QWidget;

namespace zw {

// Turns a filter of "label|pattern" pairs ("Derodazuviduvov (*.xml)|*.xml") into Qt's
// form ("Derodazuviduvov (*.xml)"); several pairs are joined with ";;".
QString qtNameFilter(const QString &pairs);

// Appends the extension (".xml") to a path whose file name has no extension, unless a
// file of exactly that name exists.
QString withDefaultExtension(const QString &path, const QString &extension);

// A file dialog component of the main window (odgOpenFile, sdgSaveFile, spdSavePicture):
// its fixed settings and the path last confirmed in it, proposed again at its next showing.
class FileDialogComponent
{
public:
    struct Settings
    {
        QString objectName;
        FileDialogRequest::Mode mode;
        QString title;
        QString filter;           // "label|pattern" pairs
        QString defaultExtension; // with the dot: ".xml"
        QString initialFileName;  // proposed at the first showing; may be empty
    };

    explicit FileDialogComponent(Settings settings);

    // Shows the dialog; on confirm remembers and returns the path (with the default
    // extension appended where it applies), on cancel returns nothing and keeps the name.
    std::optional<QString> execute(QWidget *owner);

private:
    Settings m_settings;
    QString m_fileName;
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

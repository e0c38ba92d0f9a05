// Prints the MIME type that Qt's database (the shared-mime-info database of XDG_DATA_DIRS)
// gives each file named on the command line, one line each: the type by content, the type
// by name alone, and "xml" when the content's type is a kind of application/xml.
#include <QCoreApplication>
#include <QMimeDatabase>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    const QMimeDatabase database;
    const QStringList files = QCoreApplication::arguments().mid(1);
    for (const QString &file : files) {
        const QMimeType byContent = database.mimeTypeForFile(file, QMimeDatabase::MatchContent);
        const QMimeType byName = database.mimeTypeForFile(file, QMimeDatabase::MatchExtension);
        out << byContent.name() << ' ' << byName.name()
            << (byContent.inherits(QStringLiteral("application/xml")) ? " xml" : "") << '\n';
    }
    return 0;
}

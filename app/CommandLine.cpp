/*
 * Turns the argument list into an action, a file and an error text, and builds the help and
 * version texts. Reading and help both set up their parser through describe, so the options
 * accepted and the options listed stay the same. Nothing is printed or ended here: the caller acts
 * on the returned action.
 */
#include "app/CommandLine.h"

#include "Version.h"

#include <QCommandLineParser>
#include <QDir>
#include <QUrl>

namespace zw {

namespace {

const QCommandLineOption HelpOption({QStringLiteral("h"), QStringLiteral("help")},
                                    QStringLiteral("Shows this help and ends."));
const QCommandLineOption VersionOption({QStringLiteral("v"), QStringLiteral("version")},
                                       QStringLiteral("Shows the program's version and ends."));

void describe(QCommandLineParser &parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Weighs the arguments for and against a planned change."));
    parser.addOption(HelpOption);
    parser.addOption(VersionOption);
    parser.addPositionalArgument(
        QStringLiteral("FILE"),
        QStringLiteral("An analysis file to open once the window shows: a path or a file:// URL."),
        QStringLiteral("[FILE]"));
}

} // namespace

QString pathOfFileArgument(const QString &argument)
{
    // Text that starts with "file:" but is no valid local URL falls through and is taken as a
    // path.
    if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(argument);
        if (url.isValid() && url.isLocalFile())
            return QDir::cleanPath(url.toLocalFile());
    }
    // In the working folder /data/in, "../a.xml" becomes "/data/a.xml"; an absolute path is only
    // cleaned.
    return QDir::cleanPath(QDir::current().absoluteFilePath(argument));
}

CommandLine readCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    describe(parser);
    // A single dash takes the whole word as one option, as Qt's own options (-stylesheet,
    // -reverse) are written: read letter by letter they would ask for help or the version
    // before the application object has taken them out.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Unlike process(), parse() reports an error by returning false and does not end the program.
    const bool parsed = parser.parse(arguments);

    CommandLine line;
    // Asked before the parse result, because options recognised beside an unknown one are still
    // set: "-x --help" gives Help, not Refuse.
    if (parser.isSet(HelpOption)) {
        line.action = CommandLine::Action::Help;
    } else if (parser.isSet(VersionOption)) {
        line.action = CommandLine::Action::Version;
    } else if (!parsed) {
        line.action = CommandLine::Action::Refuse;
        line.error = parser.errorText();
    } else if (QStringList files = parser.positionalArguments(); !files.isEmpty()) {
        line.file = pathOfFileArgument(files.takeFirst());
        // takeFirst has removed the file to open, so only the later ones are left.
        line.ignoredFiles = files;
    }
    return line;
}

QString commandLineHelp()
{
    QCommandLineParser parser;
    describe(parser);
    return parser.helpText();
}

QString versionLine()
{
    return QStringLiteral("Zugwaage " ZW_FILE_VERSION);
}

} // namespace zw

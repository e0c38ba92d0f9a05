// The shell's pure rules: shortcut texts and matching, the application title, and the
// failure dialog's text.
#include "app/ApplicationTitle.h"
#include "app/FailureHandling.h"
#include "app/Shortcut.h"

#include <QCoreApplication>
#include <QTest>

using namespace zw;

// Checks functions whose result depends on their input alone, plus the title taken from the
// running program. Most tests are pairs: a function ending in _data fills a table, and Qt Test
// runs its partner once per row. Shortcuts are single numbers, a key code in the low bits plus
// 0x2000 for Shift, 0x4000 for Ctrl and 0x8000 for Alt. One test turns such numbers into text and
// another builds them from Qt key presses, so the two must agree on the layout. No test needs a
// window.
class TestShellRules : public QObject
{
    Q_OBJECT

private slots:
    void shortcutTextPutsModifiersInFixedOrderBeforeTheKeyName_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        // 16463 is 0x4000 + 79, Ctrl and the code of 'O'.
        QTest::newRow("Ctrl+O (16463)") << 16463 << "Ctrl+O";
        // 49235 is 0x4000 + 0x8000 + 83, Ctrl, Alt and the code of 'S'.
        QTest::newRow("Ctrl+Alt+S (49235)") << 49235 << "Ctrl+Alt+S";
        QTest::newRow("Esc (27)") << 27 << "Esc";
        QTest::newRow("F5 (116)") << 116 << "F5";
        // Codes 112 to 135 are the 24 function keys in sequence, so 116 above is 112 + 4, F5.
        QTest::newRow("F1 and F24 bound the function keys") << 112 << "F1";
        QTest::newRow("F24") << 135 << "F24";
        QTest::newRow("all three modifiers")
            << (0x2000 | 0x4000 | 0x8000 | 'A') << "Shift+Ctrl+Alt+A";
        QTest::newRow("Shift with a digit") << (0x2000 | '7') << "Shift+7";
        QTest::newRow("none") << 0 << "";
        // Without a nameable key the whole text is empty; a bare "Ctrl+" must not come out, here
        // or in the next row.
        QTest::newRow("modifier without a key") << 0x4000 << "";
        QTest::newRow("key without a name") << (0x4000 | 200) << "";
    }
    void shortcutTextPutsModifiersInFixedOrderBeforeTheKeyName()
    {
        QFETCH(int, value);
        QFETCH(QString, text);
        QCOMPARE(shortcutText(ShortcutValue(value)), text);
    }

    void pressedKeyMatchesOnlyWithExactlyItsShiftCtrlAndAlt_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("value");
        const Qt::KeyboardModifiers none;
        // The same number as in the text table, so a pressed key and a stored shortcut can be
        // compared directly.
        QTest::newRow("Ctrl+O") << int(Qt::Key_O) << Qt::KeyboardModifiers(Qt::ControlModifier)
                                << 16463;
        QTest::newRow("Ctrl+Alt+S")
            << int(Qt::Key_S) << (Qt::ControlModifier | Qt::AltModifier) << 49235;
        // Shift adds 8192 and gives 24655, which differs from 16463, so a shortcut on Ctrl+O does
        // not react.
        QTest::newRow("Ctrl+Shift+O is not Ctrl+O")
            << int(Qt::Key_O) << (Qt::ControlModifier | Qt::ShiftModifier) << (16463 | 0x2000);
        QTest::newRow("Esc") << int(Qt::Key_Escape) << none << 27;
        // Qt marks keypad keys with a modifier of their own; it must be dropped, or the value
        // would not be the plain 116.
        QTest::newRow("F5 from the keypad block")
            << int(Qt::Key_F5) << Qt::KeyboardModifiers(Qt::KeypadModifier) << 116;
        QTest::newRow("Meta plays no part")
            << int(Qt::Key_C) << (Qt::ControlModifier | Qt::MetaModifier) << 16451;
        // The result is 0 as a whole, not 0x4000: a held Ctrl must not leave a value behind when
        // the key has no code.
        QTest::newRow("a key without a code")
            << int(Qt::Key_Plus) << Qt::KeyboardModifiers(Qt::ControlModifier) << 0;
        QTest::newRow("a lone modifier key")
            << int(Qt::Key_Control) << Qt::KeyboardModifiers(Qt::ControlModifier) << 0;
    }
    void pressedKeyMatchesOnlyWithExactlyItsShiftCtrlAndAlt()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, value);
        QCOMPARE(int(shortcutFromKey(key, modifiers)), value);
    }

    void applicationTitleIsTheFileNameWithoutItsLastExtension_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("as built") << "/opt/zugwaage/Zugwaage"
                                  << "Zugwaage";
        QTest::newRow("renamed") << "/home/anna/bin/Abwaegung"
                                 << "Abwaegung";
        // The cut is at the last dot, so "Zug.waage.bin" loses ".bin" and keeps the dot before it.
        QTest::newRow("last extension only") << "/tmp/Zug.waage.bin"
                                             << "Zug.waage";
        // The folder must be removed before the dot is looked for, or the cut would fall inside
        // "v1.2".
        QTest::newRow("dot in a folder, none in the name") << "/tmp/v1.2/Zugwaage"
                                                           << "Zugwaage";
        QTest::newRow("no folder") << "Zugwaage.exe"
                                   << "Zugwaage";
        QTest::newRow("trailing dot") << "/tmp/Zugwaage."
                                      << "Zugwaage";
        // A leading dot is treated like any other, which leaves nothing in front of it; callers
        // can get an empty title.
        QTest::newRow("name that is all extension") << "/tmp/.zugwaage"
                                                    << "";
        QTest::newRow("colon is part of the name here") << "/tmp/C:Zugwaage"
                                                        << "C:Zugwaage";
        QTest::newRow("umlaut") << QStringLiteral("/tmp/W\u00e4ge.x")
                                << QStringLiteral("W\u00e4ge");
    }
    void applicationTitleIsTheFileNameWithoutItsLastExtension()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(applicationTitleFromPath(path), title);
    }

    void applicationTitleFollowsTheRunningProgramFile()
    {
        // Holds only while the test program itself is named tst_shellrules; renaming the build
        // target means changing this text too.
        QCOMPARE(applicationTitle(), QStringLiteral("tst_shellrules"));
    }

    void failureDialogTextEndsTheMessageWithADotAndAddsTheTwoChoices_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("without a dot")
            << QByteArray("Grid file doesn't exist") << "Grid file doesn't exist.";
        QTest::newRow("with a dot") << QByteArray("Stream write error.") << "Stream write error.";
        QTest::newRow("ellipsis stays") << QByteArray("Wait...") << "Wait...";
        QTest::newRow("dot inside only") << QByteArray("Datei a.xml fehlt") << "Datei a.xml fehlt.";
        // No dot is added to an empty message, so the dialog text then begins with the two line
        // breaks.
        QTest::newRow("empty stays empty") << QByteArray() << "";
        // The literal is split because 'e' is a hex digit and would otherwise be read as part of
        // the escape \x9f.
        QTest::newRow("valid UTF-8 stays") << QByteArray("Gr\xc3\xb6\xc3\x9f"
                                                         "e")
                                           << QStringLiteral("Gr\u00f6\u00dfe.");
        // The byte e4 opens a UTF-8 sequence that the following space breaks, so the whole message
        // is read as Latin-1, one character per byte.
        QTest::newRow("invalid UTF-8 is Latin-1")
            << QByteArray("Datei \xe4 fehlt") << QStringLiteral("Datei \u00e4 fehlt.");
        QTest::newRow("cut UTF-8 sequence at the end is Latin-1")
            << QByteArray("abc\xc3") << QStringLiteral("abc\u00c3.");
        // The bytes ed a0 80 would decode to U+D800, which UTF-8 does not allow, so they become
        // three Latin-1 characters.
        QTest::newRow("encoded surrogate is Latin-1")
            << QByteArray("x\xed\xa0\x80") << QStringLiteral("x\u00ed\u00a0\u0080.");
        // The bytes ef bb bf are valid UTF-8 for U+FEFF, and the mark must stay as a character; a
        // decoder that drops it would give just "x.".
        QTest::newRow("byte-order mark is kept")
            << QByteArray("\xef\xbb\xbfx") << QStringLiteral("\ufeffx.");
        QTest::newRow("Latin-1 dot is still a dot")
            << QByteArray("\xff.") << QStringLiteral("\u00ff.");
    }
    void failureDialogTextEndsTheMessageWithADotAndAddsTheTwoChoices()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, firstLine);
        const QString text = failureDialogText(message.toStdString());
        QCOMPARE(text, firstLine + QStringLiteral("\n\nPress OK to ignore and risk data corruption."
                                                  "\nPress Cancel to kill the program."));
    }
};

QTEST_GUILESS_MAIN(TestShellRules)
#include "tst_shellrules.moc"

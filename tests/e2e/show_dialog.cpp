// Shows one of the program's own modal dialogs with a given title and text, so that an
// end-to-end test can compare the dialog the running program shows with this one, pixel for
// pixel: the same text in the same dialog looks the same, another text does not.
//
// Usage: zw_show_dialog message|failure|question <title> <text>
// Exit code: 0 when closed (with OK for the failure dialog, Speichern for the question), 1 for
// Cancel (Verwerfen for the question), 3 for Abbrechen, 2 for bad usage.
#include "app/Application.h"
#include "app/Dialogs.h"

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    zw::ZugwaageApplication application(argc, argv);
    if (argc != 4 ||
        (std::strcmp(argv[1], "message") != 0 && std::strcmp(argv[1], "failure") != 0 &&
         std::strcmp(argv[1], "question") != 0)) {
        std::fprintf(stderr, "usage: %s message|failure|question <title> <text>\n", argv[0]);
        return 2;
    }
    const QString title = QString::fromLocal8Bit(argv[2]);
    const QString text = QString::fromLocal8Bit(argv[3]);
    zw::QtDialogs dialogs;
    if (std::strcmp(argv[1], "message") == 0) {
        dialogs.showMessage(nullptr, title, text);
        return 0;
    }
    if (std::strcmp(argv[1], "question") == 0) {
        switch (dialogs.askSaveChanges(nullptr, title, text)) {
        case zw::SaveChangesAnswer::Save:
            return 0;
        case zw::SaveChangesAnswer::Discard:
            return 1;
        case zw::SaveChangesAnswer::Cancel:
            break;
        }
        return 3;
    }
    return dialogs.showFailure(nullptr, title, text) == zw::FailureAnswer::Ok ? 0 : 1;
}

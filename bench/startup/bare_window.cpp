// The floor of the start-up benchmark: a minimal Qt Widgets program, a main window of the
// program's size with a menu bar of one menu and one label, running until it is closed.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare"));
    window.menuBar()->addMenu(QStringLiteral("Datei"))->addAction(QStringLiteral("Beenden"));
    window.setCentralWidget(new QLabel(QStringLiteral("Zugwaage")));
    window.resize(731, 504);
    window.show();
    return application.exec();
}

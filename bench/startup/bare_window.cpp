// The floor of the start-up benchmark: a bare Qt Widgets program that shows an empty main
// window of the program's size and runs until it is closed.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare"));
    window.resize(731, 504);
    window.show();
    return application.exec();
}

// The floor that any Qt Widgets program pays: one QWidget, shown, and the event loop. It has the clock
// window's client size, so that the two hold backing stores of the same size.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(112, 35);
    window.show();
    return QApplication::exec();
}

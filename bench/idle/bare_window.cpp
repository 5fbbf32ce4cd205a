// The floor that any Qt Widgets program pays: one QWidget, shown, and the event loop. It has the clock
// window's client size, so that the two hold backing stores of the same size.
//
// With --clock it is the floor of any Qt clock instead: the same window with a date label and a time label,
// the time label set to the time of day by a 500 ms timer, as a clock that shows seconds needs. Nothing else:
// no table, no checks, no keep-on-screen rule.
#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const bool clock = QCoreApplication::arguments().contains(QStringLiteral("--clock"));
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    QLabel* date = nullptr;
    QLabel* time = nullptr;
    QTimer timer;
    if (clock) {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        date = new QLabel(&window);
        time = new QLabel(&window);
        QFont big = time->font();
        big.setPointSize(14);
        big.setBold(true);
        time->setFont(big);
        layout->addWidget(date);
        layout->addWidget(time);
        const auto show = [date, time] {
            const QDateTime now = QDateTime::currentDateTime();
            date->setText(now.toString(QStringLiteral("ddd, dd-MMM-yy")));
            time->setText(now.toString(QStringLiteral("hh:mm:ss")));
        };
        show();
        QObject::connect(&timer, &QTimer::timeout, &window, show);
        timer.start(500);
    }
    window.resize(112, 35);
    window.show();
    return QApplication::exec();
}

#include <QApplication>
#include <QLabel>
#include <QTime>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QLabel clock;
    clock.setWindowTitle(QStringLiteral("Tickwell"));
    clock.setAlignment(Qt::AlignCenter);
    clock.setMinimumSize(112, 35);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &clock,
                     [&clock] { clock.setText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss"))); });
    timer.start(500);
    clock.show();
    return app.exec();
}

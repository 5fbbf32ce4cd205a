#include "platform/gui/ToolkitStart.h"

#include <QTest>

// When the clock says that the desktop does not let it place itself or stay above the other windows.
class TestPlatformNotice : public QObject
{
    Q_OBJECT

private slots:
    void saidOnlyOnNativeWayland_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("userChose");
        QTest::addColumn<bool>("told");
        QTest::addColumn<bool>("said");
        QTest::newRow("X11 or XWayland") << "xcb" << false << false << false;
        QTest::newRow("native Wayland: no XWayland") << "wayland" << false << false << true;
        QTest::newRow("native Wayland, EGL plugin") << "wayland-egl" << false << false << true;
        QTest::newRow("native Wayland, told before") << "wayland" << false << true << false;
        QTest::newRow("Wayland chosen by the user") << "wayland" << true << false << false;
        QTest::newRow("offscreen") << "offscreen" << false << false << false;
    }
    void saidOnlyOnNativeWayland()
    {
        QFETCH(QString, platform);
        QFETCH(bool, userChose);
        QFETCH(bool, told);
        QFETCH(bool, said);
        const QString text = ToolkitStart::platformNotice(platform, userChose, told);
        QCOMPARE(!text.isEmpty(), said);
        if (said) {
            // What cannot be done, what still works, and the two ways to get it.
            QVERIFY(text.contains(QStringLiteral("cannot put itself in the top-right corner")));
            QVERIFY(text.contains(QStringLiteral("stay above other windows")));
            QVERIFY(text.contains(QStringLiteral("Everything else works")));
            QVERIFY(text.contains(QStringLiteral("XWayland")));
            QVERIFY(text.contains(QStringLiteral("\"keep above\" rule")));
        }
    }
};

QTEST_GUILESS_MAIN(TestPlatformNotice)
#include "tst_platformnotice.moc"

// The main window opens where it was closed, maximised or not, on a screen that still exists.
#include "app/window_place.h"

#include "domain/trading/settings_keys.h"
#include "screen_test_support.h"

#include <QGuiApplication>
#include <QScreen>

namespace pennaro {

class WindowPlaceTest : public QObject
{
    Q_OBJECT

private slots:
    void theStoredTextReadsBack()
    {
        const WindowPlace place{QRect(-1200, 40, 1100, 700), true};
        QCOMPARE(placeText(place), QStringLiteral("-1200,40,1100,700,1"));
        const std::optional<WindowPlace> back = parsePlace(placeText(place));
        QVERIFY(back.has_value());
        QCOMPARE(back->normal, place.normal);
        QCOMPARE(back->maximized, true);
        for (const QString& bad : {QString(),
                                   QStringLiteral("1,2,3,4"),
                                   QStringLiteral("1,2,0,400,0"),
                                   QStringLiteral("1,2,800,-5,0"),
                                   QStringLiteral("a,2,800,600,0"),
                                   QStringLiteral("1,2,800,600,2")})
            QVERIFY2(!parsePlace(bad).has_value(), qPrintable(bad));
    }

    void aPlaceLandsOnAScreenThatExists_data()
    {
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<QRect>("shown");
        // Screens of 1920 × 1040 (primary) and, at its left, 1280 × 984.
        QTest::newRow("on the primary screen") << QRect(100, 80, 1280, 800) << QRect(100, 80, 1280, 800);
        QTest::newRow("on the second screen") << QRect(-1200, 60, 1000, 700) << QRect(-1200, 60, 1000, 700);
        QTest::newRow("sticking out at the right")
            << QRect(1500, 100, 1280, 800) << QRect(640, 100, 1280, 800);
        QTest::newRow("title bar above the screen")
            << QRect(200, -300, 800, 600) << QRect(560, 220, 800, 600);
        QTest::newRow("on a screen that is gone")
            << QRect(2200, 100, 1280, 800) << QRect(320, 120, 1280, 800);
        QTest::newRow("larger than the screen it was on")
            << QRect(-1280, 0, 1600, 1200) << QRect(-1280, 0, 1280, 984);
    }

    void aPlaceLandsOnAScreenThatExists()
    {
        QFETCH(QRect, stored);
        QFETCH(QRect, shown);
        const QList<QRect> screens{QRect(0, 0, 1920, 1040), QRect(-1280, 0, 1280, 984)};
        QCOMPARE(placeOnScreens(stored, screens), shown);
    }

    // Closing stores the place; the next start puts the window there before it shows.
    void theWindowOpensWhereItWasClosed()
    {
        QTemporaryDir dir;
        AppDatabase db(dir.filePath(QStringLiteral("journal.sqlite")));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // At least the window's smallest size, inside the test platform's screen of 800 × 800.
        const QRect where(screen.left() + 10, screen.top() + 20, 740, 570);
        {
            MainWindow window(new QWidget);
            rememberWindowPlace(window, db);
            window.setGeometry(where);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.close();
        }
        const QString key = QString::fromLatin1(keys::windowGeometry);
        QCOMPARE(test::optText(test::await(db.getSetting(key))), placeText({where, false}));

        MainWindow again(new QWidget);
        rememberWindowPlace(again, db);
        QCOMPARE(again.geometry(), where);
        QVERIFY(!(again.windowState() & Qt::WindowMaximized));

        // Maximised last time: maximised again, over the normal place kept for un-maximising.
        test::await(db.setSetting(key, placeText({where, true})));
        MainWindow maximised(new QWidget);
        rememberWindowPlace(maximised, db);
        QVERIFY(maximised.windowState() & Qt::WindowMaximized);
        // Nothing stored, or something unreadable: the window keeps its own first size.
        test::await(db.setSetting(key, QStringLiteral("left half")));
        MainWindow fresh(new QWidget);
        const QSize firstSize = fresh.size();
        rememberWindowPlace(fresh, db);
        QCOMPARE(fresh.size(), firstSize);
    }
};

} // namespace pennaro

PENNARO_SCREEN_TEST_MAIN(pennaro::WindowPlaceTest)

#include "window_place_test.moc"

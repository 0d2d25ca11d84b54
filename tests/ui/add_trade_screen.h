#pragma once

// Shared by the trade entry screen's tests: the form pushed on a main window over a journal in a
// temporary folder, typing as a user types, a rate service on loopback and screenshots.

#include "app/main_window.h"
#include "data/app_database.h"
#include "services/fx_service.h"
#include "ui/add_trade/add_trade_page.h"
#include "ui/add_trade/choice_toggle.h"
#include "ui/add_trade/form_field.h"
#include "ui/add_trade/preview_card.h"
#include "ui/add_trade/trade_form_view.h"

#include "screen_test_support.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <optional>

namespace pennaro::entry_screen {

using test::await;
using test::layOut;
using test::onModal;
using test::waitUntil;

// Types text as a user would: Latin keys one by one, Chinese as the commit of an input method.
inline void typeInto(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClick(widget, c.toLatin1());
            continue;
        }
        QInputMethodEvent event;
        event.setCommitString(QString(c));
        QApplication::sendEvent(widget, &event);
    }
}

// ---- screenshots ----

inline QString screenPath(const QString& name)
{
    const QString dir = QStringLiteral(PENNARO_SCREENS_DIR);
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

inline void saveScreen(QWidget* widget, const QString& name)
{
    QTest::qWait(200); // let layout requests and the 150 ms fades finish: the shot shows the settled screen
    QVERIFY(widget->grab().save(screenPath(name)));
}

// The window dimmed with the dialog drawn in its middle, as the user sees a modal dialog.
inline void saveDialogScreen(QWidget* window, QDialog* dialog, const QString& name)
{
    QTest::qWait(30);
    QPixmap shot = window->grab();
    QPainter painter(&shot);
    painter.fillRect(shot.rect(), QColor(0, 0, 0, 140));
    const QPixmap box = dialog->grab();
    painter.drawPixmap((shot.width() - box.width()) / 2, (shot.height() - box.height()) / 2, box);
    painter.end();
    QVERIFY(shot.save(screenPath(name)));
}

// ---- a rate service on loopback ----

// Answers every request with the rates of one US dollar and remembers the paths asked for.
class FakeRates final : public QObject
{
public:
    FakeRates()
    {
        _server.listen(QHostAddress::LocalHost);
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->readAll();
                    if (!request.contains("\r\n\r\n"))
                        return;
                    paths << QString::fromLatin1(request.split(' ').value(1));
                    const QByteArray body = R"({"result":"success","rates":{"USD":1,"TWD":31.5}})";
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort())); }

    QStringList paths;

private:
    QTcpServer _server;
};

// ---- the screen ----

inline QUrl unreachable() { return QUrl(QStringLiteral("http://127.0.0.1:9")); }

// A journal in a temporary folder, its rate service and the entry form pushed on a main window.
struct Screen {
    QTemporaryDir dir;
    AppDatabase db{dir.filePath(QStringLiteral("journal.sqlite"))};
    FxService fx;
    MainWindow window;
    QPointer<AddTradePage> page;
    TradeFormView* form = nullptr;
    bool saved = false;

    explicit Screen(QUrl rates = unreachable()) : fx(rates, std::chrono::milliseconds(500)) {}

    void open(std::optional<Trade> editing = {}, std::optional<std::int64_t> preferred = {},
              QSize size = {1280, 900})
    {
        window.setRootPage(new QWidget);
        page = new AddTradePage(db, fx, std::move(editing), preferred);
        QObject::connect(page, &AddTradePage::saved, page, [this] { saved = true; });
        window.pushPage(page);
        if (size.width() < window.minimumWidth())
            window.setMinimumSize(0, 0);
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        form = page->findChild<TradeFormView*>();
        settle();
    }

    // Every statement issued so far has run and its continuation on this thread has too.
    void settle()
    {
        await(db.getSetting(QStringLiteral("settle")));
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    QList<Trade> trades() { return await(db.getTrades()); }

    template <class T>
    T* child(const QString& name) const
    {
        T* widget = page->findChild<T*>(name);
        if (widget == nullptr)
            qFatal("no child %s", qPrintable(name));
        return widget;
    }
    QLineEdit* edit(const QString& field) const { return child<QLineEdit>(field + QStringLiteral("Edit")); }
    LabeledField* field(const QString& name) const
    {
        return child<LabeledField>(name + QStringLiteral("Field"));
    }

    void type(const QString& fieldName, const QString& text)
    {
        QLineEdit* line = edit(fieldName);
        line->clear();
        typeInto(line, text);
    }

    // Opens the drop-down and clicks the entry, as the user picks from the list.
    static void choose(QComboBox* combo, int index)
    {
        combo->showPopup();
        QAbstractItemView* list = combo->view();
        QVERIFY(QTest::qWaitForWindowExposed(list->window()));
        const QRect entry = list->visualRect(list->model()->index(index, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, entry.center());
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(combo->currentIndex(), index);
    }
    void chooseAsset(AssetClass asset) { choose(form->assetClass, static_cast<int>(asset)); }

    static void click(QWidget* widget)
    {
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }
    static void tick(CheckRow* row)
    {
        QTest::mouseClick(row->box(), Qt::LeftButton, {}, QPoint(9, row->box()->height() / 2));
    }

    QString title() const { return child<QLabel>(QStringLiteral("pageTitle"))->text(); }
    QStringList previewLines() const
    {
        return form->preview->isVisible() ? form->preview->lines() : QStringList();
    }

    // Presses save and answers the fallback dialog with rate (as typed), or cancels it without one.
    void saveThroughFallback(const std::optional<QString>& rate = std::nullopt)
    {
        const auto ran = onModal(QStringLiteral("fallbackRateDialog"), [rate](QDialog* dialog) {
            if (rate) {
                auto* line = dialog->findChild<QLineEdit*>(QStringLiteral("fallbackRateEdit"));
                line->selectAll();
                typeInto(line, *rate);
            }
            click(dialog->findChild<QPushButton*>(QStringLiteral("fallbackConfirm")));
        });
        click(form->save);
        QVERIFY(waitUntil([&] { return *ran; }));
        QVERIFY(waitUntil([&] { return saved; }));
    }

    // Presses save without a rate service and waits for the write: a Taiwan-dollar trade saves at
    // once, any other currency asks for its rate, confirmed as offered. Gives whether it asked.
    bool saveOffline()
    {
        bool asked = false;
        QTimer answer;
        answer.setInterval(5);
        QObject::connect(&answer, &QTimer::timeout, [&asked] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || dialog->objectName() != QLatin1String("fallbackRateDialog"))
                return;
            asked = true;
            click(dialog->findChild<QPushButton*>(QStringLiteral("fallbackConfirm")));
        });
        answer.start();
        click(form->save);
        waitUntil([this] { return saved; });
        return asked;
    }

    QString snackText() { return test::snackText(&window); }

    // The risk/reward rows as "label|amount|ratio".
    QStringList riskRewardLines() const
    {
        QStringList lines;
        for (const entry::RiskRewardRow& row : form->riskReward->rows())
            lines << QStringList{row.label, row.amount, row.ratio}.join(u'|');
        return lines;
    }
};

inline QString opt(const std::optional<QString>& text) { return test::optText(text); }

} // namespace pennaro::entry_screen

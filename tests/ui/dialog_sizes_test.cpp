// The dialogs that size themselves from their content show all of it at the screen's density: run
// as it is and again at 150 % (QT_SCALE_FACTOR, under Wine WINEQT_SCALE_FACTOR), each one is checked
// for content cut at its edges, labels narrower than their text and buttons squeezed.
#include "screen_test_support.h"

#include "app/translations.h"
#include "domain/trading/trade_service.h"
#include "ui/add_trade/date_time_picker.h"
#include "ui/add_trade/tag_section.h"
#include "ui/analytics/export_dialog.h"
#include "ui/analytics/range_dialog.h"
#include "ui/home/trade_detail_dialog.h"
#include "ui/widgets/discard_dialog.h"

#include <QAbstractScrollArea>
#include <QCalendarWidget>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

#include <cmath>

namespace pennaro {
namespace {

using test::await;
using test::onModal;

// Rounds instead of truncating, because a ratio times 100 can land just below the whole number:
// 1.15 * 100 is 114.99... in a double and would be cut to 114. A ratio of 1.5 gives "x150", which
// ends up in the picture names, so runs at different scales don't overwrite each other.
QString scaleName()
{
    const qreal scale = QGuiApplication::primaryScreen()->devicePixelRatio();
    return QStringLiteral("x%1").arg(int(std::lround(scale * 100)));
}

// Everything of the dialog that its layout places shows inside it, whole.
void checkContentFits(QDialog* dialog)
{
    // Every size and position below is read from the children's geometry, so the layout has to
    // settle first.
    test::layOut();
    const QRect inside = dialog->rect();
    // The dialog must have a layout. A failed check returns from this function only, so the
    // calling handler still goes on to the picture.
    QVERIFY2(dialog->width() >= dialog->layout()->minimumSize().width(), qPrintable(dialog->objectName()));
    QVERIFY2(dialog->height() >= dialog->layout()->minimumSize().height(), qPrintable(dialog->objectName()));
    for (QWidget* child : dialog->findChildren<QWidget*>()) {
        // Hidden children may have no valid place, and a child that is a window of its own is not
        // bounded by the dialog.
        if (!child->isVisible() || child->isWindow())
            continue;
        // What scrolls is allowed beyond its viewport; the viewport itself must fit.
        bool scrolled = false;
        // The walk starts at the parent, so a scroll area is itself still checked unless it sits
        // inside another one, while all that lies below it is skipped.
        for (QWidget* w = child->parentWidget(); w != nullptr && w != dialog; w = w->parentWidget())
            scrolled = scrolled || qobject_cast<QAbstractScrollArea*>(w) != nullptr;
        if (scrolled)
            continue;
        // Maps the child into the dialog's coordinates, whatever its depth. Touching the edge is
        // allowed: in a dialog 400 wide, a child 20 wide passes at x = 380 and fails at 381.
        const QRect place(child->mapTo(dialog, QPoint()), child->size());
        QVERIFY2(inside.contains(place),
                 qPrintable(dialog->objectName() + QStringLiteral(": ") + child->metaObject()->className() +
                            QLatin1Char(' ') + child->objectName()));
        if (auto* button = qobject_cast<QPushButton*>(child))
            QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
        // A wrapped label may be narrower than its text, and the text of a rich one includes
        // markup that is not drawn. textFormat() is the format that was set, so a label left on
        // automatic detection is measured too.
        if (auto* label = qobject_cast<QLabel*>(child); label != nullptr && !label->wordWrap() &&
                                                        label->textFormat() != Qt::RichText &&
                                                        !label->text().isEmpty()) {
            QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()),
                     qPrintable(label->text()));
        }
    }
}

// Stores a closed day trade and reads it back, so that the dialog gets the row as the database
// returns it. An id that is not found gives a default Trade.
Trade storedRoundTrip(AppDatabase& db)
{
    RoundTripArgs args;
    args.assetClass = AssetClass::stockTw;
    args.symbol = QStringLiteral("2330");
    args.direction = Direction::long_;
    // The parse results are dereferenced unchecked here, so these literals must stay valid
    // decimals.
    args.entryPrice = *Decimal::parse(std::string_view("600"));
    args.exitPrice = *Decimal::parse(std::string_view("612.5"));
    args.quantity = *Decimal::parse(std::string_view("1000"));
    args.quoteCurrency = QStringLiteral("TWD");
    args.fxToTwd = Decimal::fromInt(1);
    // This is 1 / 32, so the entry price of 600 TWD comes to 18.75 USD.
    args.fxToUsd = *Decimal::parse(std::string_view("0.03125"));
    args.openedAt = QDateTime(QDate(2024, 3, 14), QTime(9, 30));
    args.closedAt = QDateTime(QDate(2024, 3, 14), QTime(13, 0));
    args.stopLoss = *Decimal::parse(std::string_view("595"));
    args.strategyTags = {QStringLiteral("突破")};
    args.note = QStringLiteral("開盤量大，突破前高進場，收盤前出場。");
    args.dayTrade = true;
    const std::int64_t id = await(db.insertTrade(buildIntradayTradeCompanion(args, TaxCalculator())));
    for (const Trade& trade : await(db.getTrades()))
        if (trade.id == id)
            return trade;
    return {};
}

} // namespace

class DialogSizesTest : public QObject
{
    Q_OBJECT

private:
    // Parent of every dialog opened here; it stays shown for the whole run.
    QWidget _owner;

    // Runs open() until the dialog named objectName shows, checks it, saves it and closes it.
    void check(const QString& objectName, const QString& screen, const std::function<void()>& open)
    {
        // The handler must be registered before open(), which blocks in the dialog's own event
        // loop until reject() ends it.
        const auto seen = onModal(objectName, [&](QDialog* dialog) {
            checkContentFits(dialog);
            QVERIFY(
                test::saveScreen(dialog, screen + QLatin1Char('_') + scaleName() + QStringLiteral(".png")));
            dialog->reject();
        });
        open();
        // The checks live in the handler, so without this flag a dialog that never appeared would
        // pass unnoticed.
        QVERIFY2(test::waitUntil([&] { return *seen; }), qPrintable(objectName));
    }

private slots:
    void initTestCase()
    {
        _owner.resize(1000, 760);
        _owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&_owner));
    }

    void datePickerShowsEveryWeekday()
    {
        const auto seen = onModal(QStringLiteral("datePickerDialog"), [&](QDialog* dialog) {
            checkContentFits(dialog);
            // This is the object name Qt gives the day table inside its calendar, which has no
            // public accessor.
            auto* days = dialog->findChild<QCalendarWidget*>()->findChild<QTableView*>(
                QStringLiteral("qt_calendar_calendarview"));
            // A maximum of 0 means there is nothing to scroll to sideways.
            QCOMPARE(days->horizontalScrollBar()->maximum(), 0);
            QHeaderView* header = days->horizontalHeader();
            // Section 6 is the seventh column, counted from 0. With columns 40 wide it ends at
            // 280, so a viewport of 280 passes and one of 279 fails.
            QVERIFY(header->sectionViewportPosition(6) + header->sectionSize(6) <= days->viewport()->width());
            QVERIFY(test::saveScreen(dialog, QStringLiteral("dialog_date_picker_%1.png").arg(scaleName())));
            dialog->reject();
        });
        pickDate(&_owner, QDate(2024, 12, 16));
        QVERIFY(*seen);
    }

    void pickersRangeAndQuestions()
    {
        // The dialogs run one after another. A failure inside check() returns from check() only,
        // so the ones after it are still tried.
        check(QStringLiteral("timePickerDialog"), QStringLiteral("dialog_time_picker"), [&] {
            pickTime(&_owner, QTime(9, 30));
        });
        check(QStringLiteral("DaySpanDialog"), QStringLiteral("dialog_custom_range"), [&] {
            pickDaySpan(&_owner, DaySpan{QDate(2024, 1, 1), QDate(2024, 12, 31)});
        });
        check(QStringLiteral("tagNameDialog"), QStringLiteral("dialog_tag_name"), [&] {
            askTagName(&_owner, QStringLiteral("新增策略標籤"));
        });
        check(QStringLiteral("discardDialog"), QStringLiteral("dialog_discard"), [&] {
            confirmDiscard(&_owner, QStringLiteral("這筆交易還沒儲存，離開後剛才填寫的內容不會保留。"));
        });
    }

    void exportAndTradeDetail()
    {
        check(QStringLiteral("ExportDoneDialog"), QStringLiteral("dialog_export_done"), [&] {
            showExportDone(
                &_owner,
                QStringLiteral("C:\\Users\\交易員\\Documents\\exports\\trades_20270104_093015.csv"),
                QStringLiteral("C:\\Users"));
        });
        // Declared before the database so that it is destroyed after it: the file is closed before
        // its directory is removed.
        QTemporaryDir dir;
        AppDatabase db(dir.filePath(QStringLiteral("journal.sqlite")));
        const Trade trade = storedRoundTrip(db);
        HomeContext context;
        check(QStringLiteral("TradeDetailDialog"), QStringLiteral("dialog_trade_detail"), [&] {
            // exec() returns once the handler rejects the dialog, so the dialog can live on the
            // stack and end before the trade and context it was given.
            TradeDetailDialog detail(
                context, trade, {QStringLiteral("追單"), QStringLiteral("凹單")}, &_owner);
            detail.exec();
        });
    }
};

} // namespace pennaro

int main(int argc, char** argv)
{
    // Text widths depend on the language, so the translations are handed over as a start-up step
    // for the measured captions.
    const auto startUp = [](QApplication& app) { pennaro::installChineseTranslations(app); };
    return pennaro::test::runInThrowAwayHome<pennaro::DialogSizesTest>(argc, argv, startUp);
}

#include "dialog_sizes_test.moc"

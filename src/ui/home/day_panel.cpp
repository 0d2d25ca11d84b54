/*
 * Filters the journal down to the closed trades of the visible month or the selected day, adds up
 * their results for the header and hands them to a card list. Data enters through setData, which
 * refills the trades, title and sum together, so they describe the same selection. The panel holds
 * pointers to the trades rather than copies, and the shared owner stored beside them keeps those
 * rows alive. Opening and deleting are answered through callbacks that may come late, so each of
 * them checks that the panel still exists. A deletion does not touch the list here; the next
 * setData brings the shorter one.
 */
#include "ui/home/day_panel.h"

#include "ui/theme/theme.h"
#include "ui/widgets/amount_label.h"
#include "data/app_database.h"
#include "domain/money/format.h"
#include "ui/home/panel_support.h"
#include "ui/home/trade_card_list.h"
#include "ui/home/trade_detail_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pennaro {
namespace {

constexpr int kMinimumHeight = 260;

} // namespace

// Returns pointers into the rows of filtered, so the result is good only as long as those rows
// live. With March in view and the 5th selected, a closed trade with result date 5 March passes
// and one of 6 March does not; with no day selected both pass.
std::vector<const Trade*> dayPanelTrades(const HomeContext& context, TradeRange filtered)
{
    std::vector<const Trade*> result;
    for (const Trade& trade : filtered) {
        if (trade.status != QLatin1String("closed"))
            continue;
        const QDate date = resultDate(trade).date();
        // Year and month are both compared, otherwise March of last year would be listed under
        // this March.
        if (date.year() != context.visibleMonth.year() || date.month() != context.visibleMonth.month())
            continue;
        // This narrows the month test above rather than replacing it: a selected day outside the
        // visible month yields an empty list.
        if (context.selectedDay && date != *context.selectedDay)
            continue;
        result.push_back(&trade);
    }
    return result;
}

DayPanel::DayPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("DayPanel"));
    setProperty("variant", QStringLiteral("card"));

    _title = makeLabel(QString(), Colors::textPrimary, 16, true, this);
    _title->setObjectName(QStringLiteral("DayPanelTitle"));
    // A sum too long for the header shows short rather than pushing "整月" out of the panel.
    _sum = new AmountLabel(this);
    restyleLabel(_sum, Colors::profit, 16, true);
    _sum->setObjectName(QStringLiteral("DayPanelSum"));
    _month = new QPushButton(QStringLiteral("整月"), this);
    _month->setObjectName(QStringLiteral("DayPanelMonth"));
    _month->setProperty("variant", QStringLiteral("text"));
    _month->setCursor(Qt::PointingHandCursor);
    _month->setToolTip(QStringLiteral("顯示本月全部交易"));
    connect(_month, &QPushButton::clicked, this, &DayPanel::monthRequested);
    // The header keeps its height whether or not the button shows.
    QSizePolicy keep = _month->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    _month->setSizePolicy(keep);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(18, 12, 10, 10);
    header->setSpacing(12);
    header->addWidget(_title);
    header->addWidget(_sum);
    header->addStretch();
    header->addWidget(_month);

    auto* divider = new QFrame(this);
    divider->setProperty("variant", QStringLiteral("divider"));

    _list = new TradeCardList(this);
    connect(_list, &TradeCardList::opened, this, &DayPanel::openTrade);
    connect(_list, &TradeCardList::deleteRequested, this, &DayPanel::askDelete);

    _empty = makeLabel(QStringLiteral("這天沒有交易"), Colors::textMuted, 14, false, this);
    _empty->setObjectName(QStringLiteral("DayPanelEmpty"));
    _empty->setAlignment(Qt::AlignCenter);

    _stack = new QStackedWidget(this);
    // Lets the card background of the panel show through behind the list and the empty text.
    _stack->setStyleSheet(QStringLiteral("QStackedWidget { background: transparent; }"));
    _stack->addWidget(_list);
    _stack->addWidget(_empty);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    column->addLayout(header);
    column->addWidget(divider);
    column->addWidget(_stack, 1);
    // Under a crowded home page the panel still shows its header and a whole card clear of the
    // floating "新增交易" button; the page scrolls rather than go lower.
    setMinimumHeight(kMinimumHeight);
}

void DayPanel::setData(const HomeContext& context, TradeRange filtered, std::shared_ptr<const void> owner)
{
    _context = context;
    _trades = dayPanelTrades(context, filtered);
    // Replaced only after _trades has been refilled: letting go of the old owner first could leave
    // _trades pointing at freed rows.
    _owner = std::move(owner);

    if (context.selectedDay) {
        // Month and day are written without leading zeros, so 5 March reads "3/5 交易明細".
        _title->setText(QString::number(context.selectedDay->month()) + QLatin1Char('/') +
                        QString::number(context.selectedDay->day()) + QStringLiteral(" 交易明細"));
    } else {
        _title->setText(QStringLiteral("本月全部交易"));
    }
    _month->setVisible(context.selectedDay.has_value());

    // Tells "no results" from "results that add up to zero": the sum is hidden in the first case
    // and shown as zero in the second.
    bool hasPnl = false;
    Decimal sum;
    for (const Trade* trade : _trades) {
        if (!trade->realizedPnl)
            continue;
        hasPnl = true;
        // A trade with no value in the display currency is left out of the sum, but it still
        // counts as having a result, so the label stays visible.
        if (const std::optional<Decimal> value = displayValue(*trade, context.displayCurrency))
            sum += *value;
    }
    _sum->setVisible(hasPnl);
    if (hasPnl) {
        _sum->setAmount(format::money(sum, context.displayCurrency),
                        format::compactMoney(sum, context.displayCurrency));
        restyleLabel(_sum, resultColour(sum), 16, true);
    } else {
        _sum->setAmount(QString());
    }
    // Cards whose trade did not change keep what they worked out; only the list in sight is painted.
    _list->setTrades(TradeRange(_trades), _owner, context.displayCurrency, context.cardTimeFormat);
    // The cast gives both branches of the conditional one common type, which the compiler needs
    // here.
    _stack->setCurrentWidget(_trades.empty() ? static_cast<QWidget*>(_empty) : _list);
}

void DayPanel::setData(const HomeContext& context, const QList<Trade>& filtered)
{
    // The range is built over the shared copy, not over the caller's list, so the stored pointers
    // stay valid after that list is gone.
    auto copy = std::make_shared<const QList<Trade>>(filtered);
    setData(context, TradeRange(*copy), copy);
}

void DayPanel::setFitsContent(bool fits) { _list->setFitsContent(fits); }

QString DayPanel::headerText() const { return _title->text(); }

// isVisibleTo leaves out whether the panel itself is on screen, so the text can be read before the
// panel is shown.
QString DayPanel::sumText() const { return _sum->isVisibleTo(this) ? _sum->text() : QString(); }

void DayPanel::openTrade(const Trade& trade)
{
    if (_detailOpen)
        return;
    _detailOpen = true;
    // The callbacks below can run after the panel was destroyed; the QPointer is then null and
    // they do nothing.
    const QPointer<DayPanel> self(this);
    // The flag spans the tag load too, so a double click opens one dialog.
    showTradeDetail(
        this,
        _context,
        trade,
        [self](const Trade& edited) {
            if (self)
                emit self->editRequested(edited);
        },
        [self] {
            // Without this reset every later click would stop at the check at the top.
            if (self)
                self->_detailOpen = false;
        });
}

void DayPanel::askDelete(const Trade& trade)
{
    const QPointer<DayPanel> self(this);
    // The trade is captured by value, because a new delivery may replace the rows while the
    // question is still open.
    askDeleteTrade(this, _context.db, trade, [self, trade](bool confirmed) {
        if (!self)
            return;
        if (!confirmed) {
            self->_list->resetSwipe();
            return;
        }
        if (!self->_context.db)
            return;
        // Only failure is handled here. After a successful delete the card goes when the database
        // watch delivers the new list.
        self->_context.db->deleteTrade(trade.id).onFailed(self, [self](const std::exception& error) {
            // The trade is still there: bring its card back.
            if (self) {
                self->_list->resetSwipe();
                showWriteFailure(self, QStringLiteral("刪除失敗"), error);
            }
            // Qt expects a failure handler to return a value that fits the future's type; nothing
            // reads it here.
            return 0;
        });
    });
}

} // namespace pennaro

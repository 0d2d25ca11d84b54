#include "ui/home/day_panel.h"

#include "ui/theme/theme.h"
#include "data/app_database.h"
#include "domain/money/format.h"
#include "ui/home/home_values.h"
#include "ui/home/panel_support.h"
#include "ui/home/trade_card.h"
#include "ui/home/trade_detail_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace pennaro {

QList<Trade> dayPanelTrades(const HomeContext& context, const QList<Trade>& filtered)
{
    QList<Trade> result;
    for (const Trade& trade : filtered) {
        if (trade.status != QLatin1String("closed"))
            continue;
        const QDate date = resultDate(trade).date();
        if (date.year() != context.visibleMonth.year() || date.month() != context.visibleMonth.month())
            continue;
        if (context.selectedDay && date != *context.selectedDay)
            continue;
        result.append(trade);
    }
    return result;
}

DayPanel::DayPanel(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("DayPanel"));
    setProperty("variant", QStringLiteral("card"));

    _title = makeLabel(QString(), Colors::textPrimary, 16, true, this);
    _title->setObjectName(QStringLiteral("DayPanelTitle"));
    _sum = makeLabel(QString(), Colors::profit, 16, true, this);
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

    _scroll = new QScrollArea(this);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->viewport()->setAutoFillBackground(false);

    _empty = makeLabel(QStringLiteral("這天沒有交易"), Colors::textMuted, 14, false, this);
    _empty->setObjectName(QStringLiteral("DayPanelEmpty"));
    _empty->setAlignment(Qt::AlignCenter);

    _stack = new QStackedWidget(this);
    _stack->setStyleSheet(QStringLiteral("QStackedWidget { background: transparent; }"));
    _stack->addWidget(_scroll);
    _stack->addWidget(_empty);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    column->addLayout(header);
    column->addWidget(divider);
    column->addWidget(_stack, 1);
}

void DayPanel::setData(const HomeContext& context, const QList<Trade>& filtered)
{
    QList<Trade> trades = dayPanelTrades(context, filtered);
    // The home screen redraws for many reasons; the cards are rebuilt only when what they show changed.
    const bool sameCards = _built && trades == _trades && context.displayCurrency == _context.displayCurrency
                           && context.cardTimeFormat == _context.cardTimeFormat;
    _context = context;
    _trades = std::move(trades);

    if (context.selectedDay) {
        _title->setText(QString::number(context.selectedDay->month()) + QLatin1Char('/')
                        + QString::number(context.selectedDay->day()) + QStringLiteral(" 交易明細"));
    } else {
        _title->setText(QStringLiteral("本月全部交易"));
    }
    _month->setVisible(context.selectedDay.has_value());

    bool hasPnl = false;
    Decimal sum;
    for (const Trade& trade : std::as_const(_trades)) {
        if (!trade.realizedPnl)
            continue;
        hasPnl = true;
        if (const std::optional<Decimal> value = displayValue(trade, context.displayCurrency))
            sum += *value;
    }
    _sum->setVisible(hasPnl);
    if (hasPnl) {
        _sum->setText(format::money(sum, context.displayCurrency));
        restyleLabel(_sum, resultColour(sum), 16, true);
    } else {
        _sum->clear();
    }
    if (!sameCards)
        rebuildCards();
    _built = true;
}

void DayPanel::rebuildCards()
{
    const int scrolled = _scroll->verticalScrollBar()->value();
    // The cards go into a new list that is swapped in whole: shown in one pass and laid out once,
    // where cards added one by one to a shown list would each relayout all the others.
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("DayPanelList"));
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(12, 10, 12, home::floatingButtonRoom);
    layout->setSpacing(8);
    for (const Trade& trade : std::as_const(_trades)) {
        auto* card = new TradeCard(trade, _context.displayCurrency, _context.cardTimeFormat, list);
        const QPointer<TradeCard> guard(card);
        connect(card, &TradeCard::opened, this, [this, guard] {
            if (guard)
                openTrade(guard->trade());
        });
        connect(card, &TradeCard::deleteRequested, this, [this, guard] {
            if (guard)
                askDelete(guard);
        });
        layout->addWidget(card);
    }
    layout->addStretch();

    if (QWidget* old = _scroll->takeWidget()) {
        // Later, not now: one of its cards may be the one whose signal is being delivered.
        old->hide();
        old->deleteLater();
    }
    _scroll->setWidget(list);
    // setWidget turns the background on; the panel's card colour should show through.
    list->setAutoFillBackground(false);
    _listLayout = layout;
    _stack->setCurrentWidget(_trades.isEmpty() ? static_cast<QWidget*>(_empty) : _scroll);
    // The new cards are laid out on the next pass of the event loop; keep the reader's place then.
    QTimer::singleShot(0, _scroll,
                       [bar = _scroll->verticalScrollBar(), scrolled] { bar->setValue(scrolled); });
}

QList<TradeCard*> DayPanel::cards() const
{
    QList<TradeCard*> result;
    for (int i = 0; _listLayout && i < _listLayout->count(); ++i) {
        if (auto* card = qobject_cast<TradeCard*>(_listLayout->itemAt(i)->widget()))
            result.append(card);
    }
    return result;
}

QString DayPanel::headerText() const { return _title->text(); }

QString DayPanel::sumText() const { return _sum->isVisibleTo(this) ? _sum->text() : QString(); }

void DayPanel::openTrade(const Trade& trade)
{
    if (_detailOpen)
        return;
    _detailOpen = true;
    const QPointer<DayPanel> self(this);
    // The flag spans the tag load too, so a double click opens one dialog.
    showTradeDetail(
        this, _context, trade,
        [self](const Trade& edited) {
            if (self)
                emit self->editRequested(edited);
        },
        [self] {
            if (self)
                self->_detailOpen = false;
        });
}

void DayPanel::askDelete(TradeCard* card)
{
    const QPointer<TradeCard> guard(card);
    const Trade trade = card->trade();
    if (!confirmDelete(this, trade)) {
        if (guard)
            guard->resetSwipe();
        return;
    }
    if (guard)
        guard->hide();
    if (!_context.db)
        return;
    const QPointer<DayPanel> self(this);
    _context.db->deleteTrade(trade.id).onFailed(this, [self, guard](const std::exception& error) {
        // The trade is still there: bring its card back.
        if (guard) {
            guard->show();
            guard->resetSwipe();
        }
        if (self)
            showWriteFailure(self, QStringLiteral("刪除失敗"), error);
        return 0;
    });
}

} // namespace pennaro

#pragma once

#include "domain/trading/records.h"
#include "domain/trading/trade_range.h"
#include "ui/home/home_context.h"

#include <QFrame>
#include <QList>

#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace pennaro {

class AmountLabel;
class TradeCardList;

// The home screen's list of closed trades: those of the selected day, or of the whole visible month
// when no day is selected, as trade cards with the sum of their results in the header.
//
// The home screen calls setData after every change of its state and every list its trades watch
// delivers. A click on a card opens the trade detail dialog; swiping a card away (or "刪除" in its
// context menu, or the Delete key) deletes the trade after confirmation. The panel writes through
// the database only; the home screen's watch brings the new list back.
class DayPanel final : public QFrame
{
    Q_OBJECT

public:
    explicit DayPanel(QWidget* parent = nullptr);

    // filtered: the trades of the account filter (those of the visible month at least), in the order
    // the watch delivered them; `owner` keeps them alive (the snapshot they are rows of).
    void setData(const HomeContext& context, TradeRange filtered, std::shared_ptr<const void> owner);
    // The same for a list of records, which the panel copies.
    void setData(const HomeContext& context, const QList<Trade>& filtered);

    // The trades listed, in the order shown.
    TradeRange trades() const { return TradeRange(_trades); }
    // The list that paints their cards.
    TradeCardList* list() const { return _list; }
    QString headerText() const;
    // The header's sum, or an empty text when it is hidden.
    QString sumText() const;

    // In the narrow layout the panel grows with its cards and the page scrolls (see
    // TradeCardList::setFitsContent); beside the calendar its list scrolls inside it.
    void setFitsContent(bool fits);

    // Opens the detail dialog of a listed trade, as a click on its card does.
    void openTrade(const Trade& trade);

signals:
    // "整月": the home screen clears its selected day.
    void monthRequested();
    // "編輯" in the detail dialog, after it closed: the home screen opens the trade entry screen.
    void editRequested(const Trade& trade);

private:
    void askDelete(const Trade& trade);

    HomeContext _context;
    std::vector<const Trade*> _trades;
    std::shared_ptr<const void> _owner;
    bool _detailOpen = false;

    QLabel* _title = nullptr;
    AmountLabel* _sum = nullptr;
    QPushButton* _month = nullptr;
    QStackedWidget* _stack = nullptr;
    TradeCardList* _list = nullptr;
    QLabel* _empty = nullptr;
};

// The closed trades of the day panel: status "closed", result date in the visible month and, when a
// day is selected, on that day; in the delivered order.
std::vector<const Trade*> dayPanelTrades(const HomeContext& context, TradeRange filtered);

} // namespace pennaro

#pragma once

#include "domain/trading/records.h"
#include "ui/home/home_context.h"

#include <QFrame>
#include <QList>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace pennaro {

class TradeCard;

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

    // filtered: the trades of the account filter, in the order the watch delivered them.
    void setData(const HomeContext& context, const QList<Trade>& filtered);

    // The trades listed, in the order shown.
    const QList<Trade>& trades() const { return _trades; }
    QList<TradeCard*> cards() const;
    QString headerText() const;
    // The header's sum, or an empty text when it is hidden.
    QString sumText() const;

    // Opens the detail dialog of a listed trade, as a click on its card does.
    void openTrade(const Trade& trade);

signals:
    // "整月": the home screen clears its selected day.
    void monthRequested();
    // "編輯" in the detail dialog, after it closed: the home screen opens the trade entry screen.
    void editRequested(const Trade& trade);

private:
    void rebuildCards();
    void askDelete(TradeCard* card);

    HomeContext _context;
    QList<Trade> _trades;
    bool _detailOpen = false;
    bool _built = false;

    QLabel* _title = nullptr;
    QLabel* _sum = nullptr;
    QPushButton* _month = nullptr;
    QStackedWidget* _stack = nullptr;
    QScrollArea* _scroll = nullptr;
    QVBoxLayout* _listLayout = nullptr; // of the list inside _scroll
    QLabel* _empty = nullptr;
};

// The closed trades of the day panel: status "closed", result date in the visible month and, when a
// day is selected, on that day; in the delivered order.
QList<Trade> dayPanelTrades(const HomeContext& context, const QList<Trade>& filtered);

} // namespace pennaro

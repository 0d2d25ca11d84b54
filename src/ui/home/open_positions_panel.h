#pragma once

#include "domain/money/decimal.h"
#include "domain/trading/records.h"
#include "ui/home/home_context.h"

#include <QFrame>
#include <QList>

#include <optional>

class QLabel;
class QVBoxLayout;
class QScrollArea;

namespace pennaro {

// "掛單與持倉": the pending orders and open positions of the account filter, one row each, with
// their quick actions: "成交" fills a pending order; "TP", "SL" or "平倉" close a position at its
// take profit, its stop loss or a typed price; "編輯" asks the home screen to open the trade; the
// close icon deletes after confirmation. Every action writes through the database; the home
// screen's watch brings the new list back. The panel hides itself when the list is empty.
class OpenPositionsPanel final : public QFrame
{
    Q_OBJECT

public:
    explicit OpenPositionsPanel(QWidget* parent = nullptr);

    // open: the trades of the account filter whose status is not "closed", newest first.
    void setData(const HomeContext& context, const QList<Trade>& open);

    const QList<Trade>& trades() const { return _trades; }
    QString headerText() const;

    // The dialog of a pending order's fill; writes the fill when confirmed with a decimal price.
    void fillOrder(const Trade& trade);
    // The dialog that closes a position at a price ("停利 TP", "停損 SL" or "平倉").
    void closeAtPrice(const Trade& trade, const std::optional<Decimal>& suggested, const QString& label);
    // Confirms, then deletes the trade.
    void removeTrade(const Trade& trade);

signals:
    // "編輯": the home screen opens the trade entry screen on this trade.
    void editRequested(const Trade& trade);

private:
    QWidget* buildRow(const Trade& trade);
    QWidget* buildActions(const Trade& trade, QWidget* parent);

    HomeContext _context;
    QList<Trade> _trades;
    bool _built = false;
    QLabel* _title = nullptr;
    QScrollArea* _scroll = nullptr;
    QWidget* _list = nullptr;
    QVBoxLayout* _rows = nullptr;
};

// The fill of a pending order at price p: only price, grossAmount, openedAt and status are set.
TradesCompanion fillCompanion(const Trade& trade, const Decimal& price, const QDateTime& now);

} // namespace pennaro

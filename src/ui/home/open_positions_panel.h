#pragma once

#include "domain/money/decimal.h"
#include "domain/trading/records.h"
#include "domain/trading/trade_range.h"
#include "ui/home/home_context.h"

#include <QFrame>
#include <QList>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QListView;

namespace pennaro {

struct ActiveRowContent;
class OpenPositionsDelegate;
class OpenPositionsModel;

// "掛單與持倉": the pending orders and open positions of the account filter, one painted row each
// in a list that draws only the rows in sight, with their quick actions: "成交" fills a pending order; "TP", "SL" or "平倉" close a position at its
// take profit, its stop loss or a typed price; "編輯" asks the home screen to open the trade; the
// close icon deletes after confirmation. Every action writes through the database; the home
// screen's watch brings the new list back. The panel hides itself when the list is empty.
class OpenPositionsPanel final : public QFrame
{
    Q_OBJECT

public:
    explicit OpenPositionsPanel(QWidget* parent = nullptr);
    ~OpenPositionsPanel() override;

    // open: the trades of the account filter whose status is not "closed", newest first; `owner`
    // keeps them alive (the snapshot they are rows of).
    void setData(const HomeContext& context, TradeRange open, std::shared_ptr<const void> owner);
    // The same for a list of records, which the panel copies.
    void setData(const HomeContext& context, const QList<Trade>& open);

    // The ids of the listed trades, in the order shown.
    std::vector<std::int64_t> tradeIds() const;
    // What the row of a listed trade shows; none when the trade is not listed.
    std::optional<ActiveRowContent> rowContent(std::int64_t id) const;
    // Where the row of a listed trade draws its action (a button's label, or the close icon's
    // tooltip), in the coordinates of listViewport(); empty when it is not in sight.
    QRect actionRect(std::int64_t id, const QString& labelOrTip) const;
    QWidget* listViewport() const;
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runAction(int row, int action);

    HomeContext _context;
    QLabel* _title = nullptr;
    OpenPositionsModel* _model = nullptr;
    OpenPositionsDelegate* _delegate = nullptr;
    QListView* _list = nullptr;
};

// The fill of a pending order at price p: only price, grossAmount, openedAt and status are set.
TradesCompanion fillCompanion(const Trade& trade, const Decimal& price, const QDateTime& now);

} // namespace pennaro

#pragma once

// The rows of the open-positions panel as a model/view list: the model holds pointers to the rows of
// the delivered snapshot, and the delegate paints each visible row (badge, symbol, direction,
// leverage, the detail line and the action buttons), so ten thousand open trades cost no more to
// show than four. The delegate also finds which action a click or a hover is on.

#include "domain/money/decimal.h"
#include "domain/trading/records.h"
#include "domain/trading/trade_range.h"

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QRect>
#include <QStyledItemDelegate>

#include <memory>
#include <optional>
#include <vector>

namespace pennaro {

// What one row shows, worked out once from the trade.
struct ActiveRowContent {
    struct Action {
        enum class Kind { fill, takeProfit, stopLoss, close, edit, remove };
        Kind kind = Kind::edit;
        QString label; // empty for the close icon
        QColor colour;
        QString tip;
        std::optional<Decimal> price; // the suggested exit of "TP" and "SL"
    };

    QString status; // "掛單中", "持倉中", "已平倉"
    QColor statusColour;
    QString symbol;
    QString direction; // "做多", "做空"
    QColor directionColour;
    QString leverage;      // "5x", or empty
    QString detail;        // "2 @ 20000 · TP 20200 · SL 19900"
    QList<Action> actions; // in their order, the close icon last

    static ActiveRowContent of(const Trade& trade);
    // The labels of the small buttons, in order (without the close icon).
    QStringList actionLabels() const;
};

// The open trades shown, each with its content made on first use.
class OpenPositionsModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    // `owner` keeps the rows alive (the snapshot they belong to). An unchanged list is kept as it is.
    void setRows(TradeRange rows, std::shared_ptr<const void> owner);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const Trade& trade(int row) const { return *_rows[std::size_t(row)]; }
    const ActiveRowContent& content(int row) const;
    int rowOf(std::int64_t id) const;

private:
    std::vector<const Trade*> _rows;
    std::shared_ptr<const void> _owner;
    mutable std::vector<std::unique_ptr<ActiveRowContent>> _contents;
};

class OpenPositionsDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int rowHeight = 58;

    explicit OpenPositionsDelegate(const OpenPositionsModel* model, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Where each action of a row is drawn when the row fills `rect`, in the content's order.
    QList<QRect> actionRects(const QRect& rect, const ActiveRowContent& content, const QFont& font) const;
    // The hovered action went away (the pointer left the list).
    void clearHover();

signals:
    void actionClicked(int row, int action);
    void hoverChanged();

private:
    int actionAt(const QStyleOptionViewItem& option, int row, const QPoint& at) const;

    const OpenPositionsModel* _model;
    int _hoverRow = -1;
    int _hoverAction = -1;
};

} // namespace pennaro

#pragma once

#include "domain/analytics/trade_search.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include <cstdint>
#include <memory>
#include <vector>

namespace pennaro {

// The kept trades of one search, as rows of a list view. It holds the prepared trades and the
// positions the search kept, never copies of the trades, so a hundred thousand results cost one
// vector of integers.
class SearchResultsModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { symbolRole = Qt::UserRole + 1, secondLineRole, trailingRole };

    explicit SearchResultsModel(QObject* parent = nullptr);

    void setDisplayCurrency(const QString& currency) { _currency = currency; }
    void setResults(std::shared_ptr<const TradeSearchIndex> index, std::vector<std::int32_t> kept);

    int rowCount(const QModelIndex& parent = {}) const override;
    // DisplayRole: the symbol and the asset class label; the roles above: each part of the row.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const Trade& trade(int row) const;
    // The text at the right of a row: the converted result of a closed trade ("—" when its stored
    // amounts are not numbers); for a single buy, sell or payment "買進", "賣出" or the kind's label
    // with the cash it moved, in the neutral colour; otherwise the status label.
    QString trailingText(int row) const;
    QColor trailingColour(int row) const;
    QString secondLine(int row) const;
    QString assetLabel(int row) const;

private:
    std::shared_ptr<const TradeSearchIndex> _index;
    std::vector<std::int32_t> _kept;
    QString _currency = QStringLiteral("TWD");
};

// Paints one result row as a card: the symbol in bold with its asset class, the time and tags
// under it, the result or status at the right and a chevron. Only visible rows are ever painted.
class SearchResultDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int rowHeight = 64;
    static constexpr int rowGap = 6;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace pennaro

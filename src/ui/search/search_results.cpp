/*
 * Turns the matches of a finished trade search into texts and colours and paints them as cards.
 * The model holds a shared index and the positions in it that were kept, and reaches a trade by
 * going from row to position to index. The delegate asks the model's own methods for texts and
 * colours, while data() hands the same texts to other readers by role. Among the row methods only
 * data() checks its row; the others expect one below rowCount().
 */
#include "ui/search/search_results.h"

#include "domain/money/format.h"
#include "domain/trading/enums.h"
#include "domain/trading/trade_service.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace pennaro {
namespace {

const QString kTimeFormat = QStringLiteral("yyyy/MM/dd HH:mm");

QFont sized(QFont font, int pixels, bool bold)
{
    font.setPixelSize(pixels);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

} // namespace

SearchResultsModel::SearchResultsModel(QObject* parent) : QAbstractListModel(parent) {}

// The positions in kept have a meaning only for the index they came with, so both are replaced
// inside one model reset and a view never pairs new positions with old trades.
void SearchResultsModel::setResults(std::shared_ptr<const TradeSearchIndex> index,
                                    std::vector<std::int32_t> kept)
{
    beginResetModel();
    _index = std::move(index);
    _kept = std::move(kept);
    endResetModel();
}

int SearchResultsModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is itself a row, and the rows of a flat list have no children.
    return parent.isValid() ? 0 : static_cast<int>(_kept.size());
}

const Trade& SearchResultsModel::trade(int row) const
{
    // With _kept holding 4 and 9, row 1 is the trade at position 9 of the index. The row is not
    // checked here, so one past the end would read outside _kept.
    return _index->trade(_kept[static_cast<std::size_t>(row)]);
}

QString SearchResultsModel::assetLabel(int row) const
{
    return AssetClassX::label(AssetClassX::fromCode(trade(row).assetClass));
}

QString SearchResultsModel::secondLine(int row) const
{
    const Trade& t = trade(row);
    // The opening time leads, and strategies and mistakes join only when their lists have entries,
    // so an empty list leaves no dangling separator. Strategies A and B with mistake C read as the
    // time, then A/B, then ⚠C.
    QStringList parts{t.openedAt.toString(kTimeFormat)};
    const QStringList strategies = parseStrategyTags(t.strategyTag);
    if (!strategies.isEmpty())
        parts.append(strategies.join(QLatin1Char('/')));
    const QStringList mistakes = parseMistakeTags(t.mistakeTags);
    if (!mistakes.isEmpty())
        parts.append(QStringLiteral("⚠") + mistakes.join(QLatin1Char('/')));
    return parts.join(QStringLiteral(" · "));
}

QString SearchResultsModel::trailingText(int row) const
{
    const std::int32_t position = _kept[static_cast<std::size_t>(row)];
    // The order decides: a trade with a result stops here, a closed one without a result stops at
    // the next test, and the rest go by status. trailingColour takes the same steps, so a change
    // to the cases here needs the same change there.
    if (_index->hasResult(position)) {
        const std::optional<Decimal>& value = _index->value(position);
        return value ? format::money(*value, _currency) : QStringLiteral("—");
    }
    if (_index->isClosed(position)) {
        // A single buy, sell or payment: what it was and the cash it moved, which is not a result.
        const Trade& t = trade(row);
        const TradeKind kind = TradeKindX::fromCode(t.kind);
        // Only the plain trade kind is named by its side, and a side that isBuy does not accept
        // reads as a sell.
        const QString label = kind == TradeKind::trade
                                  ? SideX::label(SideX::isBuy(storedCode(t.side)) ? Side::buy : Side::sell)
                                  : TradeKindX::label(kind);
        const std::optional<Decimal>& value = _index->value(position);
        // The label already tells buy from sell, so the sign is dropped: -500 is shown as 500.
        return label + QLatin1Char(' ') +
               (value ? format::money(value->abs(), _currency) : QStringLiteral("—"));
    }
    const QString& status = trade(row).status;
    if (status == QLatin1String("pending"))
        return QStringLiteral("掛單中");
    if (status == QLatin1String("open"))
        return QStringLiteral("持倉中");
    // Every status other than pending and open ends up here, an unknown one included.
    return QStringLiteral("已平倉");
}

QColor SearchResultsModel::trailingColour(int row) const
{
    const std::int32_t position = _kept[static_cast<std::size_t>(row)];
    if (_index->hasResult(position)) {
        const std::optional<Decimal>& value = _index->value(position);
        if (!value)
            return Colors::textMuted;
        // A result of exactly zero gets the profit colour.
        return value->sign() >= 0 ? Colors::profit : Colors::loss;
    }
    if (_index->isClosed(position))
        return _index->value(position) ? Colors::textPrimary : Colors::textMuted;
    const QString& status = trade(row).status;
    if (status == QLatin1String("pending"))
        return Colors::caution;
    if (status == QLatin1String("open"))
        return Colors::accent2;
    return Colors::textMuted;
}

QVariant SearchResultsModel::data(const QModelIndex& index, int role) const
{
    // An index kept from an earlier, longer result can lie past the end now, and trade() would not
    // notice.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return trade(row).symbol + QLatin1Char(' ') + assetLabel(row);
    case symbolRole:
        return trade(row).symbol.text();
    case secondLineRole:
        return secondLine(row);
    case trailingRole:
        return trailingText(row);
    default:
        return {};
    }
}

void SearchResultDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    // The texts come from SearchResultsModel itself, so a view on another model, a proxy for
    // example, gets nothing painted.
    const auto* model = qobject_cast<const SearchResultsModel*>(index.model());
    if (model == nullptr)
        return;
    const int row = index.row();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // Half a pixel inwards puts the one pixel outline on pixel centres, which keeps it sharp. The
    // bottom also gives up rowGap, the space between two cards: a row of 64 + 6 = 70 leaves a card
    // 63 high.
    const QRectF card = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5 - rowGap);
    const bool hovered = option.state & QStyle::State_MouseOver;
    const bool selected = option.state & QStyle::State_Selected;
    const QColor fill = hovered || selected ? blended(Colors::card, Colors::accent, 0.08) : Colors::card;
    // The accent outline needs selection and keyboard focus together; selection alone changes just
    // the fill.
    painter->setPen(
        QPen(selected && (option.state & QStyle::State_HasFocus) ? Colors::accent : Colors::hairline, 1));
    painter->setBrush(fill);
    painter->drawRoundedRect(card, 12, 12);

    const QRect inner = card.toRect().adjusted(16, 10, -12, -10);
    const int chevron = 18;
    const QRect chevronRect(inner.right() - chevron, inner.center().y() - chevron / 2, chevron, chevron);
    paintIcon(*painter, Icon::chevronRight, chevronRect, Colors::textMuted);

    const QFont trailingFont = sized(option.font, 15, true);
    const QString trailing = model->trailingText(row);
    // The row is laid out from the right: the amount or status is measured first and gets its full
    // width, and the texts at the left share what remains.
    const int trailingWidth = QFontMetrics(trailingFont).horizontalAdvance(trailing);
    const QRect trailingRect(
        chevronRect.left() - 10 - trailingWidth, inner.top(), trailingWidth, inner.height());
    painter->setFont(trailingFont);
    painter->setPen(model->trailingColour(row));
    painter->drawText(trailingRect, Qt::AlignVCenter | Qt::AlignRight, trailing);

    const int textRight = trailingRect.left() - 16;
    const int lineHeight = inner.height() / 2;
    const QFont symbolFont = sized(option.font, 15, true);
    const QFont smallFont = sized(option.font, 12, false);
    const QFontMetrics symbolMetrics(symbolFont);
    // Holds back 60 pixels for the asset label beside the symbol: with 200 pixels free the symbol
    // is cut at 140. In a very narrow row the width stops at 0 instead of going negative.
    const QString symbol = symbolMetrics.elidedText(
        model->trade(row).symbol, Qt::ElideRight, std::max(0, textRight - inner.left() - 60));
    const QRect firstLine(inner.left(), inner.top(), textRight - inner.left(), lineHeight);
    painter->setFont(symbolFont);
    painter->setPen(Colors::textPrimary);
    painter->drawText(firstLine, Qt::AlignVCenter | Qt::AlignLeft, symbol);
    const int labelLeft = inner.left() + symbolMetrics.horizontalAdvance(symbol) + 8;
    painter->setFont(smallFont);
    painter->setPen(Colors::textSecondary);
    painter->drawText(QRect(labelLeft, inner.top(), std::max(0, textRight - labelLeft), lineHeight),
                      Qt::AlignVCenter | Qt::AlignLeft,
                      model->assetLabel(row));

    // Takes the remainder instead of a second half, so an odd height loses no pixel: 43 splits
    // into 21 and 22.
    const QRect secondRect(
        inner.left(), inner.top() + lineHeight, textRight - inner.left(), inner.height() - lineHeight);
    painter->setPen(Colors::textMuted);
    painter->drawText(secondRect,
                      Qt::AlignVCenter | Qt::AlignLeft,
                      QFontMetrics(smallFont).elidedText(
                          model->secondLine(row), Qt::ElideRight, std::max(0, secondRect.width())));
    painter->restore();
}

QSize SearchResultDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(200, rowHeight + rowGap);
}

} // namespace pennaro

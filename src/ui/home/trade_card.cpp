/*
 * Turns a trade into a card's texts and colours, works out where they go at a given width, and
 * paints them. TradeCardContent::of does the first step once, without knowing any width. Measuring
 * the height, locating the amount and painting then all go through geometryFor, so they agree with
 * one another as long as they get the same content, width and font. No geometry is stored between
 * calls.
 */
#include "ui/home/trade_card.h"

#include "ui/theme/theme.h"
#include "ui/theme/icons.h"
#include "ui/widgets/star_rating.h"
#include "ui/widgets/tag_chip.h"
#include "domain/analytics/analytics.h"
#include "domain/trading/enums.h"
#include "domain/money/format.h"
#include "domain/trading/trade_service.h"
#include "ui/home/panel_support.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pennaro {

namespace {

constexpr int kPadLeft = 12;
constexpr int kPadTop = 11;
constexpr int kPadRight = 14;
constexpr int kPadBottom = 11;
constexpr int kBadge = 40;
constexpr int kGap = 12;
constexpr int kLineGap = 3;
constexpr int kMetaGap = 7;
constexpr int kMetaSpacingX = 6;
constexpr int kMetaSpacingY = 4;
// Each line of the meta row counts as this high, whatever items it holds; smaller items are
// centred in it.
constexpr int kMetaHeight = 20;
constexpr int kStarSize = 12;
constexpr qreal kRadius = 12;
// The share of the room right of the badge that the symbol keeps for itself, when it needs that much,
// before a long amount turns to its short form.
constexpr qreal kTitleShare = 0.45;

// Takes the font by value, so the caller's font keeps its size and weight.
QFont sized(QFont font, int pixels, QFont::Weight weight)
{
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// Holding days: whole days between the calendar dates of opening and closing.
qint64 holdingDays(const Trade& trade)
{
    // Dates count, not hours: opened at 23:50 and closed at 00:10 gives 1, while 09:00 to 17:00 on
    // one day gives 0. A trade without a closing time also gives 0.
    return trade.closedAt ? trade.openedAt.date().daysTo(trade.closedAt->date()) : 0;
}

// A text of nothing but spaces counts as missing.
bool hasText(const OptText& text) { return text && !text->trimmed().isEmpty(); }

// The card's fonts, made from one base font. The pixel sizes and weights are fixed here, so the
// base supplies the family and other traits but not the size. Measuring and painting must both use
// this set, or texts would not fit their boxes.
struct Fonts {
    QFont title;
    QFont line;
    QFont amount;
    QFont caption;
    QFont chip;
    QFont badge;

    explicit Fonts(const QFont& base)
        : title(sized(base, 14, QFont::Bold)), line(sized(base, 12, QFont::Normal)),
          amount(sized(base, 15, QFont::Bold)), caption(sized(base, 11, QFont::Normal)),
          chip(sized(base, 11, QFont::DemiBold)), badge(sized(base, 17, QFont::Bold))
    {}
};

} // namespace

// A stored realized result splits the whole card in two. With one, the card describes a round
// trip: direction, entry and exit, holding time, signed result. Without one it describes a single
// deal: side, quantity and price, time, and the unsigned amount with a caption.
TradeCardContent TradeCardContent::of(const Trade& t, const QString& displayCurrency,
                                      const QString& timeFormat)
{
    TradeCardContent c;
    const bool hasPnl = t.realizedPnl.has_value();
    const bool isShort = DirectionX::fromCode(storedCode(t.direction)) == Direction::short_;
    const bool isBuy = SideX::isBuy(storedCode(t.side));
    const TradeKind kind = TradeKindX::fromCode(t.kind);

    if (hasPnl) {
        c.badge = isShort ? QStringLiteral("空") : QStringLiteral("多");
        c.badgeColour = isShort ? Colors::loss : Colors::profit;
    } else {
        // Kinds other than a plain trade show the first character of their label; the colour still
        // follows the side.
        c.badge = kind == TradeKind::trade ? (isBuy ? QStringLiteral("買") : QStringLiteral("賣"))
                                           : TradeKindX::label(kind).left(1);
        c.badgeColour = isBuy ? Colors::profit : Colors::loss;
    }

    c.title = t.symbol + QStringLiteral("  ·  ") + assetLabel(t);
    const QString source = TradeSourceX::label(t.source);
    if (!hasPnl) {
        c.line2 = t.quantity + QStringLiteral(" @ ") + t.price + QLatin1Char(' ') + t.quoteCurrency;
        c.line3 = t.openedAt.toString(timeFormat) + QStringLiteral(" · ") + source;
    } else {
        // Zero covers a same-day trade and one without a closing time. That is why closedAt can be
        // dereferenced below: the branch for one day or more is reached only when it is set.
        const qint64 days = holdingDays(t);
        const bool stock =
            t.assetClass == QLatin1String("stock_tw") || t.assetClass == QLatin1String("stock_us");
        // Same-day trades get one word for stocks and another for the other asset classes; from
        // one day on they share a third.
        const QString style =
            days < 1 ? (stock ? QStringLiteral("當沖") : QStringLiteral("日內")) : QStringLiteral("波段");
        const QString leverage =
            t.leverage ? QStringLiteral(" · ") + *t.leverage + QLatin1Char('x') : QString();
        // A stock shorted and closed the same day at leverage 2, in at 100 and out at 95, reads
        // "當沖做空 · 2x · 進 100 → 出 95". A missing exit price leaves the end of the line blank.
        c.line2 = style + (isShort ? QStringLiteral("做空") : QStringLiteral("做多")) + leverage +
                  QStringLiteral(" · 進 ") + t.price + QStringLiteral(" → 出 ") +
                  t.exitPrice.value_or(QString());
        const QString time = days < 1 ? t.openedAt.toString(timeFormat)
                                      : t.openedAt.toString(timeFormat) + QStringLiteral(" → ") +
                                            t.closedAt->toString(timeFormat) + QStringLiteral("（持有 ") +
                                            QString::number(days) + QStringLiteral(" 天）");
        c.line3 = time + QStringLiteral(" · ") + source;
    }

    const std::optional<Decimal> value = displayValue(t, displayCurrency);
    if (!value) {
        // amountShort stays empty here, so the layout has no short form to switch to.
        c.amount = QStringLiteral("—"); // a damaged stored amount
        c.amountColour = Colors::textMuted;
    } else if (hasPnl) {
        c.amount = format::money(*value, displayCurrency);
        c.amountShort = format::compactMoney(*value, displayCurrency);
        c.amountColour = resultColour(*value);
    } else {
        // The sign is dropped because this is the size of a deal, not a gain or a loss.
        c.amount = format::money(value->abs(), displayCurrency);
        c.amountShort = format::compactMoney(value->abs(), displayCurrency);
        c.amountColour = Colors::textPrimary;
    }
    if (!hasPnl)
        c.caption = QStringLiteral("成交金額");

    using Kind = Meta::Kind;
    // The order of the appends below is the order on the card, since the layout places the items
    // as they come. An R of exactly zero takes the profit colour.
    if (const std::optional<double> r = tradeR(t)) {
        c.meta.append({Kind::chip,
                       format::signedFixed(*r, 1) + QLatin1Char('R'),
                       *r >= 0 ? Colors::profit : Colors::loss,
                       0});
    }
    if (t.rating)
        c.meta.append({Kind::stars, QString(), Colors::caution, static_cast<int>(*t.rating)});
    for (const QString& tag : parseStrategyTags(t.strategyTag))
        c.meta.append({Kind::chip, tag, Colors::accent, 0});
    for (const QString& tag : parseMistakeTags(t.mistakeTags))
        c.meta.append({Kind::chip, tag, Colors::loss, 0});
    // Targets and stop share one text item: take profits 110 and 120 with a stop of 95 read "TP
    // 110/120 · SL 95". When one of them is missing the other stands alone, and with neither no
    // item is added.
    const QStringList takeProfits = parseTakeProfits(t.takeProfit);
    QStringList targets;
    if (!takeProfits.isEmpty())
        targets << QStringLiteral("TP ") + takeProfits.join(QLatin1Char('/'));
    if (hasText(t.stopLoss))
        targets << QStringLiteral("SL ") + *t.stopLoss;
    if (!targets.isEmpty())
        c.meta.append({Kind::text, targets.join(QStringLiteral(" · ")), Colors::textMuted, 0});
    if (!parseImagePaths(t.imagePath).isEmpty())
        c.meta.append({Kind::image, QString(), Colors::textSecondary, 0});
    return c;
}

// Gives each meta item a readable text, including the stars and the image icon, which have no text
// of their own. Chips and plain texts fall to the default branch.
QStringList TradeCardContent::metaTexts() const
{
    QStringList texts;
    for (const Meta& item : meta) {
        switch (item.kind) {
        case Meta::Kind::stars:
            texts << QStringLiteral("★") + QString::number(item.rating);
            break;
        case Meta::Kind::image:
            texts << QStringLiteral("image");
            break;
        default:
            texts << item.text;
        }
    }
    return texts;
}

// Where everything goes for one width of the card, from its top left corner.
struct CardGeometry {
    QRectF badge;
    QRectF title;
    QRectF line2;
    QRectF line3;
    QRectF amount;
    // The text to draw, after the choice of the short form and any cut; it can differ from the
    // content's amount.
    QString amountText;
    QRectF caption;
    // Runs parallel to the content's meta list: the box at an index belongs to the item at that
    // index.
    QList<QRectF> meta;
    int height = 0;
};

namespace {

// Lays the card out from the top down, with the amount first because its width decides what is
// left for the title. Nothing is painted, and the coordinates start at the card's own corner. The
// fonts must be the ones the painter will use.
CardGeometry geometryFor(const TradeCardContent& content, int width, const Fonts& fonts)
{
    const QFontMetrics titleMetrics(fonts.title);
    const QFontMetrics lineMetrics(fonts.line);
    const QFontMetrics amountMetrics(fonts.amount);
    const QFontMetrics captionMetrics(fonts.caption);

    CardGeometry g;
    g.badge = QRectF(kPadLeft, kPadTop, kBadge, kBadge);
    const qreal right = width - kPadRight;
    const qreal left = kPadLeft + kBadge + kGap;
    // The amount takes what the symbol leaves, but the symbol keeps up to its share of the room; an
    // amount too long for the rest is drawn short, and cut only when even that does not fit.
    const qreal titleKeeps =
        std::min<qreal>(titleMetrics.horizontalAdvance(content.title), (right - left) * kTitleShare);
    // At width 360 the room runs from 64 to 346, so 282. A title 200 wide keeps 126.9 of it and
    // the amount gets 143; a title 60 wide keeps just its 60 and the amount gets 210. On a very
    // narrow card the room stops at 0.
    const int amountRoom = std::max(0, static_cast<int>(right - left - titleKeeps - kGap));
    g.amountText = content.amount;
    if (amountMetrics.horizontalAdvance(g.amountText) > amountRoom && !content.amountShort.isEmpty())
        g.amountText = content.amountShort;
    g.amountText = amountMetrics.elidedText(g.amountText, Qt::ElideRight, amountRoom);
    const int amountWidth = amountMetrics.horizontalAdvance(g.amountText);
    const int captionWidth =
        content.caption.isEmpty() ? 0 : captionMetrics.horizontalAdvance(content.caption);
    // Amount and caption share one right-aligned column, as wide as the wider of the two.
    const qreal rightColumn = std::max(amountWidth, captionWidth);
    // The box takes the title's height, not the amount font's, so both are centred on the same
    // line.
    g.amount = QRectF(right - rightColumn, kPadTop, rightColumn, titleMetrics.height());
    if (captionWidth > 0)
        g.caption = QRectF(right - rightColumn, g.amount.bottom() + 1, rightColumn, captionMetrics.height());

    // The title keeps at least 20 pixels, so its box cannot turn negative when the right column
    // takes nearly everything.
    const qreal textRight = std::max(left + 20, right - rightColumn - kGap);
    qreal y = kPadTop;
    g.title = QRectF(left, y, textRight - left, titleMetrics.height());
    y = g.title.bottom() + kLineGap;
    // The second line runs under the amount unless a caption sits there.
    g.line2 = QRectF(left, y, (captionWidth > 0 ? textRight : right) - left, lineMetrics.height());
    y = g.line2.bottom() + kLineGap;
    g.line3 = QRectF(left, y, right - left, lineMetrics.height());
    y = g.line3.bottom();

    if (!content.meta.isEmpty()) {
        // The meta row wraps like a paragraph; items of one line share its centre line.
        y += kMetaGap;
        qreal x = left;
        for (const TradeCardContent::Meta& item : content.meta) {
            QSizeF size;
            switch (item.kind) {
            case TradeCardContent::Meta::Kind::chip:
                size = tintedChipSize(item.text, fonts.chip);
                break;
            case TradeCardContent::Meta::Kind::stars:
                size = starRowSize(kStarSize);
                break;
            case TradeCardContent::Meta::Kind::text:
                size = QSizeF(QFontMetrics(fonts.caption).horizontalAdvance(item.text), kMetaHeight);
                break;
            case TradeCardContent::Meta::Kind::image:
                size = QSizeF(14, 14);
                break;
            }
            // Wraps an item that would cross the right edge: at x 300 a chip 60 wide would end at
            // 360, past 346, so it moves to the left edge one line down. The first test keeps an
            // item wider than the whole row where it is, since a new line would give it no more
            // room.
            if (x > left && x + size.width() > right) {
                x = left;
                y += kMetaHeight + kMetaSpacingY;
            }
            // Centres the item in its line: an icon 14 high sits 3 below the top of the 20.
            g.meta.append(QRectF(QPointF(x, y + (kMetaHeight - size.height()) / 2), size));
            x += size.width() + kMetaSpacingX;
        }
        y += kMetaHeight;
    }
    // The badge sets a floor: its bottom at 51 plus the padding gives at least 62. Fractions round
    // up so the last line is not cut.
    g.height = static_cast<int>(std::ceil(std::max(y, g.badge.bottom()) + kPadBottom));
    return g;
}

} // namespace

int tradeCardHeight(const TradeCardContent& content, int width, const QFont& font)
{
    return geometryFor(content, width, Fonts(font)).height;
}

// The boxes are relative to the card's corner at rest; a caller must move them to the card's place
// and a swipe is not counted in.
TradeCardHead tradeCardHead(const TradeCardContent& content, int width, const QFont& font)
{
    const CardGeometry g = geometryFor(content, width, Fonts(font));
    return {g.title, g.amount, g.amountText};
}

// Paints from back to front: the delete background if the face is pushed aside, then the face,
// then its contents. The geometry is worked out again from the width of rect, so its height should
// come from tradeCardHeight at that same width. The painter's state is saved and restored, because
// the list goes on to paint other rows with it.
void paintTradeCard(QPainter& p, const QRect& rect, const TradeCardContent& content, const QFont& font,
                    const TradeCardLook& look)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(rect.topLeft());
    p.setClipRect(QRect(QPoint(0, 0), rect.size()), Qt::IntersectClip); // a swiped face leaves its card
    const int width = rect.width();
    // Half a pixel inwards, so that a one-pixel outline falls on whole pixels inside the card.
    const QRectF whole = QRectF(0, 0, width, rect.height()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (look.offset < 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(Colors::loss);
        p.drawRoundedRect(whole, kRadius, kRadius);
        const qreal side = 22;
        // The icon ends 24 pixels from the right edge, the side that a push to the left uncovers
        // first.
        paintIcon(p,
                  Icon::trash,
                  QRectF(width - 24 - side, (rect.height() - side) / 2.0, side, side),
                  Colors::onAccent);
    }
    // From here on everything shifts with the face; the background above was painted before the
    // shift and stays put.
    p.translate(look.offset, 0);

    // The face is opaque, so the red background shows only where the face has moved away.
    p.setPen(Qt::NoPen);
    p.setBrush(Colors::card);
    p.drawRoundedRect(whole, kRadius, kRadius);
    // A thin tint over the opaque base, stronger under the mouse. It is drawn together with the
    // border, which is why the pen is set before the second rectangle.
    p.setBrush(withAlpha(Colors::onAccent, look.hover ? 0.075 : 0.035));
    // Focus wins over hover when a card has both.
    const QColor border = look.focus   ? Colors::accent
                          : look.hover ? withAlpha(Colors::onAccent, 0.22)
                                       : Colors::hairline;
    p.setPen(QPen(border, look.focus ? 1.5 : 1.0));
    p.drawRoundedRect(whole, kRadius, kRadius);

    const Fonts fonts(font);
    const CardGeometry g = geometryFor(content, width, fonts);

    paintTintedLabel(p, g.badge, 10, content.badge, content.badgeColour, fonts.badge, false);

    // Cuts the text with an ellipsis at its box's width, so a long symbol stops before the amount.
    // The font used for cutting is the one used for drawing.
    const auto line = [&p](const QRectF& box, const QString& text, const QFont& f, const QColor& colour) {
        p.setFont(f);
        p.setPen(colour);
        const QString shown = QFontMetrics(f).elidedText(text, Qt::ElideRight, static_cast<int>(box.width()));
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    };
    line(g.title, content.title, fonts.title, Colors::textPrimary);
    line(g.line2, content.line2, fonts.line, Colors::textSecondary);
    line(g.line3, content.line3, fonts.line, Colors::textMuted);

    p.setFont(fonts.amount);
    p.setPen(content.amountColour);
    // Drawn as it is, since geometryFor has already fitted it to its room.
    p.drawText(g.amount, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, g.amountText);
    if (!content.caption.isEmpty()) {
        p.setFont(fonts.caption);
        p.setPen(Colors::textMuted);
        p.drawText(g.caption, Qt::AlignRight | Qt::AlignVCenter, content.caption);
    }

    for (int i = 0; i < content.meta.size(); ++i) {
        const TradeCardContent::Meta& item = content.meta.at(i);
        // Safe to index because geometryFor appended exactly one box for each meta item.
        const QRectF box = g.meta.at(i);
        switch (item.kind) {
        case TradeCardContent::Meta::Kind::chip:
            paintTintedChip(p, box, item.text, item.colour, fonts.chip);
            break;
        case TradeCardContent::Meta::Kind::stars:
            paintStarRow(p, box.topLeft(), item.rating, kStarSize);
            break;
        case TradeCardContent::Meta::Kind::text:
            p.setFont(fonts.caption);
            p.setPen(item.colour);
            p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, item.text);
            break;
        case TradeCardContent::Meta::Kind::image:
            paintIcon(p, Icon::image, box, item.colour);
            break;
        }
    }
    p.restore();
}

} // namespace pennaro

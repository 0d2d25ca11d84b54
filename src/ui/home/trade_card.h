#pragma once

#include "domain/trading/records.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QStringList>

class QPainter;

namespace pennaro {

// What a trade card shows, worked out once from the trade.
struct TradeCardContent {
    // One item of the meta row, in its order: the R badge, the stars, the tag chips, the targets
    // and the image icon.
    struct Meta {
        enum class Kind { chip, stars, text, image };
        Kind kind = Kind::text;
        QString text;
        QColor colour;
        int rating = 0;
    };

    QString badge;
    QColor badgeColour;
    QString title;
    QString line2;
    QString line3;
    QString amount;
    QString amountShort; // the amount's short form ("NT$1.2T"), drawn when the whole one would crowd
    QColor amountColour;
    QString caption; // "成交金額" under an amount that is not a result; empty otherwise
    QList<Meta> meta;

    static TradeCardContent of(const Trade& trade, const QString& displayCurrency, const QString& timeFormat);
    // The texts of the meta row, in order; the stars read "★n", the image icon "image".
    QStringList metaTexts() const;
};

// How a card is drawn at the moment: hovered, focused, and how far its face has been pushed to the
// left by a swipe (0 or negative), uncovering the red delete background.
struct TradeCardLook {
    bool hover = false;
    bool focus = false;
    int offset = 0;
};

// One closed (or one-sided) trade in the day panel, painted into `rect`: a badge, the symbol and
// asset class, two grey lines (prices and times), a meta row (R multiple, stars, tags, targets, image
// icon) that wraps, and the amount on the right. `font` is the list's font, which sizes the rest.
void paintTradeCard(QPainter& painter, const QRect& rect, const TradeCardContent& content, const QFont& font,
                    const TradeCardLook& look);
// The height the card needs at `width`.
int tradeCardHeight(const TradeCardContent& content, int width, const QFont& font);

// Where the first line's two ends go on a card `width` wide, and the amount drawn there: the whole
// amount, or its short form when the whole one would leave the symbol too little room.
struct TradeCardHead {
    QRectF title;
    QRectF amount;
    QString amountText;
};
TradeCardHead tradeCardHead(const TradeCardContent& content, int width, const QFont& font);

} // namespace pennaro

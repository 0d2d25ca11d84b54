#pragma once

#include "domain/trading/records.h"

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <optional>

class QVariantAnimation;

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
    QColor amountColour;
    QString caption; // "成交金額" under an amount that is not a result; empty otherwise
    QList<Meta> meta;

    static TradeCardContent of(const Trade& trade, const QString& displayCurrency,
                               const QString& timeFormat);
    // The texts of the meta row, in order; the stars read "★n", the image icon "image".
    QStringList metaTexts() const;
};

// One closed (or one-sided) trade in the day panel: a badge, the symbol and asset class, two grey
// lines (prices and times), a meta row (R multiple, stars, tags, targets, image icon) and the
// amount on the right. It is painted as one widget, so a month of trades stays quick to show.
//
// A click, Enter or Space asks to open the trade (opened()). Dragging the card to the left reveals
// a red delete background; released past a third of the width it slides out and asks to delete
// (deleteRequested()), as do the context menu's "刪除" and the Delete key. The owner confirms and
// then either deletes the trade or calls resetSwipe(). Both signals are delivered queued, so the
// owner may open a dialog or rebuild its cards in its slot.
class TradeCard final : public QWidget
{
    Q_OBJECT

public:
    TradeCard(const Trade& trade, const QString& displayCurrency, const QString& timeFormat,
              QWidget* parent = nullptr);

    const Trade& trade() const { return _trade; }
    std::int64_t tradeId() const { return _trade.id; }
    const TradeCardContent& content() const { return _content; }

    // How far the card face has been pushed to the left, in pixels (0 or negative).
    int swipeOffset() const { return _offset; }
    // Slides the face back into place, after a cancelled delete.
    void resetSwipe();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void opened();
    void deleteRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Geometry;
    Geometry geometryFor(int width) const;
    void setOffset(int offset);
    void animateTo(int offset, bool thenRequestDelete);
    void requestLater(void (TradeCard::*signal)());

    Trade _trade;
    TradeCardContent _content;
    QVariantAnimation* _slide = nullptr;
    int _offset = 0;
    bool _hover = false;
    bool _pressed = false;
    bool _dragging = false;
    QPoint _pressPos;
    // Layouts ask for the height at one width many times over.
    mutable int _heightWidth = -1;
    mutable int _height = 0;
};

} // namespace pennaro

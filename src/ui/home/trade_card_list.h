#pragma once

// The day panel's trade cards as a model/view list: the model holds pointers to rows of the
// delivered snapshot and what each card shows (worked out on first use and kept while the row is
// unchanged), and a delegate paints the cards in sight, so a month of thousands of trades is shown
// as quickly as a day of three.
//
// A click, Enter or Space asks to open a trade (opened()). Dragging a card to the left uncovers a red
// delete background; released past a third of the width it slides out and asks to delete
// (deleteRequested()), as do the context menu's "刪除" and the Delete key. The owner confirms and
// then deletes the trade or calls resetSwipe(). Both signals are delivered queued, with a copy of
// the trade, so the owner may open a dialog while the list changes under it.

#include "domain/trading/records.h"
#include "domain/trading/trade_range.h"
#include "ui/home/trade_card.h"

#include <QHash>
#include <QListView>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QVariantAnimation;

namespace pennaro {

class TradeCardList final : public QListView
{
    Q_OBJECT

public:
    explicit TradeCardList(QWidget* parent = nullptr);
    ~TradeCardList() override;

    // The trades to show, in order; `owner` keeps them alive (the snapshot they are rows of).
    void setTrades(TradeRange trades, std::shared_ptr<const void> owner, const QString& displayCurrency,
                   const QString& timeFormat);

    int count() const;
    const Trade& trade(int row) const;
    const TradeCardContent& content(int row) const;
    int rowOf(std::int64_t id) const;
    // Where the card of a row is drawn, in the viewport's coordinates.
    QRect cardRect(int row) const;
    // How far the card of a row has been pushed to the left (0 or negative).
    int swipeOffset(int row) const;
    // Slides a swiped card back into place, after a cancelled delete.
    void resetSwipe();

    // What the delegate draws for a row.
    TradeCardLook lookOf(int row) const;

    // In a page that scrolls as one column the list is as tall as all its cards (and the room
    // under the last one), so that it never becomes a small scroll box inside the scrolling page.
    void setFitsContent(bool fits);
    bool fitsContent() const { return _fits; }

signals:
    void opened(const Trade& trade);
    void deleteRequested(const Trade& trade);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;

private:
    class Model;
    class Delegate;

    void setOffset(int offset);
    void animateTo(int offset, bool thenRequestDelete);
    // Emits a signal of this list for the trade of a row after the current event.
    void requestLater(int row, void (TradeCardList::*signal)(const Trade&));

    Model* _model = nullptr;
    Delegate* _delegate = nullptr;
    QVariantAnimation* _slide = nullptr;
    int _hoverRow = -1;
    int _pressRow = -1;
    QPoint _pressPos;
    bool _dragging = false;
    std::optional<std::int64_t> _swipeId; // the trade whose card is pushed aside
    int _offset = 0;
    bool _fits = false;
};

} // namespace pennaro

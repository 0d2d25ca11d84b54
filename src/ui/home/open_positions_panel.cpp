/*
 * Shows the open trades in a short scrolling list and carries out what their buttons ask for.
 * setData hands the rows to the model and sizes the list; a click comes back from the delegate as
 * a row and an action index, and runAction turns it into a fill, a close, an edit request or a
 * deletion. The dialogs run while new data may arrive, so each path works on copies of the trade
 * and the context and checks that the panel still exists before it writes. The panel does not
 * change its own rows after a write; they change only through setData.
 */
#include "ui/home/open_positions_panel.h"

#include "domain/trading/position_builder.h"

#include "ui/widgets/snack_bar.h"
#include "ui/theme/theme.h"
#include "ui/theme/icons.h"
#include "data/app_database.h"
#include "domain/trading/enums.h"
#include "domain/trading/tax_calculator.h"
#include "domain/trading/trade_service.h"
#include "ui/home/open_position_rows.h"
#include "domain/money/format.h"
#include "domain/money/number_input.h"
#include "ui/home/panel_support.h"
#include "ui/home/trade_detail_dialog.h"
#include "ui/widgets/dialog_text.h"
#include "ui/widgets/elided_label.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace pennaro {

namespace {

// Rows shown before the list starts to scroll, so a long list does not push the calendar away.
constexpr std::size_t kVisibleRows = 4;

// Reads the text for the estimate with the same parser that reads the confirmed price, so the two
// cannot differ over what was typed.
std::optional<Decimal> parseTrimmed(const QString& text) { return parseNumberInput(text); }

QString directionWord(const Trade& trade)
{
    return DirectionX::label(DirectionX::fromCode(storedCode(trade.direction)));
}

// A typed price below zero cannot be a fill or an exit, nor one past 10^12, a slip of the keyboard;
// text that is no number at all is left to the dialog's own answer (nothing for a fill, "出場價無效"
// for a close).
QString refuseImpossiblePrice(const QString& text)
{
    // An empty answer means the price is accepted. Zero passes both tests, and so does text that
    // cannot be parsed.
    const std::optional<Decimal> price = parseNumberInput(text);
    if (price && exceedsTypedLimit(*price))
        return QStringLiteral("數值過大");
    return price && price->sign() < 0 ? QStringLiteral("價格不可為負數") : QString();
}

// A decimal field with its caption above it and an optional muted hint below it.
QLineEdit* addDecimalField(const DialogFrame& frame, const QString& caption, const QString& text,
                           const QString& hint = {})
{
    auto* label = new QLabel(caption, frame.dialog);
    label->setProperty("variant", QStringLiteral("fieldLabel"));
    auto* field = new QLineEdit(text, frame.dialog);
    field->setObjectName(QStringLiteral("PriceField"));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto* group = new QVBoxLayout;
    group->setSpacing(6);
    group->addWidget(label);
    group->addWidget(field);
    if (!hint.isEmpty()) {
        auto* note = makeLabel(hint, Colors::textMuted, 12, false, frame.dialog);
        note->setObjectName(QStringLiteral("FieldHint"));
        note->setWordWrap(true);
        group->addWidget(note);
    }
    frame.body->addLayout(group);
    // The text is selected as well, so typing replaces the suggested price at once and Enter keeps
    // it.
    field->setFocus();
    field->selectAll();
    return field;
}

} // namespace

// Holds only what a fill changes: price, gross amount, opening time and status. With a quantity of
// 2, a price of 20000 and a multiplier of 50, the gross amount becomes 2 x 20000 x 50 = 2000000.
TradesCompanion fillCompanion(const Trade& trade, const Decimal& price, const QDateTime& now)
{
    const Decimal quantity = trade.quantity.decimal().value_or(Decimal());
    TradesCompanion row;
    row.price = price.toString();
    // The contract multiplier lives only in the gross amount; a fill must keep it, or a futures
    // position would later close at one unit per point.
    row.grossAmount = (quantity * price * contractMultiplier(trade)).toString();
    row.openedAt = now;
    row.status = TradeStatusX::code(TradeStatus::open);
    return row;
}

OpenPositionsPanel::OpenPositionsPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("OpenPositionsPanel"));
    setProperty("variant", QStringLiteral("card"));

    auto* icon = new QLabel(this);
    icon->setPixmap(makeIcon(Icon::pending, Colors::accent2, 18).pixmap(18, 18));
    icon->setStyleSheet(QStringLiteral("background: transparent;"));
    _title = makeLabel(QString(), Colors::textPrimary, 15, true, this);
    _title->setObjectName(QStringLiteral("OpenPositionsTitle"));
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 10, 16, 6);
    header->setSpacing(8);
    header->addWidget(icon);
    header->addWidget(_title);
    header->addStretch();

    _model = new OpenPositionsModel(this);
    // The delegate reads row contents from this very model, so the list has to be given the same
    // one; an index from another model would paint the wrong rows.
    _delegate = new OpenPositionsDelegate(_model, this);
    _list = new QListView(this);
    _list->setObjectName(QStringLiteral("OpenPositionsList"));
    _list->setModel(_model);
    _list->setItemDelegate(_delegate);
    _list->setUniformItemSizes(true); // every row is as high as the first: no layout pass over the rows
    // The rows are neither selected nor focused; what can be used in them are the painted buttons,
    // and those work by position.
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setFocusPolicy(Qt::NoFocus);
    _list->setFrameShape(QFrame::NoFrame);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Without tracking, moves would arrive only while a button is held, and neither the hover
    // highlight nor the hand cursor would follow the pointer.
    _list->setMouseTracking(true);
    _list->viewport()->setAutoFillBackground(false);
    // Its padding is part of the height setData gives it: four rows fit without a scroll of a few
    // pixels inside the page.
    _list->setStyleSheet(
        QStringLiteral("QListView { background: transparent; border: none; padding: 2px 4px; }"));
    // Mouse events go to the viewport, not to the list itself, so the filter has to sit there.
    _list->viewport()->installEventFilter(this);
    // The whole viewport is repainted, because the signal does not say which row lost or gained
    // the highlight.
    connect(_delegate, &OpenPositionsDelegate::hoverChanged, _list->viewport(), [this] {
        _list->viewport()->update();
    });
    // Queued: the action opens a dialog, and a watch delivery may change the rows meanwhile.
    connect(_delegate,
            &OpenPositionsDelegate::actionClicked,
            this,
            &OpenPositionsPanel::runAction,
            Qt::QueuedConnection);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    column->addLayout(header);
    column->addWidget(_list);
    // Maximum keeps the page from stretching the panel beyond the height its rows need.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // Stays hidden until setData brings at least one open trade.
    hide();
}

OpenPositionsPanel::~OpenPositionsPanel() = default;

void OpenPositionsPanel::setData(const HomeContext& context, TradeRange open,
                                 std::shared_ptr<const void> owner)
{
    // Kept for the dialogs opened later; each takes its own copy when it starts.
    _context = context;
    setVisible(!open.empty());
    _model->setRows(open, std::move(owner));
    _title->setText(QStringLiteral("掛單與持倉（") + QString::number(open.size()) + QStringLiteral("）"));
    // Two rows give 2 x 58 + 4 = 120 pixels. Ten rows show four and a part of the fifth: 4 x 58 +
    // 28 + 4 = 264. With exactly four rows everything fits in 236 and the scroll bar stays off.
    const int shown = int(std::min<std::size_t>(open.size(), kVisibleRows));
    _list->setVerticalScrollBarPolicy(open.size() > kVisibleRows ? Qt::ScrollBarAsNeeded
                                                                 : Qt::ScrollBarAlwaysOff);
    // A part of the next row shows that the list goes on.
    _list->setFixedHeight(shown * OpenPositionsDelegate::rowHeight + (open.size() > kVisibleRows ? 28 : 0) +
                          4);
}

void OpenPositionsPanel::setData(const HomeContext& context, const QList<Trade>& open)
{
    // The range points into this list, so the same shared pointer is passed on as the owner and
    // keeps the rows alive for the model. A later change to the caller's list does not reach it.
    auto copy = std::make_shared<const QList<Trade>>(open);
    setData(context, TradeRange(*copy), copy);
}

std::vector<std::int64_t> OpenPositionsPanel::tradeIds() const
{
    // In the order shown, including rows that are scrolled out of sight.
    std::vector<std::int64_t> ids;
    for (int row = 0; row < _model->rowCount(); ++row)
        ids.push_back(_model->trade(row).id);
    return ids;
}

std::optional<ActiveRowContent> OpenPositionsPanel::rowContent(std::int64_t id) const
{
    const int row = _model->rowOf(id);
    if (row < 0)
        return std::nullopt;
    return _model->content(row);
}

// Gives the box in viewport coordinates, or an empty rectangle when the trade is not listed, its
// row is scrolled out of sight or it has no such action.
QRect OpenPositionsPanel::actionRect(std::int64_t id, const QString& labelOrTip) const
{
    const int row = _model->rowOf(id);
    if (row < 0)
        return {};
    const QRect rect = _list->visualRect(_model->index(row));
    if (!rect.intersects(_list->viewport()->rect()))
        return {};
    const ActiveRowContent& content = _model->content(row);
    const QList<QRect> rects = _delegate->actionRects(rect, content, _list->font());
    for (int i = 0; i < content.actions.size(); ++i) {
        const ActiveRowContent::Action& action = content.actions.at(i);
        // The tip counts only for an action without a label, which is the remove icon; the
        // labelled buttons answer to their label alone.
        if (action.label == labelOrTip || (action.label.isEmpty() && action.tip == labelOrTip))
            return rects.at(i);
    }
    return {};
}

QWidget* OpenPositionsPanel::listViewport() const { return _list->viewport(); }

QString OpenPositionsPanel::headerText() const { return _title->text(); }

// Looks after what the delegate cannot see by itself: the pointer leaving the list, the empty area
// below the rows, and the cursor shape.
bool OpenPositionsPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _list->viewport()) {
        // A pointer that leaves sends the delegate no further move, so the last button would stay
        // highlighted.
        if (event->type() == QEvent::Leave)
            _delegate->clearHover();
        if (event->type() == QEvent::MouseMove) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex index = _list->indexAt(mouse->position().toPoint());
            bool onAction = false;
            if (index.isValid()) {
                const QRect rect = _list->visualRect(index);
                // Uses the delegate's own boxes, so the hand cursor appears exactly where a click
                // would hit a button.
                for (const QRect& box :
                     _delegate->actionRects(rect, _model->content(index.row()), _list->font()))
                    onAction = onAction || box.contains(mouse->position().toPoint());
            } else {
                // There is no row here for the view to pass to the delegate, so the highlight is
                // cleared from this side.
                _delegate->clearHover();
            }
            _list->viewport()->setCursor(onAction ? Qt::PointingHandCursor : Qt::ArrowCursor);
        }
    }
    // The event is only watched, not consumed: the list still needs the move to pass it on to the
    // delegate.
    return QFrame::eventFilter(watched, event);
}

void OpenPositionsPanel::runAction(int row, int action)
{
    // The call arrives through the event queue, so the list may have become shorter since the
    // click.
    if (row < 0 || row >= _model->rowCount())
        return;
    // A copy: the rows may change while a dialog is open.
    const Trade trade = _model->trade(row);
    // Also a copy, since a reset of the model destroys the contents. An index past the end gives a
    // default Action, whose kind is edit.
    const ActiveRowContent::Action chosen = _model->content(row).actions.value(action);
    using Kind = ActiveRowContent::Action::Kind;
    switch (chosen.kind) {
    case Kind::fill:
        fillOrder(trade);
        break;
    case Kind::takeProfit:
        closeAtPrice(trade, chosen.price, QStringLiteral("停利 TP"));
        break;
    case Kind::stopLoss:
        closeAtPrice(trade, chosen.price, QStringLiteral("停損 SL"));
        break;
    case Kind::close:
        // No price is suggested, so the dialog opens with an empty field and no estimate.
        closeAtPrice(trade, std::nullopt, QStringLiteral("平倉"));
        break;
    case Kind::edit:
        // Editing is left to whoever listens to the signal; the trade passed is the copy made
        // above.
        emit editRequested(trade);
        break;
    case Kind::remove:
        removeTrade(trade);
        break;
    }
}

void OpenPositionsPanel::fillOrder(const Trade& trade)
{
    // Asks for the real entry price, with the order's own price filled in, and then writes the
    // fill. Cancelling ends without a write.
    const DialogFrame frame = makeDialog(this, trade.symbol + QStringLiteral(" 掛單成交"), 360);
    frame.dialog->setObjectName(QStringLiteral("FillOrderDialog"));
    QLineEdit* field = addDecimalField(
        frame, QStringLiteral("實際成交進場價"), trade.price, QStringLiteral("預設為掛單價，可修改"));
    field->setPlaceholderText(QStringLiteral("預設為掛單價，可修改"));
    QPushButton* cancel = addDialogButton(frame, QStringLiteral("取消"), "text");
    QPushButton* confirm = addDialogButton(frame, QStringLiteral("確認成交"), "filled");
    confirm->setDefault(true);
    connect(cancel, &QPushButton::clicked, frame.dialog, &QDialog::reject);
    // The returned label goes below the field and carries the refusal for a price that is too
    // large or negative.
    frame.body->addWidget(acceptOnlyValid(frame.dialog, confirm, field, refuseImpossiblePrice));

    // Taken before the dialog runs: its event loop can deliver new data that replaces _context, or
    // even destroy the panel. After that loop only the local copies and self may be relied on
    // until self has been checked.
    const HomeContext context = _context;
    const QPointer<OpenPositionsPanel> self(this);
    const std::optional<QString> text = execForText(frame.dialog, field, EmptyText::isAnswer);
    if (!text || !self || !context.db)
        return;
    const std::optional<Decimal> price = parseNumberInput(*text);
    if (!price)
        return; // an unreadable price fills nothing, silently
    // The opening time is the moment of confirming, not the one at which the dialog was opened.
    reportFailure(
        context.db->updateTrade(trade.id, fillCompanion(trade, *price, QDateTime::currentDateTime())),
        this,
        this,
        QStringLiteral("儲存失敗"));
}

void OpenPositionsPanel::closeAtPrice(const Trade& trade, const std::optional<Decimal>& suggested,
                                      const QString& label)
{
    // Copied for the same reason as in fillOrder; the estimate and the final write then also use
    // one and the same tax calculation.
    const HomeContext context = _context;
    // "以停損 SL平倉" names the price it closes at; a plain close has none to name ("以平倉平倉").
    const QString close = QStringLiteral("平倉");
    const QString title = label == close ? trade.symbol + QLatin1Char(' ') + close
                                         : trade.symbol + QStringLiteral(" 以") + label + close;
    const DialogFrame frame = makeDialog(this, title, 380);
    frame.dialog->setObjectName(QStringLiteral("CloseAtPriceDialog"));
    auto* summary = makeLabel(directionWord(trade) + QLatin1Char(' ') + trade.quantity +
                                  QStringLiteral(" @ 進 ") + trade.price,
                              Colors::textSecondary,
                              14,
                              false,
                              frame.dialog);
    summary->setObjectName(QStringLiteral("CloseSummary"));
    frame.body->addWidget(summary);
    QLineEdit* field =
        addDecimalField(frame, QStringLiteral("出場價"), suggested ? suggested->toString() : QString());
    field->setPlaceholderText(QStringLiteral("出場價"));
    // One line under the field, kept whether or not it says anything: the estimate, or what is wrong
    // with the price. The dialog never grows under the pointer on its way to "確認平倉".
    auto* note = new QWidget(frame.dialog);
    auto* noteCell = new QGridLayout(note);
    noteCell->setContentsMargins(0, 0, 0, 0);
    // The estimate and the refusal message share one cell of this grid and take turns in it.
    auto* estimate = new ElidedLabel(QString(), note);
    restyleLabel(estimate, Colors::profit, 14, true);
    estimate->setObjectName(QStringLiteral("CloseEstimate"));
    estimate->setFixedHeight(estimate->fontMetrics().height() + 2);
    QSizePolicy keepLine = estimate->sizePolicy();
    // A hidden label normally gives up its room; keeping it holds the line open while there is no
    // estimate.
    keepLine.setRetainSizeWhenHidden(true);
    estimate->setSizePolicy(keepLine);
    noteCell->addWidget(estimate, 0, 0);
    frame.body->addWidget(note);

    // A position built from fills closes with one more fill: its estimate is that of its fills, once
    // they have come; until then, and for every other position, the close of the stored row.
    auto fills = std::make_shared<std::optional<std::vector<Fill>>>();
    // Holds its own copies of the trade and context, so it depends on nothing in this function's
    // frame. It recomputes everything from the typed text, so it can be run at any time and in any
    // order with the arrival of the fills.
    const auto refresh = [estimate, trade, context, fills](const QString& typed) {
        std::optional<Decimal> pnl;
        const std::optional<Decimal> price = parseTrimmed(typed);
        // A price the dialog would refuse shows no estimate: its message takes the line instead.
        if (price && refuseImpossiblePrice(typed).isEmpty()) {
            try {
                if (*fills && !(*fills)->empty()) {
                    const Decimal quantity = requireDecimal(trade.quantity, QStringLiteral("quantity"));
                    // Builds the fill that would close the whole stored quantity at the typed
                    // price; it serves only the estimate here and is not saved.
                    const Fill close = closingFill(**fills,
                                                   DirectionX::fromCode(storedCode(trade.direction)),
                                                   quantity,
                                                   *price,
                                                   TradeTime(QDateTime::currentDateTime()));
                    pnl = closingResult(**fills, close, context.taxCalc);
                } else {
                    const TradesCompanion row = buildCloseCompanion(*price, trade, context.taxCalc);
                    // Two questions: whether the companion sets the column at all, and whether the
                    // value it sets is something other than null.
                    if (row.realizedPnl.present() && row.realizedPnl.value())
                        pnl = Decimal::parse(QStringView(*row.realizedPnl.value()));
                }
            } catch (const std::exception&) {
                pnl.reset(); // a damaged stored amount: no estimate rather than a wrong one
            }
        }
        // Hiding the estimate leaves the shared line free for the refusal message.
        estimate->setVisible(pnl.has_value());
        if (pnl) {
            estimate->setText(QStringLiteral("預估已實現損益：") + format::fixed(*pnl, 2) + QLatin1Char(' ') +
                              trade.quoteCurrency);
            restyleLabel(estimate, resultColour(*pnl), 14, true);
        } else {
            estimate->clear();
        }
    };
    connect(field, &QLineEdit::textChanged, estimate, refresh);
    // The suggested price was put in before the connection was made, so it needs this first run to
    // get its estimate.
    refresh(field->text());
    if (context.db) {
        // Runs beside the dialog without holding it up: the estimate starts from the stored row
        // and is worked out again once the fills are there. With estimate as the context, the
        // continuation is tied to that label's lifetime.
        context.db->positionFillsOfTrade(trade.id).then(
            estimate, [fills, refresh, field = QPointer<QLineEdit>(field)](const std::vector<Fill>& held) {
                *fills = held;
                if (field)
                    refresh(field->text());
            });
    }

    QPushButton* cancel = addDialogButton(frame, QStringLiteral("取消"), "text");
    QPushButton* confirm = addDialogButton(frame, QStringLiteral("確認平倉"), "filled");
    confirm->setDefault(true);
    connect(cancel, &QPushButton::clicked, frame.dialog, &QDialog::reject);
    // Can be made only now, because it needs the confirm button. It is then moved from the dialog
    // into the note's grid, into the cell of the estimate. The two do not show together, since
    // refresh hides the estimate for every price this check refuses.
    QLabel* problem = acceptOnlyValid(frame.dialog, confirm, field, refuseImpossiblePrice);
    problem->setParent(note);
    noteCell->addWidget(problem, 0, 0);

    const QPointer<OpenPositionsPanel> self(this);
    const std::optional<QString> text = execForText(frame.dialog, field, EmptyText::isAnswer);
    if (!text || !self)
        return;
    // Read afresh from the confirmed text; the estimate on screen is not used for the write.
    const std::optional<Decimal> price = parseNumberInput(*text);
    // Unlike a fill, a close says why nothing happened.
    if (!price) {
        showSnackBar(this, QStringLiteral("出場價無效"), 4000);
        return;
    }
    if (!context.db)
        return;
    TradesCompanion row;
    // The build can throw on a stored amount it cannot read. It comes before the database call, so
    // such a failure is reported and nothing has been written.
    try {
        row = buildCloseCompanion(*price, trade, context.taxCalc);
    } catch (const std::exception& error) {
        showWriteFailure(this, QStringLiteral("平倉失敗"), error);
        return;
    }
    // The write finishes later; only its failure is reported here.
    reportFailure(context.db->closePosition(trade.id, *price, row), this, this, QStringLiteral("平倉失敗"));
}

void OpenPositionsPanel::removeTrade(const Trade& trade)
{
    // The callback owns copies of the context and the trade and holds the panel through a
    // QPointer, so it does not matter whether the answer comes before or after this function
    // returns.
    const HomeContext context = _context;
    const QPointer<OpenPositionsPanel> self(this);
    askDeleteTrade(this, context.db, trade, [self, context, trade](bool confirmed) {
        // Deletes only on a clear yes, and only while the panel still exists, since the failure
        // message needs it as its parent.
        if (!confirmed || !self || !context.db)
            return;
        reportFailure(context.db->deleteTrade(trade.id), self, self, QStringLiteral("刪除失敗"));
    });
}

} // namespace pennaro

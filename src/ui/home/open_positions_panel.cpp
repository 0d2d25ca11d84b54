#include "ui/home/open_positions_panel.h"

#include "ui/widgets/snack_bar.h"
#include "ui/theme/theme.h"
#include "ui/widgets/elided_label.h"
#include "ui/theme/icons.h"
#include "ui/widgets/tag_chip.h"
#include "data/app_database.h"
#include "domain/trading/enums.h"
#include "domain/trading/tax_calculator.h"
#include "domain/trading/trade_service.h"
#include "domain/money/format.h"
#include "ui/home/panel_support.h"
#include "ui/home/trade_detail_dialog.h"
#include "ui/widgets/dialog_text.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace pennaro {

namespace {

// Rows shown before the list starts to scroll, so a long list does not push the calendar away.
constexpr int kVisibleRows = 4;

std::optional<Decimal> parseTrimmed(const QString& text)
{
    return Decimal::parse(QStringView(text.trimmed()));
}

QString directionWord(const Trade& trade)
{
    return DirectionX::label(DirectionX::fromCode(storedCode(trade.direction)));
}

bool isShort(const Trade& trade)
{
    return DirectionX::fromCode(storedCode(trade.direction)) == Direction::short_;
}

QPushButton* miniAction(const QString& label, const QColor& colour, QWidget* parent)
{
    auto* button = new QPushButton(label, parent);
    button->setObjectName(QStringLiteral("MiniAction"));
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    QColor border = colour;
    border.setAlphaF(0.55);
    QColor hover = colour;
    hover.setAlphaF(0.14);
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: 1px solid %2; border-radius: 8px;"
                       " padding: 3px 10px; min-height: 18px; font-size: 12px; font-weight: 600;"
                       " background: transparent; }"
                       "QPushButton:hover { background-color: %3; }")
            .arg(cssColor(colour), cssColor(border), cssColor(hover)));
    return button;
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
    field->setFocus();
    field->selectAll();
    return field;
}

} // namespace

TradesCompanion fillCompanion(const Trade& trade, const Decimal& price, const QDateTime& now)
{
    const Decimal quantity = Decimal::parse(QStringView(trade.quantity)).value_or(Decimal());
    TradesCompanion row;
    row.price = price.toString();
    // The contract multiplier lives only in the gross amount; a fill must keep it, or a futures
    // position would later close at one unit per point.
    row.grossAmount = (quantity * price * contractMultiplier(trade)).toString();
    row.openedAt = now;
    row.status = TradeStatusX::code(TradeStatus::open);
    return row;
}

OpenPositionsPanel::OpenPositionsPanel(QWidget* parent)
    : QFrame(parent)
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

    _list = new QWidget;
    _list->setObjectName(QStringLiteral("OpenPositionsList"));
    _rows = new QVBoxLayout(_list);
    _rows->setContentsMargins(0, 0, 0, 4);
    _rows->setSpacing(0);
    _scroll = new QScrollArea(this);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidget(_list);
    // setWidget turns the background on; the panel's card colour should show through.
    _list->setAutoFillBackground(false);
    _scroll->viewport()->setAutoFillBackground(false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    column->addLayout(header);
    column->addWidget(_scroll);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    hide();
}

void OpenPositionsPanel::setData(const HomeContext& context, const QList<Trade>& open)
{
    _context = context;
    setVisible(!open.isEmpty());
    // The home screen redraws for many reasons; the rows are rebuilt only when the list changed.
    if (_built && open == _trades)
        return;
    _built = true;
    _trades = open;
    _title->setText(QStringLiteral("掛單與持倉（") + QString::number(open.size()) + QStringLiteral("）"));

    while (QLayoutItem* item = _rows->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater(); // a row's own button may be the one being handled
        }
        delete item;
    }
    int height = 0;
    for (int i = 0; i < open.size(); ++i) {
        if (i > 0) {
            auto* divider = new QFrame(_list);
            divider->setProperty("variant", QStringLiteral("divider"));
            divider->setContentsMargins(16, 0, 16, 0);
            _rows->addWidget(divider);
            if (i < kVisibleRows)
                height += 1;
        }
        QWidget* row = buildRow(open.at(i));
        _rows->addWidget(row);
        if (i < kVisibleRows)
            height += row->sizeHint().height();
    }
    if (open.size() > kVisibleRows)
        height += 28; // a part of the next row shows that the list goes on
    _scroll->setFixedHeight(height + 4);
}

QString OpenPositionsPanel::headerText() const { return _title->text(); }

QWidget* OpenPositionsPanel::buildRow(const Trade& trade)
{
    auto* row = new QWidget(_list);
    row->setObjectName(QStringLiteral("ActiveRow"));
    row->setProperty("tradeId", QVariant::fromValue<qlonglong>(trade.id));

    const TradeStatus status = TradeStatusX::fromCode(trade.status);
    const QColor statusColour = status == TradeStatus::pending ? Colors::accent2 : Colors::accent;
    auto* badge = new TagChip(TradeStatusX::label(status), statusColour, TagChip::Look::tinted,
                              TagChip::Size::small, row);
    badge->setObjectName(QStringLiteral("ActiveStatus"));
    auto* symbol = makeLabel(trade.symbol, Colors::textPrimary, 14, true, row);
    symbol->setObjectName(QStringLiteral("ActiveSymbol"));
    auto* direction =
        makeLabel(directionWord(trade), isShort(trade) ? Colors::loss : Colors::profit, 13, true, row);
    direction->setObjectName(QStringLiteral("ActiveDirection"));

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(badge);
    top->addWidget(symbol);
    top->addWidget(direction);
    if (trade.leverage) {
        auto* leverage = makeLabel(*trade.leverage + QLatin1Char('x'), Colors::textSecondary, 13, true, row);
        leverage->setObjectName(QStringLiteral("ActiveLeverage"));
        top->addWidget(leverage);
    }
    top->addStretch();

    QString detail = trade.quantity + QStringLiteral(" @ ") + trade.price;
    const QStringList takeProfits = parseTakeProfits(trade.takeProfit);
    if (!takeProfits.isEmpty())
        detail += QStringLiteral(" · TP ") + takeProfits.join(QLatin1Char('/'));
    if (trade.stopLoss && !trade.stopLoss->trimmed().isEmpty())
        detail += QStringLiteral(" · SL ") + *trade.stopLoss;
    auto* line = new ElidedLabel(detail, row);
    line->setObjectName(QStringLiteral("ActiveDetail"));
    restyleLabel(line, Colors::textMuted, 12, false);

    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    left->addLayout(top);
    left->addWidget(line);

    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 8, 10, 8);
    layout->setSpacing(12);
    layout->addLayout(left, 1);
    layout->addWidget(buildActions(trade, row), 0, Qt::AlignVCenter);
    return row;
}

QWidget* OpenPositionsPanel::buildActions(const Trade& trade, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("ActiveActions"));
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const auto add = [&](const QString& label, const QColor& colour, const QString& tip, auto action) {
        QPushButton* button = miniAction(label, colour, box);
        button->setToolTip(tip);
        // Queued: the action opens a dialog, and a watch delivery may rebuild the rows meanwhile.
        connect(button, &QPushButton::clicked, this, action, Qt::QueuedConnection);
        layout->addWidget(button);
    };

    const bool pending = trade.status == QLatin1String("pending");
    if (pending) {
        add(QStringLiteral("成交"), Colors::profit, QStringLiteral("掛單已成交，記錄實際進場價"),
            [this, trade] { fillOrder(trade); });
    } else {
        const QStringList takeProfits = parseTakeProfits(trade.takeProfit);
        const std::optional<Decimal> tp =
            takeProfits.isEmpty() ? std::nullopt : parseTrimmed(takeProfits.first());
        const std::optional<Decimal> sl = trade.stopLoss ? parseTrimmed(*trade.stopLoss) : std::nullopt;
        if (tp) {
            add(QStringLiteral("TP"), Colors::profit, QStringLiteral("以停利價平倉"),
                [this, trade, tp] { closeAtPrice(trade, tp, QStringLiteral("停利 TP")); });
        }
        if (sl) {
            add(QStringLiteral("SL"), Colors::loss, QStringLiteral("以停損價平倉"),
                [this, trade, sl] { closeAtPrice(trade, sl, QStringLiteral("停損 SL")); });
        }
        if (!tp && !sl) {
            add(QStringLiteral("平倉"), Colors::accent2, QStringLiteral("輸入出場價平倉"),
                [this, trade] { closeAtPrice(trade, std::nullopt, QStringLiteral("平倉")); });
        }
    }
    add(QStringLiteral("編輯"), Colors::textSecondary, QStringLiteral("編輯這筆交易"),
        [this, trade] { emit editRequested(trade); });

    auto* remove = new QToolButton(box);
    remove->setObjectName(QStringLiteral("ActiveRemove"));
    remove->setProperty("variant", QStringLiteral("icon"));
    remove->setIcon(makeIcon(Icon::close, Colors::textMuted, 18));
    remove->setIconSize(QSize(18, 18));
    remove->setCursor(Qt::PointingHandCursor);
    remove->setToolTip(pending ? QStringLiteral("取消掛單") : QStringLiteral("刪除"));
    connect(
        remove, &QToolButton::clicked, this, [this, trade] { removeTrade(trade); }, Qt::QueuedConnection);
    layout->addWidget(remove);
    return box;
}

void OpenPositionsPanel::fillOrder(const Trade& trade)
{
    const DialogFrame frame = makeDialog(this, trade.symbol + QStringLiteral(" 掛單成交"), 360);
    frame.dialog->setObjectName(QStringLiteral("FillOrderDialog"));
    QLineEdit* field = addDecimalField(frame, QStringLiteral("實際成交進場價"), trade.price,
                                       QStringLiteral("預設為掛單價，可修改"));
    field->setPlaceholderText(QStringLiteral("預設為掛單價，可修改"));
    QPushButton* cancel = addDialogButton(frame, QStringLiteral("取消"), "text");
    QPushButton* confirm = addDialogButton(frame, QStringLiteral("確認成交"), "filled");
    confirm->setDefault(true);
    connect(cancel, &QPushButton::clicked, frame.dialog, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, frame.dialog, &QDialog::accept);

    const HomeContext context = _context;
    const QPointer<OpenPositionsPanel> self(this);
    const std::optional<QString> text = execForText(frame.dialog, field, EmptyText::isAnswer);
    if (!text || !self || !context.db)
        return;
    const std::optional<Decimal> price = Decimal::parse(QStringView(*text));
    if (!price)
        return; // an unreadable price fills nothing, silently
    reportFailure(
        context.db->updateTrade(trade.id, fillCompanion(trade, *price, QDateTime::currentDateTime())), this,
        this, QStringLiteral("儲存失敗"));
}

void OpenPositionsPanel::closeAtPrice(const Trade& trade, const std::optional<Decimal>& suggested,
                                      const QString& label)
{
    const HomeContext context = _context;
    const DialogFrame frame =
        makeDialog(this, trade.symbol + QStringLiteral(" 以") + label + QStringLiteral("平倉"), 380);
    frame.dialog->setObjectName(QStringLiteral("CloseAtPriceDialog"));
    auto* summary = makeLabel(directionWord(trade) + QLatin1Char(' ') + trade.quantity
                                  + QStringLiteral(" @ 進 ") + trade.price,
                              Colors::textSecondary, 14, false, frame.dialog);
    summary->setObjectName(QStringLiteral("CloseSummary"));
    frame.body->addWidget(summary);
    QLineEdit* field =
        addDecimalField(frame, QStringLiteral("出場價"), suggested ? suggested->toString() : QString());
    field->setPlaceholderText(QStringLiteral("出場價"));
    auto* estimate = makeLabel(QString(), Colors::profit, 14, true, frame.dialog);
    estimate->setObjectName(QStringLiteral("CloseEstimate"));
    frame.body->addWidget(estimate);

    const auto refresh = [estimate, trade, context](const QString& typed) {
        std::optional<Decimal> pnl;
        if (const std::optional<Decimal> price = parseTrimmed(typed)) {
            try {
                const TradesCompanion row = buildCloseCompanion(*price, trade, context.taxCalc);
                if (row.realizedPnl.present() && row.realizedPnl.value())
                    pnl = Decimal::parse(QStringView(*row.realizedPnl.value()));
            } catch (const std::exception&) {
                pnl.reset(); // a damaged stored amount: no estimate rather than a wrong one
            }
        }
        estimate->setVisible(pnl.has_value());
        if (pnl) {
            estimate->setText(QStringLiteral("預估已實現損益：") + format::fixed(*pnl, 2) + QLatin1Char(' ')
                              + trade.quoteCurrency);
            restyleLabel(estimate, resultColour(*pnl), 14, true);
        } else {
            estimate->clear();
        }
    };
    connect(field, &QLineEdit::textChanged, estimate, refresh);
    refresh(field->text());

    QPushButton* cancel = addDialogButton(frame, QStringLiteral("取消"), "text");
    QPushButton* confirm = addDialogButton(frame, QStringLiteral("確認平倉"), "filled");
    confirm->setDefault(true);
    connect(cancel, &QPushButton::clicked, frame.dialog, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, frame.dialog, &QDialog::accept);

    const QPointer<OpenPositionsPanel> self(this);
    const std::optional<QString> text = execForText(frame.dialog, field, EmptyText::isAnswer);
    if (!text || !self)
        return;
    const std::optional<Decimal> price = Decimal::parse(QStringView(*text));
    if (!price) {
        showSnackBar(this, QStringLiteral("出場價無效"), 4000);
        return;
    }
    if (!context.db)
        return;
    TradesCompanion row;
    try {
        row = buildCloseCompanion(*price, trade, context.taxCalc);
    } catch (const std::exception& error) {
        showWriteFailure(this, QStringLiteral("平倉失敗"), error);
        return;
    }
    reportFailure(context.db->updateTrade(trade.id, row), this, this, QStringLiteral("平倉失敗"));
}

void OpenPositionsPanel::removeTrade(const Trade& trade)
{
    const HomeContext context = _context;
    const QPointer<OpenPositionsPanel> self(this);
    if (!confirmDelete(this, trade) || !self || !context.db)
        return;
    reportFailure(context.db->deleteTrade(trade.id), this, this, QStringLiteral("刪除失敗"));
}

} // namespace pennaro

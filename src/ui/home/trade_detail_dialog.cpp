/*
 * Shows one trade in a modal dialog where it can be rated, tagged, deleted or sent on for editing,
 * and holds the small prompts that go with it. showTradeDetail() fetches the offered tags, then
 * the trade's fills, and only then builds and runs the dialog. The constructor fills the tag lists
 * and the rating first, because buildRows() reads them while it lays out the rows. A click on a
 * star or tag changes the dialog's own copy of the trade, then writes it to the database if there
 * is one. How the dialog ended is kept in its outcome, which showTradeDetail() reads together with
 * the changed copy.
 */
#include "ui/home/trade_detail_dialog.h"

#include "ui/theme/theme.h"
#include "ui/widgets/chip_focus_group.h"
#include "ui/widgets/flow_layout.h"
#include "ui/theme/icons.h"
#include "ui/widgets/image_thumbnail.h"
#include "ui/widgets/star_rating.h"
#include "ui/widgets/tag_chip.h"
#include "data/app_database.h"
#include "domain/analytics/analytics.h"
#include "domain/trading/enums.h"
#include "domain/trading/trade_tags.h"
#include "domain/money/format.h"
#include "domain/trading/settings_keys.h"
#include "domain/trading/trade_service.h"
#include "ui/home/panel_support.h"
#include "ui/image_viewer/image_viewer.h"
#include "ui/widgets/dialog_text.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pennaro {

namespace {

// Serves as the widest size, the opening width and the width at which the rows' height is
// measured, so the three stay in step.
constexpr int kMaxWidth = 460;
// Every row has its own layout, so only this fixed caption width lines the values up in one
// column.
constexpr int kLabelWidth = 96;

// A missing exit price becomes an empty string, so the row still shows the entry price and the
// arrow.
QString decimalOrText(const OptText& text) { return text.value_or(QString()); }

// A run of characters without a space longer than this may break inside.
constexpr qsizetype kLongestUnbroken = 16;
constexpr QChar kBreakHere = QChar(0x200B); // zero width space: a line may break here

// A long figure wraps inside the dialog instead of being cut at its edge: a run without a space may
// break after each thousands comma, or after any character when it has no comma (a plain decimal).
QString breakableFigures(const QString& text)
{
    // Works run by run: a run of up to 16 characters is copied as it is, a longer one gets break
    // points. "1,234,567,890,123" has 17 characters and may break after each comma;
    // "123,456,789,012" has 15 and stays whole.
    QString out;
    out.reserve(text.size() * 2);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        const QStringView run = QStringView(text).mid(start, end - start);
        if (run.size() <= kLongestUnbroken) {
            out += run;
        } else {
            // One comma anywhere in the run decides for the whole run. Without one, as in
            // "0.12345678901234567", a break is allowed after each character.
            const bool grouped = run.contains(u',');
            for (const QChar c : run) {
                out += c;
                if (!grouped || c == u',')
                    out += kBreakHere;
            }
            // The loop also leaves a break after the last character of a plain decimal. It is
            // dropped so that the break points lie only inside the figure.
            if (out.endsWith(kBreakHere))
                out.chop(1);
        }
        // Spaces are copied unchanged, so the spacing of the text survives. They also carry the
        // loop forward when the text starts with a space and the run before them is empty.
        while (end < text.size() && text.at(end).isSpace())
            out += text.at(end++);
        start = end;
    }
    return out;
}

} // namespace

// Asks and waits; true only when the dialog was accepted, so cancelling counts as no. It deletes
// nothing itself. A fill count above zero words the question with that number, while zero names
// the symbol instead.
bool confirmDelete(QWidget* parent, const Trade& trade, int fillCount)
{
    const DialogFrame frame = makeDialog(parent, QStringLiteral("刪除交易"), 340);
    frame.dialog->setObjectName(QStringLiteral("ConfirmDeleteDialog"));
    const QString question =
        fillCount > 0
            ? QStringLiteral("刪除這筆交易與它的 ") + QString::number(fillCount) + QStringLiteral(" 筆成交？")
            : QStringLiteral("確定刪除 ") + trade.symbol + QStringLiteral(" 這筆交易？");
    auto* text = makeLabel(question, Colors::textSecondary, 14, false, frame.dialog);
    text->setWordWrap(true);
    frame.body->addWidget(text);
    QPushButton* cancel = addDialogButton(frame, QStringLiteral("取消"), "text");
    QPushButton* remove = addDialogButton(frame, QStringLiteral("刪除"), "danger");
    remove->setDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, frame.dialog, &QDialog::reject);
    QObject::connect(remove, &QPushButton::clicked, frame.dialog, &QDialog::accept);
    // Heap and guarded: the parent may go while the dialog waits (a watch rebuilding the cards).
    const QPointer<QDialog> guard(frame.dialog);
    const int result = frame.dialog->exec();
    // If the parent took the dialog with it, the guard is null and the delete does nothing. The
    // result was copied out before, so it can still be returned.
    delete guard.data();
    return result == QDialog::Accepted;
}

// Finds out how many fills would go with the trade, asks, and passes the reply to `answer`;
// deleting is left to the caller. Without a database the question is asked before this function
// returns, otherwise once the count has arrived, so callers must cope with both.
void askDeleteTrade(QWidget* parent, AppDatabase* db, const Trade& trade, std::function<void(bool)> answer)
{
    const QPointer<QWidget> guard(parent);
    // The lambda can run after this function has returned, so it holds copies of the trade and the
    // callback rather than references. If the parent is gone, nobody is asked and the answer is
    // false.
    const auto ask = [guard, trade, answer](int fills) {
        answer(guard && confirmDelete(guard, trade, fills));
    };
    if (!db) {
        ask(0);
        return;
    }
    // A failed count still asks, with 0, which gives the wording that names the symbol.
    db->fillCountOf(trade.id).then(parent, ask).onFailed(parent, [ask] { ask(0); });
}

std::optional<QString> promptNewTag(QWidget* parent)
{
    const DialogFrame frame = makeDialog(parent, QStringLiteral("新增錯誤標籤"), 340);
    frame.dialog->setObjectName(QStringLiteral("NewTagDialog"));
    auto* caption = new QLabel(QStringLiteral("標籤名稱"), frame.dialog);
    caption->setProperty("variant", QStringLiteral("fieldLabel"));
    auto* field = new QLineEdit(frame.dialog);
    field->setObjectName(QStringLiteral("TagNameField"));
    field->setPlaceholderText(QStringLiteral("標籤名稱"));
    frame.body->setSpacing(6);
    frame.body->addWidget(caption);
    frame.body->addWidget(field);
    QPushButton* cancel = addDialogButton(frame, QStringLiteral("取消"), "text");
    QPushButton* add = addDialogButton(frame, QStringLiteral("新增"), "filled");
    // Enter in the name field then accepts the dialog just as a click on this button does.
    add->setDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, frame.dialog, &QDialog::reject);
    QObject::connect(add, &QPushButton::clicked, frame.dialog, &QDialog::accept);
    field->setFocus();
    return execForText(frame.dialog, field, EmptyText::isNone);
}

// The tag lists and the rating must be complete before buildRows() runs, since the chips and stars
// are created from them. The window size comes last, as it depends on the finished rows, heading
// and buttons.
TradeDetailDialog::TradeDetailDialog(const HomeContext& context, const Trade& trade, QStringList offeredTags,
                                     QWidget* parent, QList<fill_store::TradeFill> fills)
    : QDialog(parent), _context(context), _trade(trade), _offered(std::move(offeredTags)),
      _fills(std::move(fills))
{
    setObjectName(QStringLiteral("TradeDetailDialog"));
    const QString title = trade.symbol + QStringLiteral("  ·  ") + assetLabel(trade);
    setWindowTitle(title);
    // A tag stored on the trade but no longer offered still needs a chip, or it could not be
    // unticked. With A and B offered and B, C, C stored, the offered tags become A, B, C and the
    // chosen ones B, C.
    for (const QString& tag : parseMistakeTags(trade.mistakeTags)) {
        if (!_offered.contains(tag))
            _offered.append(tag);
        if (!_chosen.contains(tag))
            _chosen.append(tag);
    }
    // Inside the dialog 0 stands for unrated; saveRating() turns it back into an absent value.
    _rating = trade.rating ? static_cast<int>(*trade.rating) : 0;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 20, 0, 16);
    column->setSpacing(12);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("DialogTitle"));
    heading->setProperty("variant", QStringLiteral("title"));
    heading->setContentsMargins(24, 0, 24, 0);
    heading->setWordWrap(true);
    column->addWidget(heading);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("DetailScroll"));
    // The rows follow the width of the viewport, so long values wrap. That is why the horizontal
    // scroll bar can be turned off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QWidget* rows = buildRows();
    // The scroll area takes ownership of the rows, which buildRows() returns without a parent.
    scroll->setWidget(rows);
    // These two calls have to follow setWidget(), which switches the background fill of its widget
    // on. Made earlier, the second would be undone and the rows would paint over the dialog's
    // background.
    scroll->viewport()->setAutoFillBackground(false);
    rows->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    auto* divider = new QFrame(this);
    divider->setProperty("variant", QStringLiteral("divider"));
    column->addWidget(divider);

    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(16, 0, 20, 0);
    actions->setSpacing(8);
    auto* remove = new QPushButton(makeIcon(Icon::trash, Colors::loss, 18), QStringLiteral("刪除"), this);
    remove->setObjectName(QStringLiteral("DetailDelete"));
    remove->setProperty("variant", QStringLiteral("text"));
    QColor tint = Colors::loss;
    tint.setAlpha(30);
    remove->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; } QPushButton:hover { background-color: %2; }")
            .arg(cssColor(Colors::loss), cssColor(tint)));
    auto* close = new QPushButton(QStringLiteral("關閉"), this);
    close->setObjectName(QStringLiteral("DetailClose"));
    close->setProperty("variant", QStringLiteral("outlined"));
    auto* edit = new QPushButton(makeIcon(Icon::edit, Colors::onAccent, 18), QStringLiteral("編輯"), this);
    edit->setObjectName(QStringLiteral("DetailEdit"));
    edit->setProperty("variant", QStringLiteral("filled"));
    for (QPushButton* button : {remove, close, edit}) {
        button->setCursor(Qt::PointingHandCursor);
        // Push buttons in a dialog are auto-default, and a focused one would take over Enter.
        // Switched off here, Enter stays with the default button set below.
        button->setAutoDefault(false);
    }
    // Enter closes: the dialog only shows, and its changes are already saved.
    close->setDefault(true);
    actions->addWidget(remove);
    actions->addStretch();
    actions->addWidget(close);
    actions->addWidget(edit);
    column->addLayout(actions);

    connect(remove, &QPushButton::clicked, this, &TradeDetailDialog::remove);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(edit, &QPushButton::clicked, this, [this] {
        // Set before accept(), because showTradeDetail() reads the outcome as soon as exec()
        // returns.
        _outcome = Outcome::edit;
        accept();
    });

    // As tall as the content, but never taller than most of the screen: the rows scroll instead.
    setMaximumWidth(kMaxWidth);
    rows->adjustSize();
    // Everything in the column except the rows: the top and bottom margins, the three gaps between
    // its four items, the 1 pixel divider, the heading and the button line. The fixed part is 20 +
    // 16 + 36 + 1 = 73. Changing the margins, the spacing or the number of items above means
    // changing this sum.
    const int chrome = 20 + 16 + 12 * 3 + heading->sizeHint().height() + 1 + edit->sizeHint().height();
    const QScreen* screen = parent ? parent->screen() : QApplication::primaryScreen();
    // On a screen with 1000 usable pixels the dialog may be 850 high. With no screen to ask, 800
    // is the limit.
    const int available = screen ? screen->availableGeometry().height() * 85 / 100 : 800;
    // Wrapped labels make the height depend on the width. A value that is not positive means the
    // layout has no such dependency, and the size hint is used instead.
    const int contentHeight =
        rows->heightForWidth(kMaxWidth) > 0 ? rows->heightForWidth(kMaxWidth) : rows->sizeHint().height();
    resize(kMaxWidth, std::min(available, contentHeight + chrome + 4));
}

// Builds the rows from top to bottom. _rows is set first because both addRow() overloads append to
// it, so neither may be called earlier. Optional values that are absent get no row, while the
// stars and the tag chips are always there.
QWidget* TradeDetailDialog::buildRows()
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("DetailRows"));
    _rows = new QVBoxLayout(box);
    _rows->setContentsMargins(24, 4, 24, 8);
    _rows->setSpacing(12);

    const Trade& t = _trade;
    const QString ccy = t.quoteCurrency;
    const QString timeFormat = QStringLiteral("yyyy/MM/dd HH:mm");
    // Costs, times and, for Taiwan stocks, whether it was a day trade (taxed at the lower rate): the
    // same for a single row and a round trip.
    const auto costsAndTimes = [&] {
        addRow(QStringLiteral("手續費"), t.fee + QLatin1Char(' ') + ccy);
        addRow(QStringLiteral("稅"), t.tax + QLatin1Char(' ') + ccy);
        // Without a realised result there is one time to show, and openedAt is labelled as the
        // time of the fill. With one, it becomes the entry time, and the exit time follows if it
        // is known.
        if (!t.realizedPnl) {
            addRow(QStringLiteral("成交時間"), t.openedAt.toString(timeFormat));
        } else {
            addRow(QStringLiteral("進場時間"), t.openedAt.toString(timeFormat));
            if (t.closedAt)
                addRow(QStringLiteral("出場時間"), t.closedAt->toString(timeFormat));
        }
        if (AssetClassX::tryFromCode(t.assetClass) == AssetClass::stockTw) {
            addRow(QStringLiteral("當沖"),
                   TradeFlagX::isDayTrade(t.tradeFlag) ? QStringLiteral("是（證交稅減半）")
                                                       : QStringLiteral("否"));
        }
    };
    // Picks one of three forms: an open position built from fills, a single buy or sell, or a
    // closed round trip. t.price reads differently in each: average cost, unit price, then entry
    // price. A trade with fills but neither a result nor a direction takes the second form, which
    // needs only the side.
    if (!t.realizedPnl && !_fills.isEmpty() && t.direction) {
        // A position still open: what is held, at its average cost.
        addRow(QStringLiteral("方向"), DirectionX::label(DirectionX::fromCode(storedCode(t.direction))));
        addRow(QStringLiteral("持有數量"), t.quantity);
        addRow(QStringLiteral("平均成本"), t.price + QLatin1Char(' ') + ccy);
        costsAndTimes();
    } else if (!t.realizedPnl) {
        addRow(QStringLiteral("方向"),
               SideX::isBuy(storedCode(t.side)) ? QStringLiteral("買進") : QStringLiteral("賣出"));
        addRow(QStringLiteral("數量 @ 單價"),
               t.quantity + QStringLiteral(" @ ") + t.price + QLatin1Char(' ') + ccy);
        costsAndTimes();
    } else {
        addRow(QStringLiteral("方向"), DirectionX::label(DirectionX::fromCode(storedCode(t.direction))));
        addRow(QStringLiteral("數量"), t.quantity);
        // Built from fills, these are the averages of its entries and of its exits.
        addRow(_fills.isEmpty() ? QStringLiteral("進場 / 出場") : QStringLiteral("均價 進 / 出"),
               t.price + QStringLiteral(" → ") + decimalOrText(t.exitPrice) + QLatin1Char(' ') + ccy);
        if (t.leverage)
            addRow(QStringLiteral("槓桿"), *t.leverage + QLatin1Char('x'));
        // Both branches above handle a missing result, so the value is present here.
        addRow(QStringLiteral("已實現損益"), *t.realizedPnl + QLatin1Char(' ') + ccy);
        // The row is left out when no R can be worked out. Exactly 0 takes the profit colour.
        if (const std::optional<double> r = tradeR(t)) {
            addRow(QStringLiteral("R 倍數"),
                   format::signedFixed(*r, 2) + QLatin1Char('R'),
                   *r >= 0 ? Colors::profit : Colors::loss);
        }
        costsAndTimes();
    }

    const QStringList takeProfits = parseTakeProfits(t.takeProfit);
    // A single target stands alone; several are numbered from 1, so 100 and 110 read "TP1 100
    // TP2 110". With none there is no row.
    if (takeProfits.size() == 1) {
        addRow(QStringLiteral("預計停利 TP"), takeProfits.first());
    } else if (takeProfits.size() > 1) {
        QStringList items;
        for (int i = 0; i < takeProfits.size(); ++i)
            items << QStringLiteral("TP") + QString::number(i + 1) + QLatin1Char(' ') + takeProfits.at(i);
        addRow(QStringLiteral("預計停利"), items.join(QStringLiteral("   ")));
    }
    // A stop made only of spaces counts as not set.
    if (t.stopLoss && !t.stopLoss->trimmed().isEmpty())
        addRow(QStringLiteral("預計停損 SL"), *t.stopLoss);

    const QString& currency = _context.displayCurrency;
    // Without a value in the display currency the row is left out rather than shown as zero.
    if (const std::optional<Decimal> value = displayValue(t, currency)) {
        addRow(QStringLiteral("換算（") + currency + QStringLiteral("）"),
               format::money(*value, currency),
               resultColour(*value));
    }

    // Added straight to the column and not through addRow(), so the table gets the full width
    // without a caption beside it.
    if (!_fills.isEmpty())
        _rows->addWidget(buildFills());

    _stars = new StarRating(_rating, 22, true);
    _stars->setObjectName(QStringLiteral("DetailStars"));
    _stars->setToolTip(QStringLiteral("點同一顆星可清除評分"));
    connect(_stars, &StarRating::starClicked, this, &TradeDetailDialog::onStar);
    addRow(QStringLiteral("評分"), _stars);

    const QStringList strategies = parseStrategyTags(t.strategyTag);
    if (!strategies.isEmpty())
        addRow(QStringLiteral("策略"), strategies.join(QStringLiteral("、")), std::nullopt, Wrap::words);

    // The chips are shown even when the trade has no tags, since this is where they are added.
    addRow(QStringLiteral("錯誤標籤"), buildTagChips());

    if (t.note && !t.note->isEmpty())
        addRow(QStringLiteral("筆記"), *t.note, std::nullopt, Wrap::words);

    const QStringList images = parseImagePaths(t.imagePath);
    if (!images.isEmpty()) {
        auto* shots = new QWidget;
        auto* shotsColumn = new QVBoxLayout(shots);
        shotsColumn->setContentsMargins(0, 4, 0, 0);
        shotsColumn->setSpacing(6);
        shotsColumn->addWidget(buildThumbnails(images));
        auto* hint = makeLabel(QStringLiteral("點圖片可放大"), Colors::textMuted, 12, false, shots);
        hint->setObjectName(QStringLiteral("DetailImageHint"));
        shotsColumn->addWidget(hint);
        _rows->addWidget(shots);
    }
    // Takes up spare height, so that in a tall window the rows stay together at the top.
    _rows->addStretch(1);
    return box;
}

// Wrap::figures adds break points to long runs through breakableFigures(). Wrap::words leaves
// prose untouched, so that names and notes break where the label itself breaks them.
void TradeDetailDialog::addRow(const QString& label, const QString& value, std::optional<QColor> colour,
                               Wrap wrap)
{
    const QString shown = wrap == Wrap::figures ? breakableFigures(value) : value;
    auto* text = makeLabel(shown, colour.value_or(Colors::textPrimary), 14, colour.has_value());
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    addRow(label, text);
}

// The text overload ends here too, so every captioned row is built the same way. A value widget
// that already has an object name keeps it.
void TradeDetailDialog::addRow(const QString& label, QWidget* value)
{
    auto* caption = makeLabel(label, Colors::textMuted, 13);
    caption->setFixedWidth(kLabelWidth);
    caption->setObjectName(QStringLiteral("DetailLabel"));
    value->setObjectName(value->objectName().isEmpty() ? QStringLiteral("DetailValue") : value->objectName());
    // This property is the key by which rowValue() finds the widget again.
    value->setProperty("detailLabel", label);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    // Top alignment keeps the caption beside the first line of a value that wraps over several.
    row->addWidget(caption, 0, Qt::AlignTop);
    // Fixed-size values (the stars) sit at the start of the row instead of in its middle.
    if (value->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed)
        row->addWidget(value, 1, Qt::AlignLeft | Qt::AlignVCenter);
    else
        row->addWidget(value, 1);
    _rows->addLayout(row);
}

// Returns the text of the first value whose label matches, without the break points addRow() may
// have put in. For a value that is not a label it returns the object name, such as
// "DetailMistakes" for the tag chips. An unknown label gives an empty string.
QString TradeDetailDialog::rowValue(const QString& label) const
{
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child->property("detailLabel").toString() != label)
            continue;
        if (auto* text = qobject_cast<QLabel*>(child))
            return text->text().remove(kBreakHere);
        return child->objectName();
    }
    return {};
}

// The add chip and the focus group must both exist before updateChipFocus() is called, because it
// uses them without a check.
QWidget* TradeDetailDialog::buildTagChips()
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("DetailMistakes"));
    _chipFlow = new FlowLayout(box, 6, 6);
    for (const QString& tag : _offered)
        _chipFlow->addWidget(addTagChip(tag));
    _addChip = new TagChip(
        QStringLiteral("新增"), Colors::accent, TagChip::Look::action, TagChip::Size::regular, box);
    _addChip->setObjectName(QStringLiteral("DetailAddTag"));
    _addChip->setToolTip(QStringLiteral("新增自訂錯誤標籤"));
    connect(_addChip, &TagChip::clicked, this, &TradeDetailDialog::newTag);
    _chipFlow->addWidget(_addChip);
    _chipFocus = new ChipFocusGroup(box);
    updateChipFocus();
    return box;
}

// Hands over the complete list again: the tag chips in their order, then the add chip, as on
// screen. It has to be called after every change to _chips.
void TradeDetailDialog::updateChipFocus()
{
    QList<QAbstractButton*> group(_chips.cbegin(), _chips.cend());
    group.append(_addChip);
    _chipFocus->setChips(group);
}

// Creates the chip and records it in _chips, but leaves it to the caller to place it in the flow.
// The tick is taken from _chosen as it is at this moment.
TagChip* TradeDetailDialog::addTagChip(const QString& tag)
{
    auto* chip = new TagChip(tag, Colors::loss, TagChip::Look::selectable, TagChip::Size::regular);
    chip->setObjectName(QStringLiteral("DetailMistakeChip"));
    chip->setChecked(_chosen.contains(tag));
    // The dialog decides what a click means; the chip only mirrors the chosen set.
    connect(chip, &TagChip::clicked, this, [this, tag] { toggleTag(tag); });
    _chips.append(chip);
    return chip;
}

QWidget* TradeDetailDialog::buildThumbnails(const QStringList& paths)
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("DetailImages"));
    auto* flow = new FlowLayout(box, 8, 8);
    for (int i = 0; i < paths.size(); ++i) {
        auto* thumb = new ImageThumbnail(paths.at(i), 96, box);
        thumb->setObjectName(QStringLiteral("DetailThumbnail"));
        // The click comes long after this function has returned, so the handler keeps its own copy
        // of the paths and of the index at which the viewer opens.
        connect(thumb, &ImageThumbnail::clicked, this, [this, paths, i] { showImageViewer(this, paths, i); });
        flow->addWidget(thumb);
    }
    return box;
}

// One grid row for each fill, with the four columns explained by the caption underneath. All fills
// share one grid, so their columns line up.
QWidget* TradeDetailDialog::buildFills()
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("DetailFills"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(6);
    auto* title =
        makeLabel(QStringLiteral("成交明細（") + QString::number(_fills.size()) + QStringLiteral(" 筆）"),
                  Colors::textMuted,
                  13,
                  true,
                  box);
    title->setObjectName(QStringLiteral("DetailFillsTitle"));
    column->addWidget(title);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    int row = 0;
    for (const fill_store::TradeFill& fill : _fills) {
        const bool buy = fill.side == Side::buy;
        const QString cells[] = {fill.executedAt.toString(u"yyyy/MM/dd HH:mm:ss"),
                                 SideX::label(fill.side),
                                 format::groupedExact(fill.quantity) + QStringLiteral(" @ ") +
                                     format::groupedExact(fill.price),
                                 format::groupedExact(fill.fee + fill.tax)};
        for (int c = 0; c < 4; ++c) {
            // Only the side column is coloured, a buy as profit and a sale as loss. The time
            // column ignores this colour and uses the secondary one below.
            const QColor colour = c == 1 ? (buy ? Colors::profit : Colors::loss) : Colors::textPrimary;
            auto* cell = makeLabel(cells[c], c == 0 ? Colors::textSecondary : colour, 12, c == 1, box);
            cell->setObjectName(QStringLiteral("DetailFillCell"));
            cell->setTextInteractionFlags(Qt::TextSelectableByMouse);
            grid->addWidget(cell, row, c, c == 3 ? Qt::AlignRight : Qt::AlignLeft);
        }
        ++row;
    }
    // The quantity and price column takes the spare width, which pushes the costs to the right
    // edge.
    grid->setColumnStretch(2, 1);
    column->addLayout(grid);
    auto* caption = makeLabel(
        QStringLiteral("時間 · 買賣 · 數量 @ 價格 · 手續費＋稅"), Colors::textMuted, 11, false, box);
    caption->setObjectName(QStringLiteral("DetailFillsCaption"));
    column->addWidget(caption);
    return box;
}

// A click on the star that is already the rating clears it: at 3, another click on 3 gives 0,
// while a click on 5 gives 5. The widget is then told the result, so that it shows the cleared
// state as well.
void TradeDetailDialog::onStar(int star)
{
    _rating = _rating == star ? 0 : star;
    _stars->setRating(_rating);
    saveRating();
}

// Removing a tag and choosing it again moves it to the end of _chosen: A, B becomes B, A.
void TradeDetailDialog::toggleTag(const QString& tag)
{
    if (_chosen.contains(tag))
        _chosen.removeAll(tag);
    else
        _chosen.append(tag);
    // Chips are matched to tags by their text, so a chip has to show exactly the tag it stands
    // for.
    for (TagChip* chip : std::as_const(_chips))
        chip->setChecked(_chosen.contains(chip->text()));
    saveTags();
}

// Adds the tag to the custom list and ticks it on this trade. A name that is already offered gets
// no second chip, and one already chosen stays chosen, where toggleTag() would remove it.
void TradeDetailDialog::newTag()
{
    const std::optional<QString> tag = promptNewTag(this);
    if (!tag)
        return;
    // Saving to the custom list is separate from tagging the trade. The code below does not wait
    // for it, so the tag is ticked here even if that save fails.
    if (_context.db) {
        reportFailure(_context.db->addCustomTag(QString::fromLatin1(keys::customMistakeTags), *tag),
                      anchor(),
                      anchor(),
                      QStringLiteral("標籤儲存失敗"));
    }
    if (!_offered.contains(*tag)) {
        _offered.append(*tag);
        TagChip* chip = addTagChip(*tag);
        // The new chip goes before "新增", which stays last.
        _chipFlow->removeWidget(_addChip);
        _chipFlow->addWidget(chip);
        _chipFlow->addWidget(_addChip);
        // The box is already visible by now, and a child added to a visible parent is not shown at
        // once by itself.
        chip->show();
        updateChipFocus();
    }
    if (!_chosen.contains(*tag))
        _chosen.append(*tag);
    // The new chip was created before its tag joined _chosen and is still unticked; this pass sets
    // it.
    for (TagChip* chip : std::as_const(_chips))
        chip->setChecked(_chosen.contains(chip->text()));
    saveTags();
}

// A declined question leaves the dialog open and its outcome unchanged. After a yes the dialog
// closes without waiting for the database, so the deleted outcome means that deletion was
// requested.
void TradeDetailDialog::remove()
{
    if (!confirmDelete(this, _trade, int(_fills.size())))
        return;
    if (_context.db)
        reportFailure(_context.db->deleteTrade(_trade.id), anchor(), anchor(), QStringLiteral("刪除失敗"));
    _outcome = Outcome::deleted;
    accept();
}

void TradeDetailDialog::saveRating()
{
    // The dialog's copy is updated even without a database, because trade() hands it on to the
    // edit callback.
    _trade.rating = _rating > 0 ? OptInt(_rating) : OptInt();
    if (!_context.db)
        return;
    TradesCompanion row;
    row.rating = _trade.rating;
    reportFailure(
        _context.db->updateTrade(_trade.id, row), anchor(), anchor(), QStringLiteral("評分儲存失敗"));
}

// Encodes the whole chosen list each time, not just the tag that changed, so what is written
// depends only on the current ticks.
void TradeDetailDialog::saveTags()
{
    _trade.mistakeTags = encodeMistakeTags(_chosen);
    if (!_context.db)
        return;
    TradesCompanion row;
    row.mistakeTags = _trade.mistakeTags;
    reportFailure(
        _context.db->updateTrade(_trade.id, row), anchor(), anchor(), QStringLiteral("標籤儲存失敗"));
}

// A dialog without a parent has to fall back on itself.
QWidget* TradeDetailDialog::anchor()
{
    // Failures may arrive after the dialog has closed: the screen behind it shows them.
    return parentWidget() ? parentWidget() : this;
}

// Gives nothing back directly; the result arrives through the callbacks. Without a database the
// dialog runs inside this call, with built-in tags and no fills. Otherwise the call returns first
// and the dialog opens when both lookups are done.
void showTradeDetail(QWidget* parent, const HomeContext& context, const Trade& trade,
                     std::function<void(const Trade&)> onEdit, std::function<void()> onClosed)
{
    const QPointer<QWidget> guard(parent);
    const auto open = [guard, context, trade, onEdit, onClosed](const QStringList& offered,
                                                                const QList<fill_store::TradeFill>& fills) {
        if (!guard)
            return;
        // Guarded as well as the parent, since the parent may be destroyed while exec() waits and
        // would take the dialog with it. In that case the outcome counts as closed and the
        // original trade is used.
        const QPointer<TradeDetailDialog> dialog =
            new TradeDetailDialog(context, trade, offered, guard, fills);
        dialog->exec();
        const TradeDetailDialog::Outcome outcome =
            dialog ? dialog->outcome() : TradeDetailDialog::Outcome::closed;
        // Copied before the dialog is deleted, so that the edit callback gets the rating and tags
        // just set rather than those the dialog opened with.
        const Trade current = dialog ? dialog->trade() : trade;
        delete dialog.data();
        // Called after every outcome, deletion and editing included, and always before onEdit.
        if (onClosed)
            onClosed();
        if (outcome == TradeDetailDialog::Outcome::edit && onEdit)
            onEdit(current);
    };
    if (!context.db) {
        open(builtInMistakeTags(), {});
        return;
    }
    AppDatabase* db = context.db;
    const std::int64_t id = trade.id;
    // The tags, then the trade's fills; either failing leaves the dialog without it.
    const auto withFills = [guard, db, id, open](const QStringList& offered) {
        // The parent may have gone since the tags were asked for, and it is needed below as the
        // context of the next step.
        if (!guard)
            return;
        db->fillsOfTrade(id)
            .then(guard.data(),
                  [open, offered](const QList<fill_store::TradeFill>& fills) { open(offered, fills); })
            .onFailed(guard.data(), [open, offered] { open(offered, {}); });
    };
    // If the tags cannot be read, the built-in ones are offered and the fills are still fetched.
    db->getTagList(QString::fromLatin1(keys::customMistakeTags), builtInMistakeTags())
        .then(parent, withFills)
        .onFailed(parent, [withFills] { withFills(builtInMistakeTags()); });
}

} // namespace pennaro

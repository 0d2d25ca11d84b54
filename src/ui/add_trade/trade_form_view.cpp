/*
 * Creates the widgets of the trade form once and arranges them in two columns that stand side by
 * side or stacked. The constructor makes the frame and then fills it through buildLeft and
 * buildRight; afterwards only setWide and placeQuantity move things around. It connects no signals
 * and computes nothing: apart from the lists taken from the enums and fixed captions, values that
 * depend on a trade are not set here.
 */
#include "ui/add_trade/trade_form_view.h"

#include "ui/theme/theme.h"
#include "ui/widgets/snack_bar.h"
#include "domain/trading/enums.h"
#include "ui/add_trade/choice_toggle.h"
#include "ui/theme/icons.h"
#include "ui/add_trade/form_field.h"
#include "ui/add_trade/preview_card.h"
#include "ui/add_trade/rating_row.h"
#include "ui/add_trade/screenshot_section.h"
#include "ui/add_trade/tag_section.h"
#include "ui/add_trade/take_profit_fields.h"
#include "ui/add_trade/time_row.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace pennaro {
namespace {

// Widest the content may get in each arrangement. Side by side, 1120 less the gap of 28 leaves 546
// for each column, close to the 560 of the single stacked column, so fields look much the same in
// both.
constexpr int kWideMax = 1120;
constexpr int kNarrowMax = 560;
constexpr int kColumnGap = 28;

// Installs the layout on owner, which then owns it. owner must not have a layout yet, as Qt
// refuses a second one.
QVBoxLayout* stack(QWidget* owner, int spacing)
{
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A caption above a drop-down, like the captions of the text fields.
QWidget* captioned(const QString& caption, QWidget* control, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* label = new QLabel(caption, box);
    label->setProperty("variant", QStringLiteral("fieldLabel"));
    // combo() returns a box without a parent; here the caption box becomes its owner, so the two
    // are shown, hidden and deleted together.
    control->setParent(box);
    control->setMinimumHeight(40);
    auto* column = stack(box, 4);
    column->addWidget(label);
    column->addWidget(control);
    return box;
}

// The result has no parent, so the caller has to pass it on to something that adopts it, as
// captioned does.
QComboBox* combo(const QString& objectName)
{
    auto* box = new QComboBox;
    box->setObjectName(objectName);
    box->setCursor(Qt::PointingHandCursor);
    return box;
}

// Puts two widgets in equal halves of a row. second may be null, which leaves one widget and room
// for placeQuantity to insert another. The row has no owner until the caller adds it to a layout.
// Top alignment keeps a field in place when its neighbour grows taller.
QHBoxLayout* pair(QWidget* first, QWidget* second)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(first, 1, Qt::AlignTop);
    if (second != nullptr)
        row->addWidget(second, 1, Qt::AlignTop);
    return row;
}

} // namespace

TradeFormView::TradeFormView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tradeForm"));
    _content = new QWidget(this);
    _content->setObjectName(QStringLiteral("formColumns"));
    leftColumn = new QWidget(_content);
    leftColumn->setObjectName(QStringLiteral("leftColumn"));
    rightColumn = new QWidget(_content);
    rightColumn->setObjectName(QStringLiteral("rightColumn"));
    // The direction given here is only a starting value; setWide changes it together with the
    // spacing and the width limit.
    _columns = new QBoxLayout(QBoxLayout::LeftToRight, _content);
    _columns->setContentsMargins(0, 0, 0, 0);
    _columns->addWidget(leftColumn, 1, Qt::AlignTop);
    _columns->addWidget(rightColumn, 1, Qt::AlignTop);
    auto* centre = new QHBoxLayout(this);
    centre->setContentsMargins(24, 20, 24, 32);
    centre->addStretch(1);
    // The factors 1, 100, 1 give the content almost all the width: of 1020 px it gets 1000. Once
    // it reaches its maximum width the two side stretches share the rest, which centres it: at
    // 1400 px a wide form takes 1120 and leaves 140 on each side.
    centre->addWidget(_content, 100);
    centre->addStretch(1);
    // The build steps parent their widgets to leftColumn and rightColumn, so both must exist by
    // now.
    buildLeft();
    buildRight();
    setWide(false);
}

// Creates the widgets first and adds them to the column at the end. The two groups executionBox
// and roundTripBox are both built whatever the kind of trade, and neither is hidden here.
void TradeFormView::buildLeft()
{
    QWidget* parent = leftColumn;
    fillsNote = new QLabel(parent);
    fillsNote->setObjectName(QStringLiteral("fillsNote"));
    fillsNote->setProperty("variant", QStringLiteral("muted"));
    fillsNote->setWordWrap(true);
    fillsNote->hide();
    // Left without entries, unlike the asset class and kind lists, which are filled from their
    // enums below.
    account = combo(QStringLiteral("accountCombo"));
    accountBox = captioned(QStringLiteral("帳戶"), account, parent);
    accountBox->setObjectName(QStringLiteral("accountBox"));

    // The asset class comes first: it decides which of the fields below are asked for at all.
    assetClass = combo(QStringLiteral("assetClassCombo"));
    // Only the label is stored with an item, so its index is the sole link back to the enum: it
    // equals the position in AssetClassX::values. Sorting the list or inserting an entry of
    // another sort would break that match.
    for (const AssetClass value : AssetClassX::values)
        assetClass->addItem(AssetClassX::label(value));
    QWidget* assetBox = captioned(QStringLiteral("資產類別"), assetClass, parent);

    pointValue = new LabeledField(QStringLiteral("每點價值"), QStringLiteral("pointValue"), parent);
    pointValue->setHelper(QStringLiteral("大台 200／小台 50／微台 10。輸入商品代號會自動帶入"));
    pointValue->setText(QStringLiteral("1"));

    roundTrip = new CheckRow(QStringLiteral("roundTripCheck"), parent);
    etf = new CheckRow(QStringLiteral("etfCheck"), parent);
    etf->setTexts(QStringLiteral("這是 ETF（證交稅 0.1%）"), {});

    symbol = new LabeledField(QStringLiteral("商品代碼"), QStringLiteral("symbol"), parent);
    symbol->setPlaceholder(QStringLiteral("例：2330 / TX / AAPL / BTC-USDT / XAUUSD"));

    strategyTags = new TagSection(
        QStringLiteral("策略標籤（可複選）"), Colors::accent, QStringLiteral("strategyTags"), parent);

    // The one number field shared by both groups. It is missing from the column list at the end
    // because it belongs inside a group's row; placeQuantity has to be called to give it a place
    // there.
    quantity = new LabeledField(QStringLiteral("數量"), QStringLiteral("quantity"), parent);

    executionBox = new QWidget(parent);
    executionBox->setObjectName(QStringLiteral("executionFields"));
    kind = combo(QStringLiteral("kindCombo"));
    // As with the asset class, the item index is the position in TradeKindX::values.
    for (const TradeKind value : TradeKindX::values)
        kind->addItem(TradeKindX::label(value));
    side = new ChoiceToggle(QStringLiteral("sideToggle"),
                            new ChoiceButton(SideX::label(Side::buy), Colors::profit, Icon::trendUp),
                            new ChoiceButton(SideX::label(Side::sell), Colors::loss, Icon::trendDown),
                            executionBox);
    executionDayTrade = new CheckRow(QStringLiteral("executionDayTrade"), executionBox);
    executionDayTrade->setTexts(QStringLiteral("當沖（證交稅減半）"), {});
    price = new LabeledField(QStringLiteral("單價"), QStringLiteral("price"), executionBox);
    auto* executionColumn = stack(executionBox, 12);
    executionColumn->addWidget(captioned(QStringLiteral("交易種類"), kind, executionBox));
    executionColumn->addWidget(side);
    executionColumn->addWidget(executionDayTrade);
    // Begins with the price alone at index 0. placeQuantity inserts the quantity in front of it,
    // and the row then reads quantity, price in equal halves.
    _executionNumbers = pair(price, nullptr);
    executionColumn->addLayout(_executionNumbers);

    roundTripBox = new QWidget(parent);
    roundTripBox->setObjectName(QStringLiteral("roundTripFields"));
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(6);
    // One button per status, named after its code and appended in order, so an index into
    // statusButtons is also a position in TradeStatusX::values.
    for (const TradeStatus status : TradeStatusX::values) {
        auto* button = new QPushButton(TradeStatusX::label(status), roundTripBox);
        button->setObjectName(QStringLiteral("status_") + TradeStatusX::code(status));
        button->setProperty("variant", QStringLiteral("segment"));
        button->setCheckable(true);
        // Qt does not uncheck the siblings, and a click toggles just the clicked button, even to
        // unchecked. Code that handles the click must set the checked state of the whole row to
        // keep exactly one chosen.
        button->setAutoExclusive(false);
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(38);
        statusRow->addWidget(button, 1);
        statusButtons.append(button);
    }
    direction = new ChoiceToggle(
        QStringLiteral("directionToggle"),
        new ChoiceButton(DirectionX::label(Direction::long_), Colors::profit, Icon::trendUp),
        new ChoiceButton(DirectionX::label(Direction::short_), Colors::loss, Icon::trendDown),
        roundTripBox);
    roundTripDayTrade = new CheckRow(QStringLiteral("roundTripDayTrade"), roundTripBox);
    roundTripDayTrade->setTexts(QStringLiteral("現股當沖（證交稅減半 0.15%）"),
                                QStringLiteral("波段不勾，賣出課 0.3%"));
    leverage = new LabeledField(QStringLiteral("槓桿（選填）"), QStringLiteral("leverage"), roundTripBox);
    entryPrice = new LabeledField(QStringLiteral("進場價"), QStringLiteral("entryPrice"), roundTripBox);
    exitPrice = new LabeledField(QStringLiteral("出場價"), QStringLiteral("exitPrice"), roundTripBox);
    auto* roundTripColumn = stack(roundTripBox, 12);
    roundTripColumn->addLayout(statusRow);
    roundTripColumn->addWidget(direction);
    roundTripColumn->addWidget(roundTripDayTrade);
    // The counterpart of _executionNumbers: leverage stands alone until placeQuantity puts the
    // quantity before it. The entry and exit prices have a row of their own that does not change.
    _roundTripNumbers = pair(leverage, nullptr);
    roundTripColumn->addLayout(_roundTripNumbers);
    roundTripColumn->addLayout(pair(entryPrice, exitPrice));

    stopLoss = new LabeledField(QStringLiteral("停損價 SL（選填）"), QStringLiteral("stopLoss"), parent);
    takeProfits = new TakeProfitFields(parent);
    riskReward = new RiskRewardPreview(parent);

    excursionBox = new QWidget(parent);
    excursionBox->setObjectName(QStringLiteral("excursionFields"));
    highestPrice = new LabeledField(
        QStringLiteral("進場後最高價（選填）"), QStringLiteral("highestPrice"), excursionBox);
    lowestPrice =
        new LabeledField(QStringLiteral("進場後最低價（選填）"), QStringLiteral("lowestPrice"), excursionBox);
    auto* excursionNote = new QLabel(
        QStringLiteral("填了這兩欄，統計頁就能算出「你平均吃到市場給你的幾成」與「停損是不是設太寬」。"
                       "不填不影響其他功能。"),
        excursionBox);
    excursionNote->setProperty("variant", QStringLiteral("muted"));
    excursionNote->setStyleSheet(QStringLiteral("font-size: 12px;"));
    excursionNote->setWordWrap(true);
    auto* excursionColumn = stack(excursionBox, 6);
    excursionColumn->addLayout(pair(highestPrice, lowestPrice));
    excursionColumn->addWidget(excursionNote);

    auto* column = stack(parent, 14);
    // The order of this list is the order on screen. The casts are needed because a braced list in
    // a range-for must have one element type. A hidden widget takes neither height nor spacing in
    // a box layout, so fields that do not apply leave no gap.
    for (QWidget* widget : {static_cast<QWidget*>(fillsNote),
                            accountBox,
                            assetBox,
                            static_cast<QWidget*>(pointValue),
                            static_cast<QWidget*>(roundTrip),
                            static_cast<QWidget*>(etf),
                            static_cast<QWidget*>(symbol),
                            static_cast<QWidget*>(strategyTags),
                            executionBox,
                            roundTripBox,
                            static_cast<QWidget*>(stopLoss),
                            static_cast<QWidget*>(takeProfits),
                            static_cast<QWidget*>(riskReward),
                            excursionBox})
        column->addWidget(widget);
    // The stretch takes up spare height, so the fields stay together at the top instead of
    // spreading out.
    column->addStretch(1);
}

// Builds the second column in the same way: widgets first, then the list that fixes their order.
// The two error labels start hidden and sit directly below what they refer to, the closing time
// and the save button.
void TradeFormView::buildRight()
{
    QWidget* parent = rightColumn;
    openedAt = new TimeRow(QStringLiteral("openedAtRow"), parent);
    closedAt = new TimeRow(QStringLiteral("closedAtRow"), parent);
    // Styled like the message under a text field.
    closedAtError = new QLabel(parent);
    closedAtError->setObjectName(QStringLiteral("closedAtError"));
    closedAtError->setProperty("variant", QStringLiteral("loss"));
    closedAtError->setStyleSheet(QStringLiteral("font-size: 12px;"));
    closedAtError->setWordWrap(true);
    closedAtError->hide();
    mistakeTags = new TagSection(
        QStringLiteral("錯誤標籤（覆盤用，可複選）"), Colors::loss, QStringLiteral("mistakeTags"), parent);
    rating = new RatingRow(parent);
    screenshots = new ScreenshotSection(parent);

    auto* noteBox = new QWidget(parent);
    auto* noteLabel = new QLabel(QStringLiteral("筆記（選填）"), noteBox);
    noteLabel->setProperty("variant", QStringLiteral("fieldLabel"));
    note = new QPlainTextEdit(noteBox);
    note->setObjectName(QStringLiteral("noteEdit"));
    // Otherwise Tab would be typed into the note, and the keyboard could not move on to the
    // controls after it.
    note->setTabChangesFocus(true);
    // Room for three lines in the current font plus 24 px for frame and margins: a line spacing of
    // 16 gives 72. Longer notes scroll. The height is worked out once, so a later font change does
    // not alter it.
    const int lineHeight = note->fontMetrics().lineSpacing();
    note->setFixedHeight(3 * lineHeight + 24);
    auto* noteColumn = stack(noteBox, 4);
    noteColumn->addWidget(noteLabel);
    noteColumn->addWidget(note);

    preview = new PreviewCard(parent);

    save = new QPushButton(parent);
    save->setObjectName(QStringLiteral("saveButton"));
    save->setProperty("variant", QStringLiteral("filled"));
    save->setIcon(makeIcon(Icon::save, Colors::onAccent, 20));
    save->setIconSize(QSize(20, 20));
    save->setMinimumHeight(50);
    save->setCursor(Qt::PointingHandCursor);
    // The tooltip only names the shortcut and does not create it, so the two have to be changed
    // together.
    save->setToolTip(QStringLiteral("儲存（Ctrl+S）"));
    keepClearOfSnackBar(save);
    QFont bold = save->font();
    bold.setWeight(QFont::DemiBold);
    save->setFont(bold);

    saveError = new QLabel(parent);
    saveError->setObjectName(QStringLiteral("saveError"));
    saveError->setProperty("variant", QStringLiteral("loss"));
    saveError->setWordWrap(true);
    // Lets the user select the error text in order to copy it.
    saveError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    saveError->hide();

    auto* column = stack(parent, 14);
    for (QWidget* widget : {static_cast<QWidget*>(openedAt),
                            static_cast<QWidget*>(closedAt),
                            static_cast<QWidget*>(closedAtError),
                            static_cast<QWidget*>(mistakeTags),
                            static_cast<QWidget*>(rating),
                            static_cast<QWidget*>(screenshots),
                            noteBox,
                            static_cast<QWidget*>(preview),
                            static_cast<QWidget*>(save),
                            static_cast<QWidget*>(saveError)})
        column->addWidget(widget);
    column->addStretch(1);
}

// Switches between side by side and stacked. Only the layout's settings change: the widgets keep
// their parents, so entered text and focus survive. A repeated call with the same value does
// nothing.
void TradeFormView::setWide(bool wide)
{
    if (wide == _wide)
        return;
    _wide = wide;
    _columns->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Stacked, the gap between the columns equals the 14 px between rows inside them, so the two
    // read as one continuous form.
    _columns->setSpacing(wide ? kColumnGap : 14);
    _content->setMaximumWidth(wide ? kWideMax : kNarrowMax);
}

// Moves the quantity field to the front of the row that belongs to the chosen group. Moving one
// field, not keeping two, means that what was typed survives a switch between the groups.
void TradeFormView::placeQuantity(bool roundTrip)
{
    QBoxLayout* target = roundTrip ? _roundTripNumbers : _executionNumbers;
    // insertWidget below always uses position 0, so index 0 means the field is already here;
    // indexOf gives -1 while it sits in the other row.
    if (target->indexOf(quantity) == 0)
        return;
    QWidget* owner = roundTrip ? roundTripBox : executionBox;
    // The group's box must be the parent, so that the field is hidden and shown with its group.
    // Reparenting also takes it out of the row it was in.
    quantity->setParent(owner);
    target->insertWidget(0, quantity, 1, Qt::AlignTop);
    // setParent hides a widget, so without this the field would be missing after the move.
    quantity->show();
}

} // namespace pennaro

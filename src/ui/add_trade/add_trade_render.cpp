// Drawing the trade entry form: every control is brought in line with the page's state, and the
// previews are computed again from the typed numbers.

#include "domain/trading/enums.h"
#include "ui/add_trade/add_trade_page.h"

#include "domain/money/number_input.h"
#include "domain/trading/trade_service.h"
#include "ui/add_trade/choice_toggle.h"
#include "ui/add_trade/entry_preview.h"
#include "ui/add_trade/form_field.h"
#include "ui/add_trade/preview_card.h"
#include "ui/add_trade/rating_row.h"
#include "ui/add_trade/screenshot_section.h"
#include "ui/add_trade/tag_section.h"
#include "ui/add_trade/take_profit_fields.h"
#include "ui/add_trade/time_row.h"
#include "ui/add_trade/trade_form_view.h"
#include "ui/widgets/tab_order.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QSignalBlocker>

#include <array>

namespace pennaro {

using entry::tryDec;

namespace {

const QString kTimeFormat = QStringLiteral("yyyy/MM/dd HH:mm");

// Both stock markets count alike here: they share the round trip wording and the share label, and
// neither has a leverage field.
bool isStock(AssetClass assetClass)
{
    return assetClass == AssetClass::stockTw || assetClass == AssetClass::stockUs;
}

// Gives the position of a value in its enum's list, which serves as the index in a combo box or
// toggle, so those controls must offer their choices in the order of the list. A value that is not
// in the list gives 0, the first choice.
template <class Enum, std::size_t N>
int indexIn(const std::array<Enum, N>& values, Enum value)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (values[i] == value)
            return static_cast<int>(i);
    }
    return 0;
}

} // namespace

void AddTradePage::render()
{
    const State& s = *_state;
    TradeFormView* f = _form;
    const bool stockTw = s._assetClass == AssetClass::stockTw;
    const bool futures = s._assetClass == AssetClass::twFutures;
    const bool closed = s._status == TradeStatus::closed;

    _title->setText(entry::pageTitle(_editing.has_value(), s._intraday, s._assetClass));

    QStringList accountNames;
    for (const Account& account : s._accounts)
        accountNames << account.name + QStringLiteral("（") + account.currency + QStringLiteral("）");
    QStringList shownNames;
    for (int i = 0; i < f->account->count(); ++i)
        shownNames << f->account->itemText(i);
    {
        const QSignalBlocker block(f->account);
        if (shownNames != accountNames) {
            f->account->clear();
            f->account->addItems(accountNames);
        }
        int selected = 0;
        for (int i = 0; i < s._accounts.size(); ++i) {
            if (s._accounts.at(i).id == s._accountId)
                selected = i;
        }
        f->account->setCurrentIndex(s._accounts.isEmpty() ? -1 : selected);
    }
    f->accountBox->setVisible(s._accounts.size() > 1);

    f->pointValue->setVisible(futures);
    {
        const QSignalBlocker block(f->assetClass);
        f->assetClass->setCurrentIndex(indexIn(AssetClassX::values, s._assetClass));
    }
    if (isStock(s._assetClass)) {
        f->roundTrip->setTexts(
            QStringLiteral("一趟進出（當沖／波段，一次填進出場）"),
            QStringLiteral("勾選＝進出場一次填完，自動算損益進統計。不勾選＝單筆買賣（只記現金流）"));
    } else {
        f->roundTrip->setTexts(QStringLiteral("日內單（合約／當沖，一次填進出場）"),
                               QStringLiteral("不勾選＝現貨買賣單"));
    }
    f->roundTrip->setChecked(s._intraday);
    f->etf->setVisible(stockTw);
    f->etf->setChecked(s._isEtf);
    f->strategyTags->setTags(s._strategyOptions, s._strategyTags);

    f->placeQuantity(s._intraday);
    f->executionBox->setVisible(!s._intraday);
    f->roundTripBox->setVisible(s._intraday);
    {
        const QSignalBlocker block(f->kind);
        f->kind->setCurrentIndex(indexIn(TradeKindX::values, s._kind));
    }
    f->side->setCurrent(indexIn(SideX::values, s._side));
    f->executionDayTrade->setVisible(stockTw && s._kind == TradeKind::trade);
    f->executionDayTrade->setChecked(s._dayTrade);
    for (int i = 0; i < f->statusButtons.size(); ++i)
        f->statusButtons.at(i)->setChecked(TradeStatusX::values[i] == s._status);
    f->direction->setCurrent(indexIn(DirectionX::values, s._direction));
    f->roundTripDayTrade->setVisible(stockTw);
    // A closed trip out on its entry's day is a day trade whatever the box said: it shows so and
    // cannot be unticked until an exit time on a later day makes it a swing trade.
    const bool sameDayClose =
        stockTw && closed && isDayTradeRoundTrip(s._assetClass, false, s._openedAt, s._closedAt);
    f->roundTripDayTrade->setChecked(s._dayTrade || sameDayClose);
    f->roundTripDayTrade->setTexts(QStringLiteral("現股當沖（證交稅減半 0.15%）"),
                                   sameDayClose
                                       ? QStringLiteral("進出場在同一天，自動以當沖計稅；波段單請填出場時間")
                                       : QStringLiteral("波段不勾，賣出課 0.3%"));
    f->quantity->setLabel(!s._intraday             ? QStringLiteral("數量")
                          : isStock(s._assetClass) ? QStringLiteral("股數")
                                                   : QStringLiteral("數量 / 口數"));
    f->leverage->setVisible(!isStock(s._assetClass));
    f->entryPrice->setLabel(s._status == TradeStatus::pending ? QStringLiteral("計畫進場價")
                                                              : QStringLiteral("進場價"));
    f->exitPrice->setVisible(closed);
    f->excursionBox->setVisible(s._intraday && closed);

    f->openedAt->setTexts(s._intraday ? QStringLiteral("進場時間") : QStringLiteral("成交時間"),
                          s._openedAt.toString(kTimeFormat),
                          false);
    f->closedAt->setVisible(s._intraday && closed);
    if (s._closedAt) {
        f->closedAt->setTexts(QStringLiteral("出場時間（選填）"), s._closedAt->toString(kTimeFormat), false);
    } else {
        f->closedAt->setTexts(QStringLiteral("出場時間（選填）"),
                              QStringLiteral("未填＝與進場同日（當沖）。波段單請填，損益會記在出場那天"),
                              true);
    }
    f->closedAt->setClearable(s._closedAt.has_value(), QStringLiteral("清除（改回與進場同日）"));
    f->closedAtError->setText(s._closedAtError);
    f->closedAtError->setVisible(s._intraday && closed && !s._closedAtError.isEmpty());
    f->mistakeTags->setTags(s._mistakeOptions, s._mistakeTags);
    f->rating->setRating(s._rating);
    f->screenshots->setPaths(s._imagePaths);

    // A trade built from fills shows its figures as they came: only the trader's columns are edited.
    const bool fromFills = s._fillCount > 0;
    f->fillsNote->setVisible(fromFills);
    if (fromFills) {
        f->fillsNote->setText(QStringLiteral("由 ") + QString::number(s._fillCount) +
                              QStringLiteral(" 筆成交組成，價格與數量來自成交明細"));
    }
    for (QWidget* control : std::initializer_list<QWidget*>{f->account,
                                                            f->assetClass,
                                                            f->roundTrip,
                                                            f->etf,
                                                            f->kind,
                                                            f->side,
                                                            f->executionDayTrade,
                                                            f->direction,
                                                            f->roundTripDayTrade,
                                                            f->openedAt,
                                                            f->closedAt}) {
        control->setEnabled(!fromFills && (control != f->roundTripDayTrade || !sameDayClose));
    }
    for (QPushButton* button : f->statusButtons)
        button->setEnabled(!fromFills);
    for (LabeledField* field :
         {f->symbol, f->pointValue, f->quantity, f->price, f->entryPrice, f->exitPrice, f->leverage}) {
        // Greyed like the other fixed controls, so that the trader sees at once what stays as it is.
        field->edit()->setEnabled(!fromFills);
    }

    renderPreviews();

    f->save->setEnabled(!s._saving);
    f->save->setText(s._saving  ? QStringLiteral("儲存中…")
                     : _editing ? QStringLiteral("更新交易")
                                : QStringLiteral("儲存交易"));
    f->saveError->setText(s._saveError);
    f->saveError->setVisible(!s._saveError.isEmpty());

    // Fields move between the modes' boxes and targets come and go: Tab follows the layout again.
    QList<QWidget*> stops{_back};
    stops << tabStopsInLayoutOrder(f);
    chainTabStops(stops, _tabChain);
}

// The multiplier for the risk and reward rows: a typed 50 gives 50, while 0 or -5 gives 1.
Decimal AddTradePage::_pointValue() const
{
    // Only a Taiwan futures contract has one; a value that is not yet a positive number counts as 1.
    if (_state->_assetClass == AssetClass::twFutures) {
        const std::optional<Decimal> value = tryDec(_form->pointValue->text());
        if (value && value->sign() > 0)
            return *value;
    }
    return Decimal::fromInt(1);
}

void AddTradePage::renderPreviews()
{
    const State& s = *_state;
    TradeFormView* f = _form;
    const bool stockTw = s._assetClass == AssetClass::stockTw;
    // A field typed but not valid for the save (a quantity not above 0, a negative price, a point
    // value not above 0) hides every preview row that depends on it, rather than previewing an amount
    // that can never be saved. A blank field is no value, as before.
    const auto typed = [](const LabeledField* field) {
        return !normalizedNumberInput(field->text()).isEmpty();
    };
    const auto valid = [&](const LabeledField* field, int minSign) {
        const std::optional<Decimal> value = tryDec(field->text());
        return !typed(field) || (value && value->sign() >= minSign);
    };
    const std::optional<Decimal> quantity = tryDec(f->quantity->text());
    const bool quantityValid = valid(f->quantity, 1);
    const bool pointValueValid = s._assetClass != AssetClass::twFutures || valid(f->pointValue, 1);
    // Room for the most each preview can show in this mode (a round trip's result needs its exit),
    // so that lines coming and going with the typing move no field and not the save button.
    const bool closedRoundTrip = s._intraday && s._status == TradeStatus::closed;
    f->preview->setRoom(!s._intraday ? 2 : closedRoundTrip ? 4 : 0);
    f->riskReward->setRoom(s._intraday ? 1 + f->takeProfits->count() : 0);

    if (!s._intraday) {
        f->riskReward->setRows({});
        if (!quantityValid || !valid(f->price, 0)) {
            f->preview->showNothing();
            return;
        }
        entry::ExecutionPreviewInput input;
        input.assetClass = s._assetClass;
        input.quantity = quantity;
        input.price = tryDec(f->price->text());
        input.isEtf = stockTw && s._isEtf;
        input.kind = s._kind;
        input.side = s._side;
        input.dayTrade = s._dayTrade;
        std::optional<FeeTax> cost = entry::executionPreview(input, s._taxCalc);
        // An edit that leaves the costs' inputs alone saves the stored amounts: show those.
        if (const std::optional<KeptCosts> kept = _keptCosts(); kept && cost)
            cost = kept->cost;
        if (cost)
            f->preview->showExecution(s._quoteCurrency, *cost);
        else
            f->preview->showNothing();
        return;
    }

    const std::optional<Decimal> entryPrice = tryDec(f->entryPrice->text());
    std::vector<Decimal> targets;
    for (const QString& text : f->takeProfits->texts()) {
        if (const auto target = tryDec(text))
            targets.push_back(*target);
    }
    const bool entryValid = valid(f->entryPrice, 0);
    if (entryValid && quantityValid && (pointValueValid || !quantity)) {
        f->riskReward->setRows(entry::riskRewardRows(
            entryPrice, tryDec(f->stopLoss->text()), quantity, targets, s._quoteCurrency, _pointValue()));
    } else {
        f->riskReward->setRows({});
    }
    if (!entryValid || !quantityValid || !pointValueValid || !valid(f->exitPrice, 0)) {
        f->preview->showNothing();
        return;
    }

    entry::RoundTripPreviewInput input;
    input.assetClass = s._assetClass;
    input.direction = s._direction;
    input.quantity = quantity;
    input.entryPrice = entryPrice;
    input.exitPrice = tryDec(f->exitPrice->text());
    input.pointValue = tryDec(f->pointValue->text());
    input.dayTrade = stockTw && s._dayTrade;
    input.isEtf = stockTw && s._isEtf;
    input.openedAt = s._openedAt;
    input.closedAt = s._closedAt;
    std::optional<entry::RoundTripPreview> preview = entry::roundTripPreview(input, s._taxCalc);
    if (const std::optional<KeptCosts> kept = _keptCosts(); kept && preview) {
        preview->fee = kept->cost.fee;
        preview->tax = kept->cost.tax;
        preview->net = kept->realizedPnl.value_or(preview->gross - preview->fee - preview->tax);
    }
    if (preview)
        f->preview->showRoundTrip(s._quoteCurrency, s._assetClass, *preview);
    else
        f->preview->showNothing();
}

} // namespace pennaro

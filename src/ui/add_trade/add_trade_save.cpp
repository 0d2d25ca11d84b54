// The save of the trade entry form: validation, exchange rates (fetched or confirmed by hand), the row
// built by the trade construction rules, and its one write.

#include "ui/widgets/page_stack.h"
#include "ui/widgets/snack_bar.h"
#include "data/app_database.h"
#include "data/storage_errors.h"
#include "domain/money/number_input.h"
#include "domain/trading/trade_service.h"
#include "services/fx_service.h"
#include "ui/add_trade/add_trade_page.h"
#include "ui/add_trade/entry_row.h"
#include "ui/add_trade/fallback_rate_dialog.h"
#include "ui/add_trade/form_field.h"
#include "ui/add_trade/recompute_costs_dialog.h"
#include "ui/add_trade/take_profit_fields.h"
#include "ui/add_trade/time_row.h"
#include "ui/add_trade/trade_form_view.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>

#include <exception>

namespace pennaro {

using entry::tryDec;

bool AddTradePage::_validate()
{
    State& s = *_state;
    TradeFormView* f = _form;
    QList<LabeledField*> checked;
    QWidget* firstInvalid = nullptr;
    const auto mark = [&](LabeledField* field, bool valid, const QString& message) {
        checked << field;
        field->setError(valid ? QString() : message);
        if (!valid && firstInvalid == nullptr)
            firstInvalid = field;
    };
    const QString notANumber = QStringLiteral("請輸入有效數字");
    // A quantity or price past 10^12 is a slip of the keyboard, and its amount would fit no screen.
    const QString tooLarge = QStringLiteral("數值過大");
    // Present: a number, or the message that says why not. Absent: only an optional field may be.
    const auto requireNumber = [&](LabeledField* field, const auto& rule, const QString& broken) {
        const std::optional<Decimal> value = tryDec(field->text());
        if (!value)
            mark(field, false, notANumber);
        else if (exceedsTypedLimit(*value))
            mark(field, false, tooLarge);
        else
            mark(field, rule(*value), broken);
    };
    const auto positive = [](const Decimal& value) { return value.sign() > 0; };
    const auto notNegative = [](const Decimal& value) { return value.sign() >= 0; };
    const QString negativePrice = QStringLiteral("價格不可為負數");
    const auto optionalNumber = [&](LabeledField* field) {
        if (field->text().trimmed().isEmpty()) {
            mark(field, true, {});
            return;
        }
        const std::optional<Decimal> value = tryDec(field->text());
        mark(field, value && !exceedsTypedLimit(*value), value ? tooLarge : notANumber);
    };

    if (s._assetClass == AssetClass::twFutures) {
        const std::optional<Decimal> pointValue = tryDec(f->pointValue->text());
        if (pointValue && exceedsTypedLimit(*pointValue))
            mark(f->pointValue, false, tooLarge);
        else
            mark(f->pointValue,
                 pointValue && pointValue->sign() > 0,
                 QStringLiteral("請輸入大於 0 的每點價值"));
    }
    mark(f->symbol, !f->symbol->text().trimmed().isEmpty(), QStringLiteral("請輸入商品代碼"));
    requireNumber(f->quantity, positive, QStringLiteral("數量必須大於 0"));
    if (!s._intraday) {
        requireNumber(f->price, notNegative, negativePrice);
    } else {
        requireNumber(f->entryPrice, notNegative, negativePrice);
        if (s._status == TradeStatus::closed)
            requireNumber(f->exitPrice, notNegative, negativePrice);
    }
    // Optional prices: left blank they are no value, but typed they must be numbers, or they would
    // be dropped without a word.
    optionalNumber(f->stopLoss);
    for (int i = 0; i < f->takeProfits->count(); ++i)
        optionalNumber(f->takeProfits->field(i));
    // The prices after entry, shown for a closed round trip, are kept as typed; only a number too
    // large is refused.
    if (s._intraday && s._status == TradeStatus::closed) {
        for (LabeledField* field : {f->highestPrice, f->lowestPrice}) {
            const std::optional<Decimal> value = tryDec(field->text());
            mark(field, !value || !exceedsTypedLimit(*value), tooLarge);
        }
    }
    // A message left on a field that is no longer asked for would block nothing but confuse.
    for (LabeledField* field :
         {f->pointValue, f->price, f->entryPrice, f->exitPrice, f->highestPrice, f->lowestPrice}) {
        if (!checked.contains(field))
            field->setError({});
    }
    const bool exitBeforeEntry =
        s._intraday && s._status == TradeStatus::closed && s._closedAt && *s._closedAt < s._openedAt;
    s._closedAtError = exitBeforeEntry ? QStringLiteral("出場時間不可早於進場時間") : QString();
    if (exitBeforeEntry && firstInvalid == nullptr)
        firstInvalid = f->closedAt;
    if (firstInvalid != nullptr) {
        if (auto* scroll = qobject_cast<QScrollArea*>(_form->parentWidget()->parentWidget()))
            scroll->ensureWidgetVisible(firstInvalid, 40, 80);
        if (auto* field = qobject_cast<LabeledField*>(firstInvalid))
            field->edit()->setFocus();
        else
            firstInvalid->setFocus();
    }
    return firstInvalid == nullptr;
}

void AddTradePage::_save()
{
    State& s = *_state;
    if (s._saving || _awaitingRates)
        return;
    s._saveError.clear();
    if (!_validate()) {
        render();
        return;
    }
    if (s._fillCount > 0 && _editing) {
        // Its figures are its fills': no rates to ask, no costs to settle.
        s._saving = true;
        render();
        _write(_annotationRow());
        return;
    }
    if (s._fxToTwd && s._fxToUsd) {
        _saveWithRates(entry::Rates{*s._fxToTwd, *s._fxToUsd});
        return;
    }
    _awaitingRates = true;
    render();
    const QString currency = s._quoteCurrency;
    _fx.ratesFor(currency).then(this, [this, currency](const std::optional<FxSnapshot>& rates) {
        _awaitingRates = false;
        if (currency != _state->_quoteCurrency) {
            // The asset class changed while the rates were asked for: start over for the new currency.
            _save();
            return;
        }
        _saveWithRates(rates ? std::optional(entry::Rates{rates->toTwd, rates->toUsd}) : std::nullopt);
    });
}

void AddTradePage::_saveWithRates(std::optional<entry::Rates> rates)
{
    State& s = *_state;
    // A Taiwan-dollar amount is its own TWD value; only its USD view needs a rate, and the fixed
    // one serves there without asking (as the import does), leaving the note as typed.
    if (!rates && s._quoteCurrency == QLatin1String("TWD"))
        rates = entry::fallbackFx(s._quoteCurrency);
    if (!rates) {
        const QPointer<AddTradePage> guard(this);
        rates = confirmFallbackFx(this, s._quoteCurrency, entry::fallbackFx(s._quoteCurrency));
        if (!guard)
            return;
        if (!rates) {
            s._saving = false;
            render();
            return;
        }
        s._usedFallbackFx = true;
    }
    // The form stayed editable while the rates were asked for: check it again before building.
    const std::optional<entry::EntryValues> values = _gather();
    if (!values) {
        render();
        return;
    }
    TradesCompanion row = entry::buildEntryRow(*values, *rates, s._taxCalc);
    if (_editing) {
        const QPointer<AddTradePage> guard(this);
        const bool proceed = _settleStoredCosts(row, *values);
        if (!guard)
            return;
        if (!proceed) {
            render();
            return;
        }
        row = keepImportedIdentity(row, *_editing);
    }
    s._saving = true;
    render();
    _write(row);
}

bool AddTradePage::_settleStoredCosts(TradesCompanion& row, const entry::EntryValues& values)
{
    const Trade& stored = *_editing;
    // An open position or a pending order has no costs until it is closed.
    if (values.roundTrip && values.status != TradeStatus::closed)
        return true;
    if (_costSnapshot() == _openedCosts) {
        row = keepStoredCosts(row, stored); // the texts as stored, readable or not
        return true;
    }
    if (costsComputedByProgram(stored, _state->_taxCalc))
        return true;
    const std::optional<Decimal> fee = stored.fee.decimal();
    const std::optional<Decimal> tax = stored.tax.decimal();
    if (!fee || !tax)
        return true; // unreadable stored amounts: the settings' figures replace them
    const FeeTax recomputed{*Decimal::parse(QStringView(row.fee.value())),
                            *Decimal::parse(QStringView(row.tax.value()))};
    switch (askRecomputeCosts(this, FeeTax{*fee, *tax}, recomputed, _state->_quoteCurrency)) {
    case CostsAnswer::recompute:
        return true;
    case CostsAnswer::keep:
        row = withStoredCosts(row, stored);
        return true;
    case CostsAnswer::cancel:
        break;
    }
    return false;
}

// Turns the form into plain values, or gives none if it does not pass. The check comes first
// because the required numbers below are dereferenced without a test of their own; a new required
// field therefore needs its rule in _validate too.
std::optional<entry::EntryValues> AddTradePage::_gather()
{
    if (!_validate())
        return std::nullopt;
    const State& s = *_state;
    TradeFormView* f = _form;
    const bool stockTw = s._assetClass == AssetClass::stockTw;
    const auto trimmedOrNone = [](const QString& text) -> std::optional<QString> {
        const QString trimmed = text.trimmed();
        return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
    };

    entry::EntryValues v;
    v.assetClass = s._assetClass;
    v.roundTrip = s._intraday;
    v.kind = s._kind;
    v.side = s._side;
    v.status = s._status;
    v.direction = s._direction;
    v.symbol = f->symbol->text().trimmed();
    v.quantity = *tryDec(f->quantity->text());
    if (s._intraday) {
        v.entryPrice = *tryDec(f->entryPrice->text());
        // An exit price typed before the status was changed away from closed is left out.
        if (s._status == TradeStatus::closed)
            v.exitPrice = tryDec(f->exitPrice->text());
        v.leverage = tryDec(f->leverage->text());
    } else {
        v.price = *tryDec(f->price->text());
    }
    if (s._assetClass == AssetClass::twFutures)
        v.pointValue = tryDec(f->pointValue->text());
    v.quoteCurrency = s._quoteCurrency;
    v.openedAt = s._openedAt;
    v.closedAt = s._closedAt;
    v.dayTrade = stockTw && s._dayTrade;
    v.isEtf = stockTw && s._isEtf;
    v.stopLoss = tryDec(f->stopLoss->text());
    // Blank targets are skipped and the others keep their order: 110, blank, 120 gives two
    // targets.
    for (const QString& text : f->takeProfits->texts()) {
        if (const auto target = tryDec(text))
            v.takeProfits.push_back(*target);
    }
    // A rating of 0 means none was given, and it is stored as no value rather than as zero.
    if (s._rating > 0)
        v.rating = s._rating;
    v.strategyTags = s._strategyTags;
    v.mistakeTags = s._mistakeTags;
    v.imagePaths = s._imagePaths;
    v.note = entry::noteToStore(f->note->toPlainText(), s._usedFallbackFx);
    v.accountId = s._accountId;
    // These two stay text: they are trimmed, and a blank one becomes no value.
    v.mfePrice = trimmedOrNone(f->highestPrice->text());
    v.maePrice = trimmedOrNone(f->lowestPrice->text());
    return v;
}

TradesCompanion AddTradePage::_annotationRow() const
{
    const State& s = *_state;
    TradeFormView* f = _form;
    const auto trimmedOrNone = [](const QString& text) -> OptText {
        const QString trimmed = text.trimmed();
        return trimmed.isEmpty() ? OptText() : OptText(trimmed);
    };
    std::vector<Decimal> targets;
    for (const QString& text : f->takeProfits->texts()) {
        if (const auto target = tryDec(text))
            targets.push_back(*target);
    }
    const std::optional<Decimal> stop = tryDec(f->stopLoss->text());
    TradesCompanion row;
    row.rating = s._rating > 0 ? OptInt(s._rating) : OptInt();
    row.strategyTag = encodeStrategyTags(s._strategyTags);
    row.mistakeTags = encodeMistakeTags(s._mistakeTags);
    row.imagePath = encodeImagePaths(s._imagePaths);
    row.note = entry::noteToStore(f->note->toPlainText(), s._usedFallbackFx);
    row.stopLoss = stop ? OptText(stop->toString()) : OptText();
    row.takeProfit = encodeTakeProfits(targets);
    row.mfePrice = trimmedOrNone(f->highestPrice->text());
    row.maePrice = trimmedOrNone(f->lowestPrice->text());
    return row;
}

void AddTradePage::_write(const TradesCompanion& row)
{
    const auto done = [this] {
        emit saved();
        if (PageStack* stack = PageStack::of(this))
            stack->popPage();
        else
            close();
    };
    const auto failed = [this](const std::exception& error) {
        // A busy journal or a full disk is said as it is: the trader can do something about it.
        if (dynamic_cast<const StorageError*>(&error))
            _saveFailed(QString::fromUtf8(error.what()), true);
        else
            _saveFailed(QString::fromUtf8(error.what()));
    };
    const auto failedUnknown = [this] { _saveFailed(QStringLiteral("未知錯誤")); };
    if (_editing) {
        _db.updateTrade(_editing->id, row)
            .then(this,
                  [this, done](int changed) {
                      // Nothing matched: the trade was deleted while the form was open.
                      if (changed == 0)
                          _saveFailed(QStringLiteral("找不到這筆交易，可能已被刪除"));
                      else
                          done();
                  })
            .onFailed(this, failed)
            .onFailed(this, failedUnknown);
    } else {
        _db.insertTrade(row)
            .then(this, [done](std::int64_t) { done(); })
            .onFailed(this, failed)
            .onFailed(this, failedUnknown);
    }
}

void AddTradePage::_saveFailed(const QString& reason, bool storage)
{
    State& s = *_state;
    s._saving = false;
    s._saveError = storage ? reason : QStringLiteral("儲存失敗，這筆交易沒有寫入：") + reason;
    render();
    showSnackBar(this, storage ? reason : QStringLiteral("儲存失敗，這筆交易沒有寫入"), 4000);
}

} // namespace pennaro

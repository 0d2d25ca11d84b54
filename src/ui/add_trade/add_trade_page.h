#pragma once

#include "domain/money/decimal.h"
#include "domain/trading/enums.h"
#include "domain/trading/records.h"
#include "domain/trading/tax_calculator.h"
#include "ui/add_trade/entry_rules.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

class QLabel;
class QToolButton;

namespace pennaro {

class AppDatabase;
class FxService;
class LabeledField;
class TradeFormView;

namespace entry {
struct EntryValues;
}

// The full-page form on which the user records a new trade or edits a stored one, either as one
// execution (a buy, a sell or a payment) or as a whole round trip. It previews costs and results as
// the user types, keeps the trade's exchange rates (fetched, or confirmed by hand when the rate
// service cannot be reached) and writes the row built by the trade construction rules.
class AddTradePage final : public QWidget
{
    Q_OBJECT

public:
    AddTradePage(AppDatabase& db, FxService& fx, std::optional<Trade> editing,
                 std::optional<std::int64_t> preferredAccount, QWidget* parent = nullptr);
    ~AddTradePage() override;

signals:
    // The trade has been written; the page closes itself right after.
    void saved();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct State {
        TaxCalculator _taxCalc;
        AssetClass _assetClass = AssetClass::stockTw;
        std::int64_t _accountId = 1;
        QList<Account> _accounts;
        QList<Instrument> _instruments;
        Side _side = Side::buy;
        Direction _direction = Direction::long_;
        TradeStatus _status = TradeStatus::closed;
        TradeKind _kind = TradeKind::trade;
        bool _dayTrade = false;
        bool _intraday = false;
        bool _isEtf = false;
        int _rating = 0;
        QStringList _imagePaths;
        QDateTime _openedAt;
        std::optional<QDateTime> _closedAt;
        QString _quoteCurrency = QStringLiteral("TWD");
        std::optional<Decimal> _fxToTwd;
        std::optional<Decimal> _fxToUsd;
        QStringList _strategyOptions;
        QStringList _mistakeOptions;
        QStringList _strategyTags; // in the order chosen
        QStringList _mistakeTags;
        bool _saving = false;
        bool _usedFallbackFx = false;
        // The edited trade is built from this many fills: its figures are theirs, only the trader's
        // own columns are edited.
        int _fillCount = 0;
        QString _saveError;     // why the last write failed, shown under the save button
        QString _closedAtError; // an exit time before the entry time, shown under the exit time
    };

    void connectForm();
    void render();
    void renderPreviews();
    // Money per point of price of one contract: the typed point value of a futures trade, else 1.
    Decimal _pointValue() const;

    void _fetchFx();
    void _loadTags();
    void _loadFees();
    void _loadAccounts();
    void _prefill(const Trade& trade);
    void _offerChosenTags();

    void _onAssetClassChanged(int index);
    void _onIntradayToggled(bool on);
    void _onSymbolChanged();
    void _pickDateTime();
    void _pickClosedAt();
    void _toggleTag(bool strategy, const QString& tag);
    void _addCustomTag(bool strategy);

    void _save();
    // Back arrow and Esc: closes the form, after asking when it holds changes not yet saved.
    void _leave();
    // Everything the user can change on the form, to compare with what it held when it opened.
    QStringList _formSnapshot() const;
    bool _hasUnsavedChanges() const { return _formSnapshot() != _openedSnapshot; }
    // What the fee and tax of the form depend on: asset class, mode, kind, side or direction, status,
    // quantity, prices, point value and the ETF and day-trade flags (the latter as the exit day decides).
    QStringList _costSnapshot() const;
    // The stored fee and tax (and a round trip's stored result) while an edit leaves every cost input
    // as it was: what the save keeps and the preview shows. None for a new trade, an open position,
    // after a change, or when the stored amounts are not decimals.
    struct KeptCosts {
        FeeTax cost;
        std::optional<Decimal> realizedPnl;
    };
    std::optional<KeptCosts> _keptCosts() const;
    void _saveWithRates(std::optional<entry::Rates> rates);
    // An edit keeps the stored fee and tax when nothing they depend on changed; otherwise it takes the
    // settings' figures when the stored ones were the program's own, and asks when they were not.
    // False when the user cancelled the question: nothing is to be written.
    bool _settleStoredCosts(TradesCompanion& row, const entry::EntryValues& values);
    void _write(const TradesCompanion& row);
    // The columns the trader writes on a trade built from fills; its figures stay its fills'.
    TradesCompanion _annotationRow() const;
    // `storage`: the reason is a busy journal or a full disk, shown as it is.
    void _saveFailed(const QString& reason, bool storage = false);
    bool _validate();
    std::optional<entry::EntryValues> _gather();

    AppDatabase& _db;
    FxService& _fx;
    const std::optional<Trade> _editing;
    const std::optional<std::int64_t> _preferredAccount;
    std::unique_ptr<State> _state;
    bool _awaitingRates = false;        // a save waits for the rate service; further presses are ignored
    QStringList _openedSnapshot;        // the form as it opened (a stored trade, or an empty form)
    QStringList _openedCosts;           // the cost inputs as the form opened
    QList<QPointer<QWidget>> _tabChain; // the tab order last applied

    QLabel* _title;
    QToolButton* _back;
    TradeFormView* _form;
};

} // namespace pennaro

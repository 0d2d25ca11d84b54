#pragma once

#include "data/latest_task.h"
#include "domain/analytics/trade_search.h"
#include "domain/trading/trade_snapshot.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;

namespace pennaro {

class AppDatabase;
class FxService;
class SearchResultsModel;
class TagChip;

// "搜尋交易": finds trades by symbol, note and tags, narrowed by asset class and a recent time window,
// and sums the result of the closed ones. A result opens the trade in the trade entry screen. The
// list follows the trades table live.
class SearchPage final : public QWidget
{
    Q_OBJECT

public:
    // displayCurrency: "USD", anything else is TWD. selectedAccount: "all" or one account id.
    SearchPage(AppDatabase& db, FxService& fx, QString displayCurrency, QString selectedAccount,
               QWidget* parent = nullptr);
    ~SearchPage() override;

    // Takes a delivery of the trades: prepares it for searching off the interface thread, then
    // filters again; a delivery overtaken by a newer one is dropped.
    void applyTrades(const TradeSnapshotPtr& snapshot);
    // True once no delivery is still being prepared.
    bool isUpToDate() const { return !_prepare.busy(); }

    QLineEdit* queryField() const { return _queryCtrl; }
    QListView* resultList() const { return _list; }
    const SearchResultsModel* results() const { return _model; }
    QString countText() const;
    QString totalText() const;
    QList<TagChip*> chips() const;

private:
    struct State {
        std::optional<QString> _assetFilter; // the asset class code to keep; none for all
        int _days = 0;                       // 0: all time
    };

    void _watchTrades();
    void _filter();
    void _setAssetFilter(const std::optional<QString>& code);
    void _setDays(int days);
    void _openTrade(int row);
    void rebuild();

    QWidget* _searchField();
    QWidget* _chipRow();
    QWidget* _resultHeader();

    AppDatabase& _db;
    FxService& _fx;
    const QString _displayCurrency;
    const QString _selectedAccount;
    State _s;
    std::shared_ptr<const TradeSearchIndex> _index;
    LatestTask<std::shared_ptr<const TradeSearchIndex>> _prepare{this};
    TradeSearchResult _result;

    QLineEdit* _queryCtrl = nullptr;
    QAction* _clear = nullptr;
    QButtonGroup* _assetChips = nullptr;
    QButtonGroup* _timeChips = nullptr;
    QStackedWidget* _body = nullptr;
    QWidget* _found = nullptr;
    QLabel* _none = nullptr;
    QLabel* _count = nullptr;
    QLabel* _total = nullptr;
    QListView* _list = nullptr;
    SearchResultsModel* _model = nullptr;
};

} // namespace pennaro

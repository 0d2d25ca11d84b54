#pragma once

#include "domain/trading/records.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace pennaro {

class AccountCard;
class AppDatabase;

// "帳戶管理": the trading accounts, each with its own starting capital and currency, and the ways to
// add, edit and delete them. The list follows the accounts table live.
class AccountsPage final : public QWidget
{
    Q_OBJECT

public:
    explicit AccountsPage(AppDatabase& db, QWidget* parent = nullptr);

    QList<AccountCard*> cards() const;
    QPushButton* addButton() const { return _add; }

private:
    struct State {
        QList<Account> _accounts; // as watchAccounts last delivered them
        bool _loaded = false;
        std::optional<std::int64_t> _selected; // the card that had the focus, kept across redraws
    };

    void _edit(const std::optional<Account>& existing);
    void _delete(const Account& account);
    void _confirmDelete(const Account& account, std::int64_t tradeCount);
    void _applyAccounts(const QList<Account>& accounts);
    void _showFailure(const QString& prefix, const std::exception& error);
    void rebuild();

    AppDatabase& _db;
    State _s;
    QPushButton* _add = nullptr;
    QWidget* _list = nullptr;
    QVBoxLayout* _cards = nullptr;
    QLabel* _empty = nullptr;
};

} // namespace pennaro

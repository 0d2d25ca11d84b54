/*
 * Shows the accounts as a column of cards and runs the dialogs that add, edit and delete them. The
 * accounts watch is the source of the list: each delivery replaces the copy in _s and rebuilds the
 * cards, so a successful write changes nothing here itself and waits for the next delivery.
 * Failures end in a snack bar. Code that follows a dialog first checks that the page still exists,
 * because the dialog runs an event loop in which the page can be destroyed.
 */
#include "ui/accounts/accounts_page.h"

#include "data/storage_errors.h"
#include "data/app_database.h"
#include "ui/accounts/account_card.h"
#include "ui/accounts/account_dialog.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"
#include "ui/widgets/page_bar.h"
#include "ui/widgets/pointing_cursor.h"
#include "ui/widgets/snack_bar.h"
#include "ui/widgets/themed_dialog.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pennaro {
namespace {

constexpr int kColumnWidth = 720;
constexpr int kSnackMs = 4000;

// Words the warning by what goes with the account: 0 trades gives the short sentence, 3 puts that
// number into the longer one, which also points to editing and to a backup.
QString deleteText(std::int64_t trades)
{
    if (trades == 0)
        return QStringLiteral("這個帳戶沒有任何交易，可以直接刪除。");
    return QStringLiteral("這個帳戶底下的 %1 筆交易會一起刪掉，無法復原。\n\n"
                          "如果只是想換個名字或改本金，請用旁邊的編輯。\n"
                          "擔心誤刪的話，先到「設定」備份一份再回來。")
        .arg(trades);
}

// The confirmation of a delete; true only when the red button was pressed.
bool askDelete(QWidget* parent, const Account& account, std::int64_t trades)
{
    const DialogFrame frame =
        makeDialog(parent, QStringLiteral("刪除帳戶「") + account.name + QStringLiteral("」"), 420);
    frame.dialog->setObjectName(QStringLiteral("DeleteAccountDialog"));
    auto* text = makeLabel(deleteText(trades), Colors::textSecondary, 14, false, frame.dialog);
    text->setObjectName(QStringLiteral("deleteText"));
    text->setWordWrap(true);
    frame.body->addWidget(text);
    QPushButton* cancel = addDialogButton(frame, QStringLiteral("取消"), "text");
    cancel->setObjectName(QStringLiteral("cancelButton"));
    QPushButton* confirm = addDialogButton(frame,
                                           trades == 0 ? QStringLiteral("刪除")
                                                       : QStringLiteral("連同 %1 筆交易一起刪").arg(trades),
                                           "danger");
    confirm->setObjectName(QStringLiteral("confirmButton"));
    QObject::connect(cancel, &QPushButton::clicked, frame.dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, frame.dialog, &QDialog::accept);
    // Enter should not delete by accident: the safe answer has the focus.
    cancel->setFocus();

    const QPointer<QDialog> guard(frame.dialog);
    const int result = frame.dialog->exec();
    // The result is already copied. If the dialog was destroyed while its loop ran, guard is null
    // and the delete does nothing.
    delete guard.data();
    return result == QDialog::Accepted;
}

} // namespace

AccountsPage::AccountsPage(AppDatabase& db, QWidget* parent) : QWidget(parent), _db(db)
{
    setObjectName(QStringLiteral("AccountsPage"));
    const PageBar bar = makePageBar(this, QStringLiteral("帳戶管理"));
    _add = new QPushButton(makeIcon(Icon::plus, Colors::accent, 18), QStringLiteral("新增帳戶"), bar.bar);
    _add->setObjectName(QStringLiteral("addAccountButton"));
    _add->setProperty("variant", QStringLiteral("text"));
    usePointingCursor(_add);
    bar.actions->addWidget(_add);
    connect(_add, &QPushButton::clicked, this, [this] { _edit(std::nullopt); });

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* viewport = new QWidget(scroll);
    viewport->setObjectName(QStringLiteral("accountsContent"));
    viewport->setStyleSheet(
        QStringLiteral("#accountsContent { background-color: %1; }").arg(cssColor(Colors::background)));
    _list = new QWidget(viewport);
    _list->setMaximumWidth(kColumnWidth);
    auto* centre = new QHBoxLayout(viewport);
    centre->setContentsMargins(24, 20, 24, 32);
    centre->addStretch();
    // The side stretches have factor 0 against 100 here, so the list takes the width up to its
    // maximum and the sides share the rest. A viewport of 1000 leaves 952 inside the margins: 720
    // for the list and about 116 on each side.
    centre->addWidget(_list, 100);
    centre->addStretch();
    scroll->setWidget(viewport);

    auto* explanation =
        makeLabel(QStringLiteral("每個帳戶有自己的起始本金與幣別，報酬率與權益曲線各自獨立計算。\n"
                                 "合併檢視時，報酬率的分母是各帳戶本金加總。"),
                  Colors::textSecondary,
                  13,
                  false,
                  _list);
    explanation->setObjectName(QStringLiteral("explanation"));
    explanation->setWordWrap(true);
    _empty = makeLabel(QStringLiteral("還沒有帳戶"), Colors::textMuted, 14, false, _list);
    _empty->setObjectName(QStringLiteral("emptyText"));
    _empty->setAlignment(Qt::AlignCenter);
    // Hidden until a delivery proves the list empty, so the text does not show while the accounts
    // are still being read.
    _empty->hide();
    _cards = new QVBoxLayout;
    _cards->setSpacing(10);
    auto* column = new QVBoxLayout(_list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(explanation);
    column->addLayout(_cards);
    column->addWidget(_empty);
    column->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar.bar);
    layout->addWidget(scroll, 1);

    // Registered last, because a delivery runs rebuild, which needs the list, the card layout and
    // the empty text to exist.
    _db.watchAccounts(
        this,
        [this](const QList<Account>& accounts) { _applyAccounts(accounts); },
        [this](const QString& message) {
            showSnackBar(this, QStringLiteral("讀取帳戶失敗：") + message, kSnackMs);
        });
}

QList<AccountCard*> AccountsPage::cards() const
{
    // The cards are found through their parent, so no second list has to be kept in step with the
    // widgets. They come in the order rebuild created them, which is the order of the accounts.
    return _list->findChildren<AccountCard*>(Qt::FindDirectChildrenOnly);
}

void AccountsPage::_applyAccounts(const QList<Account>& accounts)
{
    _s._accounts = accounts;
    _s._loaded = true;
    rebuild();
}

void AccountsPage::rebuild()
{
    // Which card has the focus is the one piece of widget state worth carrying over.
    for (AccountCard* card : cards()) {
        // Read before the cards go. The id outlives the widget and finds the same account again
        // even if its name or place in the list has changed.
        if (card->hasFocus())
            _s._selected = card->account().id;
    }
    for (AccountCard* card : cards()) {
        _cards->removeWidget(card);
        // Deleted at once rather than later, so that cards() cannot return old cards beside the
        // new ones.
        delete card;
    }
    const bool deletable = _s._accounts.size() > 1;
    for (const Account& account : std::as_const(_s._accounts)) {
        auto* card = new AccountCard(account, deletable, _list);
        // Queued: the dialogs wait in an event loop of their own, in which a delivery of the accounts
        // watch may replace this card, so the card's click must be over before they open.
        connect(card, &AccountCard::editRequested, this, [this](const Account& a) {
            // The account is copied into the call, since the signal's reference may belong to a
            // card that is gone by then. With the page as context, the call is dropped if the page
            // is destroyed first.
            QMetaObject::invokeMethod(
                this, [this, a] { _edit(a); }, Qt::QueuedConnection);
        });
        connect(card, &AccountCard::deleteRequested, this, [this](const Account& a) {
            QMetaObject::invokeMethod(
                this, [this, a] { _delete(a); }, Qt::QueuedConnection);
        });
        _cards->addWidget(card);
        if (_s._selected == account.id && isVisible())
            card->setFocus();
    }
    _empty->setVisible(_s._loaded && _s._accounts.isEmpty());
}

void AccountsPage::_edit(const std::optional<Account>& existing)
{
    const QPointer<AccountsPage> guard(this);
    const std::optional<AccountInput> input = askAccount(this, existing);
    // The page is checked first, since nothing of it may be used once it is gone. Cancelling and a
    // blank name both end here without a write.
    if (!guard || !input || input->name.isEmpty())
        return;
    AccountsCompanion row;
    row.name = input->name;
    row.broker = input->broker;
    row.type = input->type;
    row.currency = input->currency;
    row.initialCapital = input->capital;
    // Shared by both writes. The wrappers below differ only in the value they return, because a
    // recovered future must still yield its own type: int for the update, int64 for the insert.
    const auto failed = [this](const std::exception& error) {
        _showFailure(QStringLiteral("帳戶儲存失敗"), error);
    };
    // The accounts watch brings the saved row back; nothing to do on success.
    if (existing)
        _db.updateAccount(existing->id, row).onFailed(this, [failed](const std::exception& e) {
            failed(e);
            return 0;
        });
    else
        _db.insertAccount(row).onFailed(this, [failed](const std::exception& e) {
            failed(e);
            return std::int64_t(0);
        });
}

void AccountsPage::_delete(const Account& account)
{
    // The trades are counted before the question is asked, as its text and button name the number.
    // The account is captured by value because the reference does not outlast this call, while the
    // count arrives later.
    _db.countTradesOf(account.id)
        .then(this, [this, account](std::int64_t trades) { _confirmDelete(account, trades); })
        .onFailed(this, [this](const std::exception& e) { _showFailure(QStringLiteral("刪除帳戶失敗"), e); });
}

void AccountsPage::_confirmDelete(const Account& account, std::int64_t trades)
{
    const QPointer<AccountsPage> guard(this);
    if (!askDelete(this, account, trades) || !guard)
        return;
    _db.deleteAccount(account.id)
        .then(this,
              [this, account, trades](const std::optional<QString>& refusal) {
                  // A returned text means the database refused, and it is shown as it stands.
                  // Otherwise the account is gone: the message names the number the user
                  // confirmed, and an account with 0 trades disappears without a message.
                  if (refusal)
                      showSnackBar(this, *refusal, kSnackMs);
                  else if (trades > 0)
                      showSnackBar(this,
                                   QStringLiteral("已刪除「%1」與底下 %2 筆交易")
                                       .arg(account.name, QString::number(trades)),
                                   kSnackMs);
              })
        .onFailed(this, [this](const std::exception& e) { _showFailure(QStringLiteral("刪除帳戶失敗"), e); });
}

void AccountsPage::_showFailure(const QString& prefix, const std::exception& error)
{
    showSnackBar(this, failureText(prefix, error), kSnackMs);
}

} // namespace pennaro

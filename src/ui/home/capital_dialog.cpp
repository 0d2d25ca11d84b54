/*
 * Lets the user edit the capital that returns are measured against. editCapital starts a chain of
 * asynchronous steps: read the accounts, find out whether the filter leaves exactly one, read the
 * total capital, then ask and save. The amount goes to that one account, converted if its currency
 * differs from the display currency, or else to the application settings together with the
 * currency. The continuations copy what they need and check that the parent widget still exists,
 * since it can be closed between any two steps.
 */
#include "ui/home/capital_dialog.h"

#include "ui/widgets/snack_bar.h"
#include "ui/theme/theme.h"
#include "data/app_database.h"
#include "domain/trading/settings_keys.h"
#include "services/fx_service.h"
#include "domain/money/format.h"
#include "domain/money/number_input.h"
#include "domain/trading/currency.h"
#include "ui/home/panel_support.h"
#include "ui/widgets/dialog_text.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace pennaro {

namespace {

// Decimal places kept when a TWD amount is divided into US dollars.
constexpr int kDivisionPlaces = 10;

// The dialog itself: the trimmed text on "儲存", none on "取消", Esc or close.
std::optional<QString> askCapital(QWidget* parent, const HomeContext& context)
{
    const QString& ccy = context.displayCurrency;
    const DialogFrame frame =
        makeDialog(parent, QStringLiteral("設定本金（") + ccy + QStringLiteral("）"), 380);
    frame.dialog->setObjectName(QStringLiteral("CapitalDialog"));
    auto* caption = new QLabel(QStringLiteral("本金金額（") + ccy + QStringLiteral("）"), frame.dialog);
    caption->setProperty("variant", QStringLiteral("fieldLabel"));
    auto* field =
        new QLineEdit(context.capital ? format::fixed(*context.capital, 2) : QString(), frame.dialog);
    field->setObjectName(QStringLiteral("CapitalField"));
    field->setPlaceholderText(QStringLiteral("本金金額（") + ccy + QStringLiteral("）"));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto* hint = makeLabel(QStringLiteral("投報率 = 本月損益 ÷ 本金，切換幣別會自動換算"),
                           Colors::textMuted,
                           12,
                           false,
                           frame.dialog);
    hint->setObjectName(QStringLiteral("FieldHint"));
    hint->setWordWrap(true);
    QPushButton* cancel = addDialogButton(frame, QStringLiteral("取消"), "text");
    QPushButton* save = addDialogButton(frame, QStringLiteral("儲存"), "filled");
    save->setDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, frame.dialog, &QDialog::reject);
    // Text that is not an amount would be stored and then count as no capital at all; an empty
    // text clears the capital.
    QLabel* problem = acceptOnlyValid(frame.dialog, save, field, [](const QString& text) {
        // The returned text is the message to show; an empty one means the input is acceptable. A
        // capital of 0 passes, since only negative amounts are refused.
        if (text.isEmpty())
            return QString();
        const std::optional<Decimal> amount = parseNumberInput(text);
        if (!amount)
            return QStringLiteral("金額格式看不懂，請只填數字");
        return amount->sign() < 0 ? QStringLiteral("本金不能是負數") : QString();
    });
    frame.body->setSpacing(6);
    frame.body->addWidget(caption);
    frame.body->addWidget(field);
    frame.body->addWidget(problem);
    frame.body->addWidget(hint);
    field->setFocus();
    // With the old amount selected, typing replaces it at once.
    field->selectAll();

    // Empty text must come back as an answer, distinct from nullopt, which askAndSave takes as a
    // cancel.
    return execForText(frame.dialog, field, EmptyText::isAnswer);
}

void writeAccountCapital(QWidget* parent, const HomeContext& context, std::int64_t accountId,
                         const QString& amount, const std::function<void()>& onSaved)
{
    AccountsCompanion row;
    row.initialCapital = amount;
    // One chain: a future runs only one continuation, and a failure skips onSaved on its way.
    QFuture<void> saved = context.db->updateAccount(accountId, row).then(parent, [onSaved](int) {
        // onSaved may be an empty std::function, and calling that would throw.
        if (onSaved)
            onSaved();
    });
    reportFailure(saved, parent, parent, QStringLiteral("本金儲存失敗"));
}

// Chooses where the amount goes. Without a single account it is stored in the settings; with one
// whose capital currency is the display currency it is written as typed; otherwise it waits for
// the exchange rate and is converted first.
void saveCapital(QWidget* parent, const HomeContext& context, const std::optional<Account>& single,
                 const QString& typed, const std::function<void()>& onSaved)
{
    // Stored as typed, with any full-width digits, point or minus in their ASCII forms.
    const QString text = normalizedNumberInput(typed);
    const QString& ccy = context.displayCurrency;
    if (!single) {
        AppDatabase* db = context.db;
        reportFailure(db->setSetting(QString::fromLatin1(keys::capitalAmount), text),
                      parent,
                      parent,
                      QStringLiteral("本金儲存失敗"));
        // The currency is stored beside the amount because the bare number does not say what it
        // was typed in.
        QFuture<void> saved =
            db->setSetting(QString::fromLatin1(keys::capitalCurrency), ccy).then(parent, [onSaved] {
                if (onSaved)
                    onSaved();
            });
        reportFailure(saved, parent, parent, QStringLiteral("本金儲存失敗"));
        return;
    }
    // A stablecoin account's capital is kept in dollars as well, so a dollar amount needs no rate.
    if (capitalCurrencyOf(single->currency) == ccy) {
        writeAccountCapital(parent, context, single->id, text, onSaved);
        return;
    }
    const QPointer<QWidget> guard(parent);
    // Everything is captured by value: the rate can arrive after saveCapital has returned and its
    // reference parameters are gone.
    const auto convert = [guard, context, single, text, onSaved](const std::optional<FxSnapshot>& usd) {
        if (!guard)
            return;
        if (!usd) {
            showSnackBar(guard,
                         QStringLiteral("抓不到匯率，無法換算成 ") + single->currency +
                             QStringLiteral("，請稍後再試"),
                         4000);
            return;
        }
        // The text was normalised to ASCII above, so the plain Decimal parser can read it here.
        const std::optional<Decimal> amount = Decimal::parse(QStringView(text));
        if (!amount) {
            showSnackBar(guard, QStringLiteral("金額格式看不懂，請只填數字"), 4000);
            return;
        }
        const Decimal& rate = usd->toTwd; // TWD per US dollar
        // Any display currency other than USD is taken as TWD. At a rate of 32, an entry of 1000
        // USD is stored as 32000.00, and 1000 TWD as 31.25. The division keeps more places than
        // needed, and the result is cut to two only when it is formatted below.
        const Decimal converted = context.displayCurrency == QLatin1String("USD")
                                      ? *amount * rate
                                      : amount->divide(rate, kDivisionPlaces);
        writeAccountCapital(guard, context, single->id, format::fixed(converted, 2), onSaved);
    };
    // Without a rate service the same function runs with no rate, so the user gets the same
    // message as after a failed fetch.
    if (!context.fx) {
        convert(std::nullopt);
        return;
    }
    context.fx->ratesFor(QStringLiteral("USD")).then(parent, convert);
}

// The account the capital belongs to: the only one the filter leaves, or none.
std::optional<Account> singleAccount(const QList<Account>& all, const std::optional<QList<std::int64_t>>& ids)
{
    // No filter lets every account through, while an empty filter lets none through. With accounts
    // 1, 2 and 3, the filter {2} gives account 2, and {2, 3} gives none because two remain.
    QList<Account> accounts;
    for (const Account& account : all) {
        if (!ids || ids->contains(account.id))
            accounts.append(account);
    }
    return accounts.size() == 1 ? std::optional<Account>(accounts.first()) : std::nullopt;
}

// With the total capital of the filter known: refuse, or ask and save.
void askAndSave(QWidget* parent, const HomeContext& context, const std::optional<Account>& single,
                const Decimal& total, const std::function<void()>& onSaved)
{
    // A total above zero with no single account means the accounts hold capital of their own, and
    // one typed amount could not be divided among them. With a total of zero the dialog opens and
    // the amount goes to the settings.
    if (total.sign() > 0 && !single) {
        showSnackBar(parent, QStringLiteral("本金由各帳戶分別設定，請到「帳戶」頁面修改"), 4000);
        return;
    }
    // The parent can be destroyed while the dialog is open, so it is checked again before saving.
    const QPointer<QWidget> guard(parent);
    const std::optional<QString> text = askCapital(parent, context);
    if (!text || !guard)
        return;
    saveCapital(parent, context, single, *text, onSaved);
}

void reportReadFailure(QFuture<void> future, QWidget* parent)
{
    const QPointer<QWidget> guard(parent);
    // Attached to the end of the chain, so it receives a failed read as well as a std::exception
    // thrown by the continuation before it.
    future.onFailed(parent, [guard](const std::exception& error) {
        if (guard)
            showWriteFailure(guard, QStringLiteral("讀取本金失敗"), error);
    });
}

void loadTotal(QWidget* parent, const HomeContext& context, const std::optional<Account>& single,
               const std::function<void()>& onSaved)
{
    const QPointer<QWidget> guard(parent);
    const auto withTotal = [guard, context, single, onSaved](const Decimal& total) {
        if (guard)
            askAndSave(guard, context, single, total, onSaved);
    };
    // The total covers the same account filter from which `single` was chosen, so both describe
    // the same accounts.
    reportReadFailure(context.db->capitalOf(context.accountIds).then(parent, withTotal), parent);
}

} // namespace

void editCapital(QWidget* parent, const HomeContext& context, std::function<void()> onSaved)
{
    // The parent is required, not optional: it is the context object on which every continuation
    // below runs.
    if (!context.db || !parent)
        return;
    const QPointer<QWidget> guard(parent);
    // Returns to the caller at once; the dialog opens later, when both reads are done. The context
    // is copied for that reason, but the database it points to must outlive the chain.
    const auto withAccounts = [guard, context, onSaved](const QList<Account>& all) {
        if (guard)
            loadTotal(guard, context, singleAccount(all, context.accountIds), onSaved);
    };
    reportReadFailure(context.db->getAccounts().then(parent, withAccounts), parent);
}

} // namespace pennaro

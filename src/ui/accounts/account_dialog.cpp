/*
 * Asks for an account's details in a modal dialog and returns them as text, leaving the saving to
 * the caller. askAccount() builds the fields, fills them from an existing account if there is one,
 * and blocks until the user saves or cancels. On save, capitalProblem() decides whether the
 * capital may pass and storedCapital() gives the form to keep; a problem is shown at the field and
 * the dialog stays open. Both read the capital through the same conversion, so what was checked is
 * what gets returned.
 */
#include "ui/accounts/account_dialog.h"

#include "domain/money/decimal.h"
#include "domain/money/number_input.h"
#include "ui/add_trade/form_field.h"
#include "ui/widgets/themed_dialog.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace pennaro {
namespace {

constexpr int kDialogWidth = 420;

// Adds a captioned box to the end of the dialog body, so the order of calls is the order on
// screen. The dialog owns the widgets; the returned pointer is valid only as long as it lives.
QComboBox* addDropDown(const DialogFrame& frame, const QString& caption, const QString& objectName,
                       const QStringList& choices, const QString& current)
{
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* label = new QLabel(caption, frame.dialog);
    label->setProperty("variant", QStringLiteral("fieldLabel"));
    auto* box = new QComboBox(frame.dialog);
    box->setObjectName(objectName);
    box->setMinimumHeight(40);
    box->addItems(choices);
    // A value stored by an older version stays what it is instead of turning into the first choice.
    if (!choices.contains(current))
        box->addItem(current);
    // In a box that is not editable this selects a matching entry and does nothing without one, so
    // the items have to be added first.
    box->setCurrentText(current);
    label->setBuddy(box);
    column->addWidget(label);
    column->addWidget(box);
    frame.body->addLayout(column);
    return box;
}

} // namespace

// The first entry is what a new account starts with, so reordering the list changes that default.
const QStringList& accountTypeChoices()
{
    static const QStringList choices{QStringLiteral("現股"),
                                     QStringLiteral("信用交易"),
                                     QStringLiteral("複委託"),
                                     QStringLiteral("海外券商"),
                                     QStringLiteral("加密交易所"),
                                     QStringLiteral("期貨"),
                                     QStringLiteral("模擬帳戶")};
    return choices;
}

// As with the types, the first entry, TWD, is preselected for a new account.
const QStringList& accountCurrencyChoices()
{
    static const QStringList choices{QStringLiteral("TWD"), QStringLiteral("USD"), QStringLiteral("USDT")};
    return choices;
}

// An empty field counts as "0", while text that is no number gives an empty optional. A negative
// number passes here; capitalProblem() is what turns it down.
std::optional<QString> storedCapital(const QString& typed)
{
    // Kept as typed, with any full-width digits, point or minus in their ASCII forms, so that every
    // reader of the column can parse it.
    const QString text = normalizedNumberInput(typed);
    if (text.isEmpty())
        return QStringLiteral("0");
    if (!Decimal::parse(QStringView(text)))
        return std::nullopt;
    return text;
}

// Returns the message to show, or an empty string when the capital is acceptable. "-5" parses but
// has a negative sign and is refused; an empty field becomes "0" and passes.
QString capitalProblem(const QString& typed)
{
    const std::optional<QString> stored = storedCapital(typed);
    if (!stored)
        return QStringLiteral("「起始本金」不是有效數字");
    // Dereferencing the parse result relies on storedCapital() returning only text that Decimal
    // can read.
    return Decimal::parse(QStringView(*stored))->sign() < 0 ? QStringLiteral("「起始本金」不能是負數")
                                                            : QString();
}

// Returns nothing when the dialog is cancelled or closed. After a save with a blank name the
// result is present but has an empty name and capital, so the caller has to check the name before
// storing it.
std::optional<AccountInput> askAccount(QWidget* parent, const std::optional<Account>& existing)
{
    const DialogFrame frame =
        makeDialog(parent, existing ? QStringLiteral("編輯帳戶") : QStringLiteral("新增帳戶"), kDialogWidth);
    frame.dialog->setObjectName(QStringLiteral("AccountDialog"));
    frame.dialog->setFixedWidth(kDialogWidth);
    frame.body->setSpacing(12);

    auto* name = new LabeledField(QStringLiteral("帳戶名稱"), QStringLiteral("accountName"), frame.dialog);
    name->setPlaceholder(QStringLiteral("例如：元大台股"));
    auto* broker = new LabeledField(
        QStringLiteral("券商／交易所（選填）"), QStringLiteral("accountBroker"), frame.dialog);
    broker->setPlaceholder(QStringLiteral("例如：元大證券"));
    frame.body->addWidget(name);
    frame.body->addWidget(broker);
    QComboBox* type = addDropDown(frame,
                                  QStringLiteral("帳戶類型"),
                                  QStringLiteral("accountTypeCombo"),
                                  accountTypeChoices(),
                                  existing ? existing->type : accountTypeChoices().first());
    QComboBox* currency = addDropDown(frame,
                                      QStringLiteral("幣別"),
                                      QStringLiteral("accountCurrencyCombo"),
                                      accountCurrencyChoices(),
                                      existing ? existing->currency : accountCurrencyChoices().first());
    auto* capital =
        new LabeledField(QStringLiteral("起始本金"), QStringLiteral("accountCapital"), frame.dialog);
    capital->setHelper(QStringLiteral("報酬率以此為分母。每個帳戶各自計算，不會互相混淆。"));
    // Only a hint to input methods such as on-screen keyboards; it does not validate the text, so
    // the check on save is still needed.
    capital->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    frame.body->addWidget(capital);
    if (existing) {
        name->setText(existing->name);
        broker->setText(existing->broker);
        capital->setText(existing->initialCapital);
    }

    QPushButton* cancel = addDialogButton(frame, QStringLiteral("取消"), "text");
    cancel->setObjectName(QStringLiteral("cancelButton"));
    QPushButton* save = addDialogButton(frame, QStringLiteral("儲存"), "filled");
    save->setObjectName(QStringLiteral("saveButton"));
    // Makes Enter in a field press this button, so the keyboard takes the same checked path as a
    // click.
    save->setDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, frame.dialog, &QDialog::reject);

    std::optional<AccountInput> entered;
    // Capturing the locals by reference works because exec() below keeps this function running,
    // and the dialog with its connections is deleted before it returns.
    QObject::connect(save, &QPushButton::clicked, frame.dialog, [&] {
        AccountInput input{name->text().trimmed(),
                           broker->text().trimmed(),
                           type->currentText(),
                           currency->currentText(),
                           QString()};
        // A blank name saves nothing, so its capital does not matter.
        if (!input.name.isEmpty()) {
            const QString problem = capitalProblem(capital->text());
            if (!problem.isEmpty()) {
                capital->setError(problem);
                capital->edit()->setFocus();
                // Leaves without accept(), so the dialog stays open with the typed values and the
                // focus on the field to correct.
                return;
            }
            // Cannot be empty here: capitalProblem() has just found no problem with the same text,
            // which includes that it parses.
            input.capital = *storedCapital(capital->text());
        }
        entered = input;
        frame.dialog->accept();
    });

    name->edit()->setFocus();
    // exec() runs its own event loop, in which the dialog may be destroyed along with its parent.
    // The guard is then null and the delete below does nothing, instead of freeing the dialog
    // twice.
    const QPointer<QDialog> guard(frame.dialog);
    const int result = frame.dialog->exec();
    delete guard.data();
    if (result != QDialog::Accepted)
        return std::nullopt;
    return entered;
}

} // namespace pennaro

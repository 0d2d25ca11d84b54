#pragma once

#include "domain/trading/records.h"

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace pennaro {

// What the account dialog hands back on "儲存": the texts as the columns take them (name and broker
// trimmed, the capital as it is stored).
struct AccountInput {
    QString name;
    QString broker;
    QString type;
    QString currency;
    QString capital;
};

// The choices of the dialog's drop-downs, in order; the first is the default of a new account.
const QStringList& accountTypeChoices();
const QStringList& accountCurrencyChoices();

// The starting capital as it is stored: the trimmed text, "0" when blank; none when the text is not
// a decimal number (optional sign, digits, optional fraction, optional exponent).
std::optional<QString> storedCapital(const QString& typed);

// What keeps a typed capital from being stored, shown under the field: not a number
// ("「起始本金」不是有效數字") or below zero ("「起始本金」不能是負數", a capital that would turn every
// return upside down); an empty text when it can be stored.
QString capitalProblem(const QString& typed);

// The add ("新增帳戶") or edit ("編輯帳戶") dialog, prefilled from existing. Gives the entered
// values on "儲存" (the name may be blank: the caller then saves nothing), none on "取消", Esc or
// close. A capital that is not a number, or is below zero, keeps the dialog open with its message
// under the field.
std::optional<AccountInput> askAccount(QWidget* parent, const std::optional<Account>& existing);

} // namespace pennaro

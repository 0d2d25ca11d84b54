#pragma once

// The settings the settings screen edits: each field's key, label, percent form, hint and default, in
// the order they are checked and stored, and the sections that show them.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pennaro {

struct FeeField {
    QString key;
    QString label;
    bool percent = false; // stored as a fraction, shown and typed as a percentage
    QString hint;         // empty when the field has none
    QString defaultText;  // the stored form
};

// Every field, in the order of checking and storing.
const QList<FeeField>& allFeeFields();

struct FieldSection {
    QString title;
    QStringList keys;
};
// The collapsible sections of the screen, in order; only the first starts open.
const QList<FieldSection>& fieldSections();

// A stored fraction as a percentage: value × 100 without trailing zeros; unparsable text unchanged.
QString rateToPct(const QString& text);
// A typed percentage as the stored fraction (value ÷ 100); none when the text is no decimal.
std::optional<QString> pctToRate(const QString& text);
// A typed plain number in the stored decimal form; none when the text is no decimal.
std::optional<QString> decimalText(const QString& text);

// A field's typed text as it is stored, or the snack bar's message that refuses it: the text is no
// decimal ("「label」不是有效數字"), is below zero ("「label」不能是負數": no fee, tax, limit or count
// of this screen can be), or is more than the whole (a rate above 100 % or a discount above 1,
// "「label」不能超過 100%").
struct FieldEntry {
    std::optional<QString> stored;
    QString problem; // empty when stored is set
};
FieldEntry readField(const FeeField& field, const QString& typed);

} // namespace pennaro

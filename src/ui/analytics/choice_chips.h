#pragma once

// A row of choice chips, one of them selected: the range selector and the group selector. The chips
// are one Tab stop; the arrow keys move between them and Space chooses.

#include "ui/theme/icons.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;

namespace pennaro {

class ChipButton;

class ChoiceChips final : public QWidget
{
    Q_OBJECT

public:
    // keysAndLabels in the order shown; an optional icon button before the first chip, with a
    // tooltip, that emits leadingClicked.
    ChoiceChips(const QList<QPair<QString, QString>>& keysAndLabels, std::optional<Icon> leadingIcon,
                QWidget* parent = nullptr, const QString& leadingTip = {});

    void setSelected(const QString& key);
    QString selected() const { return _selected; }
    ChipButton* chip(const QString& key) const;
    // The labels of the chips shown.
    QStringList labels() const;
    // A chip that is shown only at times (the custom range) and its label.
    void setChipShown(const QString& key, bool shown);
    void setChipLabel(const QString& key, const QString& label);
    QAbstractButton* leadingButton() const { return _leading; }

signals:
    void chosen(const QString& key);
    void leadingClicked();

private:
    QList<QPair<QString, ChipButton*>> _chips;
    QString _selected;
    QAbstractButton* _leading = nullptr;
};

// "本月", "近 3 月", "今年", "全部" after a calendar button that asks for a range of days
// ("自訂區間"), then, once one is chosen, the chip "custom" that shows it.
ChoiceChips* makeRangeSelector(QWidget* parent);
// The nine breakdowns of the group chart.
ChoiceChips* makeGroupSelector(QWidget* parent);

} // namespace pennaro

#pragma once

// A row of choice chips, one of them selected: the range selector and the group selector. The chips
// are one Tab stop; the arrow keys move between them and Space chooses.

#include "ui/theme/icons.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <optional>

namespace pennaro {

class ChipButton;

class ChoiceChips final : public QWidget
{
    Q_OBJECT

public:
    // keysAndLabels in the order shown; an optional icon before the first chip.
    ChoiceChips(const QList<QPair<QString, QString>>& keysAndLabels, std::optional<Icon> leadingIcon,
                QWidget* parent = nullptr);

    void setSelected(const QString& key);
    QString selected() const { return _selected; }
    ChipButton* chip(const QString& key) const;
    QStringList labels() const;

signals:
    void chosen(const QString& key);

private:
    QList<QPair<QString, ChipButton*>> _chips;
    QString _selected;
};

// "本月", "近 3 月", "今年", "全部" after a calendar icon.
ChoiceChips* makeRangeSelector(QWidget* parent);
// The nine breakdowns of the group chart.
ChoiceChips* makeGroupSelector(QWidget* parent);

} // namespace pennaro

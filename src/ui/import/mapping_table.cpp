/*
 * Lets the user assign a file column to each import field through a grid of drop-downs. The
 * mapping itself stays with the caller: showMapping displays it, and a choice by hand leaves
 * through columnChosen. The widgets are rebuilt only when the field keys or headers differ;
 * otherwise just the selections move.
 */
#include "ui/import/mapping_table.h"

#include "domain/csv/import_source.h"

#include "ui/theme/theme.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace pennaro {
namespace {

// Two fields side by side keep the nine round-trip fields within one screen.
constexpr int kColumnsOfFields = 2;
constexpr int kLabelWidth = 150;

} // namespace

MappingTable::MappingTable(QWidget* parent) : QFrame(parent), _grid(new QGridLayout(this))
{
    setProperty("variant", QStringLiteral("card"));
    _grid->setContentsMargins(20, 16, 20, 16);
    _grid->setHorizontalSpacing(12);
    _grid->setVerticalSpacing(10);
}

// Null for an unknown key. The pointer holds only until the next rebuild, which deletes the
// drop-downs.
QComboBox* MappingTable::comboFor(const QString& key) const { return _combos.value(key, nullptr); }

void MappingTable::showMapping(const QList<importing::MappingField>& fields, const QStringList& headers,
                               const QMap<QString, int>& mapping)
{
    QStringList keys;
    for (const auto& field : fields)
        keys.append(field.key);
    if (keys != _keys || headers != _headers)
        rebuild(fields, headers);
    for (auto it = _combos.cbegin(); it != _combos.cend(); ++it) {
        QComboBox* combo = it.value();
        const int column = mapping.value(it.key(), -1);
        // Item 0 means no column, so column n sits at item n + 1. With 5 headers, column 2 selects
        // item 3, while -1 or 7 selects item 0.
        const int index = column >= 0 && column < headers.size() ? column + 1 : 0;
        if (combo->currentIndex() != index) {
            // Without the blocker, this selection would be emitted as columnChosen, as if the user
            // had made it.
            const QSignalBlocker blocker(combo);
            combo->setCurrentIndex(index);
        }
    }
}

void MappingTable::rebuild(const QList<importing::MappingField>& fields, const QStringList& headers)
{
    // takeAt gives up the layout item but leaves its widget alive under this table, so both are
    // deleted. They go at once, so a rebuild must not be triggered from inside a drop-down's own
    // signal.
    while (QLayoutItem* item = _grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    _combos.clear();
    _keys.clear();
    _headers = headers;

    QStringList items{QStringLiteral("（不對應）")};
    for (int column = 0; column < headers.size(); ++column)
        items.append(columnLabel(headers, column));

    const QString requiredMark =
        QStringLiteral("<span style=\"color:%1\"> *</span>").arg(cssColor(Colors::loss));
    for (int i = 0; i < fields.size(); ++i) {
        const auto& field = fields[i];
        _keys.append(field.key);
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::RichText);
        label->setText(field.label.toHtmlEscaped() + (field.required ? requiredMark : QString()));
        label->setProperty("variant", QStringLiteral("secondary"));
        label->setFixedWidth(kLabelWidth);
        label->setObjectName(QStringLiteral("mappingLabel_") + field.key);

        auto* combo = new QComboBox(this);
        combo->setObjectName(QStringLiteral("mappingCombo_") + field.key);
        combo->addItems(items);
        combo->setMinimumContentsLength(8);
        // Sizes the drop-down by the minimum length above instead of its longest item, so a long
        // header cannot widen the grid.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        combo->setAccessibleName(field.label);
        const QString key = field.key;
        // Connected after addItems, which already moves the index from -1 to 0 and would otherwise
        // emit a choice. The key is captured as a copy because field refers into the caller's
        // list.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, key](int index) {
            emit columnChosen(key, index - 1);
        });
        _combos.insert(field.key, combo);

        // Field 3 lands in row 1 with its label in column 3 and its drop-down in column 4; column
        // 2 is the gutter.
        const int row = i / kColumnsOfFields;
        // Every third grid column is an empty gutter, so each label reads with its own drop-down.
        const int column = (i % kColumnsOfFields) * 3;
        _grid->addWidget(label, row, column);
        _grid->addWidget(combo, row, column + 1);
    }
    for (int c = 0; c < kColumnsOfFields; ++c) {
        // Only the drop-down columns, 1 and 4, take up spare width.
        _grid->setColumnStretch(c * 3 + 1, 1);
        if (c > 0)
            _grid->setColumnMinimumWidth(c * 3 - 1, 12);
    }
}

} // namespace pennaro

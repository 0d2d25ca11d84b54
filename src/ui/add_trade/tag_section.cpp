/*
 * Shows the offered tags as chips in a wrapping row, and asks for a new tag's name in a small
 * dialog. setTags rebuilds the chips when the offered list differs and then sets their checked
 * state from the chosen list. Taps leave as tagClicked or addRequested, and the owner answers with
 * another setTags. The add chip lives as long as the section and stays last in both the layout and
 * the focus group.
 */
#include "ui/add_trade/tag_section.h"

#include "ui/theme/theme.h"
#include "ui/widgets/chip_focus_group.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/tag_chip.h"
#include "ui/add_trade/entry_dialog.h"
#include "ui/widgets/dialog_text.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace pennaro {

// objectName is also the prefix for the children: "strategyTags" gives "strategyTagsTitle" and
// "strategyTagsAdd", while the tag chips all share "strategyTagsChip" and have to be told apart by
// their text.
TagSection::TagSection(const QString& title, const QColor& colour, const QString& objectName, QWidget* parent)
    : QWidget(parent), _colour(colour), _focus(new ChipFocusGroup(this))
{
    setObjectName(objectName);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(8);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(objectName + QStringLiteral("Title"));
    heading->setProperty("variant", QStringLiteral("secondary"));
    heading->setStyleSheet(QStringLiteral("font-weight: 600;"));
    column->addWidget(heading);
    auto* chipsBox = new QWidget(this);
    _flow = new FlowLayout(chipsBox, 8, 8);
    _flow->setContentsMargins(0, 0, 0, 0);
    column->addWidget(chipsBox);
    _add =
        new TagChip(QStringLiteral("新增"), colour, TagChip::Look::action, TagChip::Size::regular, chipsBox);
    _add->setObjectName(objectName + QStringLiteral("Add"));
    connect(_add, &TagChip::clicked, this, &TagSection::addRequested);
    _flow->addWidget(_add);
    // Until tags are offered, the add chip alone makes up the focus group.
    _focus->setChips({_add});
}

void TagSection::setTags(const QStringList& offered, const QStringList& chosen)
{
    if (offered != _offered) {
        _offered = offered;
        for (TagChip* chip : std::as_const(_chips)) {
            _flow->removeWidget(chip);
            // Deletion is immediate, so the offered list may only change when none of these chips
            // is still delivering its click.
            delete chip;
        }
        _chips.clear();
        // The add chip is taken out and put back after the loop, so it follows the new chips.
        _flow->removeWidget(_add);
        QWidget* box = _add->parentWidget();
        for (const QString& tag : offered) {
            auto* chip = new TagChip(tag, _colour, TagChip::Look::selectable, TagChip::Size::regular, box);
            chip->setObjectName(objectName() + QStringLiteral("Chip"));
            // The chip mirrors the owner's chosen set; a tap only reports itself.
            connect(chip, &TagChip::clicked, this, [this, tag] { emit tagClicked(tag); });
            _flow->addWidget(chip);
            chip->show();
            _chips.append(chip);
        }
        _flow->addWidget(_add);
        // The group lists the chips in the same order as the layout, with the add chip last, so
        // the arrow keys follow what is seen. It has to be set anew after a rebuild because the
        // former group named the deleted chips.
        QList<QAbstractButton*> group(_chips.cbegin(), _chips.cend());
        group.append(_add);
        _focus->setChips(group);
        // The flow layout does not re-lay itself out when items are added, and the column must learn
        // the new height.
        _flow->invalidate();
        box->updateGeometry();
    }
    // This runs even when the offered list is unchanged, since chosen may differ. Offered A, B, C
    // with chosen B, D checks only B; D has no chip and is ignored.
    for (TagChip* chip : std::as_const(_chips)) {
        const bool on = chosen.contains(chip->text());
        if (chip->isChecked() != on)
            chip->setChecked(on);
    }
}

// Searches the tag chips only, by exact text, and gives null for a tag that is not offered; the
// add chip is never returned.
TagChip* TagSection::chip(const QString& tag) const
{
    for (TagChip* chip : _chips) {
        if (chip->text() == tag)
            return chip;
    }
    return nullptr;
}

// Builds the dialog, runs it and returns only once it has been answered. Return in the field
// accepts it, just as the add button does.
std::optional<QString> askTagName(QWidget* parent, const QString& title)
{
    EntryDialog frame(parent, title, QStringLiteral("tagNameDialog"), 360);
    auto* caption = new QLabel(QStringLiteral("標籤名稱"), frame.dialog);
    caption->setProperty("variant", QStringLiteral("fieldLabel"));
    auto* field = new QLineEdit(frame.dialog);
    field->setObjectName(QStringLiteral("tagNameEdit"));
    field->setMinimumHeight(40);
    // The buddy link ties the caption to the field, also for assistive technology.
    caption->setBuddy(field);
    frame.body->setSpacing(4);
    frame.body->addWidget(caption);
    frame.body->addWidget(field);
    QPushButton* cancel = frame.addButton(QStringLiteral("取消"), "text", QStringLiteral("tagNameCancel"));
    QPushButton* add = frame.addButton(QStringLiteral("新增"), "filled", QStringLiteral("tagNameAdd"));
    add->setDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, frame.dialog, &QDialog::reject);
    QObject::connect(add, &QPushButton::clicked, frame.dialog, &QDialog::accept);
    QObject::connect(field, &QLineEdit::returnPressed, frame.dialog, &QDialog::accept);
    field->setFocus();
    frame.fit();
    return execForText(frame.dialog, field, EmptyText::isNone);
}

} // namespace pennaro

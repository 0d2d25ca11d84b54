/*
 * Builds a card with a header button and a body under it that shows or hides. Clicks on the header
 * and calls from outside both go through setOpen, which changes the flag, the icon and the body's
 * visibility together. Rows added later go into the body's layout and follow its visibility.
 */
#include "ui/settings/collapsible_section.h"

#include "ui/theme/icons.h"
#include "ui/theme/theme.h"
#include "ui/widgets/pointing_cursor.h"

#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

namespace pennaro {

// _open starts as the opposite of the wanted state, so the setOpen call at the end passes its
// equality test and sets the first icon and visibility. Started equal, the header would have no
// icon and a closed section would show its body. _rows needs _body, which therefore has to stay
// declared before it.
CollapsibleSection::CollapsibleSection(const QString& title, bool open, QWidget* parent)
    : QWidget(parent), _title(title), _open(!open), _header(new QPushButton(title)), _body(new QWidget),
      _rows(new QVBoxLayout(_body))
{
    setObjectName(QStringLiteral("section_") + title);
    auto* card = new QFrame(this);
    card->setProperty("variant", QStringLiteral("card"));
    _header->setParent(card);
    _header->setObjectName(QStringLiteral("sectionHeader"));
    _header->setProperty("variant", QStringLiteral("text"));
    _header->setIconSize(QSize(20, 20));
    _header->setMinimumHeight(48);
    _header->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding-left: 12px; color: %1; "
                                          "font-weight: 600; font-size: 15px; }")
                               .arg(cssColor(Colors::textPrimary)));
    usePointingCursor(_header);
    _body->setParent(card);
    _rows->setContentsMargins(20, 4, 20, 18);
    _rows->setSpacing(16);

    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(0);
    column->addWidget(_header);
    column->addWidget(_body);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);

    connect(_header, &QPushButton::clicked, this, [this] { setOpen(!_open); });
    setOpen(open);
}

void CollapsibleSection::setOpen(bool open)
{
    if (open == _open)
        return;
    _open = open;
    _header->setIcon(makeIcon(open ? Icon::dropDown : Icon::chevronRight, Colors::accent2, 20));
    _body->setVisible(open);
}

void CollapsibleSection::addRow(QWidget* row)
{
    row->setParent(_body);
    _rows->addWidget(row);
}

} // namespace pennaro

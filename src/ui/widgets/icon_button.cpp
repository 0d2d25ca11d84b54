/*
 * Builds a configured QToolButton and returns it; a non-null parent owns it through Qt's object
 * tree, otherwise the caller does.
 */
#include "ui/widgets/icon_button.h"

#include "ui/theme/theme.h"
#include "ui/widgets/pointing_cursor.h"

#include <QToolButton>

namespace pennaro {

QToolButton* makeIconButton(Icon icon, const QString& tooltip, QWidget* parent, int iconSize)
{
    auto* button = new QToolButton(parent);
    button->setProperty("variant", QStringLiteral("icon"));
    button->setIcon(makeIcon(icon, Colors::textPrimary, iconSize));
    button->setIconSize(QSize(iconSize, iconSize));
    button->setAutoRaise(true);
    usePointingCursor(button);
    button->setFocusPolicy(Qt::StrongFocus);
    // The tooltip doubles as the accessible name, so an empty one leaves both unset.
    if (!tooltip.isEmpty()) {
        button->setToolTip(tooltip);
        button->setAccessibleName(tooltip);
    }
    return button;
}

} // namespace pennaro

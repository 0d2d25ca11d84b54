#pragma once

#include "ui/theme/icons.h"

#include <QString>

class QToolButton;
class QWidget;

namespace pennaro {

// A round, borderless app-bar button showing one icon, with a tooltip and a pointing hand.
QToolButton* makeIconButton(Icon icon, const QString& tooltip, QWidget* parent, int iconSize = 22);

} // namespace pennaro

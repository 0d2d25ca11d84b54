#pragma once

// Pieces of the theme that its units share; screens include theme.h, never this.

#include <QColor>

class QStyle;

namespace pennaro::theme_parts {

// A colour with an 8-bit opacity, as the style sheet's rgba() values give it.
inline QColor alpha8(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

// The application's widget style: Fusion with the drawing the style sheet cannot do. The caller owns it.
QStyle* newAppStyle();

} // namespace pennaro::theme_parts

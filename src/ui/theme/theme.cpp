#include "ui/theme/theme.h"

#include "ui/theme/theme_parts.h"

#include <QApplication>
#include <QStyle>
#include <QWidget>

namespace pennaro {

using theme_parts::alpha8;

QColor withAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(alpha);
    return colour;
}

// Scales the opacity that the colour already has: a colour at 0.5 with opacity 0.4 ends at 0.2.
// For an opaque colour the result equals that of withAlpha.
QColor faded(QColor colour, qreal opacity)
{
    colour.setAlphaF(colour.alphaF() * opacity);
    return colour;
}

QColor blended(const QColor& base, const QColor& top, qreal opacity)
{
    const auto mix = [opacity](float under, float over) { return under + (over - under) * float(opacity); };
    return QColor::fromRgbF(
        mix(base.redF(), top.redF()), mix(base.greenF(), top.greenF()), mix(base.blueF(), top.blueF()));
}

// Writes a colour in the notation of Qt style sheets; tokenized() passes its colours through here.
QString cssColor(const QColor& color)
{
    // The six-digit form carries no opacity, so it serves only fully opaque colours. Others are
    // written with alpha on the 0 to 255 scale: white at 128 becomes rgba(255, 255, 255, 128).
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

QFont appFont()
{
    QFont font(QStringLiteral("Segoe UI"));
    // Each character takes the first family here that has it. Segoe UI has no Chinese glyphs:
    // JhengHei serves Windows, Noto Sans CJK serves Linux. Neither has the emoji (🏆, 💥): Segoe UI
    // Emoji serves Windows, fontconfig's own fallback Linux. A family missing on the machine (under
    // Wine, all of Windows' own) is skipped, and a character that no family has goes to the
    // system's fallback.
    font.setFamilies({QStringLiteral("Segoe UI"),
                      QStringLiteral("Microsoft JhengHei UI"),
                      QStringLiteral("Microsoft JhengHei"),
                      QStringLiteral("Segoe UI Emoji"),
                      QStringLiteral("Noto Sans CJK TC"),
                      QStringLiteral("Noto Sans TC"),
                      QStringLiteral("Noto Sans CJK JP"),
                      QStringLiteral("PingFang TC")});
    font.setPointSizeF(10.5);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// Supplies the colours for whatever is painted from the palette instead of the style sheet. That
// includes the normal text and placeholder text of input fields, for which the sheet deliberately
// sets no colour.
QPalette darkPalette()
{
    QPalette palette;
    const auto setAll = [&palette](QPalette::ColorRole role, const QColor& colour) {
        // All covers the active, inactive and disabled groups at once. The disabled colours
        // further down must therefore be set after these calls, or they would be overwritten.
        palette.setColor(QPalette::All, role, colour);
    };
    setAll(QPalette::Window, Colors::background);
    setAll(QPalette::WindowText, Colors::textPrimary);
    setAll(QPalette::Base, Colors::card);
    // The same value as @cardAlt in tokenized(), so that alternating rows match whether the
    // palette or the sheet colours them.
    setAll(QPalette::AlternateBase, QColor(0x1A, 0x1F, 0x26));
    setAll(QPalette::Text, Colors::textPrimary);
    setAll(QPalette::PlaceholderText, Colors::textMuted);
    setAll(QPalette::Button, Colors::card);
    setAll(QPalette::ButtonText, Colors::textPrimary);
    setAll(QPalette::BrightText, Colors::onAccent);
    setAll(QPalette::Highlight, Colors::accent);
    setAll(QPalette::HighlightedText, Colors::onAccent);
    setAll(QPalette::ToolTipBase, Colors::snackBar);
    setAll(QPalette::ToolTipText, Colors::textPrimary);
    setAll(QPalette::Link, Colors::accent2);
    setAll(QPalette::LinkVisited, Colors::accent);
    // Fusion shades frames and bevels from these; keep them in the dark range.
    setAll(QPalette::Light, QColor(0x2A, 0x31, 0x3B));
    setAll(QPalette::Midlight, QColor(0x22, 0x28, 0x31));
    setAll(QPalette::Mid, QColor(0x1A, 0x1F, 0x26));
    setAll(QPalette::Dark, QColor(0x08, 0x0A, 0x0C));
    setAll(QPalette::Shadow, QColor(0x00, 0x00, 0x00));

    // The same 97 of 255 as @disabledText, so disabled text looks equal in widgets coloured by the
    // sheet and in those coloured by the palette.
    const QColor disabledText = alpha8(Colors::textPrimary, 97);
    // Only these text roles and the highlight differ when disabled; the remaining roles keep the
    // colours set for all groups.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, alpha8(Colors::accent, 90));
    return palette;
}

void buildDarkTheme(QApplication& app)
{
    app.setStyle(theme_parts::newAppStyle());
    app.setPalette(darkPalette());
    app.setStyleSheet(darkStyleSheet());
    // After the style sheet: setting a style (the style sheet sets one) refills the fonts that the
    // platform theme gives some classes (on Windows its 9 pt icon font for every list, without the
    // Chinese families; under Wine a family that is missing, so lists drew Latin text in whatever
    // font came first). Setting the application's font empties them, so every widget takes it.
    app.setFont(appFont());
}

// Switches a widget to another look of the style sheet, such as "filled" or "danger" for a push
// button. A name without a rule for that widget class leaves it with the class's general look. The
// widget must not be null, and the name must be Latin-1.
void setVariant(QWidget* widget, const char* variant)
{
    widget->setProperty("variant", QString::fromLatin1(variant));
    // Qt doesn't re-evaluate selectors such as [variant="card"] when a property changes. Taking
    // the style off and applying it again makes it match the rules afresh; without this pair the
    // widget would keep its old look.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    // Schedules a repaint, so that the new look shows even if polishing caused none.
    widget->update();
}

} // namespace pennaro

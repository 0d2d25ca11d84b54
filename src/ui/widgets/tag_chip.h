#pragma once

#include <QAbstractButton>
#include <QColor>

class QPainter;

namespace pennaro {

// A tinted chip painted into rect (its text in the colour, 15 % background, 35 % border), for
// widgets that draw chips among other content; tintedChipSize is the room one takes.
void paintTintedChip(QPainter& painter, const QRectF& rect, const QString& text, const QColor& tint,
                     const QFont& font);
QSize tintedChipSize(const QString& text, const QFont& font);
// The body of every tinted chip and badge: a rounded box filled with 15 % of tint (and, bordered, a
// 35 % border) with text centred in the tint.
void paintTintedLabel(QPainter& painter, const QRectF& box, qreal radius, const QString& text,
                      const QColor& tint, const QFont& font, bool bordered);

// A rounded tag chip.
//   tinted      a label in its colour (15 % background); lets clicks through to what holds it
//   selectable  a checkable chip: neutral when off, tinted with a check mark when on
//   action      a neutral chip with a plus sign that runs an action ("新增")
class TagChip final : public QAbstractButton
{
    Q_OBJECT

public:
    enum class Look { tinted, selectable, action };
    enum class Size { small, regular };

    TagChip(const QString& text, const QColor& tint, Look look, Size size = Size::regular,
            QWidget* parent = nullptr);

    Look look() const { return _look; }
    QColor tint() const { return _tint; }

    // One line as wide as the text; narrower than that (a long custom tag in a narrow dialog) the
    // text wraps onto more lines and the chip grows taller.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont chipFont() const;
    int chipHeight() const;
    int padding() const;
    int markWidth() const; // room before the text for the check mark or plus sign
    bool showsMark() const;
    bool wraps() const { return width() < sizeHint().width(); }

    QColor _tint;
    Look _look;
    Size _size;
    bool _hover = false;
};

} // namespace pennaro

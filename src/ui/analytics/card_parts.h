#pragma once

// Small pieces the analytics screen's cards are made of: the card frame, section titles, the
// horizontal bar, the information tip, coloured dots, and a box that puts its children side by side
// when it is wide enough and stacks them otherwise.

#include <QColor>
#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>

class QBoxLayout;
class QLabel;
class QTimer;
class QVBoxLayout;

namespace pennaro {

// Makes frame a card and gives it a vertical layout with the given inner margin.
QVBoxLayout* cardLayout(QFrame* frame, int margin = 16);

// Gives a label made by makeLabel (themed_dialog.h) another text colour; a label that has the colour
// already is left alone, since restyling costs a polish.
void recolour(QLabel* label, const QColor& colour);

// A section title: a short vertical accent bar, the title, then a grey subtitle.
class SectionTitle final : public QWidget
{
    Q_OBJECT

public:
    SectionTitle(const QString& title, const QString& subtitle, QWidget* parent = nullptr);
    QString title() const;
    QString subtitle() const;

private:
    QLabel* _title;
    QLabel* _subtitle;
};

// A section title above a card: one block of the screen's lists.
QWidget* makeBlock(const QString& title, const QString& subtitle, QWidget* card, QWidget* parent);

// The filled share of a horizontal bar of value against maximum, clamped to 0..1; a value of exactly
// 0 keeps a sliver of 0.005, and a maximum not above 0 gives 0.
double hBarShare(double value, double maximum);

// A 60 px label, a 14 px high track filled to a share in the bar's colour, and a 92 px value text
// on the right in that colour.
class HBar final : public QWidget
{
    Q_OBJECT

public:
    HBar(const QString& label, const QColor& colour, QWidget* parent = nullptr);

    void setValue(double share, const QString& valueText);
    double share() const { return _share; }
    QString valueText() const { return _valueText; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _label;
    QColor _colour;
    double _share = 0;
    QString _valueText;
};

// An information icon whose tooltip shows 150 ms after the pointer rests on it.
class InfoTip final : public QWidget
{
    Q_OBJECT

public:
    explicit InfoTip(const QString& text, QWidget* parent = nullptr);
    QString text() const { return _text; }
    void setText(const QString& text) { _text = text; }

    static constexpr int delayMs = 150;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void showTip();

    QString _text;
    QTimer* _timer;
};

// A filled dot of a colour, for legends.
class Dot final : public QWidget
{
public:
    Dot(const QColor& colour, int diameter, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _colour;
};

// Lays its children out side by side, each with its stretch, when its width passes a breakpoint,
// and one below the other otherwise.
class ResponsiveBox final : public QWidget
{
    Q_OBJECT

public:
    // Side by side from `breakpoint` on (inclusive) or only above it.
    ResponsiveBox(int breakpoint, bool inclusive, int sideSpacing, int stackSpacing,
                  QWidget* parent = nullptr);

    void addWidget(QWidget* widget, int stretch = 1);
    bool isSideBySide() const { return _sideBySide; }
    // Decides on the width of `widget` (an ancestor, such as the card around the box) instead of
    // its own; the box is resized whenever that widget is.
    void setMeasuredBy(const QWidget* widget) { _measure = widget; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(bool sideBySide);

    int _breakpoint;
    bool _inclusive;
    int _sideSpacing;
    int _stackSpacing;
    bool _sideBySide = false;
    const QWidget* _measure = nullptr;
    QBoxLayout* _layout;
    QList<int> _stretches;
};

} // namespace pennaro

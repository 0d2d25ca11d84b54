#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace pennaro {

// One line of text filled with a left-to-right colour gradient, for titles that carry the brand.
class GradientLabel final : public QWidget
{
    Q_OBJECT

public:
    GradientLabel(const QString& text, QColor from, QColor to, QWidget* parent = nullptr);

    QString text() const { return _text; }
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString _text;
    QColor _from;
    QColor _to;
};

} // namespace pennaro

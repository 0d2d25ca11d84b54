#pragma once

#include "ui/theme/icons.h"

#include <QAbstractButton>
#include <QString>
#include <QStringList>

#include <optional>

namespace pennaro {

// A rounded pill that opens or toggles something: an optional leading icon, a label, an optional
// secondary text and an optional drop-down arrow. Highlighted chips draw their border and label
// in the accent colour. Shows a pointing hand and a faint tint on hover.
class ChipButton final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ChipButton(QWidget* parent = nullptr);

    void setLeadingIcon(std::optional<Icon> icon);
    void setLabel(const QString& label);
    QString label() const { return _label; }
    // Labels the chip keeps room for, so that it does not change its width (and move what stands
    // beside it) when its label changes to one of them; a narrower label is centred.
    void setReservedLabels(const QStringList& labels);
    void setSecondaryText(const QString& text);
    QString secondaryText() const { return _secondary; }
    void setShowsArrow(bool shows);
    // A borderless chip shows its outline only on hover and focus, for inline titles.
    void setBordered(bool bordered);
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return _highlighted; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void changed();
    int contentWidth(const QString& label) const;

    std::optional<Icon> _icon;
    QString _label;
    QStringList _reserved;
    QString _secondary;
    bool _showsArrow = false;
    bool _highlighted = false;
    bool _bordered = true;
    bool _hovered = false;
};

} // namespace pennaro

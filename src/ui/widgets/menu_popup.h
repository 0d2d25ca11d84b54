#pragma once

#include "ui/theme/icons.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace pennaro {

// One row of a MenuPopup: a value handed back when chosen, an optional icon, a title and an
// optional grey subtitle. A checked row shows a check mark where the icon would be.
struct MenuEntry {
    QString value;
    QString title;
    QString subtitle;
    std::optional<Icon> icon;
    bool checked = false;
    bool enabled = true;
    bool isDivider = false;

    static MenuEntry item(const QString& value, const QString& title, const QString& subtitle = {},
                          std::optional<Icon> icon = {})
    {
        MenuEntry entry;
        entry.value = value;
        entry.title = title;
        entry.subtitle = subtitle;
        entry.icon = icon;
        return entry;
    }
    static MenuEntry divider()
    {
        MenuEntry entry;
        entry.isDivider = true;
        return entry;
    }
    MenuEntry checkedIf(bool on) const
    {
        MenuEntry entry = *this;
        entry.checked = on;
        return entry;
    }
    MenuEntry enabledIf(bool on) const
    {
        MenuEntry entry = *this;
        entry.enabled = on;
        return entry;
    }
    bool operator==(const MenuEntry&) const = default;
};

// A pop-up menu whose rows can carry a subtitle, drawn in the application's colours. Keyboard:
// arrows move, Enter or Space chooses, Esc closes; a click outside closes it too.
class MenuPopup final : public QWidget
{
    Q_OBJECT

public:
    explicit MenuPopup(QWidget* parent);

    void setEntries(const QList<MenuEntry>& entries);
    const QList<MenuEntry>& entries() const { return _entries; }

    // Opens below anchor, its right edge on the anchor's right edge (or its left edge on the
    // anchor's left edge), kept on the anchor's screen.
    void popupUnder(QWidget* anchor, Qt::AlignmentFlag edge = Qt::AlignRight);
    void popupAt(const QPoint& globalTopLeft);

    // Where a row sits inside the popup; an empty rect for an unknown value.
    QRect entryRect(const QString& value) const;

    QSize sizeHint() const override;

signals:
    void triggered(const QString& value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int rowAt(const QPoint& point) const;
    QRect rowRect(int index) const;
    int rowHeight(int index) const;
    void moveCurrent(int step);
    void choose(int index);

    QList<MenuEntry> _entries;
    int _current = -1;
};

} // namespace pennaro

#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QLabel;

namespace pennaro {

class ChipFocusGroup;
class FlowLayout;
class TagChip;

// A titled group of selectable tag chips in one colour, wrapped over lines, with a last chip "新增"
// that asks for a new tag. It shows what it is given; the owner decides what a tap means. The chips
// are one Tab stop; the arrow keys move between them.
class TagSection final : public QWidget
{
    Q_OBJECT

public:
    TagSection(const QString& title, const QColor& colour, const QString& objectName,
               QWidget* parent = nullptr);

    // Rebuilds the chips only when the offered tags change, so typing elsewhere never redraws them.
    void setTags(const QStringList& offered, const QStringList& chosen);
    QList<TagChip*> chips() const { return _chips; }
    TagChip* chip(const QString& tag) const;
    TagChip* addChip() const { return _add; }

signals:
    void tagClicked(const QString& tag);
    void addRequested();

private:
    QColor _colour;
    FlowLayout* _flow;
    ChipFocusGroup* _focus;
    QStringList _offered;
    QList<TagChip*> _chips;
    TagChip* _add;
};

// Asks for the name of a new tag under title; the trimmed text, or nothing when cancelled or blank.
std::optional<QString> askTagName(QWidget* parent, const QString& title);

} // namespace pennaro

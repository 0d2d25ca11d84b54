#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace pennaro {

// A card whose title row opens and closes the fields under it.
class CollapsibleSection final : public QWidget
{
    Q_OBJECT

public:
    CollapsibleSection(const QString& title, bool open, QWidget* parent = nullptr);

    QString title() const { return _title; }
    bool isOpen() const { return _open; }
    void setOpen(bool open);
    QPushButton* header() const { return _header; }
    // Widgets added here show while the section is open.
    void addRow(QWidget* row);

private:
    QString _title;
    bool _open;
    QPushButton* _header;
    QWidget* _body;
    QVBoxLayout* _rows;
};

} // namespace pennaro

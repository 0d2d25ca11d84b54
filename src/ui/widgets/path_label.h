#pragma once

#include <QLabel>

namespace pennaro {

// A wrapped, selectable label of text with file paths in it, shown in the platform's separators. A
// long path breaks between its folders, not inside a name or after the drive's colon (the toolkit's
// line breaking sees a path without spaces as one word); a copy gives the text as it is.
class PathLabel final : public QLabel
{
    Q_OBJECT

public:
    explicit PathLabel(QWidget* parent = nullptr);

    // text: its paths already in the platform's separators.
    void setPathText(const QString& text);
    // The text without the chances to break.
    QString plainText() const;

    // text with a chance to break the line after each path separator.
    static QString breakableAtSeparators(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void copySelection() const;
};

} // namespace pennaro

/*
 * Lets long paths wrap by slipping an invisible break character in behind each slash or backslash.
 * setPathText puts these characters in; plainText and copySelection strip them again. Both ways of
 * copying handled here, the key and the menu, go through copySelection, so a pasted path still
 * names the same file.
 */
#include "ui/widgets/path_label.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

namespace pennaro {
namespace {

constexpr QChar kBreakHere = QChar(0x200B); // zero width space: a line may break here

} // namespace

PathLabel::PathLabel(QWidget* parent) : QLabel(parent)
{
    // Plain text, so that a name with < or & in it is not read as markup.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void PathLabel::setPathText(const QString& text) { setText(breakableAtSeparators(text)); }

QString PathLabel::plainText() const { return QString(text()).remove(kBreakHere); }

QString PathLabel::breakableAtSeparators(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        out += c;
        if (c == u'\\' || c == u'/')
            out += kBreakHere;
    }
    return out;
}

void PathLabel::copySelection() const
{
    // With nothing selected, the whole text is copied.
    const QString selected = hasSelectedText() ? selectedText() : text();
    QGuiApplication::clipboard()->setText(QString(selected).remove(kBreakHere));
}

void PathLabel::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void PathLabel::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("複製"), this, &PathLabel::copySelection);
    menu.exec(event->globalPos());
}

} // namespace pennaro

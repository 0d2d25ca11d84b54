#pragma once

#include "ui/widgets/page_bar.h"

#include <QString>

class QFrame;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace pennaro {

// The frame of a full-window page: an app bar with a back button and the title, and below it a
// vertically scrolling column on the window background. The page adds its content to `column`.
struct PageFrame {
    QFrame* appBar = nullptr;
    QToolButton* back = nullptr;
    QLabel* subtitle = nullptr; // the grey line under the title, hidden while empty
    QScrollArea* scroll = nullptr;
    QWidget* column = nullptr;
    QVBoxLayout* columnLayout = nullptr;
};

// Lays page out as app bar over scrolling column; the column has margins on every side and `spacing`
// between its items, and stays centred at most maxWidth wide on wide windows. The back button and
// Esc close the page, as makePageBar's do.
PageFrame makePageFrame(QWidget* page, const QString& title, int maxWidth = 960, int margin = 16,
                        int spacing = 16);

// A section heading with the short secondary-accent marker in front of it.
QWidget* sectionTitle(const QString& text, QWidget* parent);

} // namespace pennaro

#pragma once

#include "ui/widgets/menu_popup.h"

#include <QList>
#include <QString>
#include <QWidget>

class QToolButton;

namespace pennaro {

class ChipButton;
class GradientLabel;

// The home screen's title row: the gradient title, then the account chip with its menu, the
// search button and the main-menu button. It shows what the page gives it and reports choices.
class HomeTitleBar final : public QWidget
{
    Q_OBJECT

public:
    explicit HomeTitleBar(QWidget* parent = nullptr);

    ChipButton* accountChip() const { return _accountChip; }
    MenuPopup* accountMenu() const { return _accountMenu; }
    QToolButton* searchButton() const { return _search; }
    QToolButton* menuButton() const { return _menu; }
    MenuPopup* mainMenu() const { return _mainMenu; }

signals:
    void accountChosen(const QString& value);
    void searchRequested();
    void menuChosen(const QString& value);

private:
    GradientLabel* _title;
    ChipButton* _accountChip;
    MenuPopup* _accountMenu;
    QToolButton* _search;
    QToolButton* _menu;
    MenuPopup* _mainMenu;
};

} // namespace pennaro

/*
 * Builds the home screen's title row and wires it up. Clicks on the account chip and the menu
 * button open their popups under them. A choice in either popup, or a click on the search button,
 * leaves the bar as one of its own signals, so whoever owns the bar does the work.
 */
#include "ui/home/title_bar.h"

#include "ui/theme/theme.h"
#include "ui/widgets/chip_button.h"
#include "ui/widgets/gradient_label.h"
#include "ui/widgets/icon_button.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace pennaro {

// The popups are children of the bar but stay out of the layout, since they appear only when a
// click opens them.
HomeTitleBar::HomeTitleBar(QWidget* parent)
    : QWidget(parent),
      _title(new GradientLabel(QStringLiteral("交易紀錄"), Colors::accent, Colors::accent2, this)),
      _accountChip(new ChipButton(this)), _accountMenu(new MenuPopup(this)),
      _search(makeIconButton(Icon::search, QStringLiteral("搜尋交易"), this)),
      _menu(makeIconButton(Icon::menu, QStringLiteral("選單"), this)), _mainMenu(new MenuPopup(this))
{
    QFont titleFont = _title->font();
    titleFont.setPixelSize(24);
    titleFont.setBold(true);
    _title->setFont(titleFont);
    _title->setObjectName(QStringLiteral("homeTitle"));

    _accountChip->setObjectName(QStringLiteral("accountChip"));
    _accountChip->setLeadingIcon(Icon::wallet);
    _accountChip->setShowsArrow(true);
    _accountChip->setToolTip(QStringLiteral("切換帳戶"));
    _accountMenu->setObjectName(QStringLiteral("accountMenu"));
    _search->setObjectName(QStringLiteral("searchButton"));
    _menu->setObjectName(QStringLiteral("menuButton"));
    _mainMenu->setObjectName(QStringLiteral("mainMenu"));

    connect(_accountChip, &ChipButton::clicked, this, [this] {
        _accountMenu->popupUnder(_accountChip, Qt::AlignRight);
    });
    connect(_menu, &QToolButton::clicked, this, [this] { _mainMenu->popupUnder(_menu, Qt::AlignRight); });
    // Signal to signal: the chosen value passes through unchanged, and the bar does not interpret
    // it.
    connect(_accountMenu, &MenuPopup::triggered, this, &HomeTitleBar::accountChosen);
    connect(_mainMenu, &MenuPopup::triggered, this, &HomeTitleBar::menuChosen);
    connect(_search, &QToolButton::clicked, this, &HomeTitleBar::searchRequested);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(_title);
    // The stretch takes the spare width, which holds the title left and the controls right.
    layout->addStretch(1);
    layout->addWidget(_accountChip);
    layout->addSpacing(4);
    layout->addWidget(_search);
    layout->addWidget(_menu);
}

} // namespace pennaro

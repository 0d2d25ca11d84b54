// The home screen's widgets: building them once, then bringing them in line with the state.
#include "ui/home/home_page.h"

#include "ui/theme/theme.h"
#include "ui/widgets/chip_button.h"
#include "ui/widgets/floating_action_button.h"
#include "ui/theme/icons.h"
#include "ui/widgets/menu_popup.h"
#include "ui/widgets/pointing_cursor.h"
#include "ui/home/day_panel.h"
#include "ui/home/home_values.h"
#include "ui/home/month_bar.h"
#include "ui/home/month_calendar.h"
#include "ui/home/open_positions_panel.h"
#include "ui/home/risk_banners.h"
#include "ui/widgets/snack_bar.h"
#include "data/backup.h"
#include "ui/home/stats_cards.h"
#include "ui/home/title_bar.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>

#include <algorithm>

namespace pennaro {
namespace {

// Size and weight go through the label's font, while the colour goes through a style sheet, whose
// transparent background lets whatever lies behind the label show through.
QLabel* textLabel(const QString& text, const QColor& colour, int pixels, bool bold, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(colour)));
    return label;
}

} // namespace

// Builds the normal page once: it creates the widgets, connects their signals to the page's
// handlers and then arranges them. The widgets hold no figures yet, since rebuild() fills them
// from the state. The returned body still has _content hidden, and rebuild() shows it once
// _snapshot is set.
QWidget* HomePage::_buildBody()
{
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("homeBody"));
    body->setAutoFillBackground(false);
    _titleBar = new HomeTitleBar(body);
    connect(_titleBar, &HomeTitleBar::accountChosen, this, &HomePage::_chooseAccount);
    connect(_titleBar, &HomeTitleBar::menuChosen, this, &HomePage::_chooseMenu);
    connect(_titleBar, &HomeTitleBar::searchRequested, this, &HomePage::_openSearch);

    // These hide themselves while they have nothing to show.
    _restoreBanner = new RestoreBanner(body);
    _restoreBanner->setPendingFile(backup::JournalFiles::inDocuments().pending);
    connect(_restoreBanner, &RestoreBanner::cancelled, this, [this](bool removed) {
        showSnackBar(
            this, removed ? QStringLiteral("已取消還原") : QStringLiteral("無法取消還原，請稍後再試"), 4000);
    });
    _banners = new RiskBanners(body);
    _banners->setObjectName(QStringLiteral("riskBanners"));
    _openPositions = new OpenPositionsPanel(body);
    _openPositions->setObjectName(QStringLiteral("openPositionsPanel"));
    connect(_openPositions, &OpenPositionsPanel::editRequested, this, &HomePage::_openEditTrade);

    _stats = new StatsRow(body);
    connect(_stats->returnCard(), &StatCard::clicked, this, &HomePage::_editCapital);

    _monthBar = new MonthBar(body);
    connect(_monthBar, &MonthBar::previousRequested, this, [this] { _changeMonth(-1); });
    connect(_monthBar, &MonthBar::nextRequested, this, [this] { _changeMonth(1); });
    connect(_monthBar, &MonthBar::pickRequested, this, &HomePage::_pickMonth);

    auto* calendarCard = new QFrame(body);
    _calendarCard = calendarCard;
    calendarCard->setObjectName(QStringLiteral("calendarCard"));
    calendarCard->setProperty("variant", QStringLiteral("card"));
    _calendarView = new MonthCalendar(calendarCard);
    _calendarView->setObjectName(QStringLiteral("monthCalendar"));
    connect(_calendarView, &MonthCalendar::dayClicked, this, &HomePage::_selectDay);
    auto* calendarLayout = new QVBoxLayout(calendarCard);
    calendarLayout->setContentsMargins(12, 10, 12, 12);
    calendarLayout->addWidget(_calendarView);

    _dayPanel = new DayPanel(body);
    _dayPanel->setObjectName(QStringLiteral("dayPanel"));
    // Leaving the day changes the state first and the widgets second. rebuild() then passes the
    // cleared day to the calendar and new trades to the panel, so the highlight and the list
    // cannot disagree.
    connect(_dayPanel, &DayPanel::monthRequested, this, [this] {
        _s._selectedDay.reset();
        rebuild();
    });
    connect(_dayPanel, &DayPanel::editRequested, this, &HomePage::_openEditTrade);

    // The direction and spacing set here are those of the wide layout. _applyLayout() compares
    // against this direction and leaves the spacing alone when it already matches, so the two must
    // start as a pair. The stretch factors 3 and 2 share the space along whichever direction is in
    // force.
    _split = new QBoxLayout(QBoxLayout::LeftToRight);
    _split->setSpacing(16);
    _split->addWidget(calendarCard, 3);
    _split->addWidget(_dayPanel, 2);

    // Everything under the title bar waits for the first read of the journal: shown before it, the
    // open positions and banners arriving with the trades would push the calendar down under the
    // pointer.
    _content = new QWidget(body);
    _content->setObjectName(QStringLiteral("homeContent"));
    auto* parts = new QVBoxLayout(_content);
    parts->setContentsMargins(0, 0, 0, 0);
    parts->setSpacing(12);
    // These parts were created as children of body and move to _content here, so that hiding
    // _content hides them too. The list order is their order on the page from top to bottom, and
    // the casts give the list one element type.
    for (QWidget* part : {static_cast<QWidget*>(_banners),
                          static_cast<QWidget*>(_openPositions),
                          static_cast<QWidget*>(_stats),
                          static_cast<QWidget*>(_monthBar)}) {
        part->setParent(_content);
        parts->addWidget(part);
    }
    // The card and the day panel sit in the nested _split, yet they also have to be children of
    // _content to be hidden and shown with it.
    calendarCard->setParent(_content);
    _dayPanel->setParent(_content);
    parts->addLayout(_split, 1);
    _content->hide();

    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(home::sideMargin, 12, home::sideMargin, 12);
    column->setSpacing(12);
    column->addWidget(_titleBar);
    column->addWidget(_restoreBanner);
    column->addWidget(_content, 1);
    // This has to come after the widgets and _split are made, because _applyLayout() uses
    // _dayPanel, _calendarCard, _calendarView and _split without checking for null.
    _applyLayout();
    return body;
}

// Builds the page shown in place of the body when reading the database fails. The fixed advice is
// set here. The error's own text and whether the settings button can be pressed are left to
// rebuild(), which is why those two widgets are kept in members.
QWidget* HomePage::_dbErrorView()
{
    auto* view = new QWidget(this);
    view->setObjectName(QStringLiteral("dbErrorView"));
    auto* icon = new QLabel(view);
    icon->setPixmap(makeIcon(Icon::error, Colors::loss, 56).pixmap(56, 56));
    icon->setAlignment(Qt::AlignCenter);
    auto* title = textLabel(QStringLiteral("資料庫讀取失敗"), Colors::textPrimary, 20, true, view);
    title->setAlignment(Qt::AlignCenter);
    auto* advice = textLabel(QStringLiteral("你的交易資料沒有消失，只是這次讀取失敗。\n"
                                            "請到「設定 → 資料備份 → 還原備份」，選擇\n"
                                            "「文件 \\ backups」資料夾內最近的 auto_*.sqlite 檔案。"),
                             Colors::textSecondary,
                             14,
                             false,
                             view);
    advice->setAlignment(Qt::AlignCenter);
    _errorText = textLabel(QString(), Colors::textMuted, 12, false, view);
    _errorText->setObjectName(QStringLiteral("dbErrorText"));
    _errorText->setAlignment(Qt::AlignCenter);
    _errorText->setWordWrap(true);
    // Lets the user select the error text with the mouse, for example to copy it.
    _errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _errorText->setMaximumWidth(560);
    _errorSettings =
        new QPushButton(makeIcon(Icon::settings, Colors::onAccent, 18), QStringLiteral("開啟設定"), view);
    _errorSettings->setObjectName(QStringLiteral("dbErrorSettings"));
    _errorSettings->setProperty("variant", QStringLiteral("filled"));
    usePointingCursor(_errorSettings);
    connect(_errorSettings, &QPushButton::clicked, this, &HomePage::_openSettings);

    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addStretch(1);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addWidget(advice, 0, Qt::AlignHCenter);
    column->addWidget(_errorText, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    column->addWidget(_errorSettings, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return view;
}

void HomePage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    _applyLayout();
}

// Chooses between the two arrangements from the page's own width. With side margins of 16 and a
// limit of 880, a page 912 pixels wide has exactly 880 for its content and is still narrow, while
// 913 is wide. _buildBody() must have created the widgets before this runs.
void HomePage::_applyLayout()
{
    const int content = width() - 2 * home::sideMargin;
    const bool wide = content > home::wideLayoutFrom;
    // Narrow, the page is one column that scrolls as a whole: the day's list shows all its cards,
    // and the calendar keeps a height of its own, six weeks of cells at the width's size, so that a
    // day of many trades or a month of fewer weeks moves nothing.
    _dayPanel->setFitsContent(!wide);
    if (wide) {
        // The narrow layout fixes the card's height, which sets both its minimum and its maximum.
        // Both have to be released here, or the card would keep that height after the window is
        // widened.
        _calendarCard->setMinimumHeight(0);
        _calendarCard->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        // A page 800 wide leaves 768 for content and 744 inside the card's side margins of 12, so
        // a cell is 106 wide. Seven tenths of that is 74, which is capped at 64. If the font needs
        // no more than that, six rows take 432 pixels, and the card's margins of 10 and 12 make it
        // 454.
        const QMargins margins = _calendarCard->layout()->contentsMargins();
        const int cellWidth = (content - margins.left() - margins.right()) / 7;
        // Never below the cell that fits a day's number above its total, in whatever font.
        const int cell = std::max(_calendarView->minimumCellHeight(), std::min(cellWidth * 7 / 10, 64));
        _calendarCard->setFixedHeight(margins.top() + margins.bottom() +
                                      _calendarView->heightForRows(6, cell));
    }
    const auto direction = wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // This return skips just the direction and spacing, which depend on nothing but the mode. The
    // card's height above follows the width, so in the narrow layout it has to be worked out again
    // on each resize.
    if (_split->direction() == direction)
        return;
    _split->setDirection(direction);
    _split->setSpacing(wide ? 16 : 12);
}

// Brings the whole page in line with the state, and is what to call after changing it. The figures
// are refreshed first because the cards, the calendar and the panels read _figures. With a
// database error set, the error page is shown and the body's widgets are left as they were.
void HomePage::rebuild()
{
    _refreshFigures();
    if (_dbError) {
        _errorText->setText(*_dbError);
        _errorSettings->setEnabled(bool(_destinations.settings));
        _stack->setCurrentWidget(_errorView);
        return;
    }
    _stack->setCurrentWidget(_bodyScroll);
    _restoreBanner->refresh();
    // Without a snapshot just the title bar, and the restore banner if it has something to show,
    // are visible. The hidden parts are still updated below, so they are filled in by the time
    // they appear.
    _content->setVisible(_snapshot != nullptr);
    _topBar();
    _statsRow();
    _monthNav();
    _calendar();
    _parts();
    _addButton->setEnabled(bool(_destinations.addTrade));
}

// Both menus are made anew from the state, so their check marks and enabled entries follow it. A
// control whose destination is not set stays visible but disabled.
void HomePage::_topBar()
{
    _titleBar->accountMenu()->setEntries(_accountDropdown());
    _titleBar->mainMenu()->setEntries(_mainMenu());
    _titleBar->searchButton()->setEnabled(bool(_destinations.search));
}

// Returns the menu's entries and also updates the chip that opens it, so calling this has a
// visible effect. The selection is held as text: either home::allAccounts or an account's id in
// decimal. An id written that way can never equal the texts "all" or "__manage__", so all three
// kinds of value can share one menu.
QList<MenuEntry> HomePage::_accountDropdown()
{
    const Account* chosen = nullptr;
    for (const Account& account : _s._accounts) {
        if (QString::number(account.id) == _s._selectedAccount)
            chosen = &account;
    }
    const qsizetype count = _s._accounts.size();
    ChipButton* chip = _titleBar->accountChip();
    // A selection that matches no account, as home::allAccounts does, leaves chosen null, and the
    // chip then names all accounts and is not highlighted. With three accounts its second text is
    // "3 個"; with none that text is empty, not a count of zero.
    if (chosen != nullptr) {
        chip->setLabel(chosen->name);
        chip->setSecondaryText(chosen->currency);
    } else {
        chip->setLabel(QStringLiteral("全部帳戶"));
        chip->setSecondaryText(count > 0 ? QStringLiteral("%1 個").arg(count) : QString());
    }
    chip->setHighlighted(chosen != nullptr);

    QList<MenuEntry> entries;
    QString all = QStringLiteral("全部帳戶");
    if (count > 0)
        all += QStringLiteral("（%1 個）").arg(count);
    entries.append(
        MenuEntry::item(home::allAccounts, all).checkedIf(_s._selectedAccount == home::allAccounts));
    for (const Account& account : _s._accounts) {
        const QString id = QString::number(account.id);
        // The character 0x3000 is the full-width space, which sets the currency apart from the
        // name in step with the Chinese text.
        entries.append(MenuEntry::item(id, account.name + QChar(0x3000) + account.currency)
                           .checkedIf(_s._selectedAccount == id));
    }
    entries.append(MenuEntry::divider());
    entries.append(MenuEntry::item(home::manageAccounts, QStringLiteral("帳戶管理"), QString(), Icon::wallet)
                       .enabledIf(bool(_destinations.accounts)));
    return entries;
}

// The entries for a destination are enabled when that destination is set. The two currency entries
// carry lower-case values, while their check marks compare the state with the upper-case home::twd
// and home::usd, so the two spellings are not interchangeable.
QList<MenuEntry> HomePage::_mainMenu() const
{
    const auto entry =
        [](const char* value, const QString& title, const QString& subtitle, Icon icon, bool enabled) {
            return MenuEntry::item(QString::fromLatin1(value), title, subtitle, icon).enabledIf(enabled);
        };
    return {
        entry("analytics",
              QStringLiteral("統計分析"),
              QStringLiteral("完整報表與圖表"),
              Icon::analytics,
              bool(_destinations.analytics)),
        entry("insights",
              QStringLiteral("洞察報告"),
              QStringLiteral("告訴你哪裡在虧錢"),
              Icon::insights,
              bool(_destinations.insights)),
        entry("risk",
              QStringLiteral("風控中心"),
              QStringLiteral("下單前先算部位"),
              Icon::shield,
              bool(_destinations.risk)),
        MenuEntry::divider(),
        entry("import",
              QStringLiteral("匯入 CSV"),
              QStringLiteral("交易所／券商報表"),
              Icon::upload,
              bool(_destinations.importCsv)),
        entry("settings",
              QStringLiteral("設定"),
              QStringLiteral("費率、備份"),
              Icon::settings,
              bool(_destinations.settings)),
        MenuEntry::divider(),
        MenuEntry::item(QStringLiteral("twd"), QStringLiteral("以 TWD 顯示"))
            .checkedIf(_s._displayCurrency == home::twd),
        MenuEntry::item(QStringLiteral("usd"), QStringLiteral("以 USD 顯示"))
            .checkedIf(_s._displayCurrency == home::usd),
    };
}

void HomePage::_monthNav() { _monthBar->setMonth(_s._visibleMonth); }

// The result and return cards are both given the same month total, and the return card also gets
// the capital it is measured against. The totals come from _figures, so _refreshFigures() has to
// run before this.
void HomePage::_statsRow()
{
    const QString& currency = _s._displayCurrency;
    _stats->resultCard()->setContent(resultCardContent(_figures.monthTotal, _figures.unmatched, currency));
    _stats->returnCard()->setContent(returnCardContent(_figures.monthTotal, _capital(), currency));
    _stats->daysCard()->setContent(daysCardContent(_figures.tradingDays));
}

void HomePage::_calendar()
{
    // Today's date is read at each rebuild, so after midnight the mark for today moves with the
    // next one.
    _calendarView->setMonth(_s._visibleMonth, _figures.dayTotals, QDate::currentDate(), _s._selectedDay);
}

// One context is made for all three parts, so they work from the same view of the state. _snapshot
// may still be null here, before the first read.
void HomePage::_parts()
{
    const HomeContext shared = context();
    _banners->setData(shared, _figures.todayTrades);
    _openPositions->setData(shared, _figures.open, _snapshot);
    _dayPanel->setData(shared, _figures.panelTrades, _snapshot);
}

} // namespace pennaro

/*
 * Builds the dashboard once, then drives it from two asynchronous inputs, the trade snapshots and
 * the account scope, and from the user's choices. New trades, the capital, a currency or a range
 * lead to _recompute, which copies the choices and computes on a background task; the result
 * returns through _showFigures to rebuild. rebuild brings the controls in line with _s and hands
 * over to _showResult, which refills the cards only when _result differs from _shownResult. A
 * change of grouping needs no new run, as it is served from the result at hand.
 */
#include "ui/analytics/analytics_page.h"

#include "data/app_database.h"
#include "data/background_threads.h"
#include "data/documents.h"
#include "data/trade_export_file.h"
#include "domain/analytics/analytics_inputs.h"
#include "ui/analytics/card_parts.h"
#include "ui/analytics/choice_chips.h"
#include "ui/analytics/curve_charts.h"
#include "ui/analytics/discipline_card.h"
#include "ui/analytics/export_dialog.h"
#include "ui/analytics/group_chart.h"
#include "ui/analytics/heatmap_card.h"
#include "ui/analytics/math_card.h"
#include "ui/analytics/overview_cards.h"
#include "ui/analytics/range_dialog.h"
#include "ui/analytics/small_charts.h"
#include "ui/insights/display_capital.h"
#include "ui/report/report_page.h"
#include "ui/theme/theme.h"
#include "ui/widgets/fade_cover.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/page_bar.h"
#include "ui/widgets/page_stack.h"
#include "ui/widgets/snack_bar.h"
#include "ui/widgets/themed_dialog.h"

#include <utility>

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <stdexcept>

namespace pennaro {
namespace {

constexpr int kPageMargin = 16;
constexpr int kTwoColumnsFrom = 940;
constexpr int kColumnGap = 18;
constexpr int kBlockGap = 22;
constexpr int kSnackMs = 4000;
// Figures of another currency or range than the one chosen, while theirs are worked out.
constexpr qreal kStaleOpacity = 0.4;

const QString kEmptyText =
    QStringLiteral("此範圍內沒有「已平倉」交易可分析。\n日內單（加密／外匯／貴金屬）會自動納入統計。");

// A card holding one widget.
QFrame* cardAround(QWidget* content, QWidget* parent)
{
    auto* card = new QFrame(parent);
    QVBoxLayout* column = cardLayout(card, 14);
    // The charts are created without a parent; from here on the card owns its content and deletes
    // it with itself.
    content->setParent(card);
    column->addWidget(content);
    return card;
}

// Stacks the blocks from top to bottom in a new widget that takes ownership of them; it makes the
// left and the right column.
QWidget* blockList(QWidget* parent, std::initializer_list<QWidget*> blocks)
{
    auto* list = new QWidget(parent);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kBlockGap);
    for (QWidget* block : blocks) {
        block->setParent(list);
        column->addWidget(block);
    }
    // The stretch takes up spare height, so the blocks of the shorter column stay at the top
    // instead of spreading out.
    column->addStretch();
    // Ignored drops the list's own width hint, so wide content in one column does not claim room
    // from the other.
    list->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return list;
}

} // namespace

AnalyticsPage::AnalyticsPage(AppDatabase& db, const QString& currency, const QString& accountFilter,
                             QWidget* parent)
    : QWidget(parent), _db(db), _accountFilter(accountFilter), _hoverIndex(new HoverIndex(this))
{
    setObjectName(QStringLiteral("AnalyticsPage"));
    // Any code other than "USD", an empty one included, opens the screen in TWD, so one of the two
    // currency buttons is checked from the start.
    _s._currency = currency == QLatin1String("USD") ? QStringLiteral("USD") : QStringLiteral("TWD");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_appBar());
    // A thin running bar under the app bar while figures are being worked out; it keeps its room
    // when hidden, so the page below never shifts.
    _busy = new QProgressBar(this);
    _busy->setObjectName(QStringLiteral("analyticsBusy"));
    // An empty range, 0 to 0, puts the progress bar in its endless running mode, as the length of
    // a run is not known.
    _busy->setRange(0, 0);
    _busy->setTextVisible(false);
    _busy->setFixedHeight(2);
    QSizePolicy keepRoom = _busy->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    _busy->setSizePolicy(keepRoom);
    layout->addWidget(_busy);
    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("analyticsScroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // _buildBody parents its content to _scroll, so the scroll area has to exist before this call;
    // setWidget then takes the content over.
    _scroll->setWidget(_buildBody());
    layout->addWidget(_scroll, 1);

    // Needs every control built above. With no result yet it hides both the cards and the empty
    // text and leaves the busy bar running. The two loads that follow may answer in either order.
    rebuild();
    _loadCapital();
    _watchTrades();
}

AnalyticsPage::~AnalyticsPage()
{
    // The curve of a million trades takes tens of milliseconds to free: the charts let go of it, and
    // the results are freed on a background thread.
    _overview->setStats(TradeStats{}, nullptr, _s._currency);
    _equity->setSeries(nullptr, _s._currency);
    _drawdown->setSeries(nullptr, _s._currency, std::nullopt);
    _histogram->setValues(nullptr);
    // Both members usually point at the same result, so both are handed over; one left behind
    // would be the last reference and free the curve on this thread when the members are
    // destroyed.
    BackgroundThreads::instance().release(std::move(_result));
    BackgroundThreads::instance().release(std::move(_shownResult));
}

QWidget* AnalyticsPage::_appBar()
{
    auto* bar = new QFrame(this);
    bar->setProperty("variant", QStringLiteral("appBar"));
    bar->setFixedHeight(64);
    _back = makeIconButton(Icon::chevronLeft, QStringLiteral("返回"), bar);
    _back->setObjectName(QStringLiteral("backButton"));
    connect(_back, &QToolButton::clicked, this, &AnalyticsPage::_leave);
    QWidget* title = makePageTitle(QStringLiteral("交易統計分析"), bar, &_scope);
    closeOnEscape(this, [this] { _leave(); });

    auto* segments = new QWidget(bar);
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(4);
    // Looping over the addresses of the two fields lets one body create both buttons, and the
    // address tells which code a button stands for. The click handler copies the code, because the
    // local is gone by the time of a click.
    for (QPushButton** button : {&_twd, &_usd}) {
        const QString code = button == &_twd ? QStringLiteral("TWD") : QStringLiteral("USD");
        *button = new QPushButton(code, segments);
        (*button)->setObjectName(QStringLiteral("currency_") + code);
        (*button)->setProperty("variant", QStringLiteral("segment"));
        (*button)->setCheckable(true);
        (*button)->setCursor(Qt::PointingHandCursor);
        connect(*button, &QPushButton::clicked, this, [this, code] { setCurrency(code); });
        segmentRow->addWidget(*button);
    }
    _report = makeIconButton(Icon::report, QStringLiteral("週報 / 月報"), bar);
    _report->setObjectName(QStringLiteral("reportButton"));
    connect(_report, &QToolButton::clicked, this, &AnalyticsPage::_openReport);
    _export = makeIconButton(Icon::download, QStringLiteral("匯出 CSV"), bar);
    _export->setObjectName(QStringLiteral("exportButton"));
    connect(_export, &QToolButton::clicked, this, &AnalyticsPage::_exportCsv);

    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 0, 16, 0);
    row->setSpacing(8);
    row->addWidget(_back);
    row->addWidget(title, 1);
    row->addWidget(segments);
    row->addSpacing(4);
    row->addWidget(_report);
    row->addWidget(_export);
    return bar;
}

// Creates the whole page content once; later updates only refill, show or hide what is built here.
// Cards made without a parent get one when they are placed in a block or column.
QWidget* AnalyticsPage::_buildBody()
{
    auto* content = new QWidget(_scroll);
    content->setObjectName(QStringLiteral("analyticsContent"));
    content->setStyleSheet(
        QStringLiteral("#analyticsContent { background-color: %1; }").arg(cssColor(Colors::background)));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin + 16);
    column->setSpacing(16);

    _rangeSelector = makeRangeSelector(content);
    connect(_rangeSelector, &ChoiceChips::chosen, this, &AnalyticsPage::setRange);
    connect(_rangeSelector, &ChoiceChips::leadingClicked, this, &AnalyticsPage::_pickSpan);
    _empty = makeLabel(kEmptyText, Colors::textMuted, 14, false, content);
    _empty->setObjectName(QStringLiteral("emptyText"));
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setWordWrap(true);
    _empty->setContentsMargins(0, 48, 0, 0);

    _body = new QWidget(content);
    auto* sections = new QVBoxLayout(_body);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(kBlockGap);

    _overview = new OverviewSection(_body);
    _details = new DetailStatsCard(_body);

    _equity = new EquityChart;
    _equity->setFixedHeight(200);
    // Both curve charts share one index object, so the position hovered in one is available to the
    // other; _showFigures clears it when a new result comes in.
    _equity->setHoverSource(_hoverIndex);
    _drawdown = new DrawdownChart;
    _drawdown->setFixedHeight(200);
    _drawdown->setHoverSource(_hoverIndex);
    _math = new MathCard;
    _discipline = new DisciplineCard;
    auto* histogramContent = new QWidget;
    auto* histogramColumn = new QVBoxLayout(histogramContent);
    histogramColumn->setContentsMargins(0, 0, 0, 0);
    // The note and the chart share one card, and _showResult shows exactly one of them, depending
    // on the number of closed trades.
    _histogramNote = makeLabel(QStringLiteral("至少需要 3 筆已平倉交易才能畫分佈圖"),
                               Colors::textMuted,
                               13,
                               false,
                               histogramContent);
    _histogramNote->setObjectName(QStringLiteral("histogramNote"));
    _histogram = new HistogramChart(histogramContent);
    _histogram->setFixedHeight(190);
    histogramColumn->addWidget(_histogramNote);
    histogramColumn->addWidget(_histogram);

    QWidget* left = blockList(
        _body,
        {makeBlock(QStringLiteral("權益曲線"),
                   QStringLiteral("0 以上＝總計在賺，以下＝總計在賠。滑過去看每一筆"),
                   cardAround(_equity, nullptr),
                   nullptr),
         makeBlock(QStringLiteral("數學指標"), QStringLiteral("凱利 / 風險 / 統計檢定"), _math, nullptr)});
    QWidget* right = blockList(
        _body,
        {makeBlock(QStringLiteral("回檔曲線"),
                   QStringLiteral("離前波高點還差多少，綠點＝又創新高"),
                   cardAround(_drawdown, nullptr),
                   nullptr),
         makeBlock(
             QStringLiteral("R 倍數與紀律"), QStringLiteral("需有設停損價的交易"), _discipline, nullptr),
         makeBlock(QStringLiteral("單筆損益分佈"),
                   QStringLiteral("看你是小賺大賠還是小賠大賺"),
                   cardAround(histogramContent, nullptr),
                   nullptr)});
    _columns = new ResponsiveBox(kTwoColumnsFrom, true, kColumnGap, kBlockGap, _body);
    _columns->setObjectName(QStringLiteral("twoColumns"));
    _columns->addWidget(left, 1);
    _columns->addWidget(right, 1);

    _heatmap = new HeatmapCard;
    _heatmapSection = makeBlock(
        QStringLiteral("月損益熱力圖"), QStringLiteral("哪幾個月在賺、哪幾個月在虧"), _heatmap, _body);

    auto* groupSection = new QWidget(_body);
    groupSection->setObjectName(QStringLiteral("groupSection"));
    // Kept as a member because _keepGroupRoom measures this section and sets its minimum height.
    _groupSection = groupSection;
    auto* groupColumn = new QVBoxLayout(groupSection);
    groupColumn->setContentsMargins(0, 0, 0, 0);
    groupColumn->setSpacing(10);
    groupColumn->addWidget(new SectionTitle(
        QStringLiteral("分組績效"), QStringLiteral("切換分組，找出賺錢與虧錢的模式"), groupSection));
    _groupSelector = makeGroupSelector(groupSection);
    connect(_groupSelector, &ChoiceChips::chosen, this, &AnalyticsPage::setGroupBy);
    _groups = new GroupChartCard(groupSection);
    groupColumn->addWidget(_groupSelector);
    groupColumn->addWidget(_groups);
    // Room kept below a shorter list (see _keepGroupRoom) stays empty under the card.
    groupColumn->addStretch();

    sections->addWidget(_overview);
    sections->addWidget(_details);
    sections->addWidget(_columns);
    sections->addWidget(_heatmapSection);
    sections->addWidget(groupSection);

    column->addWidget(_rangeSelector);
    column->addWidget(_empty);
    column->addWidget(_body);
    // The scroll area stretches the content to at least its own height; this takes the surplus, so
    // a short page stays at the top.
    column->addStretch();
    // The empty text and the cards each need a cover, since either can be the stale content on
    // screen. _showProgress switches both together, and the one over the hidden widget goes
    // unseen.
    _emptyFade = new FadeCover(_empty, Colors::background, kStaleOpacity);
    _emptyFade->setObjectName(QStringLiteral("staleFade"));
    _bodyFade = new FadeCover(_body, Colors::background, kStaleOpacity);
    _bodyFade->setObjectName(QStringLiteral("staleFade"));
    return content;
}

// ---- trades and capital --------------------------------------------------------------------------

void AnalyticsPage::_watchTrades()
{
    // Every delivery is the whole current snapshot of the trades; the screen recomputes from it. A
    // failed read, or a snapshot with rows that could not be read, keeps the figures of the last
    // sound snapshot on screen and says so.
    _db.watchTradeSnapshot(
        this,
        [this](const TradeSnapshotPtr& snapshot) { applySnapshot(snapshot); },
        [this](const QString&) {
            // Without a first result the busy bar runs until something arrives; this flag tells
            // _showProgress that nothing is on its way, so the bar stops.
            _readFailed = true;
            rebuild();
            showSnackBar(this, QStringLiteral("資料庫讀取失敗"), kSnackMs);
        });
}

void AnalyticsPage::applySnapshot(const TradeSnapshotPtr& snapshot)
{
    // The damaged snapshot is not stored in _snapshot, so a later change of currency or range
    // still computes from the last sound one. A null snapshot passes this test and is stored, but
    // _recompute then returns at once and the figures on screen stay.
    if (snapshot && !snapshot->damaged().isEmpty()) {
        _readFailed = true;
        rebuild();
        showSnackBar(this, QStringLiteral("資料庫讀取失敗"), kSnackMs);
        return;
    }
    _readFailed = false;
    _snapshot = snapshot;
    _recompute();
}

void AnalyticsPage::_loadCapital()
{
    loadAccountScope(_db, this, _accountFilter, [this](const AccountScope& scope) {
        _accounts = scope.accounts;
        _s._capitalAmount = scope.capital.amount;
        _s._capitalCurrency = scope.capital.currency;
        _capitalLoaded = true;
        // Shows the account and capital in the title bar at once. The _recompute after it does
        // nothing while no trades have arrived; in that case applySnapshot starts the first run,
        // with the capital already in _s.
        rebuild();
        _recompute();
    });
}

// ---- recompute -----------------------------------------------------------------------------------

void AnalyticsPage::_recompute()
{
    // The figures need the trades; the capital only changes the drawdown share and the risk of
    // ruin, so a capital still on its way does not hold them back (they are computed again with it).
    if (!_snapshot)
        return;
    // The task keeps the snapshot alive while it reads its rows; a run overtaken by a newer one (a
    // newer snapshot or another choice) is dropped when it ends.
    const TradeSnapshotPtr snapshot = _snapshot;
    // Everything the task reads is copied here, so the user can change _s while it runs. The
    // choices also travel back inside the result, where _showProgress compares them with the ones
    // then selected.
    const AnalyticsChoices choices{_s._currency, _accountFilter, _s._range, _s._span};
    const CapitalAmount capital{_s._capitalAmount, _s._capitalCurrency};
    // Read once per run, so all figures of a result are measured from the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    const auto work = [snapshot, choices, capital, now] {
        return computeAnalyticsResult(snapshot->rows(), choices, capital, now);
    };
    // Cleared by the success or the failure callback. A run that was overtaken reports to neither,
    // so the flag stays set until the newest run ends.
    _pending = true;
    _analytics.run(
        work,
        [this](const AnalyticsResultPtr& result) { _showFigures(result); },
        [this](const QString& message) {
            // _result is left alone, so earlier figures remain on screen; they stay faded if they
            // belong to another currency or range than the one selected.
            _pending = false;
            rebuild();
            showSnackBar(this, message, kSnackMs);
        });
    _showProgress();
}

void AnalyticsPage::_showFigures(const AnalyticsResultPtr& result)
{
    _pending = false;
    // This drops only one reference to the old result: _shownResult still holds it until
    // _showResult replaces the cards' figures.
    BackgroundThreads::instance().release(std::exchange(_result, result));
    // The hovered position refers to the old curve and may lie beyond the end of the new one, so
    // it is cleared before rebuild hands the charts their new series.
    _hoverIndex->set(std::nullopt);
    rebuild();
    // Sent after rebuild, so a listener finds the controls and cards already up to date.
    emit resultShown();
}

void AnalyticsPage::_showProgress()
{
    // Runs during a recompute, and also before the first result while the trades are still
    // loading, unless reading them failed.
    _busy->setVisible(_pending || (!_result && !_readFailed));
    // Figures of another currency or range than the one chosen stay in sight, faded, until theirs
    // arrive: the chosen segment never labels numbers that are not its own.
    const bool stale = _result && (_result->choices.currency != _s._currency ||
                                   _result->choices.range != _s._range || _result->choices.span != _s._span);
    // With a TWD result at hand and USD just chosen, the figures fade until the USD result lands.
    // A run caused by new trades leaves the choices equal, so the figures stay clear and only the
    // bar runs. The account filter is not compared because it cannot change.
    _emptyFade->setFaded(stale);
    _bodyFade->setFaded(stale);
}

void AnalyticsPage::_keepGroupRoom(bool newFigures)
{
    // The group chips sit at the end of the page: a shorter list would shorten the page, and when it
    // is scrolled to the end the chips would jump down under the pointer that just chose. The section
    // keeps the tallest height it had for these figures; new figures start afresh.
    if (newFigures)
        _groupRoom = 0;
    QLayout* column = _groupSection->layout();
    // The room kept earlier is taken off and the cached sizes are dropped before measuring, so the
    // height found is that of the list now in the card.
    _groupSection->setMinimumHeight(0);
    column->invalidate();
    const int width = _groupSection->width();
    // Content that wraps has a height that depends on its width. Before the section has been laid
    // out there may be no usable width, and the plain size hint serves instead.
    const int natural = column->hasHeightForWidth() && width > 0 ? column->totalHeightForWidth(width)
                                                                 : column->totalSizeHint().height();
    // Groupings measuring 400, 250 and 500 pixels in turn give a room of 400, 400 and 500. If new
    // figures then measure 250, the room starts again at 250.
    _groupRoom = std::max(_groupRoom, natural);
    _groupSection->setMinimumHeight(_groupRoom);
}

// ---- controls ------------------------------------------------------------------------------------

void AnalyticsPage::setCurrency(const QString& currency)
{
    // A click on the segment that is already checked unchecks it before this runs; rebuild sets it
    // again from _s, so the current currency stays marked.
    if (currency == _s._currency) {
        rebuild();
        return;
    }
    _s._currency = currency;
    rebuild();
    _recompute();
}

void AnalyticsPage::setRange(const QString& range)
{
    if (range == _s._range)
        return;
    _s._range = range;
    // Comes before the recompute so that the chip moves and the old figures fade at once. It also
    // shows the choice when no trades have arrived yet and _recompute returns without starting a
    // run.
    rebuild();
    _recompute();
}

void AnalyticsPage::setSpan(const DaySpan& span)
{
    // The same days still count as a change when another range is selected, since the call then
    // switches back to "custom".
    if (span == _s._span && _s._range == QLatin1String("custom"))
        return;
    _s._span = span;
    _s._range = QStringLiteral("custom");
    rebuild();
    _recompute();
}

void AnalyticsPage::_pickSpan()
{
    // The days shown now, or the last thirty up to today.
    const QDate today = QDate::currentDate();
    // Both ends count, so 29 days back makes thirty: on the 30th of a month the span starts on the
    // 1st.
    DaySpan initial = _s._span.value_or(DaySpan{today.addDays(-29), today});
    // With a preset range selected, the dialog opens on the days that range covers up to today. If
    // the range has no start, the initial value above stands: the last custom span or the thirty
    // days.
    if (_s._range != QLatin1String("custom")) {
        if (const std::optional<QDateTime> start = rangeStart(_s._range, QDateTime::currentDateTime()))
            initial = DaySpan{start->date(), today};
    }
    // The page may be destroyed while the dialog is open; the pointer then turns null and the
    // choice is dropped. A dialog closed without a choice gives no span and changes nothing.
    const QPointer<AnalyticsPage> self(this);
    const std::optional<DaySpan> chosen = pickDaySpan(this, initial);
    if (self && chosen)
        setSpan(*chosen);
}

void AnalyticsPage::setGroupBy(const QString& key)
{
    if (key == _s._groupBy)
        return;
    _s._groupBy = key;
    // No recompute: _showResult takes the groups of the new key from the current result and, as
    // _shownGroup differs, refills the group card alone.
    rebuild();
}

void AnalyticsPage::_openReport()
{
    // The report follows the currency and account this screen shows.
    if (PageStack* const stack = PageStack::of(this))
        stack->pushPage(new ReportPage(_db, _s._currency, _accountFilter));
}

void AnalyticsPage::_leave()
{
    PageStack* const stack = PageStack::of(this);
    // Pops only when this page is the one on top, so that a page lying above it is not removed in
    // its place. In every other case, with or without a stack, the owner is asked through
    // closeRequested.
    if (stack != nullptr && stack->currentPage() == this)
        stack->popPage();
    else
        emit closeRequested();
}

// ---- export --------------------------------------------------------------------------------------

void AnalyticsPage::_exportCsv()
{
    // One export at a time; the flag also disables the button through rebuild until _finishExport
    // clears it.
    if (_exporting)
        return;
    _exporting = true;
    rebuild();
    // The path and the account are fixed at the click and captured by value, so the writer thread
    // reads no field of the page.
    const QString path = tradeExportPath(documentsDir(), QDateTime::currentDateTime());
    const QString account = _accountFilter;
    // Damaged rows are checked before anything is written, so no incomplete file is left behind
    // for that reason; the exception travels down the chain to the failure handler.
    const auto write = [path, account](const TradeSnapshotPtr& trades) {
        if (!trades->damaged().isEmpty())
            throw std::runtime_error("unreadable rows"); // the file would miss them
        return writeTradeExport(trades->rows(), account, path);
    };
    // The journal as it is now, written off the interface thread: a large journal takes a while.
    _db.tradeSnapshot()
        .then(QtFuture::Launch::Async, write)
        .then(this,
              [this](const TradeExportFile& file) {
                  // With the page as context, this runs on the page's thread and is skipped if the
                  // page has been destroyed meanwhile.
                  _finishExport();
                  showExportDone(this, file.path, QFileInfo(file.path).absolutePath());
              })
        .onFailed(this, [this] {
            // Reached by an exception from any earlier step: the snapshot read, the check for
            // damaged rows or the write. Without this reset the export button would stay disabled.
            _finishExport();
            showSnackBar(this, QStringLiteral("匯出失敗"), kSnackMs);
        });
}

void AnalyticsPage::_finishExport()
{
    _exporting = false;
    rebuild();
}

// ---- rebuild -------------------------------------------------------------------------------------

void AnalyticsPage::rebuild()
{
    // The checked states are set from _s and not left to the clicks, so changes made through the
    // public setters show as well. The method can be called at any time after construction, and
    // repeated calls are cheap because unchanged cards are not refilled.
    _twd->setChecked(_s._currency == QLatin1String("TWD"));
    _usd->setChecked(_s._currency == QLatin1String("USD"));
    _export->setEnabled(!_exporting);
    // The custom chip appears once a span has been chosen. It stays when another range is
    // selected, because _span is kept, so the user can return to those days.
    _rangeSelector->setChipShown(QStringLiteral("custom"), _s._span.has_value());
    if (_s._span)
        _rangeSelector->setChipLabel(QStringLiteral("custom"), daySpanLabel(*_s._span));
    _rangeSelector->setSelected(_s._range);
    _groupSelector->setSelected(_s._groupBy);
    // Whose trades and which capital the percentages are of, in the currency chosen now.
    _scope->setVisible(_capitalLoaded);
    if (_capitalLoaded) {
        _scope->setText(
            accountScopeText(_accounts,
                             _accountFilter,
                             capitalInCurrency(_s._capitalAmount, _s._capitalCurrency, _s._currency),
                             _s._currency));
    }

    _showProgress();
    // Three cases follow: no result hides both the text and the cards, a result without closed
    // trades shows the text, and one with trades shows the cards.
    const bool empty = _result && _result->figures.analytics.stats.count == 0;
    _empty->setVisible(empty);
    _body->setVisible(_result && !empty);
    // An empty result never becomes _shownResult; the hidden cards keep their earlier figures
    // until a result with trades differs from it and refills them.
    if (!_result || empty)
        return;
    _showResult();
}

void AnalyticsPage::_showResult()
{
    const AnalyticsResult& r = *_result;
    // The figures are shown in the currency they were computed in, even while a switch is on its way.
    const QString& currency = r.choices.currency;
    const AnalyticsView& view = r.figures.analytics;
    // Comparing the pointers is enough, as a finished run delivers its own result object. This
    // spares the charts a refill each time rebuild runs for a mere change of controls.
    if (_result != _shownResult) {
        _overview->setStats(view.stats, r.equity, currency);
        _details->setStats(view.stats, r.figures.capital, currency);
        _equity->setSeries(r.equity, currency);
        _drawdown->setSeries(r.equity, currency, r.figures.capital);
        _math->setFigures(view.stats, view.advanced, r.figures.capital, currency);
        _discipline->setStats(view.advanced.rStats);
        // Two closed trades show the note, three show the chart. Below three the chart is given
        // null values, so it lets go of those of an earlier result.
        const bool enough = view.stats.count >= 3;
        _histogramNote->setVisible(!enough);
        _histogram->setVisible(enough);
        _histogram->setCurrency(currency);
        _histogram->setValues(enough ? r.pnls : nullptr, r.pnlBins);
        _heatmap->setMonthly(view.monthly, currency);
        // Hides the whole block, heading included, when there is no month to show.
        _heatmapSection->setVisible(!view.monthly.empty());
    }
    // The group card depends on the grouping as well as on the figures, so it has a wider
    // condition than the cards above.
    if (_result != _shownResult || _s._groupBy != _shownGroup) {
        _groups->setGroups(r.figures.groupsOf(_s._groupBy), currency);
        // Has to run before _shownResult is updated below, since this comparison is what tells new
        // figures from a mere change of grouping.
        _keepGroupRoom(_result != _shownResult);
    }
    // The figures shown before are freed off the interface thread.
    BackgroundThreads::instance().release(std::exchange(_shownResult, _result));
    // Recorded after the comparisons above, so the next rebuild with the same result and grouping
    // leaves the cards untouched. In that case the exchange only hands over a spare reference, and
    // _result keeps the figures alive.
    _shownGroup = _s._groupBy;
}

} // namespace pennaro

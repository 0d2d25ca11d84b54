/*
 * Builds a fixed set of labels once and refills them for each report. setReport first chooses
 * between the empty notice and the content block, and only for a period with trades passes the
 * summary on to the figures, the trade lines and the mistakes. Visibility is part of the state:
 * hidden parts may keep text from an earlier report, so lines checks what is visible before it
 * reads a label.
 */
#include "ui/report/report_card.h"

#include "domain/money/format.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/tag_chip.h"
#include "ui/widgets/themed_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace pennaro {
namespace {

// Upper limit of mistake chips on one card; further tags are left out without a notice.
constexpr int kShownMistakes = 4;

QString money(const Decimal& amount, const QString& currency) { return format::money(amount, currency, 2); }

// Zero counts as a profit here, so a break-even result is not shown as a loss.
QColor resultColour(const Decimal& value) { return value.sign() >= 0 ? Colors::profit : Colors::loss; }

} // namespace

ReportCard::ReportCard(const QString& title, const QString& previousLabel, QWidget* parent)
    : QFrame(parent), _previousLabel(previousLabel)
{
    setProperty("variant", QStringLiteral("card"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 18);
    column->setSpacing(10);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(10);
    _title = makeLabel(title, Colors::textPrimary, 17, true, this);
    _range = makeLabel(QString(), Colors::textMuted, 13, false, this);
    _range->setObjectName(QStringLiteral("reportRange"));
    heading->addWidget(_title, 0, Qt::AlignBaseline);
    heading->addWidget(_range, 0, Qt::AlignBaseline);
    heading->addStretch();
    column->addLayout(heading);

    // Notice and content are siblings in the card's column, and setReport shows exactly one of
    // them.
    _empty = makeLabel(QStringLiteral("這段期間沒有已平倉交易"), Colors::textMuted, 14, false, this);
    _empty->setObjectName(QStringLiteral("reportEmpty"));
    column->addWidget(_empty);

    // Everything that depends on there being a trade sits in this one widget, so a single
    // setVisible hides it all.
    _content = new QWidget(this);
    auto* content = new QVBoxLayout(_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(10);
    _net = makeLabel(QString(), Colors::profit, 30, true, _content);
    _net->setObjectName(QStringLiteral("reportNet"));
    content->addWidget(_net);

    auto* comparison = new QHBoxLayout;
    comparison->setSpacing(6);
    _trendIcon = new QLabel(_content);
    _trendIcon->setFixedSize(18, 18);
    _comparison = makeLabel(QString(), Colors::profit, 13, false, _content);
    _comparison->setObjectName(QStringLiteral("reportComparison"));
    _comparison->setWordWrap(true);
    comparison->addWidget(_trendIcon, 0, Qt::AlignTop);
    comparison->addWidget(_comparison, 1);
    content->addLayout(comparison);

    // _stat adds its item to this widget's layout, so the widget and its flow layout have to exist
    // before the first call. The order of the calls is the order on screen.
    _stats = new QWidget(_content);
    auto* statsFlow = new FlowLayout(_stats, 28, 10);
    statsFlow->setContentsMargins(0, 4, 0, 4);
    _count = _stat(QStringLiteral("筆數"));
    _winRate = _stat(QStringLiteral("勝率"));
    _profitFactor = _stat(QStringLiteral("獲利因子"));
    _expectancy = _stat(QStringLiteral("期望值/筆"));
    _lossStreak = _stat(QStringLiteral("最大連敗"));
    content->addWidget(_stats);

    auto* divider = new QFrame(_content);
    divider->setProperty("variant", QStringLiteral("divider"));
    divider->setFixedHeight(1);
    content->addWidget(divider);

    _best = _tradeLine(QStringLiteral("🏆 最佳"));
    _worst = _tradeLine(QStringLiteral("💥 最差"));
    _best.value->setObjectName(QStringLiteral("bestValue"));
    _worst.value->setObjectName(QStringLiteral("worstValue"));
    content->addWidget(_best.row);
    content->addWidget(_worst.row);

    _mistakeRow = new QWidget(_content);
    _mistakeFlow = new FlowLayout(_mistakeRow, 6, 6);
    _mistakeFlow->setContentsMargins(0, 2, 0, 0);
    content->addWidget(_mistakeRow);
    // Takes the place of the mistake row; _mistakes shows one or the other.
    _noMistakes =
        makeLabel(QStringLiteral("✓ 這段期間沒有標記任何錯誤"), Colors::profit, 13, false, _content);
    _noMistakes->setObjectName(QStringLiteral("reportNoMistakes"));
    content->addWidget(_noMistakes);
    column->addWidget(_content);
}

// Creates one figure with its caption, puts it into the flow and returns both labels. The value
// stays blank until _figures fills it.
ReportCard::Stat ReportCard::_stat(const QString& label)
{
    auto* item = new QWidget(_stats);
    auto* column = new QVBoxLayout(item);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    Stat stat{makeLabel(label, Colors::textMuted, 11, false, item),
              makeLabel(QString(), Colors::textPrimary, 15, true, item)};
    column->addWidget(stat.label);
    column->addWidget(stat.value);
    _stats->layout()->addWidget(item);
    return stat;
}

// Builds one row but leaves placing it to the caller. The row widget is returned along with the
// labels so that _tradeLines can hide the line as a whole; the stretch pushes the money to the
// right edge.
ReportCard::TradeLine ReportCard::_tradeLine(const QString& caption)
{
    auto* row = new QWidget(_content);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    TradeLine line{row,
                   makeLabel(caption, Colors::textSecondary, 13, false, row),
                   makeLabel(QString(), Colors::textPrimary, 14, true, row),
                   makeLabel(QString(), Colors::profit, 14, true, row)};
    layout->addWidget(line.caption);
    layout->addWidget(line.symbol);
    layout->addStretch();
    layout->addWidget(line.value);
    return line;
}

// The range text is set for an empty period too, since the heading stays visible. The previous
// period may be empty without changing which part is shown: only the current count decides.
void ReportCard::setReport(const QString& rangeText, const PeriodSummary& period,
                           const PeriodSummary& previous, const QString& currency)
{
    _range->setText(rangeText);
    const bool empty = period.stats.count == 0;
    _empty->setVisible(empty);
    _content->setVisible(!empty);
    if (empty)
        return;
    _figures(period, previous, currency);
    _tradeLines(period, currency);
    _mistakes(period);
}

// Colours are set again with the texts on each call, because the labels are reused and a result
// may change sign between reports.
void ReportCard::_figures(const PeriodSummary& period, const PeriodSummary& previous, const QString& currency)
{
    const TradeStats& stats = period.stats;
    _net->setText(money(stats.netPnl, currency));
    restyleLabel(_net, resultColour(stats.netPnl), 30, true);

    // The trend judges the change, not the result. A net of -50 after -200 gives +150: the net
    // amount is in the loss colour while the comparison beside the rising icon is in the profit
    // colour.
    const Decimal difference = stats.netPnl - previous.stats.netPnl;
    const bool up = difference.sign() >= 0;
    const QColor trend = up ? Colors::profit : Colors::loss;
    _trendIcon->setPixmap(makeIcon(up ? Icon::trendUp : Icon::trendDown, trend, 18).pixmap(18, 18));
    _comparison->setText(QStringLiteral("較") + _previousLabel + QStringLiteral("（") +
                         money(previous.stats.netPnl, currency) + QStringLiteral("）") +
                         format::signedMoney(difference, currency));
    restyleLabel(_comparison, trend, 13, false);

    _count.value->setText(QString::number(stats.count));
    // The win rate is a fraction, so 0.625 reads "62.5%".
    _winRate.value->setText(format::fixed(stats.winRate * 100, 1) + QLatin1Char('%'));
    // Below one half the value gets the plain text colour and not the loss colour: a low win rate
    // is not a loss in itself.
    restyleLabel(_winRate.value, stats.winRate >= 0.5 ? Colors::profit : Colors::textPrimary, 15, true);
    _profitFactor.value->setText(format::fixed(stats.profitFactor, 2));
    // The dividing line is 1, which itself still takes the profit colour.
    restyleLabel(_profitFactor.value, stats.profitFactor >= 1 ? Colors::profit : Colors::loss, 15, true);
    _expectancy.value->setText(money(stats.expectancy, currency));
    restyleLabel(_expectancy.value, resultColour(stats.expectancy), 15, true);
    _lossStreak.value->setText(QString::number(stats.maxLossStreak));
}

void ReportCard::_tradeLines(const PeriodSummary& period, const QString& currency)
{
    // Coloured by the result's own sign: a period's worst trade may still have made money.
    const auto show =
        [&currency](const TradeLine& line, const std::optional<Trade>& trade, const Decimal& value) {
            // The trade is optional. Without one the row disappears and its labels keep their old
            // text, which lines skips by checking the row.
            line.row->setVisible(bool(trade));
            if (!trade)
                return;
            line.symbol->setText(trade->symbol);
            line.value->setText(money(value, currency));
            restyleLabel(line.value, resultColour(value), 14, true);
        };
    show(_best, period.best, period.bestValue);
    show(_worst, period.worst, period.worstValue);
}

void ReportCard::_mistakes(const PeriodSummary& period)
{
    const bool any = !period.topMistakes.empty();
    _mistakeRow->setVisible(any);
    _noMistakes->setVisible(!any);
    // Clearing has to come before the early return; otherwise the chips of an earlier report would
    // stay in the layout of a period without mistakes.
    _mistakeFlow->clear();
    if (!any)
        return;
    _mistakeFlow->addWidget(
        makeLabel(QStringLiteral("犯的錯："), Colors::textSecondary, 13, false, _mistakeRow));
    // Six tags give four chips, two tags give two. They are taken from the front, so the order of
    // topMistakes decides which ones are shown.
    const std::size_t shown = std::min<std::size_t>(period.topMistakes.size(), kShownMistakes);
    for (std::size_t i = 0; i < shown; ++i) {
        const auto& [tag, count] = period.topMistakes[i];
        auto* chip = new TagChip(tag + QStringLiteral(" ×") + QString::number(count),
                                 Colors::loss,
                                 TagChip::Look::tinted,
                                 TagChip::Size::small,
                                 _mistakeRow);
        _mistakeFlow->addWidget(chip);
    }
}

// Follows the layout from top to bottom and reads the labels themselves, so the result reflects
// what the setters left there.
QStringList ReportCard::lines() const
{
    QStringList lines{_title->text(), _range->text()};
    // isVisibleTo asks whether the widget would show if the card did, so this works on a card that
    // is not on screen. The early return keeps old figures in the hidden content out of the
    // result.
    if (_empty->isVisibleTo(this)) {
        lines << _empty->text();
        return lines;
    }
    lines << _net->text() << _comparison->text();
    for (const Stat* stat : {&_count, &_winRate, &_profitFactor, &_expectancy, &_lossStreak})
        lines << stat->label->text() + QLatin1Char(' ') + stat->value->text();
    for (const TradeLine* line : {&_best, &_worst}) {
        if (line->row->isVisibleTo(this))
            lines << line->caption->text() + QLatin1Char(' ') + line->symbol->text() + QLatin1Char(' ') +
                         line->value->text();
    }
    // The two mistake parts exclude each other, so one check is enough.
    if (_noMistakes->isVisibleTo(this)) {
        lines << _noMistakes->text();
    } else {
        QStringList mistakes;
        // The caption and the chips become one line joined by spaces, such as "犯的錯： tag ×3".
        for (int i = 0; i < _mistakeFlow->count(); ++i) {
            QWidget* widget = _mistakeFlow->itemAt(i)->widget();
            if (auto* chip = qobject_cast<TagChip*>(widget))
                mistakes << chip->text();
            else if (auto* label = qobject_cast<QLabel*>(widget))
                mistakes << label->text();
        }
        lines << mistakes.join(QLatin1Char(' '));
    }
    return lines;
}

} // namespace pennaro

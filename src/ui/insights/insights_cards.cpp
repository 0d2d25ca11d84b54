/*
 * Builds the insights screen's cards and puts computed figures into them as text, colours and a
 * bar. HealthCard, CostCard and ExitCard create their main widgets once and are refilled through
 * setScore, setCosts and setExits, while InsightCard is built around one finding and has no
 * setter. The statistics come in ready-made; the code here picks the decimals, the units, the
 * colour bands and which parts are visible. The cards take their money text from insightsMoney and
 * the colour of a finding from levelColour.
 */
#include "ui/insights/insights_cards.h"

#include "domain/money/format.h"
#include "ui/insights/radar_chart.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/themed_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pennaro {
namespace {

constexpr double kCostRatioLimit = 0.3; // above it the costs take too much of the gross result

// Changes the weight alone and keeps the label's size and family; it works on a copy because
// font() returns a const reference.
void setWeight(QLabel* label, QFont::Weight weight)
{
    QFont font = label->font();
    font.setWeight(weight);
    label->setFont(font);
}

// Creates nothing: it tags the given frame with a name and the "variant" property and returns the
// same pointer.
QFrame* makeCard(QFrame* card, const char* name)
{
    card->setObjectName(QString::fromLatin1(name));
    card->setProperty("variant", QStringLiteral("card"));
    return card;
}

QLabel* cardTitle(const QString& text, QWidget* parent)
{
    QLabel* title = makeLabel(text, Colors::textPrimary, 15, false, parent);
    setWeight(title, QFont::DemiBold);
    return title;
}

QLabel* greyText(const QString& text, int pixelSize, QWidget* parent)
{
    QLabel* label = makeLabel(text, Colors::textMuted, pixelSize, false, parent);
    label->setWordWrap(true);
    return label;
}

// Installs the layout on the card itself, so call it once per card: a widget takes only one
// top-level layout.
QVBoxLayout* cardColumn(QFrame* card)
{
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);
    return column;
}

// Stretch 1 gives each item an equal share of the width. The row joins the column at the end,
// which then owns it.
QHBoxLayout* keyValueRow(QVBoxLayout* column, std::initializer_list<KeyValue*> items)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    for (KeyValue* item : items)
        row->addWidget(item, 1);
    column->addLayout(row);
    return row;
}

Icon levelIcon(InsightLevel level)
{
    // There is no default label, so a compiler can warn about a new level; info and an unlisted
    // value leave the switch and get the general icon.
    switch (level) {
    case InsightLevel::good:
        return Icon::check;
    case InsightLevel::warn:
        return Icon::warning;
    case InsightLevel::info:
        break;
    }
    return Icon::insights;
}

} // namespace

QColor levelColour(InsightLevel level)
{
    // Info leaves the switch and takes the accent below, the same fallback as in levelIcon; a new
    // level needs a case in both.
    switch (level) {
    case InsightLevel::good:
        return Colors::profit;
    case InsightLevel::warn:
        return Colors::loss;
    case InsightLevel::info:
        break;
    }
    return Colors::accent;
}

QString insightsMoney(const Decimal& amount, const QString& currency)
{
    return format::money(amount, currency, 0);
}

// ---- label and value ---------------------------------------------------------------------------

KeyValue::KeyValue(const QString& label, bool emphasised, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(makeLabel(label, Colors::textMuted, 11, false, this));
    _value = makeLabel(QString(), Colors::textPrimary, emphasised ? 17 : 14, emphasised, this);
    // An emphasised value already got its weight from the true passed to makeLabel; DemiBold here
    // would replace it.
    if (!emphasised)
        setWeight(_value, QFont::DemiBold);
    column->addWidget(_value);
}

void KeyValue::setValue(const QString& text) { _value->setText(text); }

QString KeyValue::value() const { return _value->text(); }

// ---- health ------------------------------------------------------------------------------------

HealthCard::HealthCard(QWidget* parent) : QFrame(parent)
{
    makeCard(this, "healthCard");
    _radar = new RadarChart(this);
    _radar->setFixedSize(120, 120);

    auto* right = new QWidget(this);
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(4);
    rightColumn->addWidget(
        makeLabel(QStringLiteral("交易體質分數"), Colors::textSecondary, 13, false, right));
    auto* totalRow = new QHBoxLayout;
    totalRow->setSpacing(6);
    _total = makeLabel(QString(), Colors::textPrimary, 36, true, right);
    _total->setObjectName(QStringLiteral("healthTotal"));
    totalRow->addWidget(_total, 0, Qt::AlignBottom);
    QLabel* outOf = makeLabel(QStringLiteral("/ 100"), Colors::textMuted, 16, false, right);
    // Both labels sit at the bottom of the row; the 6 px margin lifts the small text towards the
    // baseline of the 36 px total.
    outOf->setContentsMargins(0, 0, 0, 6);
    totalRow->addWidget(outOf, 0, Qt::AlignBottom);
    totalRow->addStretch();
    rightColumn->addLayout(totalRow);
    _components = new QWidget(right);
    _componentFlow = new FlowLayout(_components, 12, 4);
    _componentFlow->setContentsMargins(0, 0, 0, 0);
    rightColumn->addWidget(_components);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 16, 20, 16);
    row->setSpacing(20);
    row->addWidget(_radar, 0, Qt::AlignTop);
    row->addWidget(right, 1);
}

void HealthCard::setScore(const HealthScore& health)
{
    _radar->setScores(health.components);
    _total->setText(format::fixed(health.total, 0));
    // Both limits belong to the upper band: 70 is profit, 45 is caution, 44 is loss.
    const QColor colour = health.total >= 70   ? Colors::profit
                          : health.total >= 45 ? Colors::caution
                                               : Colors::loss;
    _totalColour = colour;
    restyleLabel(_total, colour, 36, true);

    QStringList texts;
    for (const auto& [name, score] : health.components)
        texts << name + QLatin1Char(' ') + format::fixed(score, 0);
    // The labels are rebuilt only when a printed text differs: a score moving from 71.1 to 71.2
    // still prints 71 and keeps them. The radar and the total are already updated by then.
    if (texts == _componentTexts)
        return;
    _componentTexts = texts;
    _componentFlow->clear();
    for (const QString& text : texts)
        _componentFlow->addWidget(makeLabel(text, Colors::textMuted, 12, false, _components));
}

QString HealthCard::totalText() const { return _total->text(); }

QStringList HealthCard::componentTexts() const { return _componentTexts; }

// ---- costs -------------------------------------------------------------------------------------

RatioBar::RatioBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("costRatioBar"));
    setFixedHeight(10);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RatioBar::setRatio(double share, const QColor& colour)
{
    // NaN and infinity become 0, and 1.4 becomes 1. The finite test has to come first: clamp would
    // let NaN through, and NaN equals nothing, so the comparison below would repaint every time.
    share = std::isfinite(share) ? std::clamp(share, 0.0, 1.0) : 0.0;
    if (share == _share && colour == _colour)
        return;
    _share = share;
    _colour = colour;
    update();
}

void RatioBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track(rect());
    const double radius = track.height() / 2;
    painter.setBrush(withAlpha(Qt::white, 0.08));
    painter.drawRoundedRect(track, radius, radius);
    if (_share <= 0)
        return;
    // Clipping the full rounded bar keeps a short fill's left end round and its right end square.
    QPainterPath full;
    full.addRoundedRect(track, radius, radius);
    painter.setClipPath(full);
    painter.setBrush(_colour);
    // A share of 0.25 on a 200 px track fills the left 50 px; at 1 the clip rounds the right end
    // too.
    painter.drawRect(QRectF(track.left(), track.top(), track.width() * _share, track.height()));
}

CostCard::CostCard(QWidget* parent) : QFrame(parent)
{
    makeCard(this, "costCard");
    QVBoxLayout* column = cardColumn(this);
    column->addWidget(cardTitle(QStringLiteral("交易成本"), this));
    _fees = new KeyValue(QStringLiteral("手續費"), false, this);
    _taxes = new KeyValue(QStringLiteral("稅費"), false, this);
    _total = new KeyValue(QStringLiteral("總成本"), true, this);
    _average = new KeyValue(QStringLiteral("平均每筆"), false, this);
    keyValueRow(column, {_fees, _taxes, _total, _average});

    // This sentence and the ratio row with its gross line take turns; setCosts shows one or the
    // other.
    _noRatio = greyText(QStringLiteral("目前毛利為負，成本佔比暫不顯示。"), 12, this);
    _noRatio->setObjectName(QStringLiteral("noCostRatio"));
    column->addWidget(_noRatio);

    _ratioRow = new QWidget(this);
    auto* ratioLayout = new QHBoxLayout(_ratioRow);
    ratioLayout->setContentsMargins(0, 0, 0, 0);
    ratioLayout->setSpacing(10);
    _bar = new RatioBar(_ratioRow);
    _ratio = makeLabel(QString(), Colors::textPrimary, 13, false, _ratioRow);
    _ratio->setObjectName(QStringLiteral("costRatio"));
    setWeight(_ratio, QFont::DemiBold);
    ratioLayout->addWidget(_bar, 1, Qt::AlignVCenter);
    ratioLayout->addWidget(_ratio);
    column->addWidget(_ratioRow);
    _gross = greyText(QString(), 12, this);
    _gross->setObjectName(QStringLiteral("grossToNet"));
    column->addWidget(_gross);
}

void CostCard::setCosts(const CostStats& costs, const QString& currency)
{
    _fees->setValue(insightsMoney(costs.feeTotal, currency));
    _taxes->setValue(insightsMoney(costs.taxTotal, currency));
    _total->setValue(insightsMoney(costs.totalCost(), currency));
    _average->setValue(insightsMoney(costs.avgCostPerTrade(), currency));
    const std::optional<double> ratio = costs.costRatio();
    _noRatio->setVisible(!ratio);
    _ratioRow->setVisible(bool(ratio));
    _gross->setVisible(bool(ratio));
    // The hidden bar and texts keep their old figures. These don't show up later, since a call
    // with a ratio refills them before control returns to the event loop and they are painted.
    if (!ratio)
        return;
    // Strictly above the limit: 0.3 itself stays caution, 0.31 turns loss.
    const bool tooMuch = *ratio > kCostRatioLimit;
    // The bar stops at full while the text doesn't: a ratio of 1.4 fills it and reads 140.0%.
    _bar->setRatio(*ratio, tooMuch ? Colors::loss : Colors::caution);
    _ratio->setText(format::fixed(*ratio * 100, 1) + QLatin1Char('%'));
    restyleLabel(_ratio, tooMuch ? Colors::loss : Colors::textPrimary, 13, false);
    // restyleLabel was called with its last flag false, so the constructor's DemiBold is set
    // again.
    setWeight(_ratio, QFont::DemiBold);
    _gross->setText(QStringLiteral("毛利 ") + insightsMoney(costs.grossBeforeCosts, currency) +
                    QStringLiteral(" → 扣掉成本後實際入袋 ") + insightsMoney(costs.netPnl, currency));
}

// ---- exits -------------------------------------------------------------------------------------

ExitCard::ExitCard(QWidget* parent) : QFrame(parent)
{
    makeCard(this, "exitCard");
    QVBoxLayout* column = cardColumn(this);
    column->addWidget(cardTitle(QStringLiteral("出場效率"), this));
    _efficiency = new KeyValue(QStringLiteral("平均吃到"), true, this);
    _mfe = new KeyValue(QStringLiteral("平均 MFE"), false, this);
    _mae = new KeyValue(QStringLiteral("平均 MAE"), false, this);
    _left = new KeyValue(QStringLiteral("少賺了"), false, this);
    keyValueRow(column, {_efficiency, _mfe, _mae, _left});
    _sample = greyText(QString(), 12, this);
    _sample->setObjectName(QStringLiteral("exitSample"));
    column->addWidget(_sample);
}

void ExitCard::setExits(const ExitStats& exits, const QString& currency)
{
    // Efficiency arrives as a fraction, so 0.62 reads 62%; MFE and MAE are already in R and only
    // get the suffix, 1.5 reading 1.50R.
    _efficiency->setValue(format::fixed(exits.avgEfficiency * 100, 0) + QLatin1Char('%'));
    _mfe->setValue(format::fixed(exits.avgMfeR, 2) + QLatin1Char('R'));
    _mae->setValue(format::fixed(exits.avgMaeR, 2) + QLatin1Char('R'));
    _left->setValue(insightsMoney(exits.leftOnTable, currency));
    _sample->setText(QStringLiteral("樣本 %1 筆（有填進場後最高／最低價的交易）").arg(exits.count));
}

// ---- findings ----------------------------------------------------------------------------------

InsightCard::InsightCard(const Insight& insight, QWidget* parent) : QFrame(parent), _insight(insight)
{
    // The name ties the frame to the selector in the style sheet below. QLabel is a QFrame, so a
    // plain QFrame rule would draw the border round the icon and texts as well.
    setObjectName(QStringLiteral("insightCard"));
    const QColor colour = levelColour(insight.level);
    setStyleSheet(QStringLiteral("QFrame#insightCard { background-color: %1; border: 1px solid %2;"
                                 " border-radius: %3px; }")
                      .arg(cssColor(withAlpha(colour, 0.08)), cssColor(withAlpha(colour, 0.35)))
                      .arg(Radius::card));
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("insightIcon"));
    icon->setFixedSize(22, 22);
    icon->setPixmap(makeIcon(levelIcon(insight.level), colour, 22).pixmap(22, 22));
    icon->setStyleSheet(QStringLiteral("background: transparent; border: none;"));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    QLabel* title = makeLabel(insight.title, colour, 14, true, this);
    title->setObjectName(QStringLiteral("insightTitle"));
    title->setWordWrap(true);
    QLabel* body = greyText(insight.body, 13, this);
    body->setObjectName(QStringLiteral("insightBody"));
    // setStyleSheet replaces the whole sheet, so the existing one is read back and extended. The
    // added part is a bare declaration, so what stands before it must be empty or bare
    // declarations ending in a semicolon.
    body->setStyleSheet(body->styleSheet() + QStringLiteral(" border: none;"));
    texts->addWidget(title);
    texts->addWidget(body);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    // Top alignment keeps the icon beside the title when a long body wraps over several lines.
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
}

} // namespace pennaro

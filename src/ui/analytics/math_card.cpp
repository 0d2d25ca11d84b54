/*
 * Formats the statistics into seven rows of label, value, caption and explanation, and shows them
 * with a small picture on the first two. mathRows makes the texts and colours without touching a
 * widget; MathCard builds empty row widgets once and setFigures fills them by position. The row
 * order therefore ties the two together. MathVisual paints either a gauge or an interval,
 * depending on which show method was called last.
 */
#include "ui/analytics/math_card.h"

#include "domain/money/format.h"
#include "ui/analytics/analytics_format.h"
#include "ui/analytics/card_parts.h"
#include "ui/widgets/themed_dialog.h"
#include "ui/theme/theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pennaro {
namespace {

using namespace analytics_fmt;

// Exclusive limit: 29 trades show the footnote, 30 do not. The footnote's own text names the same
// number.
constexpr int kSmallSample = 30;

const QString kKellyText =
    QStringLiteral("公式：f* = W − (1−W) ÷ R\nW=勝率、R=賠率比。\n理論上讓資金長期成長最快的單筆下注比例。\n"
                   "對勝率誤差非常敏感，實務普遍建議只用一半\n（半凱利，即量條上的白色刻線）。\n"
                   "顯示「不下注」代表期望值為負，數學上不該進場。");
const QString kIntervalText = QStringLiteral(
    "把每筆交易當成一次伯努利試驗，\n你「真實」的勝率有 95% 機率落在這個區間（Wilson 法）。\n"
    "樣本越多、區間越窄，數字才越可信。\n若區間下限低於 50%，目前的高勝率可能只是運氣。\n圖上圓點＝目前實際勝率。");
const QString kPayoffText =
    QStringLiteral("平均每筆獲利金額 ÷ 平均每筆虧損金額。\n大於 1：贏的時候賺得比輸的時候賠得多。\n"
                   "低勝率策略需要高賠率比才有正期望值；\n搭配勝率一起看才有意義。");
const QString kStdDevText = QStringLiteral(
    "每筆損益的離散程度（樣本標準差，n−1）。\nσ 越大＝單筆結果越不穩定，\n需要更大的資金與心理緩衝。\n"
    "風險控管常以 σ 為單位衡量部位大小。");
const QString kSharpeText = QStringLiteral(
    "每承受一單位波動，換到多少期望報酬\n（夏普比率的「每筆交易」版本）。\n> 0 才有優勢；越高代表獲利曲線越平滑、\n"
    "越不是靠幾筆大賺撐起來的。");
const QString kStreakText = QStringLiteral(
    "以目前敗率與交易筆數推算，統計上「正常」\n會出現的最長連敗（≈ ln(n) ÷ ln(1/敗率)，略偏保守）。\n"
    "用途：心理與資金準備——\n遇到這個等級的連敗屬於正常波動，\n不代表策略壞掉；超過太多才需要檢討。");
const QString kRuinText =
    QStringLiteral("以「每筆風險固定＝平均虧損」連續下注的模型，\n估計把本金全部賠光的機率（擴散近似）。\n"
                   "本金越厚（可承受的風險單位越多）、期望值越高，\n破產風險越低；負期望值時＝100%。\n"
                   "需設定本金且樣本 ≥10 筆才會計算。");

} // namespace

// The order and number of rows are fixed for MathCard: it has seven row widgets, and it puts the
// gauge on row 0 and the interval on row 1.
QList<MathRowText> mathRows(const TradeStats& stats, const AdvancedStats& a,
                            const std::optional<Decimal>& capital, const QString& currency)
{
    const QColor white = Colors::textPrimary;
    // Kelly is a fraction, so 0.125 reads "12.5%". Zero falls on the no-bet side, in the same way
    // as setFigures shows the gauge only above zero.
    const bool bet = a.kelly > 0;
    MathRowText kelly{QStringLiteral("凱利建議倉位"),
                      bet ? format::fixed(a.kelly * 100, 1) + QLatin1Char('%') : QStringLiteral("不下注"),
                      bet ? Colors::profit : Colors::loss,
                      bet ? QStringLiteral("半凱利 ") + format::fixed(a.kelly * 100 / 2, 1) + QLatin1Char('%')
                          : QStringLiteral("負期望值"),
                      kKellyText};
    // The bounds are fractions shown as whole percentages: 0.42 and 0.61 become "42–61%".
    MathRowText interval{QStringLiteral("勝率 95% 信賴區間"),
                         format::fixed(a.winRateLow * 100, 0) + QStringLiteral("–") +
                             format::fixed(a.winRateHigh * 100, 0) + QLatin1Char('%'),
                         white,
                         QStringLiteral("樣本 %1 筆").arg(stats.count),
                         kIntervalText};
    // An infinite ratio gets its sign here and does not go through the number formatter.
    MathRowText payoff{QStringLiteral("賠率比 R"),
                       std::isinf(a.payoffRatio) ? QStringLiteral("∞") : format::fixed(a.payoffRatio, 2),
                       white,
                       QStringLiteral("平均獲利 ÷ 平均虧損"),
                       kPayoffText};
    MathRowText deviation{QStringLiteral("損益標準差 σ"),
                          moneyD(a.pnlStdDev, currency),
                          white,
                          QStringLiteral("每筆波動度"),
                          kStdDevText};
    // The colour turns at zero, with zero itself in the loss colour; the 0.2 in the caption plays
    // no part in it.
    MathRowText sharpe{QStringLiteral("期望值 ÷ σ"),
                       format::fixed(a.sharpePerTrade, 2),
                       a.sharpePerTrade > 0 ? Colors::profit : Colors::loss,
                       QStringLiteral("越高越穩定（>0.2 佳）"),
                       kSharpeText};
    // Rounded up to a whole number of trades, so 4.2 reads as 5. Zero or less shows a dash.
    MathRowText streak{QStringLiteral("預期最大連敗"),
                       a.expectedMaxLossStreak > 0
                           ? QString::number(std::ceil(a.expectedMaxLossStreak), 'f', 0) +
                                 QStringLiteral(" 連敗")
                           : QStringLiteral("—"),
                       white,
                       QStringLiteral("依目前勝率與筆數推算"),
                       kStreakText};
    // Starts out muted and without a value, because the figure may be absent; the branches below
    // fill in the value, and recolour it when there is a figure.
    MathRowText ruin{QStringLiteral("破產風險"),
                     QString(),
                     Colors::textMuted,
                     QStringLiteral("固定風險連續下注估算"),
                     kRuinText};
    // Without a figure the row says why. Missing capital is named first, and the sample is blamed
    // only when capital is known.
    if (!a.riskOfRuin) {
        ruin.value = capital ? QStringLiteral("樣本不足（需 ≥10 筆且有虧損）") : QStringLiteral("未設本金");
    } else {
        ruin.value = format::fixed(*a.riskOfRuin * 100, 2) + QLatin1Char('%');
        // From 5% upwards the risk takes the loss colour: 0.05 reads "5.00%" in it, while 0.0312
        // reads "3.12%" in the profit colour.
        ruin.valueColour = *a.riskOfRuin >= 0.05 ? Colors::loss : Colors::profit;
    }
    return {kelly, interval, payoff, deviation, sharpe, streak, ruin};
}

// ---- MathVisual ------------------------------------------------------------------------------------

MathVisual::MathVisual(QWidget* parent) : QWidget(parent) { setFixedSize(96, 14); }

void MathVisual::showGauge(double fill)
{
    // The kind decides how the stored numbers are read: _a is the fill here but the lower bound in
    // showInterval. _b and _c may keep older values, since the gauge doesn't read them.
    _kind = Kind::gauge;
    _a = std::clamp(fill, 0.0, 1.0);
    update();
}

void MathVisual::showInterval(double low, double high, double dot)
{
    _kind = Kind::interval;
    // All three are fractions of the track; clamping keeps positions derived from them within its
    // width.
    _a = std::clamp(low, 0.0, 1.0);
    _b = std::clamp(high, 0.0, 1.0);
    _c = std::clamp(dot, 0.0, 1.0);
    update();
}

void MathVisual::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, 4, width(), 6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(Colors::onAccent, 0.08));
    painter.drawRoundedRect(track, 3, 3);
    if (_kind == Kind::gauge) {
        painter.setBrush(Colors::profit);
        painter.drawRoundedRect(QRectF(track.x(), track.y(), track.width() * _a, track.height()), 3, 3);
        // The tick stands at half of the fill, not half of the track. A fill of 0.3 on the 96 px
        // track covers 28.8 px and puts the tick at 14.4, which marks half Kelly when the fill is
        // the Kelly fraction.
        const qreal tick = track.width() * _a / 2;
        painter.setPen(QPen(Colors::onAccent, 2));
        painter.drawLine(QPointF(tick, 1), QPointF(tick, 13));
        return;
    }
    const qreal left = track.width() * _a;
    // At least 2 px, so the band stays visible when both bounds are equal.
    const qreal bandWidth = std::max(2.0, track.width() * (_b - _a));
    painter.setBrush(withAlpha(Colors::accent, 0.7));
    // Near the right end the widened band is moved left to stay on the track: with both bounds at
    // 1 it is drawn from 94 to 96.
    painter.drawRoundedRect(
        QRectF(std::min(left, track.width() - bandWidth), track.y(), bandWidth, track.height()), 2, 2);
    painter.setBrush(Colors::onAccent);
    // Drawn last, so the dot lies on top of the band.
    painter.drawEllipse(QPointF(track.width() * _c, track.center().y()), 3.5, 3.5);
}

// ---- MathCard --------------------------------------------------------------------------------------

MathCard::MathCard(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("MathCard"));
    QVBoxLayout* column = cardLayout(this, 0);
    column->setContentsMargins(16, 6, 16, 12);
    column->setSpacing(0);
    // Must make as many rows as mathRows returns, because setFigures uses the same index for the
    // texts and the widgets. The dividers go between rows, so the first row has none above it.
    for (int i = 0; i < 7; ++i) {
        if (i > 0) {
            auto* divider = new QFrame(this);
            divider->setProperty("variant", QStringLiteral("divider"));
            column->addWidget(divider);
        }
        auto* row = new QWidget(this);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 9, 0, 9);
        line->setSpacing(6);
        // Filled by position, so the order here has to follow the fields of RowWidgets.
        RowWidgets widgets{makeLabel(QString(), Colors::textSecondary, 13, false, row),
                           new InfoTip(QString(), row),
                           new MathVisual(row),
                           makeLabel(QString(), Colors::textPrimary, 15, true, row),
                           makeLabel(QString(), Colors::textMuted, 11, false, row)};
        widgets.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        widgets.caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* figures = new QVBoxLayout;
        figures->setSpacing(1);
        figures->addWidget(widgets.value);
        figures->addWidget(widgets.caption);
        line->addWidget(widgets.label);
        line->addWidget(widgets.tip, 0, Qt::AlignVCenter);
        // Takes up the spare width, which keeps the picture and the figures at the right edge.
        line->addStretch(1);
        line->addWidget(widgets.visual, 0, Qt::AlignVCenter);
        line->addSpacing(12);
        line->addLayout(figures);
        column->addWidget(row);
        _widgets.append(widgets);
    }
    _footnote = new QWidget(this);
    auto* note = new QHBoxLayout(_footnote);
    note->setContentsMargins(0, 10, 0, 0);
    note->setSpacing(6);
    QLabel* noteText =
        makeLabel(QStringLiteral("樣本少於 30 筆，以上指標僅供參考（伯努利試驗的隨機性仍很大）"),
                  Colors::textMuted,
                  11,
                  false,
                  _footnote);
    noteText->setWordWrap(true);
    note->addWidget(new InfoTip(QString(), _footnote), 0, Qt::AlignTop);
    note->addWidget(noteText, 1);
    column->addWidget(_footnote);
}

// Can be called again with new figures: the widgets are reused, and whatever depends on the values
// is set anew, including what is hidden.
void MathCard::setFigures(const TradeStats& stats, const AdvancedStats& advanced,
                          const std::optional<Decimal>& capital, const QString& currency)
{
    _rows = mathRows(stats, advanced, capital, currency);
    for (int i = 0; i < _rows.size(); ++i) {
        const RowWidgets& w = _widgets[i];
        w.label->setText(_rows[i].label);
        w.tip->setText(_rows[i].explanation);
        w.value->setText(_rows[i].value);
        recolour(w.value, _rows[i].valueColour);
        w.caption->setText(_rows[i].caption);
        // Hidden for every row first, then shown again below where a picture applies. Otherwise a
        // gauge from earlier figures would remain after Kelly drops to zero or below.
        w.visual->hide();
    }
    if (advanced.kelly > 0) {
        _widgets[0].visual->showGauge(advanced.kelly);
        _widgets[0].visual->show();
    }
    // The win rate itself is the dot, on the same 0 to 1 scale as the two bounds.
    _widgets[1].visual->showInterval(advanced.winRateLow, advanced.winRateHigh, stats.winRate);
    _widgets[1].visual->show();
    _footnote->setVisible(stats.count < kSmallSample);
}

// Asks for the footnote's own hide state, which setFigures controls, so the result doesn't depend
// on the card being on screen.
bool MathCard::showsFootnote() const { return !_footnote->isHidden(); }

bool MathCard::showsKellyGauge() const { return !_widgets[0].visual->isHidden(); }

} // namespace pennaro

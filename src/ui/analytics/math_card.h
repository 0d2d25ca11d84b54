#pragma once

// "數學指標": Kelly, the win rate's confidence interval, payoff, volatility, the Sharpe-like ratio,
// the expected losing streak and the risk of ruin, each with its explanation behind an information
// tip, and a footnote while the sample is small.

#include "domain/analytics/analytics.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QString>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace pennaro {

class InfoTip;

// What a row of the math card says.
struct MathRowText {
    QString label;
    QString value;
    QColor valueColour;
    QString caption;
    QString explanation;
    bool operator==(const MathRowText&) const = default;
};

// The seven rows for these figures. capital: in the display currency, null when none is known.
QList<MathRowText> mathRows(const TradeStats& stats, const AdvancedStats& advanced,
                            const std::optional<Decimal>& capital, const QString& currency);

// The small picture of a row: a gauge with a tick at half its fill, or an interval on a 0–100 % track
// with a dot.
class MathVisual final : public QWidget
{
    Q_OBJECT

public:
    explicit MathVisual(QWidget* parent = nullptr);
    void showGauge(double fill);
    void showInterval(double low, double high, double dot);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    enum class Kind { gauge, interval };
    Kind _kind = Kind::gauge;
    double _a = 0;
    double _b = 0;
    double _c = 0;
};

class MathCard final : public QFrame
{
    Q_OBJECT

public:
    explicit MathCard(QWidget* parent = nullptr);
    void setFigures(const TradeStats& stats, const AdvancedStats& advanced,
                    const std::optional<Decimal>& capital, const QString& currency);

    const QList<MathRowText>& rows() const { return _rows; }
    bool showsFootnote() const;
    bool showsKellyGauge() const;

private:
    struct RowWidgets {
        QLabel* label;
        InfoTip* tip;
        MathVisual* visual;
        QLabel* value;
        QLabel* caption;
    };

    QList<MathRowText> _rows;
    QList<RowWidgets> _widgets;
    QWidget* _footnote;
};

} // namespace pennaro

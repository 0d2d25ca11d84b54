#pragma once

#include "domain/trading/enums.h"
#include "domain/trading/tax_calculator.h"
#include "ui/add_trade/entry_preview.h"

#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>

class QGridLayout;
class QLabel;

namespace pennaro {

// The card at the end of the form that shows what the trade costs, or what a round trip earns, as the
// user types. Amounts are exact decimals without grouping; the card hides while it has nothing to show.
class PreviewCard final : public QFrame
{
    Q_OBJECT

public:
    explicit PreviewCard(QWidget* parent = nullptr);

    void showExecution(const QString& quoteCurrency, const FeeTax& cost);
    void showRoundTrip(const QString& quoteCurrency, AssetClass assetClass,
                       const entry::RoundTripPreview& preview);
    void showNothing();

    QString title() const;
    // Each line as shown: its label followed by its value ("手續費：71.25").
    QStringList lines() const;
    // The colour of the net result's value, for checks.
    QColor netColour() const { return _netColour; }

private:
    struct Line {
        QString label;
        QString value;
        QColor colour;
        bool bold = false;
    };
    void show(const QString& title, const QList<Line>& lines);

    QLabel* _title;
    QGridLayout* _grid;
    QList<Line> _lines;
    QColor _netColour;
};

// The stop and targets of a round trip as money (or price distance) with their reward-to-risk ratios.
class RiskRewardPreview final : public QFrame
{
    Q_OBJECT

public:
    explicit RiskRewardPreview(QWidget* parent = nullptr);

    // Hides itself for an empty list.
    void setRows(const QList<entry::RiskRewardRow>& rows);
    QList<entry::RiskRewardRow> rows() const { return _rows; }

private:
    QGridLayout* _grid;
    QList<entry::RiskRewardRow> _rows;
};

} // namespace pennaro

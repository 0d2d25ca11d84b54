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
    // The room the card keeps, whether or not it has something to show: that of its title and
    // `lines` lines, so that lines coming and going as the user types move nothing below it. 0
    // gives no room: the card is away while the form cannot show it at all.
    void setRoom(int lines);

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
    void fill(const QList<Line>& lines);

    QLabel* _title;
    int _room = -1;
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
    // The room kept for `rows` rows, shown or hidden, so that rows coming and going as the user
    // types move nothing below; 0 gives no room.
    void setRoom(int rows);
    QList<entry::RiskRewardRow> rows() const { return _rows; }

private:
    void fill(const QList<entry::RiskRewardRow>& rows);

    QGridLayout* _grid;
    QList<entry::RiskRewardRow> _rows;
    int _room = -1;
};

} // namespace pennaro

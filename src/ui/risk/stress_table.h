#pragma once

#include "domain/money/decimal.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <vector>

class QLabel;
class QScrollArea;

namespace pennaro {

// The painted grid of the stress table: a header row of streak lengths, then one row per risk per
// trade with the capital left, exact to the unit, on a chip coloured by the share kept.
class StressGrid final : public QWidget
{
    Q_OBJECT

public:
    explicit StressGrid(QWidget* parent = nullptr);

    void setCapital(const Decimal& capital);
    QString cellText(int risk, int streak) const;
    QColor cellColour(int risk, int streak) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Cell {
        QString text;
        QColor colour;
    };
    QFont cellFont() const;
    int cellWidth() const;

    std::vector<std::vector<Cell>> _cells; // [risk][streak]
};

// The losing-streak stress table: the grid, scrolling sideways when it is wider than the screen, or
// without a capital the request for one.
class StressTable final : public QWidget
{
    Q_OBJECT

public:
    explicit StressTable(QWidget* parent = nullptr);

    void setCapital(const Decimal& capital);

    bool showsTable() const;
    QString promptText() const;
    // The chip of row `risk` (0 = 0.5 %) and column `streak` (0 = one loss).
    QString cellText(int risk, int streak) const { return _grid->cellText(risk, streak); }
    QColor cellColour(int risk, int streak) const { return _grid->cellColour(risk, streak); }
    QScrollArea* scrollArea() const { return _scroll; }

private:
    QLabel* _prompt;
    QScrollArea* _scroll;
    StressGrid* _grid;
};

} // namespace pennaro

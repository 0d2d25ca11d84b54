/*
 * Works out and paints what is left of a capital after runs of losing trades.
 * StressTable::setCapital() switches between a prompt and the scrolling grid, and hands a positive
 * capital on to StressGrid. The grid stores finished texts and colours in _cells, so that
 * measuring and painting use the same strings and calculate no amounts. The widest stored text
 * sets the cell width and, through the size hint, decides when the table has to scroll sideways.
 */
#include "ui/risk/stress_table.h"

#include "domain/analytics/position_size.h"
#include "domain/money/format.h"
#include "ui/theme/theme.h"
#include "ui/widgets/tag_chip.h"
#include "ui/widgets/themed_dialog.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace pennaro {
namespace {

constexpr int kMinCellWidth = 56;
constexpr int kCellPadding = 12; // around the widest amount of a chip
constexpr int kRowHeight = 32;
constexpr int kHeaderHeight = 24;
constexpr int kGap = 8;
constexpr int kColumns = int(kStressStreaks.size()) + 1; // the risk label, then one per streak
constexpr int kRows = int(kStressRiskPerMille.size());

// The limits are inclusive: a kept share of exactly 0.75 still gets the profit colour and exactly
// 0.5 the caution colour, while 0.74 is caution and 0.49 is loss.
QColor chipColour(double kept)
{
    if (kept >= 0.75)
        return Colors::profit;
    if (kept >= 0.5)
        return Colors::caution;
    return Colors::loss;
}

} // namespace

StressGrid::StressGrid(QWidget* parent)
    : QWidget(parent), _cells(std::size_t(kRows), std::vector<Cell>(kStressStreaks.size()))
{
    setObjectName(QStringLiteral("stressGrid"));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
}

void StressGrid::setCapital(const Decimal& capital)
{
    for (std::size_t r = 0; r < _cells.size(); ++r) {
        for (std::size_t n = 0; n < kStressStreaks.size(); ++n) {
            const int perMille = kStressRiskPerMille[r];
            const int losses = kStressStreaks[n];
            // The amount depends on the capital, but the colour only on risk and streak, so a new
            // capital changes the texts and leaves the colours as they were.
            _cells[r][n] = Cell{format::grouped(capitalAfterLosses(capital, perMille, losses), 0),
                                chipColour(remainingAfterLosses(perMille, losses))};
        }
    }
    // A large capital needs wider chips.
    updateGeometry();
    update();
}

QString StressGrid::cellText(int risk, int streak) const
{
    return _cells[std::size_t(risk)][std::size_t(streak)].text;
}

QColor StressGrid::cellColour(int risk, int streak) const
{
    return _cells[std::size_t(risk)][std::size_t(streak)].colour;
}

QFont StressGrid::cellFont() const
{
    QFont font = this->font();
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    return font;
}

// Measures with the same fonts and pixel sizes that paintEvent() draws with; the two must change
// together or texts no longer fit.
int StressGrid::cellWidth() const
{
    const QFontMetrics metrics(cellFont());
    int widest = 0;
    for (const auto& row : _cells) {
        for (const Cell& cell : row)
            widest = std::max(widest, metrics.horizontalAdvance(cell.text));
    }
    QFont header = font();
    header.setPixelSize(12);
    // The header label is counted 8 pixels narrower because it needs only 4 pixels of room, not
    // the 12 an amount gets: a label 60 wide gives 52 + 12 = 64.
    widest = std::max(widest, QFontMetrics(header).horizontalAdvance(QStringLiteral("單筆風險")) - 8);
    return std::max(kMinCellWidth, widest + kCellPadding);
}

QSize StressGrid::sizeHint() const
{
    // Across there is one gap fewer than columns; downwards a gap follows the last row too, so
    // five rows would give 24 + 5 * 40 = 224 pixels.
    return {kColumns * cellWidth() + (kColumns - 1) * kGap, kHeaderHeight + kRows * (kRowHeight + kGap)};
}

void StressGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The columns share the width given: the table fits a narrow window whole and scrolls sideways
    // only when even the narrowest chips would not fit.
    const int width = std::max(cellWidth(), (this->width() - (kColumns - 1) * kGap) / kColumns);
    const auto column = [width](int c) { return QRectF(c * (width + kGap), 0, width, 0); };

    QFont header = font();
    header.setPixelSize(12);
    painter.setFont(header);
    painter.setPen(Colors::textMuted);
    const auto headerRect = [&](int c) { return column(c).adjusted(0, 0, 0, kHeaderHeight - 4); };
    painter.drawText(headerRect(0), Qt::AlignCenter, QStringLiteral("單筆風險"));
    for (int n = 0; n < int(kStressStreaks.size()); ++n)
        painter.drawText(headerRect(n + 1),
                         Qt::AlignCenter,
                         QStringLiteral("連敗") + QString::number(kStressStreaks[std::size_t(n)]));

    QFont riskFont = cellFont();
    riskFont.setWeight(QFont::Bold);
    const QFont chipFont = cellFont();
    for (int r = 0; r < kRows; ++r) {
        const double top = kHeaderHeight + r * (kRowHeight + kGap);
        const auto rowRect = [&](int c) { return QRectF(column(c).left(), top, width, kRowHeight); };
        painter.setFont(riskFont);
        painter.setPen(Colors::textPrimary);
        // Per mille with one decimal place reads as percent: 5 becomes 0.5 and is drawn as 0.5%.
        painter.drawText(rowRect(0),
                         Qt::AlignCenter,
                         format::fixed(Decimal::fromScaled(kStressRiskPerMille[std::size_t(r)], 1), 1) +
                             QLatin1Char('%'));
        for (int n = 0; n < int(kStressStreaks.size()); ++n) {
            const Cell& cell = _cells[std::size_t(r)][std::size_t(n)];
            // The half-pixel inset puts the edges on pixel centres, where a thin antialiased
            // outline stays sharp.
            const QRectF chip = rowRect(n + 1).adjusted(0.5, 0.5, -0.5, -0.5);
            paintTintedLabel(painter, chip, 8, cell.text, cell.colour, chipFont, true);
        }
    }
}

StressTable::StressTable(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("stressTable"));
    _prompt = makeLabel(QStringLiteral("請先在上方填入帳戶淨值"), Colors::textMuted, 13, false, this);
    _prompt->setObjectName(QStringLiteral("stressPrompt"));

    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("stressScroll"));
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Lets the grid grow to the viewport's width, while its minimum size hint stops it from
    // shrinking below its narrowest layout; from there on the scroll bar appears.
    _scroll->setWidgetResizable(true);
    _grid = new StressGrid(_scroll);
    _scroll->setWidget(_grid);
    // The table stands on the card: setWidget turned the grid's background on.
    _grid->setAutoFillBackground(false);
    _scroll->viewport()->setAutoFillBackground(false);
    // Room for the grid and, below it, the sideways scroll bar when the screen is narrow.
    const int scrollBar = _scroll->horizontalScrollBar()->sizeHint().height();
    // The height can be fixed while the grid is still empty, because the hint's height comes from
    // constants and only its width from the amounts.
    _scroll->setFixedHeight(_grid->sizeHint().height() + scrollBar + 4);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_prompt);
    column->addWidget(_scroll);
    setCapital(Decimal());
}

void StressTable::setCapital(const Decimal& capital)
{
    // Zero and negative capitals bring up the prompt. The grid is then hidden, not emptied, so its
    // cells keep the last amounts.
    const bool table = capital.sign() > 0;
    _prompt->setVisible(!table);
    _scroll->setVisible(table);
    if (table)
        _grid->setCapital(capital);
}

// Asks whether the area would show inside this table, so the answer holds even while the table
// itself is not on screen.
bool StressTable::showsTable() const { return _scroll->isVisibleTo(this); }

QString StressTable::promptText() const { return _prompt->isVisibleTo(this) ? _prompt->text() : QString(); }

} // namespace pennaro

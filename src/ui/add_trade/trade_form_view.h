#pragma once

#include <QList>
#include <QWidget>

class QBoxLayout;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace pennaro {

class CheckRow;
class ChoiceToggle;
class LabeledField;
class PreviewCard;
class RatingRow;
class RiskRewardPreview;
class ScreenshotSection;
class TagSection;
class TakeProfitFields;
class TimeRow;

// Every control of the trade entry form, laid out in a left and a right column: side by side when
// the form is wide, one above the other otherwise. It holds no state of the trade; the page reads
// the typed texts from it and brings everything else in line with its own state.
class TradeFormView final : public QWidget
{
    Q_OBJECT

public:
    explicit TradeFormView(QWidget* parent = nullptr);

    // Side by side (gap 28, at most 1120 wide) or one column (at most 560 wide).
    void setWide(bool wide);
    bool isWide() const { return _wide; }
    // The quantity field sits with the unit price in normal mode and with the leverage otherwise.
    void placeQuantity(bool roundTrip);

    QWidget* leftColumn = nullptr;
    QWidget* rightColumn = nullptr;

    // Left column.
    QLabel* fillsNote = nullptr; // a trade built from fills: where its figures come from
    QWidget* accountBox = nullptr;
    QComboBox* account = nullptr;
    LabeledField* pointValue = nullptr;
    QComboBox* assetClass = nullptr;
    CheckRow* roundTrip = nullptr;
    CheckRow* etf = nullptr;
    LabeledField* symbol = nullptr;
    TagSection* strategyTags = nullptr;
    QWidget* executionBox = nullptr;
    QComboBox* kind = nullptr;
    ChoiceToggle* side = nullptr;
    CheckRow* executionDayTrade = nullptr;
    LabeledField* price = nullptr;
    QWidget* roundTripBox = nullptr;
    QList<QPushButton*> statusButtons; // pending, open, closed
    ChoiceToggle* direction = nullptr;
    CheckRow* roundTripDayTrade = nullptr;
    LabeledField* quantity = nullptr;
    LabeledField* leverage = nullptr;
    LabeledField* entryPrice = nullptr;
    LabeledField* exitPrice = nullptr;
    LabeledField* stopLoss = nullptr;
    TakeProfitFields* takeProfits = nullptr;
    RiskRewardPreview* riskReward = nullptr;
    QWidget* excursionBox = nullptr;
    LabeledField* highestPrice = nullptr;
    LabeledField* lowestPrice = nullptr;

    // Right column.
    TimeRow* openedAt = nullptr;
    TimeRow* closedAt = nullptr;
    QLabel* closedAtError = nullptr; // an exit time before the entry time
    TagSection* mistakeTags = nullptr;
    RatingRow* rating = nullptr;
    ScreenshotSection* screenshots = nullptr;
    QPlainTextEdit* note = nullptr;
    PreviewCard* preview = nullptr;
    QPushButton* save = nullptr;
    QLabel* saveError = nullptr; // why the last write failed

private:
    void buildLeft();
    void buildRight();

    QWidget* _content = nullptr;
    QBoxLayout* _columns = nullptr;
    QBoxLayout* _executionNumbers = nullptr;
    QBoxLayout* _roundTripNumbers = nullptr;
    bool _wide = true;
};

} // namespace pennaro

#pragma once

#include "domain/analytics/position_size.h"

#include <QString>
#include <QWidget>

#include <array>

class QFrame;
class QLabel;
class QLineEdit;

namespace pennaro {

class AmountLabel;
class AppDatabase;
class StressTable;

// "風控中心": sizes a position from capital, risk per trade and stop distance, judges the round-trip
// fee against the risk budget, and shows what losing streaks leave of the capital. Everything is
// computed from the fields as they are typed. The fields are remembered when the screen closes and
// filled in again when it opens; a capital typed by hand only for the same account filter (else, as
// when it was the account's own, the account's capital comes in).
class RiskPage final : public QWidget
{
    Q_OBJECT

public:
    // selectedAccount: "all" or an account id in decimal, whose capital fills the capital field once
    // loaded, in the account's own currency, which the money figures then use; until then, and when
    // no capital is kept, they use displayCurrency ("USD" shows "$", anything else "NT$").
    RiskPage(AppDatabase& db, QString displayCurrency, QString selectedAccount, QWidget* parent = nullptr);
    ~RiskPage() override;

    // The fields, in their order on the screen.
    enum class Field { capital, riskPct, entry, stop, pointValue, feeRate, feeDiscount, minFee };
    QLineEdit* field(Field which) const { return _fields[std::size_t(which)]; }

    // The six figures, in their order on the screen.
    enum class Figure { riskPerUnit, riskBudget, quantity, actualRisk, entryTotal, roundTripFee };
    // A figure's whole text, and the text drawn at the figure's present width (its short form when
    // the whole one does not fit).
    QString figureText(Figure which) const;
    QString shownFigureText(Figure which) const;
    // The line under a field: its hint, or what is wrong with it; and whether it is a problem.
    QString noteText(Field which) const;
    bool noteIsProblem(Field which) const;
    // The fee verdict's text, or an empty text while none is shown; and whether it is the warning.
    QString verdictText() const;
    bool verdictIsWarning() const { return _verdictWarning; }
    StressTable* stressTable() const { return _stress; }

private:
    void _loadRemembered();
    void _remember();
    void _loadCapital();
    void rebuild();
    QString _money(const Decimal& amount) const;

    AppDatabase& _db;
    const QString _displayCurrency;
    const QString _selectedAccount;
    QString _currency; // of the money figures: the capital's once loaded ("USD" for dollars)
    bool _capitalCurrencyKnown = false;
    bool _rememberedRead = false;    // the last inputs have been read (and may be stored again)
    bool _capitalRemembered = false; // the capital field holds a capital typed by hand last time
    QString _accountCapitalText;     // the account's capital as it filled the field

    std::array<QLineEdit*, 8> _fields{};
    std::array<QLabel*, 8> _notes{};
    std::array<AmountLabel*, 6> _figures{};
    QFrame* _verdict;
    QLabel* _verdictIcon;
    QLabel* _verdictText;
    bool _verdictWarning = false;
    StressTable* _stress;
};

} // namespace pennaro

#pragma once

#include "domain/trading/records.h"
#include "domain/trading/trade_range.h"
#include "ui/home/home_context.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace pennaro {

// The texts of the two risk banners for a list of trades at a moment; none where a banner is off.
struct RiskBannerTexts {
    std::optional<QString> dailyLoss;  // red: today's realised loss reached the daily limit
    std::optional<QString> lossStreak; // amber: today's latest trades are a losing streak
};

// Today is the local date of now. Only trades with a realised result whose result date is today
// count; results are compared in US dollars through each trade's stored rate.
RiskBannerTexts riskBannerTexts(const HomeContext& context, TradeRange filtered, const QDateTime& now);

// The banners above the home screen's panels: the daily-loss banner first, then the losing-streak
// banner. The widget hides itself when neither applies. It reads the clock only in setData, so the
// home screen recomputes it whenever it redraws.
class RiskBanners final : public QWidget
{
    Q_OBJECT

public:
    explicit RiskBanners(QWidget* parent = nullptr);

    // filtered: the trades of the account filter.
    void setData(const HomeContext& context, TradeRange filtered);
    // The texts of the banners shown, in order.
    QStringList texts() const;

private:
    QWidget* _daily = nullptr;
    QWidget* _streak = nullptr;
};

} // namespace pennaro

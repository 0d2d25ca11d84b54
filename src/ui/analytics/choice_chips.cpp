#include "ui/analytics/choice_chips.h"

#include "ui/theme/theme.h"
#include "ui/widgets/chip_button.h"
#include "ui/widgets/chip_focus_group.h"
#include "ui/widgets/flow_layout.h"

#include <QLabel>
#include <QPainter>

namespace pennaro {
namespace {

// The icon before the chips, at the chips' height.
class LeadingIcon final : public QWidget
{
public:
    LeadingIcon(Icon icon, QWidget* parent) : QWidget(parent), _icon(icon) { setFixedSize(26, 36); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintIcon(painter, _icon, QRectF(1, 8, 20, 20), Colors::textMuted);
    }

private:
    Icon _icon;
};

} // namespace

ChoiceChips::ChoiceChips(const QList<QPair<QString, QString>>& keysAndLabels, std::optional<Icon> leadingIcon,
                         QWidget* parent)
    : QWidget(parent)
{
    auto* flow = new FlowLayout(this, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    if (leadingIcon)
        flow->addWidget(new LeadingIcon(*leadingIcon, this));
    for (const auto& [key, label] : keysAndLabels) {
        auto* chip = new ChipButton(this);
        chip->setObjectName(QStringLiteral("chip_") + key);
        chip->setLabel(label);
        connect(chip, &ChipButton::clicked, this, [this, key = key] { emit chosen(key); });
        flow->addWidget(chip);
        _chips.append({key, chip});
    }
    QList<QAbstractButton*> group;
    for (const auto& entry : std::as_const(_chips))
        group.append(entry.second);
    (new ChipFocusGroup(this))->setChips(group);
}

void ChoiceChips::setSelected(const QString& key)
{
    _selected = key;
    for (const auto& [chipKey, chip] : _chips)
        chip->setHighlighted(chipKey == key);
}

ChipButton* ChoiceChips::chip(const QString& key) const
{
    for (const auto& [chipKey, chip] : _chips)
        if (chipKey == key)
            return chip;
    return nullptr;
}

QStringList ChoiceChips::labels() const
{
    QStringList labels;
    for (const auto& entry : _chips)
        labels << entry.second->label();
    return labels;
}

ChoiceChips* makeRangeSelector(QWidget* parent)
{
    auto* chips = new ChoiceChips({{QStringLiteral("month"), QStringLiteral("本月")},
                                   {QStringLiteral("3m"), QStringLiteral("近 3 月")},
                                   {QStringLiteral("year"), QStringLiteral("今年")},
                                   {QStringLiteral("all"), QStringLiteral("全部")}},
                                  Icon::calendar,
                                  parent);
    chips->setObjectName(QStringLiteral("RangeSelector"));
    return chips;
}

ChoiceChips* makeGroupSelector(QWidget* parent)
{
    auto* chips = new ChoiceChips({{QStringLiteral("strategy"), QStringLiteral("策略")},
                                   {QStringLiteral("mistake"), QStringLiteral("錯誤代價")},
                                   {QStringLiteral("hour"), QStringLiteral("時段")},
                                   {QStringLiteral("weekday"), QStringLiteral("星期")},
                                   {QStringLiteral("leverage"), QStringLiteral("槓桿")},
                                   {QStringLiteral("asset"), QStringLiteral("資產類別")},
                                   {QStringLiteral("direction"), QStringLiteral("方向")},
                                   {QStringLiteral("rating"), QStringLiteral("評分")},
                                   {QStringLiteral("revenge"), QStringLiteral("報復單")}},
                                  std::nullopt,
                                  parent);
    chips->setObjectName(QStringLiteral("GroupSelector"));
    return chips;
}

} // namespace pennaro

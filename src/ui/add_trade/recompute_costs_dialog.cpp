/*
 * Asks in a modal dialog whether a trade keeps its stored costs or takes recomputed ones, showing
 * both amounts for comparison. The keep and recompute buttons each record their answer in a local
 * variable and then accept the dialog; the cancel button rejects it. The function combines that
 * variable with the dialog's result, and deletes the dialog before returning.
 */
#include "ui/add_trade/recompute_costs_dialog.h"

#include "ui/add_trade/entry_dialog.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace pennaro {
namespace {

// A null variant leaves the property unset, so the two cost lines get the default label look while
// the message gets the one named.
QLabel* line(QDialog* dialog, const QString& text, const QString& objectName, const char* variant)
{
    auto* label = new QLabel(text, dialog);
    label->setObjectName(objectName);
    if (variant != nullptr)
        label->setProperty("variant", QString::fromLatin1(variant));
    label->setWordWrap(true);
    return label;
}

// With the lead "原本：", a fee of 20, a tax of 0 and TWD, this gives "原本：手續費 20、稅 0 TWD".
QString costsText(const QString& lead, const FeeTax& cost, const QString& quoteCurrency)
{
    return lead + QStringLiteral("手續費 ") + cost.fee.toString() + QStringLiteral("、稅 ") +
           cost.tax.toString() + QLatin1Char(' ') + quoteCurrency;
}

} // namespace

CostsAnswer askRecomputeCosts(QWidget* parent, const FeeTax& stored, const FeeTax& recomputed,
                              const QString& quoteCurrency)
{
    EntryDialog frame(parent,
                      QStringLiteral("要依目前的手續費設定重新計算手續費與稅嗎？"),
                      QStringLiteral("recomputeCostsDialog"),
                      400);
    frame.body->addWidget(line(frame.dialog,
                               QStringLiteral("你改了影響費用的欄位（價格、數量、買賣方向等）。這筆交易原本的"
                                              "手續費與稅不是依目前的設定算出的，可能是匯入時券商給的金額。"),
                               QStringLiteral("recomputeMessage"),
                               "secondary"));
    frame.body->addWidget(line(frame.dialog,
                               costsText(QStringLiteral("原本："), stored, quoteCurrency),
                               QStringLiteral("storedCosts"),
                               nullptr));
    frame.body->addWidget(line(frame.dialog,
                               costsText(QStringLiteral("依設定重算："), recomputed, quoteCurrency),
                               QStringLiteral("recomputedCosts"),
                               nullptr));

    QPushButton* cancel = frame.addButton(QStringLiteral("取消"), "text", QStringLiteral("recomputeCancel"));
    QPushButton* keep =
        frame.addButton(QStringLiteral("保留原本的"), "outlined", QStringLiteral("recomputeKeep"));
    QPushButton* recompute =
        frame.addButton(QStringLiteral("重新計算"), "filled", QStringLiteral("recomputeYes"));
    // Enter keeps what is stored: replacing a broker's amounts takes a deliberate click.
    keep->setDefault(true);
    CostsAnswer answer = CostsAnswer::cancel;
    QObject::connect(cancel, &QPushButton::clicked, frame.dialog, &QDialog::reject);
    // answer is captured by reference, which works because exec below blocks until the dialog
    // ends, within the variable's lifetime. It is set before accept, so an accepted result comes
    // with the user's choice.
    QObject::connect(keep, &QPushButton::clicked, frame.dialog, [&answer, frame] {
        answer = CostsAnswer::keep;
        frame.dialog->accept();
    });
    QObject::connect(recompute, &QPushButton::clicked, frame.dialog, [&answer, frame] {
        answer = CostsAnswer::recompute;
        frame.dialog->accept();
    });
    // Called once all labels and buttons are in place, since their texts decide the size.
    frame.fit();

    // If the parent takes the dialog down during exec, the guard is null and the delete does
    // nothing; otherwise the dialog is freed here.
    const QPointer<QDialog> guard(frame.dialog);
    const int result = frame.dialog->exec();
    delete guard.data();
    // Any end other than accept, such as Escape or closing the window, counts as cancel.
    return result == QDialog::Accepted ? answer : CostsAnswer::cancel;
}

} // namespace pennaro

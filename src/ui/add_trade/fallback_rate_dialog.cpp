/*
 * Runs a modal dialog that turns typed text into a positive TWD rate and hands it back as a rates
 * value, or as nothing. One lambda parses the field; the button state, the error message, the
 * Enter key and the final result all go through it, so they agree on what counts as valid. The
 * dialog lives for one call: it is built, executed, read and then deleted.
 */
#include "ui/add_trade/fallback_rate_dialog.h"

#include "ui/theme/theme.h"
#include "ui/add_trade/entry_dialog.h"
#include "ui/add_trade/form_field.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace pennaro {

std::optional<entry::Rates> confirmFallbackFx(QWidget* parent, const QString& quoteCurrency,
                                              const std::optional<entry::Rates>& fallback)
{
    EntryDialog frame(parent, QStringLiteral("無法取得即時匯率"), QStringLiteral("fallbackRateDialog"), 380);
    const QString message =
        fallback
            ? QStringLiteral("目前無法連線匯率服務。將以近似匯率換算，此筆的台幣金額僅供參考，可在下方調整。")
            : QStringLiteral("目前無法連線匯率服務，而 ") + quoteCurrency +
                  QStringLiteral(" 沒有可靠的預設匯率。\n請手動輸入 1 ") + quoteCurrency +
                  QStringLiteral(" 等於多少 TWD，否則統計金額會嚴重失真。");
    auto* text = new QLabel(message, frame.dialog);
    text->setObjectName(QStringLiteral("fallbackMessage"));
    text->setProperty("variant", QStringLiteral("secondary"));
    text->setWordWrap(true);
    frame.body->addWidget(text);

    auto* field = new LabeledField(QStringLiteral("1 ") + quoteCurrency + QStringLiteral(" = ? TWD"),
                                   QStringLiteral("fallbackRate"),
                                   frame.dialog);
    if (fallback)
        field->setText(fallback->toTwd.toString());
    frame.body->addWidget(field);

    auto* note =
        new QLabel(QStringLiteral("此筆交易的筆記會自動標記「（備援匯率）」，方便日後查核。"), frame.dialog);
    note->setObjectName(QStringLiteral("fallbackNote"));
    note->setProperty("variant", QStringLiteral("muted"));
    note->setStyleSheet(QStringLiteral("font-size: 12px;"));
    note->setWordWrap(true);
    frame.body->addWidget(note);

    QPushButton* cancel =
        frame.addButton(QStringLiteral("取消儲存"), "text", QStringLiteral("fallbackCancel"));
    QPushButton* confirm =
        frame.addButton(QStringLiteral("確認儲存"), "filled", QStringLiteral("fallbackConfirm"));
    // Gives a rate only for text that parses and is above zero: "31.5" passes, while "0" and "-3"
    // give nothing.
    const auto value = [field]() -> std::optional<Decimal> {
        const std::optional<Decimal> rate = entry::tryDec(field->text());
        if (rate && rate->sign() > 0)
            return rate;
        return std::nullopt;
    };
    const auto check = [frame, field, confirm, value] {
        const bool valid = value().has_value();
        confirm->setEnabled(valid);
        field->setError(valid ? QString() : QStringLiteral("請輸入大於 0 的數字"));
        frame.fit();
    };
    QObject::connect(field, &LabeledField::textChanged, frame.dialog, check);
    // The prefilled text was set before the connection above, so no signal has reached check yet;
    // this call settles the button and message for the starting text.
    check();
    QObject::connect(cancel, &QPushButton::clicked, frame.dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, frame.dialog, &QDialog::accept);
    // Enter follows the same rule as the confirm button: with an invalid rate it leaves the dialog
    // open.
    QObject::connect(field->edit(), &QLineEdit::returnPressed, frame.dialog, [frame, value] {
        if (value())
            frame.dialog->accept();
    });
    field->edit()->setFocus();
    field->edit()->selectAll();

    // The dialog can be destroyed along with its parent while exec runs; the guard then turns
    // null.
    const QPointer<QDialog> guard(frame.dialog);
    const int result = frame.dialog->exec();
    // Read before the delete below, because value reads a field that the dialog owns.
    const std::optional<Decimal> rate = guard ? value() : std::nullopt;
    delete guard.data();
    if (result != QDialog::Accepted || !rate)
        return std::nullopt;
    return entry::ratesFromTwd(*rate);
}

} // namespace pennaro

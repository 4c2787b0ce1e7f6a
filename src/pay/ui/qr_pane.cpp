#include "pay/ui/qr_pane.h"

#include "app/ui/theme.h"
#include "model/state.h"
#include "pay/ui/qr_view.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QrPane::QrPane(MivoState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state) {
    setObjectName(QStringLiteral("qr_pane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    heading_ = new QLabel(this);
    heading_->setObjectName(QStringLiteral("qr_heading"));
    heading_->setWordWrap(true);
    QFont bold = heading_->font();
    bold.setBold(true);
    heading_->setFont(bold);
    code_ = new QrView(this);
    hint_ = new QLabel(this);
    hint_->setObjectName(QStringLiteral("qr_hint"));
    hint_->setWordWrap(true);
    ledgerFailed_ = new QLabel(this);
    ledgerFailed_->setObjectName(QStringLiteral("ledger_failed"));
    ledgerFailed_->setWordWrap(true);
    QPalette p = ledgerFailed_->palette();
    p.setColor(QPalette::WindowText, MivoTheme::error);
    ledgerFailed_->setPalette(p);
    paid_ = new QPushButton(this);
    paid_->setObjectName(QStringLiteral("pay_paid"));
    paid_->setProperty("role", QStringLiteral("main"));
    // The click is forwarded unchanged; the pane records nothing itself.
    connect(paid_, &QPushButton::clicked, this, &QrPane::paid);
    layout->addWidget(heading_);
    layout->addWidget(code_, 0, Qt::AlignHCenter);
    layout->addWidget(hint_);
    layout->addWidget(ledgerFailed_);
    layout->addWidget(paid_);
    layout->addStretch();
}

void QrPane::present(const QString& payload, bool ledgerFailed) {
    const PaymentRail& rail = state_.rail();
    const bool cash = rail.kind == RailKind::cash;
    // The heading's object name changes with the rail, so style sheets and tests that look the
    // widget up by name see the cash line and the scan heading as different widgets.
    heading_->setObjectName(cash ? QStringLiteral("cash_line") : QStringLiteral("qr_heading"));
    heading_->setText(
        cash ? state_.pick(QStringLiteral("បង់ជារៀល ឬដុល្លារទៅដៃគូ ឬអ្នកលក់។ Mivo មិនទទួលសាច់ប្រាក់នេះទេ។"),
                           QStringLiteral("Pay the partner or seller in riel or US dollars. Mivo "
                                          "does not take the cash."))
             : state_.pick(QStringLiteral("ស្កេនកូដ QR ដើម្បីបង់"),
                           QStringLiteral("Scan the QR code to pay")));
    // For cash the code is only hidden and keeps its old payload; setText runs only for a rail
    // that shows a code, so going back to such a rail draws the new payload.
    code_->setVisible(!cash);
    if (!cash) {
        code_->setText(payload);
        code_->setAccessibleName(state_.pick(QStringLiteral("កូដ QR"), QStringLiteral("QR code")));
    }
    // The hint stays empty for cash and for any rail kind other than the two below, and an empty
    // hint hides its label rather than leaving a blank gap.
    QString hint;
    if (rail.kind == RailKind::khqr)
        hint = state_.pick(QStringLiteral("ស្កេនដោយ ") + rail.labelKm +
                               QStringLiteral(" ឬ Bakong។ KHQR បង្កើតក្នុងឧបករណ៍ — មិនទាន់ភ្ជាប់គណនីពិត។"),
                           QStringLiteral("Scan with ") + rail.labelEn +
                               QStringLiteral(" or Bakong. KHQR is generated on-device — no live "
                                              "merchant account is connected."));
    else if (rail.kind == RailKind::generic)
        hint = state_.pick(QStringLiteral("QR ទូទៅ សម្រាប់កម្មវិធីស្កេនផ្សេង។"),
                           QStringLiteral("Generic fallback payload for other scanner apps."));
    hint_->setText(hint);
    hint_->setVisible(!hint.isEmpty());
    // The failure text is set on every call so it follows the language, but it is visible only
    // when the caller passes ledgerFailed as true.
    ledgerFailed_->setText(
        state_.pick(QStringLiteral("ការទូទាត់នេះមិនទាន់ចុះក្នុងសៀវភៅទេ។ សូមព្យាយាមម្តងទៀត។"),
                    QStringLiteral("This payment was not recorded. Try again.")));
    ledgerFailed_->setVisible(ledgerFailed);
    paid_->setText(state_.pick(QStringLiteral("ខ្ញុំបានបង់ហើយ"), QStringLiteral("I have paid")));
}

void QrPane::setBusy(bool busy) {
    paid_->setEnabled(!busy);
}

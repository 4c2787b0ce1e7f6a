/*
 * Shows a warning box over `parent`, titled and buttoned in the user's language, whose text is the
 * refusal wording OrderWords gives for `code`.
 */
#include "market/ui/order_refusal.h"

#include "market/order_words.h"
#include "model/state.h"

#include <QMessageBox>
#include <QPushButton>

void showOrderRefusal(QWidget* parent, MivoState& state, const QString& code) {
    auto* box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("order_refused"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(state.pick(QStringLiteral("មិនទាន់បានកម្មង់"), QStringLiteral("Not ordered")));
    box->setText(OrderWords::refusal(state.lang(), code));
    QPushButton* close = box->addButton(state.pick(QStringLiteral("បិទ"), QStringLiteral("Close")),
                                        QMessageBox::AcceptRole);
    close->setObjectName(QStringLiteral("order_refused_close"));
    // open() shows the box window-modal and returns at once; WA_DeleteOnClose frees it when
    // closed, so the caller neither waits nor deletes it.
    box->open();
}

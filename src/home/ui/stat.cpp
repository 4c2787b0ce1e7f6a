/*
 * A card frame with a label on the left taking the spare width and a bold, right-aligned value
 * beside it. The setters replace either text, and value() reads back what the value label shows.
 */
#include "home/ui/stat.h"

#include <QHBoxLayout>
#include <QLabel>

Stat::Stat(const QString& label, const QString& value, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("stat"));
    // The dynamic "card" property lets a style sheet select this frame by it.
    setProperty("card", true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    label_ = new QLabel(label, this);
    label_->setObjectName(QStringLiteral("stat_label"));
    value_ = new QLabel(value, this);
    value_->setObjectName(QStringLiteral("stat_value"));
    QFont bold = value_->font();
    bold.setBold(true);
    value_->setFont(bold);
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(label_, 1);
    layout->addWidget(value_);
}

void Stat::setLabel(const QString& label) {
    label_->setText(label);
}

void Stat::setValue(const QString& value) {
    value_->setText(value);
}

QString Stat::value() const {
    return value_->text();
}

/*
 * Builds a label stacked over a line edit with no margins; the edit carries the id as its object
 * name, and the label text doubles as its accessible name.
 */
#include "app/ui/form_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

FormField::FormField(const QString& id, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    label_ = new QLabel(this);
    label_->setWordWrap(true);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(id);
    // The buddy lets the label's shortcut move focus to the edit.
    label_->setBuddy(edit_);
    layout->addWidget(label_);
    layout->addWidget(edit_);
}

void FormField::setLabel(const QString& label) {
    label_->setText(label);
    edit_->setAccessibleName(label);
}

QString FormField::text() const {
    return edit_->text();
}

void FormField::setText(const QString& text) {
    edit_->setText(text);
}

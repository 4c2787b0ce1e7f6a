/*
 * Wraps a FareNegotiateModel for one fare key in a panel: lines from the model's view, an amount
 * field, and Propose, Allow and End buttons. The buttons and the Return key call the model. The
 * widgets are redrawn only by refresh, which runs at construction and on each store change and
 * rebuilds everything from model_.view(). The object names and texts of the field and buttons are
 * taken from the panel on every refresh, so they follow the bargain's current stage.
 */
#include "rides/ui/fare_negotiate.h"

#include "app/ui/mivo_scope.h"
#include "model/state.h"

#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

FareNegotiate::FareNegotiate(MivoState& state, QString fareKey, double appUsd, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , model_(state, fareKey, appUsd) {
    setObjectName(QStringLiteral("fare_negotiate_") + fareKey);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // lines_ holds only the bid lines, so refresh can empty it without touching the field row
    // below.
    lines_ = new QVBoxLayout;
    layout->addLayout(lines_);

    auto* row = new QHBoxLayout;
    auto* fieldBox = new QVBoxLayout;
    fieldLabel_ = new QLabel(this);
    field_ = new QLineEdit(this);
    field_->setFixedWidth(150);
    field_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    fieldLabel_->setBuddy(field_);
    fieldBox->addWidget(fieldLabel_);
    fieldBox->addWidget(field_);
    row->addLayout(fieldBox);
    propose_ = new QPushButton(this);
    allow_ = new QPushButton(this);
    end_ = new QPushButton(this);
    propose_->setProperty("role", QStringLiteral("tonal"));
    allow_->setProperty("role", QStringLiteral("main"));
    end_->setProperty("role", QStringLiteral("outlined"));
    for (QPushButton* b : {propose_, allow_, end_})
        row->addWidget(b, 0, Qt::AlignBottom);
    row->addStretch();
    layout->addLayout(row);
    hint_ = new QLabel(this);
    hint_->setWordWrap(true);
    layout->addWidget(hint_);

    // The field is cleared only when the model accepts the text, so rejected input stays in place
    // to be corrected.
    auto proposeNow = [this] {
        if (model_.propose(field_->text()))
            field_->clear();
    };
    connect(propose_, &QPushButton::clicked, this, proposeNow);
    connect(field_, &QLineEdit::returnPressed, this, proposeNow);
    connect(allow_, &QPushButton::clicked, this, [this] { model_.allow(); });
    connect(end_, &QPushButton::clicked, this, [this] { model_.end(); });

    MivoScope::watch(this, state_, [this] { refresh(); });
    refresh();
}

void FareNegotiate::refresh() {
    // takeAt only detaches an item, so both the label and the layout item are deleted here;
    // otherwise old lines would remain on screen.
    while (QLayoutItem* item = lines_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const FarePanel panel = model_.view();
    for (const PanelLine& line : panel.lines) {
        auto* label = new QLabel(line.text, this);
        label->setWordWrap(true);
        // A line with an empty key leaves its label without an object name.
        if (!line.key.isEmpty())
            label->setObjectName(line.key);
        if (line.dimmed) {
            QPalette p = label->palette();
            p.setColor(QPalette::WindowText, QColor(0x1A, 0x14, 0x10, 0x80));
            label->setPalette(p);
        }
        if (line.emphasised) {
            QFont f = label->font();
            f.setBold(true);
            label->setFont(f);
        }
        lines_->addWidget(label);
    }
    fieldLabel_->setText(panel.fieldLabel);
    field_->setObjectName(panel.fieldKey);
    propose_->setObjectName(panel.proposeKey);
    propose_->setText(panel.proposeLabel);
    // Allow and End are hidden whenever the panel gives no key for them.
    allow_->setVisible(!panel.allowKey.isEmpty());
    allow_->setObjectName(panel.allowKey);
    allow_->setText(panel.allowLabel);
    end_->setVisible(!panel.endKey.isEmpty());
    end_->setObjectName(panel.endKey);
    end_->setText(panel.endLabel);
    // The hint is shown only when the panel has one, and its text is emptied otherwise.
    hint_->setVisible(panel.hint.has_value());
    hint_->setText(panel.hint.value_or(QString()));
}

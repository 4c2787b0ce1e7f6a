/*
 * A pill-shaped push button whose colours are fixed at construction from `selected`. A selected
 * chip has the primary background and onPrimary text; any other has the card background and ink
 * text. The optional action runs on each click, and labels are escaped so an ampersand shows as
 * written.
 */
#include "home/ui/service_chip.h"

#include "app/ui/theme.h"

ServiceChip::ServiceChip(const QString& label, std::function<void()> action, bool selected,
                         QWidget* parent)
    : QPushButton(parent)
    , selected_(selected) {
    setLabel(label);
    setCursor(Qt::PointingHandCursor);
    // `selected` is read only here, so changing the look later means building a new chip.
    const QColor back = selected ? MivoTheme::primary : MivoTheme::card;
    const QColor text = selected ? MivoTheme::onPrimary : MivoTheme::ink;
    setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; font-weight: bold;"
                                 " border: 1px solid rgba(26,20,16,26); border-radius: 14px;"
                                 " padding: 4px 14px; min-height: 20px; }")
                      .arg(back.name(), text.name()));
    // An empty action leaves the chip with no click handler; the service row passes one for its
    // selected chip.
    if (action)
        connect(this, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
}

void ServiceChip::setLabel(const QString& label) {
    // A button reads "&" as a shortcut mark; the chips show it as written.
    QString shown = label;
    setText(shown.replace(QLatin1Char('&'), QStringLiteral("&&")));
}

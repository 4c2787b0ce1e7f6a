/*
 * Finds the store by walking up from a widget through its ancestors, checking only each one's
 * direct children, so the nearest scope wins; watch's connection ends when the screen is
 * destroyed.
 */
#include "app/ui/mivo_scope.h"

#include "model/state.h"

#include <QWidget>

MivoScope::MivoScope(MivoState& state, QWidget* window)
    : QObject(window)
    , state_(state) {
    setObjectName(QStringLiteral("mivo_scope"));
}

MivoState& MivoScope::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* scope = w->findChild<MivoScope*>(QString(), Qt::FindDirectChildrenOnly))
            return scope->state();
    qFatal("MivoScope missing");
}

void MivoScope::watch(QWidget* screen, MivoState& state, std::function<void()> rebuild) {
    QObject::connect(&state, &MivoState::changed, screen, std::move(rebuild));
}

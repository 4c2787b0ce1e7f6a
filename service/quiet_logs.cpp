/*
 * Installs a logging filter that first runs whatever filter was installed before it, then turns
 * off debug and info output for every category whose name starts with "qt.".
 */
#include "quiet_logs.h"

#include <QLoggingCategory>

namespace {

QLoggingCategory::CategoryFilter rulesFilter = nullptr;

void quietQt(QLoggingCategory* category) {
    if (rulesFilter)
        rulesFilter(category);
    if (qstrncmp(category->categoryName(), "qt.", 3) == 0) {
        category->setEnabled(QtDebugMsg, false);
        category->setEnabled(QtInfoMsg, false);
    }
}

} // namespace

void keepSecretsOutOfLogs() {
    rulesFilter = QLoggingCategory::installFilter(quietQt);
}

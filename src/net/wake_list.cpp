/*
 * Wakes every parked coroutine later, through queued calls on the application object.
 */
#include "net/wake_list.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <utility>

void WakeList::wakeAll() {
    // exchange empties the list before anything resumes, so a coroutine that parks again waits for
    // the next wakeAll.
    for (std::coroutine_handle<> handle : std::exchange(waiters_, {}))
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
}

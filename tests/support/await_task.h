#pragma once

#include "cli/task_wait.h"

// Tests wait for a task as the command line does.
template <typename T> T awaitTask(QCoro::Task<T> task) {
    return waitForTask(std::move(task));
}

#pragma once

#include <QString>

// Where this install keeps its files: the setting MIVO_HOME, or the platform's
// configuration folder. Two installs with different homes run side by side.
namespace InstallPaths {
QString home();
QString settingsFile();
// Creates the folder, readable by the owner only; false when it cannot.
bool ensurePrivateDir(const QString& dir);
} // namespace InstallPaths

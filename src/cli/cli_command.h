#pragma once

#include <QStringList>
#include <functional>

// One mivo-cli command: the words that select it and its handler, which gets
// the remaining arguments and returns the exit code.
struct CliCommand {
    QStringList words;
    QString usage;
    std::function<int(const QStringList& args)> run;
};

// Each command file registers its commands at start-up.
bool registerCommand(CliCommand command);
const std::vector<CliCommand>& commands();

// Output helpers: UTF-8 lines on standard output and standard error.
void out(const QString& line);
void err(const QString& line);
// Reads all of standard input as UTF-8.
QString readStdin();

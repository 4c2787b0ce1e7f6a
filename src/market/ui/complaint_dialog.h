#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <optional>

class MivoState;
class QWidget;

// Asks for a complaint about a business in a dialog over `parent`'s window:
// the words when the person sends it, none when they close it.
QCoro::Task<std::optional<QString>> askComplaint(QPointer<QWidget> parent, MivoState& state);

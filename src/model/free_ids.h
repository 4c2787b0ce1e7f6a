#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// Many new ids at once, each the first free id made of a prefix and a number
// (as MivoState::_freeId gives one): every take gives the next free id and
// marks it taken, without building the set of every id again.
class FreeIds {
public:
    FreeIds(QString prefix, const QStringList& ids);
    QString take();

private:
    QString prefix_;
    QSet<QString> taken_;
    // Every number below this one is taken: found taken or given out.
    qsizetype next_ = 1;
};

#pragma once

#include <QObject>
#include <QString>

class QTranslator;

// Keeps Qt's own texts (dialog buttons, text-field menus, file dialogs) and the
// default locale in the language of the store.
class QtLanguage : public QObject {
    Q_OBJECT

public:
    explicit QtLanguage(QObject* parent = nullptr);
    void follow(const QString& languageCode);
    const QString& current() const { return current_; }

private:
    QString current_;
    QTranslator* khmer_ = nullptr;
};

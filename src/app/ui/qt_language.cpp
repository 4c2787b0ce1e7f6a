/*
 * Switches Qt's default locale and, for Khmer, installs Qt's own translation catalogue. follow()
 * is the only entry point. It keeps at most one translator alive, owned by this object, and
 * removes it again when the language moves away from Khmer.
 */
#include "app/ui/qt_language.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

QtLanguage::QtLanguage(QObject* parent)
    : QObject(parent) {}

void QtLanguage::follow(const QString& languageCode) {
    // Asking again for the same code does nothing, so the translator is never reloaded.
    if (languageCode == current_)
        return;
    current_ = languageCode;
    const bool khmer = languageCode == QLatin1String("km");
    // Any code other than "km" selects English; the country stays Cambodia either way.
    QLocale::setDefault(QLocale(khmer ? QLocale::Khmer : QLocale::English, QLocale::Cambodia));
    if (khmer && !khmer_) {
        khmer_ = new QTranslator(this);
        const QString dir =
            QCoreApplication::applicationDirPath() + QStringLiteral("/translations");
        // When the catalogue cannot be loaded the locale has still changed but no translator stays
        // installed. current_ is already set, so a repeat call for "km" does not retry.
        if (!khmer_->load(QStringLiteral("qtbase_km"), dir)) {
            delete khmer_;
            khmer_ = nullptr;
            return;
        }
        QCoreApplication::installTranslator(khmer_);
    } else if (!khmer && khmer_) {
        QCoreApplication::removeTranslator(khmer_);
        delete khmer_;
        khmer_ = nullptr;
    }
}

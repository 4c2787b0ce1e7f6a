/*
 * Starts the desktop app: names the local time zone file, applies the theme, trusts the service
 * certificates, then shows the main window until a received signal closes it.
 */
#include "app/signal_watch.h"
#include "app/ui/main_window.h"
#include "app/ui/theme.h"
#include "identity/service_trust.h"
#include "model/local_zone.h"
#include "phone/phone_factory.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    nameLocalZoneFile();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mivo"));
    QApplication::setOrganizationName(QStringLiteral("Mivo"));
    MivoTheme::apply(app);
    // A certificate problem is reported on stderr and startup goes on.
    if (const QString problem = trustServiceCertificates(); !problem.isEmpty())
        std::fprintf(stderr, "mivo: %s\n", qPrintable(problem));

    MainWindow window(PrefsVault(QStringLiteral("mivo.state")), makeHandsetFactory());
    SignalWatch signals_;
    QObject::connect(&signals_, &SignalWatch::received, &window, &QWidget::close);
    window.show();
    return app.exec();
}

/*
 * Starts the service. It sets up logging and libsodium and parses the options. Then it either runs
 * one admin command against the database and exits, or loads the rate card and TLS files and
 * serves HTTP until the event loop ends. Exit code 2 marks bad options, a bad card or bad TLS
 * files; 1 marks a failure to start, to listen or to reach the database.
 */
#include "card_route.h"
#include "mivo_service.h"
#include "quiet_logs.h"
#include "service_admin.h"
#include "service_options.h"

#include <QCoreApplication>
#include <cstdio>
#include <sodium.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Called first, before any later step can log.
    keepSecretsOutOfLogs();
    QCoreApplication::setApplicationName(QStringLiteral("mivo-service"));
    // libsodium has to be started before anything below can call into it.
    if (sodium_init() < 0) {
        std::fprintf(stderr, "mivo-service: libsodium did not start\n");
        return 1;
    }
    const auto options = ServiceOptions::parse(app.arguments());
    if (!options)
        return 2;
    try {
        if (!options->admin.isEmpty()) {
            ServiceDb db(options->db);
            return ServiceAdmin(db, options->ledgerKey).run(options->admin);
        }
        RateCard card = RateCard::builtIn();
        if (!options->card.isEmpty()) {
            QString problem;
            const auto loaded = CardRoute::load(options->card, problem);
            if (!loaded) {
                std::fprintf(stderr, "mivo-service: %s\n", qPrintable(problem));
                return 2;
            }
            card = *loaded;
        }
        std::optional<ServiceTls> tls;
        if (!options->tlsCert.isEmpty()) {
            QString problem;
            tls = ServiceTls::load(options->tlsCert, options->tlsKey, problem);
            if (!tls) {
                std::fprintf(stderr, "mivo-service: %s\n", qPrintable(problem));
                return 2;
            }
        }
        MivoService service(*options, card);
        // A zero port means listening failed. Otherwise it is the port actually bound, which is
        // what gets printed below rather than the one asked for.
        const quint16 port = service.listen(options->host, options->port, tls ? &*tls : nullptr);
        if (port == 0) {
            std::fprintf(stderr, "mivo-service: cannot listen on %s:%u\n",
                         qPrintable(options->host.toString()), unsigned(options->port));
            return 1;
        }
        std::printf("mivo-service listening on %s:%u%s\n", qPrintable(options->host.toString()),
                    unsigned(port), tls ? " (https)" : "");
        // Flushed so that a process reading stdout sees the line before exec() blocks.
        std::fflush(stdout);
        return app.exec();
    } catch (const SqliteError& error) {
        std::fprintf(stderr, "mivo-service: database: %s\n", error.what());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mivo-service: %s\n", error.what());
        return 1;
    }
}

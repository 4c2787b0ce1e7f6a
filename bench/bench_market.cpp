/*
 * Runs benchmarks against a separately built service process that serves a database the benchmark
 * fills itself, and against the buyer's shop screen that reads from it. MarketService starts the
 * process on an empty temporary database, stops it, writes the shops, items and photos straight
 * into the file with SQLite, then starts it again and records the base URL it prints. service()
 * builds that process once, on first use, for both benchmarks. The browse benchmark times raw GET
 * requests. The shop benchmark times a full screen loading every page of one large shop, and also
 * reports the memory it added.
 */
#include "app/ui/mivo_scope.h"
#include "market/market_link.h"
#include "market/ui/market_scope.h"
#include "market/ui/market_shop_screen.h"
#include "market/ui/preview_cache.h"
#include "model/state.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <fstream>
#include <memory>
#include <random>
#include <sqlite3.h>

namespace {

// Item ids are s * kItemsPerShop + i, so the small shops use ids 0 to 99,999. The big shop's items
// start at 900000, which keeps the two ranges apart.
constexpr int kShops = 10000;
constexpr int kItemsPerShop = 10;
constexpr int kBigShopItems = 1000;
const char* const kOwner = "u_benchseller";
const char* const kBigShop = "ms_000000000000000000b16b16";

// Reads the VmRSS line of /proc/self/status in kilobytes. Returns 0 if the file or the line is
// missing, so a growth figure is only meaningful on Linux.
long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "VmRSS:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
    return 0;
}

// Builds a square image of one flat colour and encodes it as JPEG at quality 80, so each photo is
// small but real image data.
QByteArray jpeg(int side, QColor colour) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    image.save(&out, "JPEG", 80);
    return bytes;
}

// A release mivo-service on a database the benchmark filled.
class MarketService {
public:
    // fill only inserts rows and never creates tables, so the tables it writes to must already
    // exist. The first start and stop lets the service run once on the empty database before the
    // rows go in. The second start serves the filled file.
    MarketService() {
        start();
        stop();
        fill();
        start();
    }
    // Terminates the child process when the static instance is destroyed at program exit.
    ~MarketService() { stop(); }

    QString base;

private:
    QString db() const { return dir_.filePath(QStringLiteral("market.db")); }

    // The service is told to listen on port 0, so the real port is only known from the first line
    // it writes to standard output.
    void start() {
        process_.start(QCoreApplication::applicationDirPath() + QStringLiteral("/mivo-service"),
                       {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                        QStringLiteral("--db"), db()});
        QByteArray seen;
        // Each wait allows up to 30 s for more output and stops at the first newline. If the
        // process never writes a line, the loop ends and base stays empty.
        while (!seen.contains('\n') && process_.waitForReadyRead(30000))
            seen += process_.readAllStandardOutput();
        const QString port = QRegularExpression(QStringLiteral(":(\\d+)"))
                                 .match(QString::fromUtf8(seen))
                                 .captured(1);
        base = port.isEmpty() ? QString() : QStringLiteral("http://127.0.0.1:") + port;
    }
    void stop() {
        process_.terminate();
        // Waits up to 10 s so that fill does not write to the database while the process may still
        // hold it.
        process_.waitForFinished(10000);
    }

    // 10,000 shops in Phnom Penh with ten items each, and one shop of a
    // thousand items, each with its own photo.
    void fill() {
        sqlite3* handle = nullptr;
        sqlite3_open(db().toUtf8().constData(), &handle);
        const auto exec = [&](const char* sql) {
            sqlite3_exec(handle, sql, nullptr, nullptr, nullptr);
        };
        // All rows go into one transaction, committed at the end, rather than one transaction per
        // insert.
        exec("BEGIN");
        exec("INSERT INTO accounts (id, method, display_name, handle, created_at) VALUES "
             "('u_benchseller', 'key', 'Sok', 'benchsel', '2026-01-01T00:00:00.000Z')");
        sqlite3_stmt* photo = nullptr;
        // Parameter ?3 fills both full_bytes and preview, so each photo's preview is its full
        // JPEG.
        sqlite3_prepare_v2(handle,
                           "INSERT INTO market_photos (id, owner_id, width, height, full_bytes, "
                           "preview, created_at) VALUES (?1, ?2, 160, 160, ?3, ?3, '')",
                           -1, &photo, nullptr);
        const auto addPhoto = [&](const QString& id, const QByteArray& bytes) {
            const QByteArray key = id.toLatin1();
            sqlite3_bind_text(photo, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(photo, 2, kOwner, -1, SQLITE_STATIC);
            sqlite3_bind_blob(photo, 3, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            sqlite3_step(photo);
            sqlite3_reset(photo);
        };
        // A single photo, with an id of 64 'a' characters, is shared by all 100,000 small-shop
        // items. Only the big shop's items have photos of their own.
        const QString shared = QString(64, QLatin1Char('a'));
        addPhoto(shared, jpeg(160, QColor(0x8A, 0x6A, 0x2F)));
        // Ids are i zero-padded to 64 digits, the same ids the big shop's items use below. Hues
        // cycle through i % 360, so the first 360 photos differ in colour.
        for (int i = 0; i < kBigShopItems; ++i)
            addPhoto(QStringLiteral("%1").arg(i, 64, 10, QLatin1Char('0')),
                     jpeg(160, QColor::fromHsv(i % 360, 200, 200)));
        sqlite3_finalize(photo);

        sqlite3_stmt* shop = nullptr;
        sqlite3_prepare_v2(
            handle,
            "INSERT INTO market_shops (id, owner_id, kind, name, city_id, note, open_hour, "
            "close_hour, seller_name, seller_phone, seller_id_number, lat, lng, search, seq, "
            "created_at) VALUES (?1, 'u_benchseller', 'shop', ?2, 'phnom_penh', '', 8, 21, 'Sok', "
            "'012345678', '123456', ?3, ?4, lower(?2), ?5, '')",
            -1, &shop, nullptr);
        sqlite3_stmt* item = nullptr;
        sqlite3_prepare_v2(handle,
                           "INSERT INTO market_items (id, shop_id, description, search, cents, "
                           "photo_id, seq, created_at) VALUES (?1, ?2, ?3, lower(?3), 450, ?4, "
                           "?5, '')",
                           -1, &item, nullptr);
        // Fixed seed 7, so every run places the shops at the same coordinates.
        std::mt19937 random(7);
        // Offsets of -15 to 15 hundredths move each shop up to 0.15 degrees from the centre point
        // in latitude and in longitude.
        std::uniform_int_distribution<int> offset(-15, 15);
        // One counter is shared by shops and items. Each insert of either takes the next value, so
        // seq follows insertion order across both tables.
        int seq = 0;
        const auto addShop = [&](const QByteArray& id, const QByteArray& name, double lat,
                                 double lng) {
            sqlite3_bind_text(shop, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(shop, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(shop, 3, lat);
            sqlite3_bind_double(shop, 4, lng);
            sqlite3_bind_int(shop, 5, ++seq);
            sqlite3_step(shop);
            sqlite3_reset(shop);
        };
        const auto addItem = [&](const QByteArray& id, const QByteArray& shopId,
                                 const QByteArray& text, const QByteArray& photoId) {
            sqlite3_bind_text(item, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(item, 2, shopId.constData(), int(shopId.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(item, 3, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(item, 4, photoId.constData(), int(photoId.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(item, 5, ++seq);
            sqlite3_step(item);
            sqlite3_reset(item);
        };
        for (int s = 0; s < kShops; ++s) {
            // Shop 3 becomes "ms_" followed by 3 zero-padded to 24 digits.
            const QByteArray id =
                QStringLiteral("ms_%1").arg(s, 24, 10, QLatin1Char('0')).toLatin1();
            // The name mixes Khmer and Latin text. The search column stores SQLite's lower() of
            // it.
            addShop(id, QStringLiteral("ហាង %1 Shop").arg(s).toUtf8(),
                    11.56 + offset(random) / 100.0, 104.93 + offset(random) / 100.0);
            for (int i = 0; i < kItemsPerShop; ++i)
                addItem(QStringLiteral("mi_%1")
                            .arg(s * kItemsPerShop + i, 24, 10, QLatin1Char('0'))
                            .toLatin1(),
                        id, QStringLiteral("ស្បៃ %1 scarf %2").arg(i).arg(s).toUtf8(),
                        shared.toLatin1());
        }
        // The big shop sits exactly at the centre point and gets the last shop seq before its
        // thousand items.
        addShop(kBigShop, "Big Silk", 11.56, 104.93);
        for (int i = 0; i < kBigShopItems; ++i)
            addItem(QStringLiteral("mi_%1").arg(900000 + i, 24, 10, QLatin1Char('0')).toLatin1(),
                    kBigShop, QStringLiteral("ក្រមា %1").arg(i).toUtf8(),
                    QStringLiteral("%1").arg(i, 64, 10, QLatin1Char('0')).toLatin1());
        sqlite3_finalize(shop);
        sqlite3_finalize(item);
        exec("COMMIT");
        sqlite3_close(handle);
    }

    QTemporaryDir dir_;
    QProcess process_;
};

MarketService& service() {
    // A function-local static, so the database is filled and the process started only on the first
    // call. Later benchmarks reuse the same running service.
    static MarketService one;
    return one;
}

// One GET to the service, waited for; the status.
int fetch(QNetworkAccessManager& network, const QString& url) {
    // Runs a local event loop until the reply finishes, which makes the request synchronous for
    // the benchmark loop.
    QNetworkReply* reply = network.get(QNetworkRequest{QUrl(url)});
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // A reply that carries no HTTP status, such as a refused connection, gives 0 here.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The body is read and discarded so that it is fully received before the reply is freed.
    reply->readAll();
    reply->deleteLater();
    return status;
}

// The service's answer for one page of a city of 10,000 shops and 100,000
// items: the first page, a later page, and a search through the item texts.
void marketBrowsePage(benchmark::State& bench) {
    const QString base = service().base;
    if (base.isEmpty()) {
        bench.SkipWithError("no service");
        return;
    }
    QNetworkAccessManager network;
    // Argument 0 asks for the first page of the city, 1 for a page after a cursor, and 2 for a
    // text search.
    const QString path =
        base + (bench.range(0) == 0 ? QStringLiteral("/v1/market/shops?city=phnom_penh")
                : bench.range(0) == 1
                    ? QStringLiteral("/v1/market/shops?city=phnom_penh&after=0.0009:5000")
                    : QStringLiteral("/v1/market/shops?city=phnom_penh&q=scarf%209999"));
    // One untimed request before the loop, so the first timed request does not carry the
    // connection setup.
    fetch(network, path);
    for (auto _ : bench)
        if (fetch(network, path) != 200) {
            bench.SkipWithError("not answered");
            break;
        }
}
BENCHMARK(marketBrowsePage)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1)->Arg(2);

// The buyer's shop screen for a shop of 1,000 items, each with its own
// preview: the first page shown with its previews, then every page, as a
// buyer scrolling to the end sees them; the resident memory it added.
void marketShopOfAThousand(benchmark::State& bench) {
    const QString base = service().base;
    if (base.isEmpty()) {
        bench.SkipWithError("no service");
        return;
    }
    // These sums run across iterations and are divided by the iteration count at the end.
    double firstMs = 0;
    double allMs = 0;
    long grownKb = 0;
    for (auto _ : bench) {
        // Everything up to the shop screen is built with timing paused: a fresh state in a
        // temporary directory, the link, the scopes and a shown window.
        bench.PauseTiming();
        QTemporaryDir dir;
        MivoState state(
            PrefsVault(QStringLiteral("mivo.state"), dir.filePath(QStringLiteral("p"))));
        state.ready = true;
        state.applying = true;
        state.api = AuthApi(base);
        state.locale = QStringLiteral("en");
        MarketLink link(state);
        QWidget window;
        new MivoScope(state, &window);
        auto* scope = new MarketScope(link, &window);
        auto* layout = new QVBoxLayout(&window);
        window.resize(900, 800);
        window.show();
        QCoreApplication::processEvents();
        // The baseline is taken after the window is shown, so rss_growth_kb covers only the screen
        // and what it loads.
        const long before = residentKb();
        bench.ResumeTiming();

        QElapsedTimer clock;
        clock.start();
        auto* screen = new MarketShopScreen(state, link, scope->previews(),
                                            QString::fromLatin1(kBigShop), &window);
        layout->addWidget(screen);
        QSignalSpy loaded(screen, &MarketShopScreen::loaded);
        // Repaints the window on every poll. It counts the first page as shown only once at least
        // one preview has been fetched and every fetched preview has been decoded.
        const auto previewsShown = [&] {
            window.repaint();
            return scope->previews().fetches() > 0 &&
                   scope->previews().decodes() == scope->previews().fetches();
        };
        if (!loaded.wait(30000) || !QTest::qWaitFor(previewsShown, 30000)) {
            bench.SkipWithError("the first page did not show");
            break;
        }
        // The clock is not restarted, so allMs below includes this first-page time.
        firstMs += clock.nsecsElapsed() / 1e6;
        auto* more = screen->findChild<QPushButton*>(QStringLiteral("more_items"));
        // Clicks "more" after each loaded signal until the button is hidden or a page takes longer
        // than 30 s.
        while (more && more->isVisible()) {
            more->click();
            if (!loaded.wait(30000))
                break;
        }
        // Every card painted once, as if scrolled past.
        screen->grab();
        QCoreApplication::processEvents();
        allMs += clock.nsecsElapsed() / 1e6;
        bench.PauseTiming();
        // Read with timing paused, after the clock has stopped, so the read does not count toward
        // all_items_ms.
        grownKb += residentKb() - before;
        // The run is only valid if all 1,000 items ended up on the screen.
        if (screen->itemsShown() != kBigShopItems)
            bench.SkipWithError("not every item shown");
        // The screen is deleted while timing is still paused. The window and the other objects
        // then go out of scope at the end of the iteration.
        delete screen;
        bench.ResumeTiming();
    }
    const double n = double(bench.iterations());
    bench.counters["first_page_ms"] = firstMs / n;
    bench.counters["all_items_ms"] = allMs / n;
    bench.counters["rss_growth_kb"] = double(grownKb) / n;
}
// Each iteration loads a thousand previews and can take seconds, so the count is fixed at 3.
BENCHMARK(marketShopOfAThousand)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

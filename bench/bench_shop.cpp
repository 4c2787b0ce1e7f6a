#include "market/shop_photo.h"
#include "market/ui/shop_screen.h"
#include "model/state.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// A pasted photo as the add-item form keeps it: a JPEG 1280 pixels wide.
QByteArray pastedPhoto() {
    QImage image(1280, 960, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient shade(0, 0, 1280, 960);
    shade.setColorAt(0, QColor(0xB4, 0x23, 0x18));
    shade.setColorAt(1, QColor(0x1A, 0x14, 0x10));
    p.fillRect(image.rect(), shade);
    p.end();
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    image.save(&out, "PNG");
    return shopPhoto(png).value_or(QByteArray());
}

// Resident memory in MB, from the kernel's count of pages.
double residentMb() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096 / (1024 * 1024) : 0;
}

// A shop of n items that share one photo, each holding its own copy of the
// bytes as a restored store does, shown at the window's first size: the time
// to build and paint it, and the memory it holds while shown.
void shopOfSharedPhotos(benchmark::State& bench) {
    const QByteArray photo = pastedPhoto();
    const int n = int(bench.range(0));
    double heldMb = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        QTemporaryDir dir;
        MivoState state(
            PrefsVault(QStringLiteral("mivo.state"), dir.filePath(QStringLiteral("bench.prefs"))));
        state.ready = true;
        state.applying = true; // no snapshot writes while measuring
        state.locale = QStringLiteral("en");
        BusinessListing shop;
        shop.id = QStringLiteral("b1");
        shop.kind = QStringLiteral("shop");
        shop.name = QStringLiteral("Dara's shop");
        state.businesses.push_back(shop);
        for (int i = 0; i < n; ++i)
            state.items.push_back(ShopItem{QStringLiteral("item_%1").arg(i + 1),
                                           QStringLiteral("b1"),
                                           QStringLiteral("សៀវភៅ %1").arg(i + 1), 4.25,
                                           QByteArray(photo.constData(), photo.size()), false});
        const double before = residentMb();
        bench.ResumeTiming();
        auto screen = std::make_unique<ShopScreen>(state, QStringLiteral("b1"));
        screen->resize(1000, 700);
        screen->show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(screen->grab());
        bench.PauseTiming();
        heldMb = residentMb() - before;
        screen.reset();
        bench.ResumeTiming();
    }
    bench.counters["held_mb"] = heldMb;
    bench.counters["photo_kb"] = double(photo.size()) / 1024;
}
BENCHMARK(shopOfSharedPhotos)->Unit(benchmark::kMillisecond)->Arg(100)->Arg(1000)->Iterations(1);

} // namespace

/*
 * Tests the static rules of CambodiaRules: how free-text vehicle kinds are normalised and classed,
 * which documents each class needs, when a driver profile counts as ready, and how a ride is
 * matched to the user's own profile or a built-in partner. It also covers the built-in partner
 * list, seller and item checks, the sale kind of a vehicle and the trip text shared with others.
 * Every check is a pure call on values built in the test, so each case reads as an input next to
 * its expected output.
 */
#include "rides/cambodia_rules.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

using R = CambodiaRules;

TEST(Rules, KindsAndClasses) {
    // normKind trims, lower-cases and drops hyphens, underscores and spaces, so " Tuk-Tuk "
    // becomes tuktuk and van_6 becomes van6.
    EXPECT_EQ(R::normKind(QStringLiteral(" Tuk-Tuk ")), QStringLiteral("tuktuk"));
    EXPECT_EQ(R::normKind(QStringLiteral("van_6")), QStringLiteral("van6"));
    EXPECT_EQ(R::normKind(QStringLiteral("Motor-Trailer")), QStringLiteral("motortrailer"));
    EXPECT_TRUE(R::isTricycle(QStringLiteral("TUK")));
    // Both the plus-sign spelling and the spaced one count as a motorcycle with trailer.
    EXPECT_TRUE(R::isMotorcycleWithTrailer(QStringLiteral("Motorcycle + trailer")));
    EXPECT_TRUE(R::isMotorcycleWithTrailer(QStringLiteral("motor trailer")));
    // A trailer kind is kept out of the plain motorcycle class even though its text contains the
    // word.
    EXPECT_FALSE(R::isMotorcycle(QStringLiteral("motorcycle trailer")));
    // The hyphen in Bi-cycle does not stop it matching as a bicycle.
    EXPECT_TRUE(R::isBicycle(QStringLiteral("Bi-cycle")));

    // kind: motor file, inspection, domestic certificate.
    const std::tuple<const char*, bool, bool, bool> needs[] = {
        {"bike", false, false, false},
        {"Moto", true, false, false},
        {"motorcycle trailer", true, false, false},
        {"Tuk Tuk", true, true, false},
        {"car", true, true, true},
        {"spaceship", true, true, true},
    };
    // Requirements grow with the class: bike needs nothing, motorcycles with or without a trailer
    // need only the motor file, tricycles add inspection, and cars and any unknown kind such as
    // spaceship need all three, so an unknown kind gets the strictest rules.
    for (const auto& [kind, motor, inspection, domestic] : needs) {
        const QString k = QString::fromUtf8(kind);
        EXPECT_EQ(R::needsMotorFile(k), motor) << kind;
        EXPECT_EQ(R::needsInspection(k), inspection) << kind;
        EXPECT_EQ(R::needsDomesticCert(k), domestic) << kind;
    }
}

// A car profile with every field set that documentsReady reads in these tests; each readiness case
// copies it and breaks one field.
DriverProfile readyCar() {
    DriverProfile p;
    p.legalName = QStringLiteral("Chea Rith");
    p.vehicleKind = QStringLiteral("Car");
    p.selfie = QByteArray("selfie");
    p.licenceNumber = QStringLiteral("L-12345");
    p.plate = QStringLiteral("2A-9999");
    p.registration = QStringLiteral("REG-1");
    p.inspection = QStringLiteral("abcd");
    p.domesticCert = QStringLiteral("DOM-1");
    p.insurance = QStringLiteral("INS-1");
    p.logoOnVehicle = true;
    p.independentPartner = true;
    p.trained = true;
    p.staffId = QStringLiteral("MIVO-KH-9001");
    p.licencePhoto = QByteArray("l");
    p.registrationPhoto = QByteArray("r");
    p.insurancePhoto = QByteArray("i");
    return p;
}

TEST(Rules, DocumentsReady) {
    EXPECT_TRUE(R::documentsReady(readyCar()));
    DriverProfile shortRef = readyCar();
    // The reference is trimmed before it is judged, so " abc " counts as three characters and
    // fails where the four-character reference passes.
    shortRef.inspection = QStringLiteral(" abc ");
    EXPECT_FALSE(R::documentsReady(shortRef));
    DriverProfile noPhoto = readyCar();
    noPhoto.insurancePhoto.reset();
    EXPECT_FALSE(R::documentsReady(noPhoto));
    DriverProfile noDomestic = readyCar();
    noDomestic.domesticCert.clear();
    EXPECT_FALSE(R::documentsReady(noDomestic));
    // A tuk-tuk needs no domestic certificate, so the same profile becomes ready once its kind
    // changes.
    noDomestic.vehicleKind = QStringLiteral("tuktuk");
    EXPECT_TRUE(R::documentsReady(noDomestic));

    // A bicycle profile needs no documents or photos; readiness then rests on the partner and
    // training flags and on the review state.
    DriverProfile bike;
    bike.vehicleKind = QStringLiteral("bicycle");
    bike.independentPartner = true;
    bike.trained = true;
    // Empty, local and approved reviews pass; pending and rejected block.
    for (const char* review : {"", "local", "approved"}) {
        bike.review = QString::fromUtf8(review);
        EXPECT_TRUE(R::documentsReady(bike)) << review;
    }
    for (const char* review : {"pending", "rejected"}) {
        bike.review = QString::fromUtf8(review);
        EXPECT_FALSE(R::documentsReady(bike)) << review;
    }
    bike.review = QStringLiteral("local");
    // A missing training flag alone blocks, even with a passing review.
    bike.trained = false;
    EXPECT_FALSE(R::documentsReady(bike));
}

TEST(Rules, Matching) {
    const QSet<QString> none;
    auto subject = [](const std::optional<RidePartner>& p) {
        return p ? p->subjectId : QStringLiteral("(none)");
    };
    // With no own profile, match takes the built-in partner for the kind, skips excluded subject
    // ids and falls back to another partner: with p_van excluded the van request gets p_moto, and
    // with both excluded it gets p_tuktuk.
    EXPECT_EQ(subject(R::match(std::nullopt, none, QStringLiteral("Van 6"))),
              QStringLiteral("p_van"));
    EXPECT_EQ(subject(R::match(std::nullopt, {QStringLiteral("p_van")}, QStringLiteral("Van 6"))),
              QStringLiteral("p_moto"));
    EXPECT_EQ(subject(R::match(std::nullopt, {QStringLiteral("p_moto"), QStringLiteral("p_van")},
                               QStringLiteral("van6"))),
              QStringLiteral("p_tuktuk"));
    // An unknown kind still gets a partner, p_moto, and only excluding every built-in id yields
    // nothing.
    EXPECT_EQ(subject(R::match(std::nullopt, none, QStringLiteral("helicopter"))),
              QStringLiteral("p_moto"));
    QSet<QString> all;
    for (const RidePartner& p : RidePartner::builtIn())
        all.insert(p.subjectId);
    EXPECT_FALSE(R::match(std::nullopt, all, QStringLiteral("car")));

    // A ready own profile wins for its kind and becomes a partner that carries its staff id, legal
    // name and selfie.
    const auto own = R::match(readyCar(), none, QStringLiteral("car"));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->subjectId, QStringLiteral("MIVO-KH-9001"));
    EXPECT_EQ(own->nameEn, QStringLiteral("Chea Rith"));
    EXPECT_EQ(own->photo, QByteArray("selfie"));

    DriverProfile noPlate = readyCar();
    noPlate.vehicleKind = QStringLiteral("bicycle");
    noPlate.plate.clear();
    // The kind text bike does not reach the own bicycle profile and goes to p_moto, while bicycle
    // does, with a dash for the missing plate.
    EXPECT_EQ(subject(R::match(noPlate, none, QStringLiteral("bike"))), QStringLiteral("p_moto"));
    EXPECT_EQ(R::match(noPlate, none, QStringLiteral("bicycle"))->plate, QStringLiteral("—"));

    DriverProfile suspended = readyCar();
    suspended.suspended = true;
    // A suspended own profile, or one whose staff id is excluded, is passed over for the built-in
    // car partner.
    EXPECT_EQ(subject(R::match(suspended, none, QStringLiteral("car"))), QStringLiteral("p_car"));
    EXPECT_EQ(
        subject(R::match(readyCar(), {QStringLiteral("MIVO-KH-9001")}, QStringLiteral("car"))),
        QStringLiteral("p_car"));
}

TEST(Rules, BuiltInPartners) {
    const auto& partners = RidePartner::builtIn();
    // Seven built-in partners, each with a Khmer name, an English name of at least two words with
    // no Khmer in it, and no photo; the sixth shows a dash for its plate, and nameFor picks the
    // name by locale code.
    ASSERT_EQ(partners.size(), 7u);
    for (const RidePartner& p : partners) {
        EXPECT_TRUE(R::containsKhmer(p.nameKm)) << p.subjectId.toStdString();
        EXPECT_FALSE(R::containsKhmer(p.nameEn));
        EXPECT_TRUE(p.nameEn.contains(QLatin1Char(' ')));
        EXPECT_FALSE(p.photo);
    }
    EXPECT_EQ(partners[5].plate, QStringLiteral("—"));
    EXPECT_EQ(partners[0].nameFor(QStringLiteral("km")), partners[0].nameKm);
    EXPECT_EQ(partners[0].nameFor(QStringLiteral("en")), partners[0].nameEn);

    QImage portrait;
    // The portrait must decode as a PNG of one pixel with that colour and alpha 127.
    ASSERT_TRUE(portrait.loadFromData(kPartnerPortrait(), "PNG"));
    EXPECT_EQ(portrait.size(), QSize(1, 1));
    EXPECT_EQ(portrait.pixelColor(0, 0), QColor(255, 0, 0, 127));
}

TEST(Rules, SellersItemsAndSales) {
    const QString name = QStringLiteral("Dara");
    // checkSeller returns the error key or nothing; digits are counted with separators ignored, so
    // the ID needs at least six (ID 12-345 has five and fails, ID 12-3456 has six and passes), the
    // phone at least eight (012 345 67 passes, 0123456 fails), and a blank name fails.
    EXPECT_EQ(R::checkSeller(QStringLiteral("ID 12-345"), name, QStringLiteral("012 345 67")),
              QStringLiteral("seller_kyc"));
    EXPECT_EQ(R::checkSeller(QStringLiteral("ID 12-3456"), name, QStringLiteral("012 345 67")),
              std::nullopt);
    EXPECT_EQ(
        R::checkSeller(QStringLiteral("123456"), QStringLiteral("  "), QStringLiteral("01234567")),
        QStringLiteral("seller_kyc"));
    EXPECT_EQ(R::checkSeller(QStringLiteral("123456"), name, QStringLiteral("0123456")),
              QStringLiteral("seller_kyc"));
    // Khmer digits count as digits.
    EXPECT_EQ(R::checkSeller(QStringLiteral("១២៣៤៥៦"), name, QStringLiteral("០១២ ៣៤៥ ៦៧")),
              std::nullopt);

    // Item text must contain Khmer script; English alone gives item_khmer.
    EXPECT_EQ(R::checkItemText(QStringLiteral("Rice បាយ")), std::nullopt);
    EXPECT_EQ(R::checkItemText(QStringLiteral("Rice")), QStringLiteral("item_khmer"));

    // saleKind maps Moto to motorcycle, Automobile to car and Tuk to tuktuk, returns remorque as
    // is, and gives nothing for bicycles and motorcycle trailers, which cannot be listed for sale.
    const std::pair<const char*, std::optional<QString>> sales[] = {
        {"Moto", QStringLiteral("motorcycle")},
        {"Automobile", QStringLiteral("car")},
        {"Tuk", QStringLiteral("tuktuk")},
        {"remorque", QStringLiteral("remorque")},
        {"bicycle", std::nullopt},
        {"motorcycle trailer", std::nullopt}};
    for (const auto& [kind, expected] : sales)
        EXPECT_EQ(R::saleKind(QString::fromUtf8(kind)), expected) << kind;
}

TEST(Rules, ShareText) {
    const QDateTime at(QDate(2026, 12, 14), QTime(13, 35, 12), Qt::UTC);
    // shareText writes fixed labelled lines: the time in UTC ISO form with milliseconds, the
    // location rounded to five decimals (104.928249 becomes 104.92825) and shown only when both
    // coordinates are given, and a dash in each partner field when there is no partner.
    EXPECT_EQ(R::shareText(at, QStringLiteral("family"), QStringLiteral("Phnom Penh"), 11.55641,
                           104.928249, RidePartner::builtIn()[3]),
              QStringLiteral("Mivo live trip p_car\nDriver: Kim Sothea\nPlate: 2B-2201\n"
                             "Staff ID: MIVO-KH-3302\nCity: Phnom Penh\n"
                             "Time: 2026-12-14T13:35:12.000Z\nLocation: 11.55641, 104.92825\n"
                             "For: family"));
    EXPECT_EQ(R::shareText(at, QStringLiteral("authorities"), QStringLiteral("Kep"), 10.5,
                           std::nullopt, std::nullopt),
              QStringLiteral("Mivo live trip -\nDriver: -\nPlate: -\nStaff ID: -\nCity: Kep\n"
                             "Time: 2026-12-14T13:35:12.000Z\nLocation: unavailable\n"
                             "For: authorities"));
}

} // namespace

/*
 * Defines the operator's built-in ride partners and the shared default portrait. A local helper
 * turns UTF-8 literals into a RidePartner with no photo. builtIn builds its list once, on the
 * first call, and then returns that same static vector every time, in matching order.
 */
#include "rides/ride_partner.h"

namespace {

// The arguments fill subjectId, the Khmer name, the English name, the plate, the staff id and the
// vehicle kind in that order; the photo is always left empty.
RidePartner partner(const char* id, const char* nameKm, const char* nameEn, const char* plate,
                    const char* staffId, const char* kind) {
    return RidePartner{QString::fromUtf8(id),
                       QString::fromUtf8(nameKm),
                       QString::fromUtf8(nameEn),
                       QString::fromUtf8(plate),
                       QString::fromUtf8(staffId),
                       QString::fromUtf8(kind),
                       std::nullopt};
}

} // namespace

const std::vector<RidePartner>& RidePartner::builtIn() {
    // This function-local static is built once, with thread-safe initialisation since C++11, and
    // lives until exit, so the returned reference stays valid. The bicycle partner's plate is a
    // dash, not an empty string.
    static const std::vector<RidePartner> partners = {
        partner("p_moto", "សុខ ដារ៉ា", "Sok Dara", "2A-4521", "MIVO-KH-2041", "motorcycle"),
        partner("p_tuktuk", "ចាន់ សុភា", "Chan Sophea", "1A-8830", "MIVO-KH-1188", "tuktuk"),
        partner("p_remorque", "ហេង វិចិត្រ", "Heng Vichet", "1A-2204", "MIVO-KH-2204", "remorque"),
        partner("p_car", "គឹម សុធា", "Kim Sothea", "2B-2201", "MIVO-KH-3302", "car"),
        partner("p_van", "លី ពិសិដ្ឋ", "Ly Piseth", "2C-7740", "MIVO-KH-7740", "van6"),
        partner("p_bike", "ម៉ៅ ស្រីនាង", "Mao Sreyneang", "—", "MIVO-KH-4410", "bicycle"),
        partner("p_ambulance", "ញឹម បុប្ផា", "Nhim Bopha", "2D-1190", "MIVO-KH-1190", "ambulance"),
    };
    return partners;
}

const QByteArray& kPartnerPortrait() {
    // Decoded once from a base64 literal on the first call; the reference stays valid for the rest
    // of the program.
    static const QByteArray png =
        QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwA"
                               "EhQGAhKmMIQAAAABJRU5ErkJggg==");
    return png;
}

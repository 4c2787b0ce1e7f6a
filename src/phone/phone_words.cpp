/*
 * Maps phone faults and call phases to the sentences the user sees, choosing the Khmer text for
 * LocaleCode::km and English for any other locale. Both switches give empty text for their none or
 * idle value, which lets callers hide the line.
 */
#include "phone/phone_words.h"

#include "phone/phone_text.h"

namespace {

// Any locale other than km gets English; both literals are UTF-8 and are decoded on each call.
QString say(LocaleCode lang, const char* km, const char* en) {
    return QString::fromUtf8(lang == LocaleCode::km ? km : en);
}

} // namespace

// A value outside the listed cases also falls through to the empty text.
QString faultText(PhoneFault fault, LocaleCode lang) {
    switch (fault) {
    case PhoneFault::busy:
        return say(lang, "ជាប់ខ្សែ", "Busy");
    case PhoneFault::unreachable:
        return say(lang, "គ្មានផ្លូវ។ បិទភ្ជាប់លេខពេញ។", "No route. Paste the full number.");
    case PhoneFault::declined:
        return say(lang, "គេបដិសេធ", "Declined");
    case PhoneFault::self:
        return say(lang, "លេខនេះជាឧបករណ៍នេះ", "That number is this device");
    case PhoneFault::offline:
        return say(lang, "ខ្សែទិន្នន័យមិនទាន់រួច", "The data line is not up");
    case PhoneFault::gear:
        return say(lang, "មីក្រូហ្វូនបិទ។ ការហៅនៅតភ្ជាប់។", "The microphone is off. The call stays up.");
    case PhoneFault::timeout:
        return say(lang, "គ្មានអ្នកទទួល", "No answer");
    case PhoneFault::dropped:
        return say(lang, "ការហៅបានដាច់", "The call dropped");
    case PhoneFault::none:
        break;
    }
    return QString();
}

QString callStatus(CallPhase phase, const QString& shownPeer, long long seconds, LocaleCode lang) {
    switch (phase) {
    case CallPhase::dialing:
        // Word order differs by phase: dialing puts the peer after the verb, ringing puts it
        // before, and each literal carries its own separating space.
        return say(lang, "កំពុងហៅ ", "Calling ") + shownPeer;
    case CallPhase::ringing:
        return shownPeer + say(lang, " កំពុងហៅ", " is calling");
    case CallPhase::live:
        // Only the live phase uses seconds, through phoneClock, so the clock reads like "In call
        // 01:15".
        return say(lang, "កំពុងនិយាយ", "In call") + QLatin1Char(' ') + phoneClock(seconds);
    case CallPhase::idle:
        break;
    }
    return QString();
}

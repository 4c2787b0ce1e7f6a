/*
 * Maps a sign-in failure code to its en and km texts through a fixed table, returning the fallback
 * entry for any code the table lacks.
 */
#include "identity/sign_in_words.h"

#include <array>

namespace {

// One table row: the code compared with the caller's text, and the two texts, all UTF-8 literals.
struct Entry {
    const char* code;
    const char* en;
    const char* km;
};

// The codes are distinct, so at most one row matches. sms_unconfigured and whatsapp_unconfigured
// carry the same texts.
constexpr std::array kWords{
    Entry{"phone_invalid", "Enter a phone number with at least 8 digits.",
          "បញ្ចូលលេខទូរស័ព្ទយ៉ាងតិច ៨ ខ្ទង់។"},
    Entry{"code_invalid", "That code is not valid.", "លេខកូដមិនត្រឹមត្រូវ។"},
    Entry{"handle_empty", "Enter an account.", "បញ្ចូលគណនី។"},
    Entry{"face_unavailable", "This device has no face recognition.", "ឧបករណ៍នេះមិនមានការស្គាល់មុខទេ។"},
    Entry{"face_denied", "Face recognition was declined.", "ការស្គាល់មុខត្រូវបានបដិសេធ។"},
    Entry{"passkey_unavailable", "Passkeys are not available on this device.",
          "ឧបករណ៍នេះមិនមាន passkey ទេ។"},
    Entry{"passkey_cancelled", "Passkey sign-in was cancelled.", "ការចូលដោយ passkey ត្រូវបានបោះបង់។"},
    Entry{"passkey_unconfigured", "Passkey sign-in is not configured on the server.",
          "ម៉ាស៊ីនមិនទាន់កំណត់ការចូលដោយ passkey ទេ។"},
    Entry{"passkey_rp_invalid", "The server asked for a passkey of another website.",
          "ម៉ាស៊ីនបានសុំ passkey របស់គេហទំព័រផ្សេង។"},
    Entry{"rate_limited", "Too many tries. Wait a few minutes and try again.",
          "ព្យាយាមច្រើនដងពេក។ សូមរង់ចាំពីរបីនាទី ហើយសាកម្ដងទៀត។"},
    Entry{"provider_unconfigured", "That sign-in provider is not configured on the server.",
          "ម៉ាស៊ីនមិនទាន់កំណត់ការចូលនេះទេ។"},
    Entry{"sms_unconfigured", "WhatsApp sign-in is not configured on the server.",
          "ម៉ាស៊ីនមិនទាន់កំណត់ការចូល WhatsApp ទេ។"},
    Entry{"whatsapp_unconfigured", "WhatsApp sign-in is not configured on the server.",
          "ម៉ាស៊ីនមិនទាន់កំណត់ការចូល WhatsApp ទេ។"},
    Entry{"email_invalid", "Enter a valid email address.", "បញ្ចូលអ៊ីមែលឲ្យបានត្រឹមត្រូវ។"},
    Entry{"password_short", "Use a password of at least 8 characters.",
          "ពាក្យសម្ងាត់ត្រូវមានយ៉ាងតិច ៨ តួ។"},
    Entry{"email_taken", "That email already has an account.", "អ៊ីមែលនេះមានគណនីហើយ។"},
    Entry{"credentials_invalid", "That email or password is not right.",
          "អ៊ីមែល ឬពាក្យសម្ងាត់មិនត្រឹមត្រូវ។"},
};

// The fallback's code is never compared; only its texts are used, when no row matches.
constexpr Entry kFallback{"", "Could not sign in.", "មិនអាចចូលបានទេ។"};

} // namespace

// The scan has no early exit, so a later row with the same code would override an earlier one.
// With distinct codes the result is the single match: "rate_limited" gives its own row, and
// "failed" gives the fallback.
SignInWords signInWords(const QString& code) {
    const Entry* found = &kFallback;
    for (const Entry& entry : kWords)
        if (code == QLatin1String(entry.code))
            found = &entry;
    return {QString::fromUtf8(found->en), QString::fromUtf8(found->km)};
}

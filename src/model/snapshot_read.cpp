/*
 * Reads a saved snapshot back into a MivoState. applySnapshot runs MivoState::apply on a parsed
 * tree. applySnapshotUtf8 parses with simdjson, builds a tree only for the small keys, and reads
 * items and messages record by record from the parsed document; when simdjson refuses the text it
 * falls back to the general parser. restoreSnapshot takes the value out of the vault file and
 * hands it to one of the two. Every path sets state.applying while it works, so notifications
 * during a restore schedule no save, and every path ends by making sure a device key exists.
 */
#include "model/snapshot_read.h"

#include "app/prefs_value.h"
#include "model/doc_fields.h"
#include "model/json_fast_read.h"
#include "model/record_readers.h"
#include "model/shared_photos.h"
#include "model/state.h"

#include <QFile>
#include <string_view>

namespace {

// Fills a list only from an array; elements that do not read are skipped.
template <typename R, typename Read>
void fillFromDocument(simdjson::dom::element value, std::vector<R>& target, Read read) {
    // A value that is not an array leaves the list as it was; any array, even an empty one,
    // replaces it.
    simdjson::dom::array array;
    if (value.get(array) != simdjson::SUCCESS)
        return;
    target.clear();
    target.reserve(array.size());
    for (simdjson::dom::element element : array)
        if (auto record = read(DocFields(element)))
            target.push_back(std::move(*record));
}

// When no key was restored, _deviceKey creates one and caches it along with its seed. A failure is
// swallowed so the restore still finishes.
void makeSureOfTheKey(MivoState& state) {
    try {
        state._deviceKey();
    } catch (...) {
    }
}

} // namespace

void applySnapshot(MivoState& state, const std::optional<Json>& value) {
    if (value && value->is_object()) {
        // While applying is true, notifyListeners schedules no save for the changes apply makes.
        state.applying = true;
        try {
            state.apply(*value);
        } catch (...) {
            // Keys applied before the fault stay applied.
        }
        // Cleared after the try block, so it is reset even when apply threw.
        state.applying = false;
    }
    makeSureOfTheKey(state);
}

void applySnapshotUtf8(MivoState& state, const QByteArray& utf8) {
    simdjson::dom::parser parser;
    const simdjson::padded_string padded(utf8.constData(), std::size_t(utf8.size()));
    simdjson::dom::element root;
    if (parser.parse(padded).get(root) != simdjson::SUCCESS) {
        // If parseJson gives nothing or a value that is not an object, applySnapshot leaves the
        // defaults and still makes sure of the key.
        applySnapshot(state, parseJson(utf8));
        return;
    }
    simdjson::dom::object object;
    if (root.get(object) != simdjson::SUCCESS) {
        // The text is valid JSON but not an object, so nothing is applied, which matches what
        // applySnapshot does.
        makeSureOfTheKey(state);
        return;
    }
    // A repeated key takes its last value, as the tree would.
    Json rest = Json::object();
    std::optional<simdjson::dom::element> items;
    std::optional<simdjson::dom::element> messages;
    // Items and messages are kept out of rest. apply fills a list only when its key is present, so
    // it leaves those two alone and they are read below.
    for (const simdjson::dom::key_value_pair member : object) {
        if (member.key == std::string_view("items"))
            items = member.value;
        else if (member.key == std::string_view("messages"))
            messages = member.value;
        else
            rest[std::string(member.key)] = jsonTree(member.value);
    }
    state.applying = true;
    try {
        // The other keys are applied first, and the long lists after them.
        state.apply(rest);
        if (items) {
            // Items are linked in document order, so a photoOf reference can only reach an item
            // read before it.
            SharedPhotoLinks links;
            fillFromDocument(*items, state.items, [&links](const DocFields& f) {
                auto item = readShopItem(f);
                if (item)
                    links.link(*item, f.textOr("photoOf", QString()));
                return item;
            });
        }
        if (messages) {
            fillFromDocument(*messages, state.messages,
                             [](const DocFields& f) { return readChatMessage(f); });
            // talkIndex points into messages, so it is reset once that list has been replaced.
            state.talkIndex.reset();
        }
    } catch (...) {
        // Keys applied before the fault stay applied.
    }
    state.applying = false;
    makeSureOfTheKey(state);
}

bool restoreSnapshot(MivoState& state) {
    // The value's bytes go to the reader as the file holds them, without a
    // round trip through UTF-16.
    std::optional<QByteArray> bytes;
    // If the file does not open, bytes stays empty and the result is "not found".
    if (QFile file(state.vault.file()); file.open(QIODevice::ReadOnly))
        bytes = prefsValueUtf8(file.readAll(), state.vault.key());
    // An empty value counts as no snapshot and leaves the defaults.
    const bool found = bytes && !bytes->isEmpty();
    if (found)
        applySnapshotUtf8(state, *bytes);
    else
        applySnapshot(state, std::nullopt);
    return found;
}

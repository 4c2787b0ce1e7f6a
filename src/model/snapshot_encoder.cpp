/*
 * Turns a SnapshotView into the snapshot's JSON in two ways with the same 30 keys in the same
 * order: snapshotJson builds a whole tree, and SnapshotEncoder::encode writes compact text key by
 * key through ObjectText. Helpers in the anonymous namespace turn each field shape (record lists,
 * optional records, insertion-ordered maps, id sets, the key seed) into a Json value, and both
 * paths use them. Items and messages go a separate way in encode: the encoder's RecordTexts
 * members append their array text straight onto the output. For each item, samePhotoRefs gives the
 * id of an earlier item that holds the same photo bytes, and that id is passed along with the
 * item.
 */
#include "model/snapshot_encoder.h"

#include "identity/device_key.h"
#include "model/shared_photos.h"

namespace {

// Each record is written with its own toJson, in vector order; an empty vector writes [] and not
// null.
template <typename R> Json listJson(const std::vector<R>& list) {
    Json out = Json::array();
    for (const R& r : list)
        out.push_back(r.toJson());
    return out;
}

// An absent record writes JSON null, so the key is present in every snapshot.
template <typename R> Json recordOrNull(const std::optional<R>& record) {
    return record ? record->toJson() : Json(nullptr);
}

// Appends `"key":` and the value, after a comma unless it is the first key.
class ObjectText {
public:
    // The opening brace is written here, so close() must be called once after the last key or the
    // text stays unbalanced.
    explicit ObjectText(std::string& out)
        : out_(out) {
        out_ += '{';
    }
    // Returns the output string itself, so a caller can append a value's text right after the
    // colon, as encode does for items and messages. Exactly one value must be appended before the
    // next key. The name goes through Json so that it is quoted and escaped the same way dumpJson
    // writes any string.
    std::string& key(const char* name) {
        if (!first_)
            out_ += ',';
        first_ = false;
        out_ += dumpJson(Json(name));
        out_ += ':';
        return out_;
    }
    void put(const char* name, const Json& value) { key(name) += dumpJson(value); }
    void close() { out_ += '}'; }

private:
    std::string& out_;
    // Only the first key skips the comma: keys a then b give {"a":…,"b":…}.
    bool first_ = true;
};

// One member per dish id holding its count, taken from the map in its iteration order.
Json keyed(const InsertionMap<int>& qty) {
    Json out = Json::object();
    for (const auto& [dish, count] : qty)
        out[toStd(dish)] = count;
    return out;
}

Json keyed(const InsertionMap<std::vector<int>>& samples) {
    Json out = Json::object();
    for (const auto& [business, list] : samples)
        out[toStd(business)] = list;
    return out;
}

Json keyed(const InsertionMap<FareAsk>& asks) {
    Json out = Json::object();
    for (const auto& [key, ask] : asks)
        out[toStd(key)] = ask.toJson();
    return out;
}

// Only the map's keys are written, as an array of strings in iteration order. The true values are
// dropped, and apply sets each listed id back to true.
Json idList(const InsertionMap<bool>& ids) {
    Json out = Json::array();
    for (const auto& entry : ids)
        out.push_back(toStd(entry.first));
    return out;
}

// refs[i] is empty for an item that is the first to hold its photo, or that has no photo or no id.
// For example, three items sharing one buffer, the first with id A, get "", "A", "A".
Json itemsJson(const std::vector<ShopItem>& items) {
    const std::vector<QString> refs = samePhotoRefs(items);
    Json out = Json::array();
    for (std::size_t i = 0; i < items.size(); ++i)
        out.push_back(items[i].toJson(refs[i]));
    return out;
}

// The seed is stored as encodeKey's text; with no seed the key holds null.
Json seedOrNull(const std::optional<QByteArray>& seed) {
    return seed ? Json(toStd(encodeKey(*seed))) : Json(nullptr);
}

} // namespace

// The header states that encode's text equals dumping this tree byte for byte, so the key list and
// order here and in encode must change together.
Json snapshotJson(const SnapshotView& v) {
    return Json{{"v", 1},
                {"rateCard", v.rateCard.toJson()},
                {"locale", toStd(v.locale)},
                {"cityId", toStd(v.cityId)},
                {"railId", toStd(v.railId)},
                {"radiusKm", v.radiusKm},
                {"chatRadiusKm", v.chatRadiusKm},
                {"chatFace", toStd(v.chatFace)},
                {"guestId", toStd(v.guestId)},
                {"note", toStd(v.note)},
                {"tipUsd", v.tipUsd},
                {"booking", recordOrNull(v.booking)},
                {"qty", keyed(v.qty)},
                {"session", recordOrNull(v.session)},
                {"keySeed", seedOrNull(v.keySeed)},
                {"keyName", toStd(v.keyName)},
                {"businesses", listJson(v.businesses)},
                {"items", itemsJson(v.items)},
                {"messages", listJson(v.messages)},
                {"replySamples", keyed(v.replySamples)},
                {"vehicles", listJson(v.vehicles)},
                {"sales", listJson(v.sales)},
                {"driver", recordOrNull(v.driver)},
                {"fareAsks", keyed(v.fareAsks)},
                {"suspendedPartnerIds", idList(v.suspendedPartnerIds)},
                {"reports", listJson(v.reports)},
                {"driving", v.driving},
                {"driveNote", toStd(v.driveNote)},
                {"phoneContacts", listJson(v.phoneContacts)},
                {"phoneLog", listJson(v.phoneLog)}};
}

// Keys appear in the text in the order of the put and key calls below.
std::string SnapshotEncoder::encode(const SnapshotView& v) {
    std::string out;
    ObjectText o(out);
    o.put("v", 1);
    o.put("rateCard", v.rateCard.toJson());
    o.put("locale", toStd(v.locale));
    o.put("cityId", toStd(v.cityId));
    o.put("railId", toStd(v.railId));
    o.put("radiusKm", v.radiusKm);
    o.put("chatRadiusKm", v.chatRadiusKm);
    o.put("chatFace", toStd(v.chatFace));
    o.put("guestId", toStd(v.guestId));
    o.put("note", toStd(v.note));
    o.put("tipUsd", v.tipUsd);
    o.put("booking", recordOrNull(v.booking));
    o.put("qty", keyed(v.qty));
    o.put("session", recordOrNull(v.session));
    o.put("keySeed", seedOrNull(v.keySeed));
    o.put("keyName", toStd(v.keyName));
    o.put("businesses", listJson(v.businesses));
    // The photo references are worked out again on every save, because they depend on which items
    // share a buffer at that moment. The lambda builds the same per-item JSON that itemsJson does.
    items_.appendArray(o.key("items"), v.items, samePhotoRefs(v.items),
                       [](const ShopItem& item, const QString& ref) { return item.toJson(ref); });
    messages_.appendArray(o.key("messages"), v.messages);
    o.put("replySamples", keyed(v.replySamples));
    o.put("vehicles", listJson(v.vehicles));
    o.put("sales", listJson(v.sales));
    o.put("driver", recordOrNull(v.driver));
    o.put("fareAsks", keyed(v.fareAsks));
    o.put("suspendedPartnerIds", idList(v.suspendedPartnerIds));
    o.put("reports", listJson(v.reports));
    o.put("driving", v.driving);
    o.put("driveNote", toStd(v.driveNote));
    o.put("phoneContacts", listJson(v.phoneContacts));
    o.put("phoneLog", listJson(v.phoneLog));
    // Ends the object that ObjectText's constructor opened; nothing may be appended after this.
    o.close();
    return out;
}

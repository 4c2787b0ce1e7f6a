/*
 * Reads and writes the room_lines table through prepared statements. lines returns a room's rows
 * in seq order, and tip returns only the last row's seq and proof. store inserts one row whose
 * room and seq come with the line itself.
 */
#include "room_log.h"

RoomLog::RoomLog(ServiceDb& db)
    : db_(db) {}

std::vector<TalkLine> RoomLog::lines(const QString& room) {
    SqliteStatement st = db_.sql().prepare(
        "SELECT seq, kind, name, who, at, text, prev, proof FROM room_lines WHERE room = ?1 "
        "ORDER BY seq");
    st.bindText(1, room);
    std::vector<TalkLine> out;
    while (st.step()) {
        TalkLine line;
        line.seq = st.integer(0);
        line.room = room;
        line.kind = st.text(1);
        line.name = st.text(2);
        line.who = st.text(3);
        line.at = st.text(4);
        line.text = st.text(5);
        line.prev = st.text(6);
        line.proof = st.text(7);
        out.push_back(std::move(line));
    }
    return out;
}

TalkTip RoomLog::tip(const QString& room) {
    // Only the highest seq is read; a room with no rows yields a default TalkTip.
    SqliteStatement st = db_.sql().prepare(
        "SELECT seq, proof FROM room_lines WHERE room = ?1 ORDER BY seq DESC LIMIT 1");
    st.bindText(1, room);
    if (!st.step())
        return TalkTip{};
    return TalkTip{st.integer(0), st.text(1)};
}

void RoomLog::store(const TalkLine& line) {
    // The position is not computed here; it comes with the line, which is built from the tip read
    // earlier.
    db_.sql()
        .prepare("INSERT INTO room_lines (room, seq, kind, name, who, at, text, prev, proof) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
        .bindText(1, line.room)
        .bindInt(2, line.seq)
        .bindText(3, line.kind)
        .bindText(4, line.name)
        .bindText(5, line.who)
        .bindText(6, line.at)
        .bindText(7, line.text)
        .bindText(8, line.prev)
        .bindText(9, line.proof)
        .run();
}

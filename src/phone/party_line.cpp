/*
 * Keeps a plain list of link pointers in insertion order; shared returns one line per process,
 * created on first use.
 */
#include "phone/party_line.h"

#include "phone/memory_phone_link.h"

#include <algorithm>

PartyLine& PartyLine::shared() {
    static PartyLine line;
    return line;
}

void PartyLine::add(MemoryPhoneLink* link) {
    // Adding a link twice keeps a single entry.
    if (std::find(links_.begin(), links_.end(), link) == links_.end())
        links_.push_back(link);
}

void PartyLine::remove(MemoryPhoneLink* link) {
    std::erase(links_, link);
}

MemoryPhoneLink* PartyLine::find(const QString& endpoint) const {
    for (MemoryPhoneLink* link : links_)
        if (link->endpoint() == endpoint)
            return link;
    return nullptr;
}

#pragma once

#include <QString>
#include <vector>

class MemoryPhoneLink;

// The in-process links that can reach one another. The app never puts a link
// on it; test harnesses add links that carry endpoint ids.
class PartyLine {
public:
    static PartyLine& shared();

    void add(MemoryPhoneLink* link);
    void remove(MemoryPhoneLink* link);
    // The first link with this endpoint id, or nullptr.
    MemoryPhoneLink* find(const QString& endpoint) const;
    const std::vector<MemoryPhoneLink*>& links() const { return links_; }

private:
    std::vector<MemoryPhoneLink*> links_;
};

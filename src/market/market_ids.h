#pragma once

#include <QString>

// Ids on the shared market. A lister's app names each listing itself before
// its first publish, so a publish repeated after a lost answer finds the same
// listing rather than making a second one: a prefix ("ms_" shop, "mi_" item,
// "mv_" vehicle, "mx_" sale) and 24 random lowercase hexadecimal digits.
namespace MarketIds {

inline constexpr char shop[] = "ms_";
inline constexpr char item[] = "mi_";
inline constexpr char vehicle[] = "mv_";
inline constexpr char sale[] = "mx_";

QString fresh(const char* prefix);
bool valid(const QString& id, const char* prefix);
// A photo's id: the SHA-256 of its bytes, 64 lowercase hexadecimal digits.
bool photo(const QString& id);

} // namespace MarketIds

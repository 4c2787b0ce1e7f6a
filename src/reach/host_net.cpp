/*
 * Names the mobile networks a SIM keeps live and picks which one carries data. simPaces derives a
 * computed pace for each network from the city's index in the market table and a read counter.
 * fastestIsp takes the highest pace, and multiNet chains the two. The network table is a
 * function-local static, so pointers from hostNet stay valid for the life of the program.
 */
#include "reach/host_net.h"

#include "market/market_config.h"

const std::vector<HostNet>& hostNets() {
    static const std::vector<HostNet> nets{
        {QStringLiteral("cellcard"), QStringLiteral("Cellcard"), QStringLiteral("សែលកាត")},
        {QStringLiteral("smart"), QStringLiteral("Smart"), QStringLiteral("ស្មាត")},
        {QStringLiteral("metfone"), QStringLiteral("Metfone"), QStringLiteral("ម៉ិតហ្វូន")},
        {QStringLiteral("seatel"), QStringLiteral("SEATEL"), QStringLiteral("ស៊ីថែល")},
    };
    return nets;
}

const HostNet* hostNet(const QString& id) {
    for (const HostNet& n : hostNets())
        if (n.id == id)
            return &n;
    return nullptr;
}

std::vector<IspPace> simPaces(const QString& cityId, int reads) {
    const auto& cities = MarketConfig::cambodia().cities;
    long long c = 0;
    for (std::size_t i = 0; i < cities.size(); ++i)
        if (cities[i].id == cityId) {
            c = static_cast<long long>(i);
            break;
        }
    const auto& nets = hostNets();
    const long long count = static_cast<long long>(nets.size());
    // The second modulo keeps k within 0..3 even for a negative reads. Example: city index 2 and
    // reads 5 give (7 % 4 + 4) % 4 = 3, so the fourth network gets the +40 boost.
    const long long k = ((static_cast<long long>(reads) + c) % count + count) % count;
    std::vector<IspPace> paces;
    for (long long i = 0; i < count; ++i) {
        // b is never negative, because c and i are not. Example: city index 2, network 1: b = 22 +
        // 23 = 45, pace = 45 % 50 + 60 = 105, or 145 if it is the boosted one.
        const long long b = c * 11 + i * 23;
        paces.push_back(IspPace{nets[static_cast<std::size_t>(i)].id,
                                static_cast<double>(b % 50 + 60 + (i == k ? 40 : 0))});
    }
    return paces;
}

QString fastestIsp(const QString& current, const std::vector<IspPace>& paces) {
    if (paces.empty())
        return current.isEmpty() ? QStringLiteral("cellcard") : current;
    const IspPace* best = &paces.front();
    for (const IspPace& p : paces)
        if (p.pace > best->pace || (p.pace == best->pace && p.netId == current))
            best = &p;
    return best->netId;
}

MultiNet multiNet(const QString& cityId, const QString& current, int reads) {
    std::vector<IspPace> paces = simPaces(cityId, reads);
    QString data = fastestIsp(current, paces);
    return MultiNet{std::move(paces), std::move(data)};
}

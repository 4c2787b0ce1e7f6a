#pragma once

#include <QString>
#include <vector>

// What the link screen sells besides the networks themselves.

// A monthly mobile plan; 0 GB means unmetered data.
struct MobilePlan {
    QString id;
    QString nameEn;
    QString nameKm;
    int gb = 0;
    double usd = 0;
};

// A 5G+ hotspot for the home.
struct HomeHotspot {
    QString id;
    QString nameEn;
    QString nameKm;
    double usd = 0;
};

enum class Medium { cable, fiber };

// A fixed-line operator's monthly plan.
struct FiberPlan {
    QString id;
    QString nameEn;
    QString nameKm;
    Medium medium = Medium::fiber;
    double usd = 0;
    int gbps = 10;
};

// In menu order.
const std::vector<MobilePlan>& mobilePlans();
// The plan with that id, or null.
const MobilePlan* mobilePlan(const QString& id);
const std::vector<HomeHotspot>& homeHotspots();
// The 48 operators, in list order.
const std::vector<FiberPlan>& fiberPlans();
// The operators whose English or Khmer name, in lower case, contains the
// trimmed, lower-cased query; all of them for an empty one.
std::vector<FiberPlan> findFiber(const QString& query);

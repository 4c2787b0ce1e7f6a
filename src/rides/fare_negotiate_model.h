#pragma once

#include "model/records.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class MivoState;

// Where one bargain stands.
enum class FareStage { none, proposed, agreed, ended };

// One line of text on the bargaining panel; `key` is its element key, empty for
// the bid history and the hints.
struct PanelLine {
    QString key;
    QString text;
    bool dimmed = false;
    bool emphasised = false;
    bool operator==(const PanelLine&) const = default;
};

// Everything the panel shows, top to bottom.
struct FarePanel {
    std::vector<PanelLine> lines;
    QString fieldKey;
    QString fieldLabel;
    QString proposeKey;
    QString proposeLabel;
    // Empty keys: the button is not shown.
    QString allowKey;
    QString allowLabel;
    QString endKey;
    QString endLabel;
    std::optional<QString> hint;
};

// The bargaining panel of one fare key: what it shows for the store's bargain
// and what its buttons do. The local side is "driver" while the store's
// `driving` is on, else "customer".
class FareNegotiateModel {
public:
    FareNegotiateModel(MivoState& store, QString fareKey, double appUsd);

    // Told after the store changed, so the caller can send the price line.
    std::function<void(double usd, const QString& side)> onPropose;
    std::function<void(double usd)> onAllow;
    std::function<void()> onEnd;

    QString role() const;
    FareStage stage() const;
    // The proposal awaiting an answer, unless the bargain ended.
    std::optional<FareBid> pending() const;
    // The pending proposal came from the other side.
    bool theirs() const;
    bool mine() const;

    FarePanel view() const;

    // Propose or Counter with the field's text; false (nothing done) unless it
    // reads as an amount of at least a cent (Khmer digits too), in which case
    // the caller clears the field.
    bool propose(const QString& fieldText);
    void allow();
    void end();

private:
    QString key(const char* prefix) const;

    MivoState& store_;
    QString fareKey_;
    double appUsd_;
};

#pragma once

#include "app/ui/page.h"
#include "reach/care_site.h"

#include <cstdint>
#include <optional>

class FormField;
class MivoState;
class QComboBox;
class QLabel;
class QPushButton;
class QtyBar;

// An ambulance to a hospital: the nearest one until the person names another,
// up to 12 ambulances for one incident, a note for the crew, and a free call to
// the crew.
class CareScreen : public Page {
    Q_OBJECT

public:
    explicit CareScreen(MivoState& state, QWidget* parent = nullptr);

private:
    CareSite site() const;
    TripQuote quote(const CareSite& site) const;
    void refresh();
    void send();
    // The phone screen, calling this site's ambulance crew.
    void callCrew();

    MivoState& state_;
    std::optional<QString> chosen_;
    std::int64_t count_ = 1;
    QLabel* notice_;
    QLabel* siteLine_;
    QComboBox* sites_;
    QLabel* countLine_;
    QtyBar* countBar_;
    FormField* note_;
    QPushButton* send_;
    QPushButton* call_;
};

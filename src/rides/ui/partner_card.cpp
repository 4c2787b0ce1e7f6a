#include "rides/ui/partner_card.h"

#include "app/ui/mivo_scope.h"
#include "app/ui/theme.h"
#include "model/state.h"
#include "rides/geo.h"
#include "rides/partner_trust.h"
#include "rides/ui/fast_bonus.h"
#include "rides/ui/traffic_minutes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kPhotoSide = 72;

QLabel* line(QWidget* parent, const char* id, bool bold = false) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(id));
    label->setWordWrap(true);
    if (bold) {
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
    }
    return label;
}

QPushButton* button(QWidget* parent, const QString& id, const char* role) {
    auto* b = new QPushButton(parent);
    b->setObjectName(id);
    b->setProperty("role", QString::fromLatin1(role));
    return b;
}

// The photo scaled to fill a 72 × 72 square with rounded corners.
QPixmap portrait(const QByteArray& bytes) {
    QImage image = QImage::fromData(bytes);
    QPixmap out(kPhotoSide, kPhotoSide);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, kPhotoSide, kPhotoSide), 12, 12);
    p.setClipPath(clip);
    p.fillRect(out.rect(), MivoTheme::surface);
    if (!image.isNull())
        p.drawImage(QRect(0, 0, kPhotoSide, kPhotoSide),
                    image.scaled(kPhotoSide, kPhotoSide, Qt::KeepAspectRatioByExpanding,
                                 Qt::SmoothTransformation));
    return out;
}

} // namespace

PartnerCard::PartnerCard(MivoState& state, std::function<void(const QString&)> share,
                         QWidget* parent)
    : QFrame(parent)
    , state_(state)
    , share_(std::move(share)) {
    setObjectName(QStringLiteral("ride_partner"));
    setProperty("card", true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(8);

    heading_ = line(this, "partner_heading", true);
    layout->addWidget(heading_);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    photo_ = new QLabel(this);
    photo_->setObjectName(QStringLiteral("partner_photo"));
    photo_->setFixedSize(kPhotoSide, kPhotoSide);
    row->addWidget(photo_, 0, Qt::AlignTop);
    auto* facts = new QVBoxLayout;
    facts->setSpacing(2);
    name_ = line(this, "partner_name", true);
    plate_ = line(this, "partner_plate");
    staff_ = line(this, "partner_staff");
    upfront_ = line(this, "partner_upfront");
    for (QLabel* l : {name_, plate_, staff_, upfront_})
        facts->addWidget(l);
    facts->addWidget(new FastBonus(state_, this));
    const TripFix here = state_.fix.value_or(kDefaultFix);
    away_ = new TrafficMinutes(
        state_, northOf(here, 2.4), here,
        [this](std::int64_t minutes) {
            const QString name =
                state_.partner ? state_.partner->nameFor(state_.locale) : QString();
            const QString n = QString::number(minutes);
            return state_.pick(name + QStringLiteral(" នៅចម្ងាយ ") + n + QStringLiteral(" នាទី"),
                               name + QStringLiteral(" is ") + n + QStringLiteral(" minutes away"));
        },
        this);
    facts->addWidget(away_);
    row->addLayout(facts, 1);
    layout->addLayout(row);

    includes_ = line(this, "partner_includes");
    layout->addWidget(includes_);
    shareFamily_ = button(this, QStringLiteral("share_family"), "outlined");
    shareAuthorities_ = button(this, QStringLiteral("share_authorities"), "outlined");
    for (auto [b, whom] : {std::pair{shareFamily_, "family"}, {shareAuthorities_, "authorities"}}) {
        const QString recipient = QString::fromLatin1(whom);
        connect(b, &QPushButton::clicked, this, [this, recipient] {
            if (share_)
                share_(recipient);
        });
        layout->addWidget(b);
    }

    reportHeading_ = line(this, "partner_report_heading", true);
    layout->addWidget(reportHeading_);
    for (const char* category : {"intoxication", "violence", "harassment"}) {
        const QString c = QString::fromLatin1(category);
        auto* b = button(this, QStringLiteral("report_") + c, "tonal");
        connect(b, &QPushButton::clicked, this, [this, c] { report(c); });
        reports_.emplace_back(b, c);
        layout->addWidget(b);
    }
    notice_ = line(this, "report_notice");
    layout->addWidget(notice_);

    MivoScope::watch(this, state_, [this] { refresh(); });
    refresh();
}

void PartnerCard::report(const QString& category) {
    reportState_ = ReportState::posting;
    refresh();
    QPointer<PartnerCard> self(this);
    [](QPointer<PartnerCard> card, MivoState& store, QString c) -> QCoro::Task<> {
        const bool recorded = co_await PartnerTrust::fileSafetyReport(store, c);
        if (!card)
            co_return;
        card->reportState_ = recorded ? ReportState::recorded : ReportState::refused;
        card->refresh();
        emit card->reported(recorded);
    }(self, state_, category);
}

void PartnerCard::refresh() {
    const auto& partner = state_.partner;
    setVisible(partner.has_value());
    heading_->setText(state_.pick(QStringLiteral("រូបអ្នកបើក"), QStringLiteral("Driver photo")));
    if (partner) {
        const QByteArray bytes = partner->photo.value_or(kPartnerPortrait());
        if (bytes != shownPhoto_) {
            photo_->setPixmap(portrait(bytes));
            shownPhoto_ = bytes;
        }
        name_->setText(partner->nameFor(state_.locale));
        plate_->setText(state_.pick(QStringLiteral("ផ្លាក"), QStringLiteral("Plate")) +
                        QLatin1Char(' ') + partner->plate);
        staff_->setText(state_.pick(QStringLiteral("បណ្ណបុគ្គលិក"), QStringLiteral("Staff ID")) +
                        QLatin1Char(' ') + partner->staffId);
    }
    upfront_->setText(state_.pick(QStringLiteral("តម្លៃបង្ហាញមុន"), QStringLiteral("Upfront fare")));
    includes_->setText(state_.pick(
        QStringLiteral("រួមមានអ្នកបើក ផ្លាក ក្រុង ម៉ោង និងទីតាំងបើឧបករណ៍ផ្ដល់។"),
        QStringLiteral(
            "Includes the driver, plate, city, time, and location when the device provides it.")));
    shareFamily_->setText(state_.pick(QStringLiteral("ចែកការជិះនេះទៅគ្រួសារ"),
                                      QStringLiteral("Share this trip with family")));
    shareAuthorities_->setText(state_.pick(QStringLiteral("ចែកការជិះនេះទៅអាជ្ញាធរ"),
                                           QStringLiteral("Share this trip with authorities")));
    reportHeading_->setText(state_.pick(QStringLiteral("រាយការណ៍"), QStringLiteral("Report")));
    for (const auto& [b, category] : reports_) {
        if (category == QLatin1String("intoxication"))
            b->setText(state_.pick(QStringLiteral("បើកបរក្រោមឥទ្ធិពល"),
                                   QStringLiteral("Driving under the influence")));
        else if (category == QLatin1String("violence"))
            b->setText(state_.pick(QStringLiteral("អំពើហិង្សា"), QStringLiteral("Violence")));
        else
            b->setText(state_.pick(QStringLiteral("ការបៀតបៀនផ្លូវភេទ"),
                                   QStringLiteral("Sexual harassment")));
        b->setEnabled(reportState_ != ReportState::posting);
    }
    QPalette p = notice_->palette();
    p.setColor(QPalette::WindowText,
               reportState_ == ReportState::refused ? MivoTheme::error : MivoTheme::ink);
    notice_->setPalette(p);
    switch (reportState_) {
    case ReportState::recorded:
        notice_->setText(state_.pick(
            QStringLiteral("Mivo បានកត់ត្រា ហើយផ្អាកដៃគូនេះពីការជិះថ្មី។ ពួកគេអាចប្តឹងបាន។"),
            QStringLiteral("Mivo recorded this and suspended this partner from new trips. They "
                           "can appeal.")));
        break;
    case ReportState::refused:
        notice_->setText(state_.pick(
            QStringLiteral("មិនអាចផ្ញើរបាយការណ៍ទៅ Mivo បានទេ។ មិនទាន់កត់ត្រាអ្វីទេ។ សូមព្យាយាមម្តងទៀត។"),
            QStringLiteral("The report could not reach Mivo. Nothing was recorded. Try again.")));
        break;
    case ReportState::none:
    case ReportState::posting:
        notice_->setText(QString());
        break;
    }
    notice_->setVisible(!notice_->text().isEmpty());
}

/*
 * A card about the matched driver, shown while the store has a partner. It holds the driver's
 * photo, name, plate and staff id, a fast-bonus widget, a traffic-based minutes-away line,
 * trip-sharing buttons and safety-report buttons. Sharing awaits the injected share callback; both
 * share buttons are disabled and show a waiting text until it returns. Reporting first asks for
 * confirmation in a message box, then files through PartnerTrust and moves reportState_ from
 * posting to recorded or refused. refresh() rebuilds every text on each store change and decides
 * visibility.
 */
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
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Side length of both the photo label and the pixmap rendered for it.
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
    // Bytes that fail to decode give a null image, and the portrait is then a plain
    // surface-coloured rounded square.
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

PartnerCard::PartnerCard(MivoState& state, Share share, QWidget* parent)
    : QFrame(parent)
    , state_(state)
    , share_(std::move(share)) {
    setObjectName(QStringLiteral("ride_partner"));
    setProperty("card", true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 14, 16, 14);
    outer->setSpacing(8);
    content_ = new QWidget(this);
    outer->addWidget(content_);
    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    heading_ = line(content_, "partner_heading", true);
    layout->addWidget(heading_);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    photo_ = new QLabel(content_);
    photo_->setObjectName(QStringLiteral("partner_photo"));
    photo_->setFixedSize(kPhotoSide, kPhotoSide);
    row->addWidget(photo_, 0, Qt::AlignTop);
    auto* facts = new QVBoxLayout;
    facts->setSpacing(2);
    name_ = line(content_, "partner_name", true);
    plate_ = line(content_, "partner_plate");
    staff_ = line(content_, "partner_staff");
    upfront_ = line(content_, "partner_upfront");
    for (QLabel* l : {name_, plate_, staff_, upfront_})
        facts->addWidget(l);
    facts->addWidget(new FastBonus(state_, content_));
    // The minutes are measured from a point 2.4 north of the user's fix (or kDefaultFix) to the
    // fix itself. The text builder prefixes the partner's name, which is empty when there is no
    // partner.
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
        content_);
    facts->addWidget(away_);
    row->addLayout(facts, 1);
    layout->addLayout(row);

    includes_ = line(content_, "partner_includes");
    layout->addWidget(includes_);
    shareFamily_ = button(content_, QStringLiteral("share_family"), "outlined");
    shareAuthorities_ = button(content_, QStringLiteral("share_authorities"), "outlined");
    // Each share button passes its own recipient string, "family" or "authorities", to share().
    for (auto [b, whom] : {std::pair{shareFamily_, "family"}, {shareAuthorities_, "authorities"}}) {
        const QString recipient = QString::fromLatin1(whom);
        connect(b, &QPushButton::clicked, this, [this, recipient] { this->share(recipient); });
        layout->addWidget(b);
    }

    reportHeading_ = line(content_, "partner_report_heading", true);
    layout->addWidget(reportHeading_);
    // Category strings become object names such as "report_violence" and are matched again in
    // confirmReport and refresh. Any category other than the first two gets the harassment
    // wording.
    for (const char* category : {"intoxication", "violence", "harassment"}) {
        const QString c = QString::fromLatin1(category);
        auto* b = button(content_, QStringLiteral("report_") + c, "tonal");
        connect(b, &QPushButton::clicked, this, [this, c] { confirmReport(c); });
        reports_.emplace_back(b, c);
        layout->addWidget(b);
    }
    // The notice is parented to the card, outside content_, so it stays visible when content_ is
    // hidden after the partner is gone.
    notice_ = line(this, "report_notice");
    outer->addWidget(notice_);

    MivoScope::watch(this, state_, [this] { refresh(); });
    refresh();
}

QCoro::Task<> PartnerCard::share(QString recipient) {
    // Clicks are ignored when there is no callback or a share is already running. One sharing_
    // flag covers both buttons.
    if (!share_ || sharing_)
        co_return;
    // If the card is destroyed while the callback runs, the QPointer is null and nothing touches
    // the card afterwards.
    QPointer<PartnerCard> self(this);
    sharing_ = true;
    refresh();
    co_await share_(recipient);
    if (!self)
        co_return;
    sharing_ = false;
    refresh();
}

void PartnerCard::confirmReport(const QString& category) {
    if (!state_.partner)
        return;
    const LocaleCode lang = state_.lang();
    QString what;
    if (category == QLatin1String("intoxication"))
        what = pick(lang, QStringLiteral("បើកបរក្រោមឥទ្ធិពល"),
                    QStringLiteral("driving under the influence"));
    else if (category == QLatin1String("violence"))
        what = pick(lang, QStringLiteral("អំពើហិង្សា"), QStringLiteral("violence"));
    else
        what = pick(lang, QStringLiteral("ការបៀតបៀនផ្លូវភេទ"), QStringLiteral("sexual harassment"));
    auto* ask = new QMessageBox(this);
    ask->setObjectName(QStringLiteral("report_confirm"));
    // The box deletes itself when closed; open() shows it and returns immediately, so the answer
    // arrives through the button signal.
    ask->setAttribute(Qt::WA_DeleteOnClose);
    ask->setIcon(QMessageBox::Warning);
    ask->setWindowTitle(pick(lang, QStringLiteral("រាយការណ៍"), QStringLiteral("Report")));
    ask->setText(pick(lang, QStringLiteral("រាយការណ៍អ្នកបើកនេះពី") + what + QStringLiteral("?"),
                      QStringLiteral("Report this driver for ") + what + QStringLiteral("?")));
    ask->setInformativeText(state_.partner->nameFor(state_.locale) + QStringLiteral(" · ") +
                            state_.partner->plate);
    QPushButton* yes = ask->addButton(
        pick(lang, QStringLiteral("រាយការណ៍"), QStringLiteral("Report")), QMessageBox::AcceptRole);
    yes->setObjectName(QStringLiteral("report_confirm_yes"));
    QPushButton* no = ask->addButton(pick(lang, QStringLiteral("បោះបង់"), QStringLiteral("Cancel")),
                                     QMessageBox::RejectRole);
    no->setObjectName(QStringLiteral("report_confirm_no"));
    // Cancel is the default button, so pressing Enter does not file a report.
    ask->setDefaultButton(no);
    // The report is about the driver the question named, if still matched.
    const QString subject = state_.partner->subjectId;
    connect(yes, &QPushButton::clicked, this, [this, category, subject] {
        if (state_.partner && state_.partner->subjectId == subject)
            report(category);
    });
    ask->open();
}

void PartnerCard::report(const QString& category) {
    // Both language forms of the name are kept, so the recorded notice can name the driver after
    // the partner changes, in whichever language is current.
    reportedName_ = {state_.partner->nameFor(QStringLiteral("km")),
                     state_.partner->nameFor(QStringLiteral("en"))};
    // While posting, the report buttons are disabled until the answer arrives.
    reportState_ = ReportState::posting;
    refresh();
    QPointer<PartnerCard> self(this);
    // The coroutine holds the card through a QPointer and checks it after the await. The reported
    // signal carries whether the report was recorded.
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
    // With no partner, content_ is hidden, but its labels keep their last values.
    content_->setVisible(partner.has_value());
    heading_->setText(state_.pick(QStringLiteral("រូបអ្នកបើក"), QStringLiteral("Driver photo")));
    if (partner) {
        // A partner without a photo shows the kPartnerPortrait bytes.
        const QByteArray bytes = partner->photo.value_or(kPartnerPortrait());
        // The portrait is re-rendered only when the bytes change, since refresh() runs on every
        // store change.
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
    const QString finding =
        state_.pick(QStringLiteral("កំពុងរកទីតាំងរបស់អ្នក…"), QStringLiteral("Finding your position…"));
    shareFamily_->setText(sharing_ ? finding
                                   : state_.pick(QStringLiteral("ចែកការជិះនេះទៅគ្រួសារ"),
                                                 QStringLiteral("Share this trip with family")));
    shareAuthorities_->setText(
        sharing_ ? finding
                 : state_.pick(QStringLiteral("ចែកការជិះនេះទៅអាជ្ញាធរ"),
                               QStringLiteral("Share this trip with authorities")));
    shareFamily_->setEnabled(!sharing_);
    shareAuthorities_->setEnabled(!sharing_);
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
        // Only posting disables the report buttons, so after a refusal the user can try again.
        b->setEnabled(reportState_ != ReportState::posting);
    }
    QPalette p = notice_->palette();
    p.setColor(QPalette::WindowText,
               reportState_ == ReportState::refused ? MivoTheme::error : MivoTheme::ink);
    notice_->setPalette(p);
    switch (reportState_) {
    case ReportState::recorded:
        notice_->setText(
            state_.pick(QStringLiteral("Mivo បានកត់ត្រា ហើយផ្អាក ") + reportedName_.first +
                            QStringLiteral(" ពីការជិះថ្មី។ ពួកគេអាចប្តឹងបាន។"),
                        QStringLiteral("Mivo recorded this and suspended ") + reportedName_.second +
                            QStringLiteral(" from new trips. They can appeal.")));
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
    // Both the none and posting states leave the text empty, which hides the notice.
    notice_->setVisible(!notice_->text().isEmpty());
    // The card hides only when there is no partner and no notice. isVisibleTo(this) reads the
    // notice's own visibility even while the card itself is hidden.
    setVisible(partner.has_value() || notice_->isVisibleTo(this));
}

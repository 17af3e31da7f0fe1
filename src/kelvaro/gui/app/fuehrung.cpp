// The guidance of the main window: the setup wizard on a fresh profile and from the "?" menu, the
// tip of the day at start and from the menu, the program tour, and the rule that a dialog due at
// start waits until the user has answered the one that is open.
#include <kelvaro/gui/app/app.h>

#include <kelvaro/gui/dialogs/assistent.h>
#include <kelvaro/gui/dialogs/tipp.h>
#include <kelvaro/gui/modal.h>
#include <kelvaro/gui/rundgang.h>

#include <QTimer>

namespace kelvaro::gui {

void App::wenn_frei(std::function<void()> aktion) {
    if (schliesst_) return;
    if (offen()) {
        QTimer::singleShot(100, this, [this, aktion = std::move(aktion)]() mutable {
            wenn_frei(std::move(aktion));
        });
        return;
    }
    ausfuehren(aktion);
}

void App::_start_hilfen() {
    const bool neu =
        !config::lies_bool(settings_, "assistent_erledigt", false) && db_->haendler_liste().empty();
    if (neu)
        QTimer::singleShot(400, this, [this] { wenn_frei([this] { assistent(); }); });
    else if (config::lies_bool(settings_, "tipps_beim_start", true))
        QTimer::singleShot(500, this, [this] { wenn_frei([this] { tipp_des_tages(); }); });
}

void App::assistent() {
    const auto ergebnis = (new Einrichtungsassistent(*this))->zeigen();
    if (schliesst_) return;
    // Closed midway, the wizard is not done: it comes again at the next start while no dealer
    // exists.
    if (ergebnis) {
        settings_["assistent_erledigt"] = true;
        config::save(settings_);
    }
    // Dealers saved or deleted in the wizard, also in one closed midway, change the rules of
    // the open settlements.
    _nach_haendler_aenderung();
    if (!ergebnis) return;
    if (!ergebnis->titel.empty()) {
        const auto aid = _abrechnung_anlegen(QString::fromStdString(ergebnis->titel), false);
        if (aid) {
            ansicht_ = ALLE;
            oeffnen(*aid);
            if (!ergebnis->dateien.isEmpty()) importieren(ergebnis->dateien);
        }
    }
    if (ergebnis->rundgang)
        QTimer::singleShot(200, this, [this] { ausfuehren([this] { rundgang(); }); });
}

void App::tipp_des_tages() {
    (new TippDesTages(this, settings_))->zeigen();
    config::save(settings_);
}

void App::rundgang() {
    if (schliesst_) return;
    if (rundgang_) {
        rundgang_->beenden();
        rundgang_->deleteLater();
    }
    rundgang_ = new Rundgang(this, rundgang_schritte(*this));
}

Rundgang* App::_rundgang() const {
    return rundgang_ && rundgang_->laeuft() ? rundgang_.data() : nullptr;
}

}  // namespace kelvaro::gui

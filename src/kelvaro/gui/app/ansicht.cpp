// The views of the main window: the full refresh, the dealer list, the position table, the
// search, the selection and its sums.
#include <kelvaro/gui/app/app.h>

#include <kelvaro/gui/rahmen.h>

#include <QLineEdit>
#include <QTimer>
#include <QTreeView>

namespace kelvaro::gui {

void App::oeffnen(std::optional<std::int64_t> aid) {
    aid_ = aid;
    _aktualisieren();
}

void App::_aktualisieren() {
    haendler_namen_.clear();
    for (const auto& h : db_->haendler_liste()) haendler_namen_[h.id] = h.name;
    std::optional<AbrechnungZeile> abrechnung;
    if (aid_) abrechnung = db_->abrechnung(*aid_);
    if (abrechnung) {
        positionen_ = db_->positionen(*aid_);
        QString titel = QString::fromStdString(abrechnung->titel);
        if (db_->erledigt(*aid_)) titel += QStringLiteral(" – erledigt");
        rahmen_->set_titel(QStringLiteral("Kelvaro - [%1]").arg(titel));
        status_->set(QStringLiteral("info"), QStringLiteral(" Abrechnung: %1").arg(titel));
    } else {
        aid_.reset();
        positionen_.clear();
        rahmen_->set_titel(QStringLiteral("Kelvaro"));
        status_->set(
            QStringLiteral("info"),
            QStringLiteral(" Keine Abrechnung geöffnet – Datei > Neue Abrechnung oder Import"));
    }
    _haendlerliste();
    _tabelle();
}

void App::_haendlerliste() {}

void App::_tabelle() {}

void App::_suche_planen() {
    suche_geplant_->start();
}

void App::_haendler_gewaehlt() {}

void App::_status_auswahl() {}

void App::_klappen(bool auf) {
    if (auf)
        ptree_->expandAll();
    else
        ptree_->collapseAll();
}

std::vector<std::int64_t> App::_ausgewaehlte_pids() const {
    return {};
}

void App::haendler(std::optional<std::int64_t>) {
    nicht_verfuegbar(QStringLiteral("Händler verwalten"));
}

void App::prozent() {
    nicht_verfuegbar(QStringLiteral("Auszahlung in Prozent"));
}

void App::provisionsarten() {
    nicht_verfuegbar(QStringLiteral("Provisionsarten"));
}

void App::standard_staffel() {
    nicht_verfuegbar(QStringLiteral("Standard-Staffel"));
}

}  // namespace kelvaro::gui

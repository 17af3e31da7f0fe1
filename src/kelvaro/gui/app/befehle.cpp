// The commands of the main window on settlements, dealers, commission types and the scale.
#include <kelvaro/gui/app/app.h>

#include <kelvaro/gui/app/positionen_modell.h>
#include <kelvaro/gui/dialogs/abrechnungen.h>
#include <kelvaro/gui/dialogs/dateien.h>
#include <kelvaro/gui/dialogs/eigene_kennungen.h>
#include <kelvaro/gui/dialogs/haendler.h>
#include <kelvaro/gui/dialogs/info.h>
#include <kelvaro/gui/dialogs/provisionsarten.h>
#include <kelvaro/gui/dialogs/prozent.h>
#include <kelvaro/gui/dialogs/staffel.h>
#include <kelvaro/gui/meldungen.h>
#include <kelvaro/regeln.h>

#include <QDate>
#include <QItemSelectionModel>
#include <QTreeView>

#include <algorithm>
#include <set>

namespace kelvaro::gui {

void App::info_dialog() {
    (new InfoDialog(this))->zeigen();
}

QString _vorschlag_titel(int jahr, int monat) {
    const int vorher = monat == 1 ? 12 : monat - 1;
    return MONATE.value(vorher - 1) + QLatin1Char(' ') +
           QString::number(monat == 1 ? jahr - 1 : jahr);
}

bool App::neu() {
    const QDate heute = QDate::currentDate();
    const auto aid = _abrechnung_anlegen(_vorschlag_titel(heute.year(), heute.month()), true);
    if (!aid) return false;
    ansicht_ = ALLE;
    oeffnen(*aid);
    return true;
}

std::optional<std::int64_t> App::_abrechnung_anlegen(QString titel, bool fragen) {
    for (;;) {
        if (fragen) {
            const auto antwort = eingabe(
                this, QStringLiteral("Neue Abrechnung"),
                QStringLiteral("Bezeichnung der Abrechnung (z. B. Abrechnungsmonat):"), titel);
            if (!antwort || antwort->trimmed().isEmpty()) return std::nullopt;
            titel = antwort->trimmed();
        }
        try {
            return db_->abrechnung_neu(titel.trimmed().toStdString());
        } catch (const AbrechnungTitelVergeben& e) {
            // The title typed stays in the field for the next try.
            warnung(this, QStringLiteral("Neue Abrechnung"), QString::fromStdString(e.what()));
            fragen = true;
        }
    }
}

void App::erledigt_umschalten() {
    if (!aid_) return;
    const auto abrechnung = db_->abrechnung(*aid_);
    if (!abrechnung) return;
    const QString titel = QString::fromStdString(abrechnung->titel);
    if (db_->erledigt(*aid_)) {
        if (!frage(this, QStringLiteral("Wieder öffnen"),
                   QStringLiteral("Abrechnung „%1“ wieder öffnen?").arg(titel)))
            return;
        // Released lines can be paid a second time: the question says how many and how much.
        QString text = QStringLiteral(
            "Sollen die Positionen auch wieder als NICHT abgerechnet gelten (z. B. um sie neu zu "
            "exportieren)?");
        if (const QString hinweis = freigabe_hinweis(positionen()); !hinweis.isEmpty())
            text += QStringLiteral("\n\n") + hinweis;
        const bool freigeben =
            frage(this, QStringLiteral("Wieder öffnen"), text, QStringLiteral("Ja, freigeben"),
                  QStringLiteral("Nein"), false);
        db_->erledigt_setzen(*aid_, false, freigeben);
    } else {
        // Closing settles every open dealer position, also of dealers never exported: the
        // question names them, and then the safe answer is the default.
        std::int64_t offen = 0;
        Cent summe = 0;
        std::set<std::int64_t> haendler;
        for (const PositionZeile& p : positionen()) {
            if (p.haendler_id <= 0 || p.abgerechnet || p.doppelt) continue;
            ++offen;
            summe += p.betrag;
            haendler.insert(p.haendler_id);
        }
        QString text = QStringLiteral(
                           "Abrechnung „%1“ als erledigt kennzeichnen?\n\nAlle "
                           "Händler-Positionen gelten dann als abgerechnet und werden auch in "
                           "späteren Dateien nicht noch einmal abgerechnet. Die Abrechnung kann "
                           "danach nicht mehr geändert werden.")
                           .arg(titel);
        if (offen > 0)
            text += QStringLiteral(
                        "\n\nNoch nicht exportiert: %1 offene Position(en) von %2 "
                        "Händler(n), Auszahlung zusammen %3. Sie gelten danach "
                        "ebenfalls als abgerechnet und werden nicht mehr exportiert.")
                        .arg(offen)
                        .arg(static_cast<qsizetype>(haendler.size()))
                        .arg(QString::fromStdString(fmt(summe)));
        if (!frage(this, QStringLiteral("Abrechnung erledigt"), text, QStringLiteral("Ja"),
                   QStringLiteral("Nein"), offen == 0))
            return;
        db_->erledigt_setzen(*aid_, true);
    }
    _aktualisieren();
}

void App::zuruecksetzen() {
    if (_gesperrt()) return;
    const auto pids = _ausgewaehlte_pids();
    if (pids.empty()) return;
    db_->regeln_wiederherstellen(pids);
    db_->touch(*aid_);
    _aktualisieren();
}

void App::neu_berechnen() {
    if (!aid_ || _gesperrt()) return;
    // Settled positions are not recomputed: only the open decisions by hand are asked about.
    const auto manuell =
        std::count_if(positionen().begin(), positionen().end(),
                      [](const PositionZeile& p) { return p.manuell != 0 && !p.abgerechnet; });
    bool alle = false;
    if (manuell > 0)
        alle = frage(this, QStringLiteral("Neu berechnen"),
                     QStringLiteral("%1 Position(en) wurden von Hand geändert.\n\nSollen diese "
                                    "ebenfalls nach den Händler-Regeln neu berechnet werden?")
                         .arg(manuell),
                     QStringLiteral("Ja, alle"), QStringLiteral("Nein, behalten"), false);
    const std::int64_t n = db_->neu_berechnen(*aid_, alle);
    _aktualisieren();
    // The decisions by hand that stay are named: "0 neu berechnet" alone would read as if
    // nothing had been looked at.
    const auto behalten =
        std::count_if(positionen().begin(), positionen().end(),
                      [](const PositionZeile& p) { return p.manuell != 0 && !p.abgerechnet; });
    QString text = QStringLiteral("%1 Position(en) wurden neu berechnet").arg(n);
    if (behalten > 0)
        text +=
            QStringLiteral(", %1 von Hand geänderte Position(en) wurden behalten").arg(behalten);
    info(this, QStringLiteral("Neu berechnen"), text + QLatin1Char('.'));
}

void App::abrechnung_waehlen() {
    if (db_->abrechnungen().empty()) {
        info(this, QStringLiteral("Abrechnung öffnen"),
             QStringLiteral("Es gibt noch keine gespeicherten Abrechnungen."));
        return;
    }
    const auto antwort = (new AbrechnungenDialog(this, *db_, aid_))->zeigen();
    if (antwort && antwort->first == "oeffnen") {
        ansicht_ = ALLE;
        oeffnen(antwort->second);
        return;
    }
    // A shown settlement deleted in the dialog leaves the window without one.
    _aktualisieren();
}

void App::dateien() {
    if (!aid_) return;
    if ((new DateienDialog(this, *db_, *aid_))->zeigen()) _aktualisieren();
}

void App::eigene_verwalten() {
    if ((new EigeneKennungenDialog(this, *db_))->zeigen()) _aktualisieren();
}

bool App::_gesperrt() {
    if (!aid_ || !db_->erledigt(*aid_)) return false;
    info(this, QStringLiteral("Abrechnung erledigt"),
         QStringLiteral("Diese Abrechnung ist als erledigt gekennzeichnet und kann nicht mehr "
                        "geändert werden.\n\nZum Ändern: Datei > Abrechnung erledigt / wieder "
                        "öffnen."));
    return true;
}

void App::_nach_haendler_aenderung() {
    // A dealer's rules hold for all his open positions, not only for those on screen: every
    // settlement that is not closed follows them. Amounts set by hand and settled positions stay.
    const std::int64_t geaendert = db_->offene_neu_berechnen();
    _aktualisieren();
    if (geaendert != 0)
        status_->set(
            QStringLiteral("info"),
            QStringLiteral(" %1 Position(en) nach neuen Händler-Regeln berechnet").arg(geaendert));
}

void App::haendler(std::optional<std::int64_t> hid, std::optional<Kennung> neue_kennung) {
    // Opened from the menu, the tool bar or Ctrl+H: on the dealer chosen in the list.
    if (!hid && !neue_kennung && ansicht_ > 0) hid = ansicht_;
    if ((new HaendlerDialog(this, *db_, hid, std::move(neue_kennung)))->zeigen())
        _nach_haendler_aenderung();
}

void App::provisionsarten() {
    if ((new ProvisionsartenDialog(this, *db_))->zeigen()) _nach_haendler_aenderung();
}

void App::standard_staffel() {
    auto staffel = (new StaffelDialog(this, db_->standard_staffel(),
                                      QStringLiteral("Standard-Staffel Jahresbonus Neuaktivierung"),
                                      STANDARD_STAFFEL))
                       ->zeigen();
    if (!staffel) return;
    db_->standard_staffel_setzen(*staffel);
    _nach_haendler_aenderung();
}

void App::prozent() {
    if (_gesperrt()) return;
    const QModelIndexList zeilen = ptree_->selectionModel()->selectedRows();
    const std::vector<std::int64_t> pids = pmodell_->ausgewaehlte_pids(zeilen);
    if (pids.empty()) {
        info(this, QStringLiteral("Auszahlung"),
             QStringLiteral("Bitte zuerst eine Provisionsart (Gruppe) oder einzelne Positionen in "
                            "der Liste auswählen."));
        return;
    }
    std::set<std::int64_t> haendler_ids;
    std::set<std::string> arten;
    std::set<double> prozente;
    Cent summe = 0;
    for (std::int64_t pid : pids) {
        const PositionZeile* p = pmodell_->position_von_pid(pid);
        if (!p) continue;
        haendler_ids.insert(p->haendler_id);
        arten.insert(p->provisionsart.value_or(""));
        if (p->prozent) prozente.insert(*p->prozent);
        summe += p->betrag_orig;
    }
    // One dealer and one commission type: only then can the percentage become a rule.
    const bool ein_haendler = haendler_ids.size() == 1;
    const std::int64_t hid = ein_haendler ? *haendler_ids.begin() : UNZUGEORDNET;
    const std::optional<std::string> art =
        arten.size() == 1 ? std::optional(*arten.begin()) : std::nullopt;
    const bool regel_moeglich = ein_haendler && hid > 0 && art;
    std::string name = "(mehrere)";
    if (ein_haendler) {
        auto it = haendler_namen_.find(hid);
        name = it != haendler_namen_.end() ? it->second : "(Nicht zugeordnet)";
    }
    const double vorschlag = prozente.size() == 1 ? *prozente.begin() : 100.0;
    // The commission type describes the selection only for a group or several positions.
    bool gruppe_gewaehlt = false;
    for (const QModelIndex& z : zeilen) gruppe_gewaehlt |= pmodell_->ist_gruppe(z);
    const bool art_zeigen = (gruppe_gewaehlt && zeilen.size() == 1) || pids.size() > 1;
    auto ergebnis = (new ProzentDialog(this, name, art_zeigen ? art : std::nullopt,
                                       static_cast<std::int64_t>(pids.size()), summe, vorschlag,
                                       regel_moeglich))
                        ->zeigen();
    if (!ergebnis) return;
    // Remembered as the dealer's rule, the percentage is what the rules give; otherwise it is a
    // decision by hand that later recomputations keep.
    const bool als_regel = ergebnis->merken && regel_moeglich;
    if (als_regel) db_->regel_setzen(hid, art.value_or(""), ergebnis->prozent);
    db_->prozent_anwenden(pids, ergebnis->prozent, ergebnis->auch_manuelle, !als_regel);
    db_->touch(*aid_);
    // A new rule is a change of the dealer's rules: his other open positions follow it.
    if (als_regel)
        _nach_haendler_aenderung();
    else
        _aktualisieren();
}

}  // namespace kelvaro::gui

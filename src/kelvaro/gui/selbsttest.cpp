/*
 * Runs a scripted self-test of the GUI. Each Szenario starts an App in a data folder of its own;
 * ablauf then polls a list of Schritt entries every 20 ms inside the Qt event loop, queuing each
 * action once its condition holds, until the program closes. Errors come from the App's observers,
 * throwing actions, steps never reached, the time limit and a non-empty error log. ausfuehren runs
 * two scenarios in one temporary folder: closing during the setup wizard, and a full pass through
 * wizard, import of a generated list, export, tip dialog and tour. It writes every collected error
 * with ergebnis_schreiben.
 */
#include <kelvaro/gui/selbsttest.h>

#include <kelvaro/config.h>
#include <kelvaro/export.h>
#include <kelvaro/fehler.h>
#include <kelvaro/gui/app/app.h>
#include <kelvaro/gui/dialog.h>
#include <kelvaro/gui/dialogs/assistent.h>
#include <kelvaro/gui/dialogs/import_bericht.h>
#include <kelvaro/gui/dialogs/tipp.h>
#include <kelvaro/gui/rahmen.h>
#include <kelvaro/gui/rundgang.h>
#include <kelvaro/text.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <stdlib.h>
#endif

namespace kelvaro::gui::selbsttest {

namespace fs = std::filesystem;

namespace {

// bedingung is polled until it returns true, then aktion is queued once and the next step is
// considered; name appears in timeout and not-run messages.
struct Schritt {
    std::function<bool()> bedingung;
    std::function<void()> aktion;
    std::string name;
};

// The dynamic type name, as typeid reports it, stands before the message.
std::string fehlertext(const std::exception& e) {
    return std::string(typeid(e).name()) + ": " + e.what();
}

// One start of the main window in a data folder of its own, with the errors it collected.
class Szenario {
  public:
    // KELVARO_HOME is set and the settings file written before the App is created, so the new
    // window reads and stores its data in this folder.
    Szenario(std::string name, const fs::path& ordner, const std::string& einstellungen = {})
        : name_(std::move(name)), ordner_(ordner) {
        fs::create_directories(ordner_);
        text::umgebung_setzen("KELVARO_HOME", text::utf8_aus_pfad(ordner_));
        // The previous scenario's shutdown set the closing mark; this window starts afresh.
        schliesst_setzen(false);
        if (!einstellungen.empty())
            std::ofstream(ordner_ / config::EINSTELLUNGEN_DATEI, std::ios::binary) << einstellungen;
        // The observers capture this, so the Szenario must outlive the App; its destructor deletes
        // the App.
        app_ = new App;
        app_->fehler_beobachter = [this](const std::exception& e) {
            fehler_.push_back(fehlertext(e));
        };
        app_->absturz_beobachter = [this](const std::string& text) { fehler_.push_back(text); };
        app_->show();
    }
    // data() is null when the App is already gone, and deleting null does nothing.
    ~Szenario() { delete app_.data(); }

    App* app() const { return app_; }

    // The first dialog of class D below the main window, depth-first in creation order.
    template <class D>
    D* dialog() const {
        // Only visible dialogs count, so one that is hidden but not yet deleted is skipped.
        if (!app_) return nullptr;
        for (D* d : app_->findChildren<D*>())
            if (d->isVisible()) return d;
        return nullptr;
    }

    void fehler(std::string text) { fehler_.push_back(std::move(text)); }

    // Runs the steps by a 20 ms poll until the program has closed itself; returns the errors,
    // each with the scenario's name in front.
    std::vector<std::string> ablauf(std::vector<Schritt> schritte) {
        QElapsedTimer uhr;
        uhr.start();
        std::size_t naechster = 0;
        bool aus = false;
        QTimer abfrage;
        abfrage.setInterval(20);
        // The lambda captures locals by reference; it only runs inside the exec call below, while
        // they exist.
        QObject::connect(&abfrage, &QTimer::timeout, [&] {
            if (!app_ || app_->beendet() || aus) {
                abfrage.stop();
                return;
            }
            // ZEITLIMIT is in seconds and counts from the start of the scenario, not of each step.
            if (uhr.elapsed() > ZEITLIMIT * 1000) {
                fehler("Zeitüberschreitung bei: " +
                       (naechster < schritte.size() ? schritte[naechster].name : "Ende"));
                aus = true;
                abfrage.stop();
                // The orderly end closes open dialogs first; should it hang, the loop ends anyway.
                app_->beenden();
                // Fallback: the event loop is quit after five seconds whatever the App does.
                QTimer::singleShot(5000, qApp, [] { QApplication::quit(); });
                return;
            }
            // After the last step the poll only waits for the program to close itself.
            if (naechster >= schritte.size()) return;
            bool erfuellt = false;
            // A throwing condition counts as not yet met and is tried again on the next poll.
            try {
                erfuellt = schritte[naechster].bedingung();
            } catch (...) {
                erfuellt = false;
            }
            if (!erfuellt) return;
            // The index moves on before the action is queued, so each action runs at most once.
            // The zero-delay timer runs it outside the poll, and any exception it throws becomes
            // an error.
            auto aktion = schritte[naechster++].aktion;
            QTimer::singleShot(0, qApp, [this, aktion] {
                try {
                    aktion();
                } catch (const std::exception& e) {
                    fehler(fehlertext(e));
                }
            });
        });
        abfrage.start();
        // Blocks until something calls QApplication::quit.
        QApplication::exec();
        abfrage.stop();

        // Steps whose condition never held are reported together in one error.
        if (naechster < schritte.size()) {
            std::string offen;
            for (std::size_t i = naechster; i < schritte.size(); ++i)
                offen += (offen.empty() ? "" : ", ") + schritte[i].name;
            fehler("Nicht ausgeführt: " + offen);
        }
        // A missing log reads as empty, and one holding only whitespace is ignored; anything else
        // is reported in full.
        std::ifstream log(ordner_ / config::FEHLER_LOG, std::ios::binary);
        std::stringstream inhalt;
        inhalt << log.rdbuf();
        if (inhalt.str().find_first_not_of(" \t\r\n") != std::string::npos)
            fehler("fehler.log:\n" + inhalt.str());
        std::vector<std::string> aus_liste;
        // Every error, including those from the observers, gets the scenario's name in brackets.
        for (const auto& f : fehler_) aus_liste.push_back("[" + name_ + "] " + f);
        return aus_liste;
    }

  private:
    std::string name_;
    fs::path ordner_;
    QPointer<App> app_;
    std::vector<std::string> fehler_;
};

// A freenet weekly list: two lines for sub-dealer 111, Windows-1252, CR LF after every line.
void beispiel_schreiben(const fs::path& pfad) {
    // Seventeen header columns joined by semicolons; each data row has the same seventeen fields.
    const char* kopf[] = {"Zeitraum",       "Verguetungsart", "Haendlernummer", "Unterhaendler",
                          "Vertragsnummer", "Aktiv",          "Deaktiv",        "Rufnummer",
                          "Kartennummer",   "IMEI_SN",        "Geraetename",    "Kundenvorname",
                          "Kundename",      "Tarif-Kurz",     "Tarif",          "Prozent",
                          "Betrag"};
    std::ofstream aus(pfad, std::ios::binary);
    for (std::size_t i = 0; i < std::size(kopf); ++i) aus << (i ? ";" : "") << kopf[i];
    aus << "\r\n";
    aus << "2026.10.01-2026.10.07;SIM-Karten;1;111;1;05.10.2026;;1601111111;;;;;Muster GmbH;;"
           "Allnet;0;8\r\n";
    aus << "2026.10.01-2026.10.07;Sonderbonus Aktion;1;111;2;06.10.2026;;1602222222;;;;;"
           "Beispiel KG;;Classic;0;170\r\n";
}

// Waits for the setup wizard to show, then closes the main window with the wizard still open.
// Passing means the program ends with no error and no step left over.
std::vector<std::string> assistent_schliessen(const fs::path& ordner) {
    Szenario s("Schließen bei offenem Assistenten", ordner);
    return s.ablauf({
        {[&] { return s.dialog<Einrichtungsassistent>() != nullptr; }, [] {},
         "Assistent erscheint"},
        {[] { return true; }, [&] { s.app()->close(); }, "Fenster schließen"},
    });
}

std::vector<std::string> assistent_import_export(const fs::path& ordner, const fs::path& beispiel,
                                                 const fs::path& export_ordner) {
    // Only the test of the self-test sets this: the same month on a server database.
    const std::string server = text::umgebung("KELVARO_SELBSTTEST_DB");
    // The Win95 design is set; the database path is set only when the environment variable is
    // present, and the first step checks that the App chose accordingly.
    nlohmann::json einstellungen{{"design", "win95"}};
    if (!server.empty()) einstellungen["db_pfad"] = server;
    Szenario s("Assistent, Import, Export (Win95)", ordner, einstellungen.dump());
    // True only while the wizard is visible and on page nr; the steps wait for each page in turn.
    auto seite = [&](int nr) {
        auto* a = s.dialog<Einrichtungsassistent>();
        return a && a->nr() == nr;
    };
    auto weiter = [&] { s.dialog<Einrichtungsassistent>()->_weiter(); };
    return s.ablauf({
        {[&] { return seite(0); },
         [&] {
             if (s.app()->db().ist_server() != !server.empty())
                 s.fehler("Falsche Datenbank: " + text::utf8_aus_pfad(s.app()->db().path()));
             weiter();
         },
         "Willkommen"},
        {[&] { return seite(1); }, weiter, "Speicherort"},
        {[&] { return seite(2); },
         [&] {
             auto* a = s.dialog<Einrichtungsassistent>();
             a->v_name()->setText(QStringLiteral("Selbsttest-Händler"));
             a->v_fn()->setText(QStringLiteral("111"));
             // Only the test of the self-test sets this: a dealer paid nothing exports no file.
             if (!text::umgebung("KELVARO_SELBSTTEST_NULL_PROZENT").empty())
                 if (auto* p = a->v_proz()) p->setText(QStringLiteral("0"));
             a->_haendler_dazu();
         },
         "Händler anlegen"},
        {[&] { return s.app()->db().haendler_liste().size() == 1; }, weiter, "Händler -> weiter"},
        {[&] { return seite(3); },
         [&] {
             auto* a = s.dialog<Einrichtungsassistent>();
             a->dateien().append(QString::fromStdString(text::utf8_aus_pfad(beispiel)));
             // The tour box is unchecked here; the tour is started by its own step further down.
             a->v_rundgang()->setChecked(false);
             a->_weiter();
         },
         "Abrechnung mit Datei"},
        {[&] { return seite(4); }, weiter, "Fertig stellen"},
        {[&] { return s.dialog<ImportBericht>() != nullptr; },
         [&] { s.dialog<ImportBericht>()->abbrechen(); }, "Import-Bericht schließen"},
        {[&] { return s.app()->positionen().size() == 2; },
         [&] {
             // Only positions assigned to a dealer (haendler_id above 0) are exported. With both
             // sample lines belonging to dealer 111, two positions and exactly one existing file
             // are expected.
             std::vector<PositionZeile> zugeordnet;
             for (const auto& p : s.app()->positionen())
                 if (p.haendler_id > 0) zugeordnet.push_back(p);
             const auto dateien =
                 exportiere_haendler(export_ordner, "Selbsttest", zugeordnet, "Test");
             if (!dateien.empty())
                 std::printf("Selbsttest: Die exportierte Abrechnung liegt in „%s“.\n",
                             text::utf8_aus_pfad(fs::absolute(export_ordner)).c_str());
             if (zugeordnet.size() != 2 || dateien.size() != 1 || !fs::exists(dateien.front())) {
                 std::string liste;
                 for (const auto& d : dateien)
                     liste += (liste.empty() ? "" : ", ") + text::utf8_aus_pfad(d);
                 s.fehler("Export fehlerhaft: " + std::to_string(zugeordnet.size()) +
                          " Positionen, Dateien [" + liste + "]");
             }
         },
         "Export"},
        {[] { return true; },
         [&] {
#ifdef _WIN32
             // Checked on Windows only, and only for the classic frame.
             Hauptrahmen* r = s.app()->rahmen();
             if (!r->klassisch()) return;
             if (!r->nativ_an())
                 s.fehler("Natives Fenster (Andocken/Win+Pfeiltasten) wurde nicht eingerichtet");
             else if (!r->nativ()->client_gleich_fenster())
                 s.fehler("Windows-Rahmen des Hauptfensters ist sichtbar");
#endif
         },
         "Fensterrahmen"},
        {[] { return true; }, [&] { s.app()->tipp_des_tages(); }, "Tipp des Tages öffnen"},
        {[&] { return s.dialog<TippDesTages>() != nullptr; },
         [&] {
             auto* tipp = s.dialog<TippDesTages>();
             if (!tipp->bild_ok())
                 s.fehler(
                     "Bild für den Tipp des Tages fehlt in der .exe "
                     "(kelvaro/gui/bilder/tipp.png)");
             // Closing the tip dialog lets the next step, which waits for it to vanish, start the
             // tour.
             tipp->abbrechen();
         },
         "Tipp-Bild in der .exe"},
        {[&] { return s.dialog<TippDesTages>() == nullptr; }, [&] { s.app()->rundgang(); },
         "Rundgang"},
        {[&] { return s.app()->_rundgang() != nullptr; }, [&] { s.app()->beenden(); },
         "Beenden während Rundgang"},
    });
}

}  // namespace

// The start dialogs are switched on so the wizard appears. Both scenarios share one temporary
// folder, and any exception ends the run as a single error. The return value is 0 only when
// nothing failed and the result was written.
int ausfuehren(const fs::path& ergebnisdatei) {
    std::vector<std::string> fehler;
    // The start dialogs are part of what is tested.
    App::start_hilfen = true;
    try {
        QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/kelvaro-selbsttest-XXXXXX"));
        // The folder stays after the run, so the data folders can be examined.
        tmp.setAutoRemove(false);
        if (!tmp.isValid())
            throw std::runtime_error("Kein temporärer Ordner: " + tmp.errorString().toStdString());
        const fs::path ordner = text::pfad_aus_utf8(tmp.path().toStdString());
        // Errors from ablauf already carry the scenario's name.
        for (auto& f : assistent_schliessen(ordner / "a")) fehler.push_back(std::move(f));
        const fs::path beispiel = ordner / "freenet.csv";
        beispiel_schreiben(beispiel);
        // The exported statement is kept beside the result file, where whoever ran the test can
        // open it; the data folders stay in the temporary folder.
        for (auto& f :
             assistent_import_export(ordner / "b", beispiel, export_ordner(ergebnisdatei)))
            fehler.push_back(std::move(f));
    } catch (const std::exception& e) {
        fehler.push_back(fehlertext(e));
    }

    return ergebnis_schreiben(ergebnisdatei, fehler);
}

// For example, results/out.txt gives results/out-export.
fs::path export_ordner(const fs::path& ergebnisdatei) {
    return ergebnisdatei.parent_path() /
           (ergebnisdatei.stem().native() + fs::path("-export").native());
}

// On success the file holds just "OK"; otherwise "FEHLER", a blank line, and the errors separated
// by blank lines.
int ergebnis_schreiben(const fs::path& ergebnisdatei, const std::vector<std::string>& fehler) {
    std::string inhalt;
    if (fehler.empty()) {
        inhalt = "OK\n";
    } else {
        inhalt = "FEHLER\n\n";
        for (std::size_t i = 0; i < fehler.size(); ++i) inhalt += (i ? "\n\n" : "") + fehler[i];
        inhalt += "\n";
    }
    // errno is cleared so a stale value is not taken as the cause; when the stream fails without
    // setting it, EIO is reported.
    errno = 0;
    std::ofstream aus(ergebnisdatei, std::ios::binary | std::ios::trunc);
    aus << inhalt;
    aus.close();
    if (!aus) {
        // Whoever runs the self-test must not read a missing result as passed.
        const int nummer = errno;
        std::fprintf(
            stderr, "Selbsttest: Die Ergebnisdatei „%s“ kann nicht geschrieben werden: %s\n",
            text::utf8_aus_pfad(ergebnisdatei).c_str(), systemgrund(nummer ? nummer : EIO).c_str());
        // The errors also go to stderr, so they are not lost with the file.
        if (!fehler.empty()) std::fprintf(stderr, "%s", inhalt.c_str());
        return 1;
    }
    return fehler.empty() ? 0 : 1;
}

}  // namespace kelvaro::gui::selbsttest

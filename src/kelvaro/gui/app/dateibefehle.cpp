// The commands of the main window on statement files, the export, the database file and the
// settings: import with its questions and report, export with the plan of every file name,
// backup, restore, switching the database, the settings and the short guide.
#include <kelvaro/gui/app/app.h>

#include <kelvaro/email.h>
#include <kelvaro/export.h>
#include <kelvaro/fehler.h>
#include <kelvaro/gui/dialogs/einstellungen.h>
#include <kelvaro/gui/dialogs/export.h>
#include <kelvaro/gui/dialogs/import_bericht.h>
#include <kelvaro/gui/fortschritt.h>
#include <kelvaro/gui/meldungen.h>
#include <kelvaro/gui/pdf.h>
#include <kelvaro/gui/systemdialoge.h>
#include <kelvaro/importer.h>
#include <kelvaro/text.h>
#include <kelvaro/zeitraum.h>

#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <map>
#include <set>

namespace kelvaro::gui {

namespace fs = std::filesystem;

namespace {

// Converts a std::string to a QString, reading its bytes as UTF-8 as QString::fromStdString does.
QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// Joins the parts with the separator between them, so {"a", "b"} with "; " gives "a; b" and an
// empty list gives an empty string. A separator goes in only once the result holds text, so an
// empty first part adds none.
std::string verbinden(const std::vector<std::string>& teile, std::string_view trenner) {
    std::string aus;
    for (const auto& t : teile) {
        if (!aus.empty()) aus += trenner;
        aus += t;
    }
    return aus;
}

// The short guide shown by hilfe(); it is read with QString::fromUtf8, so its umlauts and dashes
// must stay UTF-8 in the source.
const char* const KURZANLEITUNG =
    R"(1.  Händler anlegen (Strg+H): Name, Standard-Auszahlung in %, Airtime in % (0 % = keine)
     und die Kennungen – bei freenet die Unterhändlernummer, bei Vodafone die VO-Nr.
     oder das Häkchen „Nachnamen in GROSSBUCHSTABEN“. Jahresbonus Neuaktivierung:
     Standard-Staffel oder eigene Staffel je Händler.
     Einzelne Positionen: Rechtsklick > Händler zuweisen.

2.  Neue Abrechnung (Strg+N), z. B. „Oktober 2026“.

3.  Dateien importieren (Strg+I) – mehrere CSV/Excel auf einmal möglich,
     auch alle Wochenlisten eines Monats.

4.  Links den Händler wählen. Positionen sind nach Provisionsart gruppiert.
     - Gruppe wählen + „Prozent...“ (F4): Auszahlung für die ganze Provisionsart,
       optional als Standard für diesen Händler merken.
     - Doppelklick / F2 auf eine Position: Betrag frei ändern
       (Enter = speichern, Pfeil runter/Tab = nächste Zeile, Esc = abbrechen).

5.  Exportieren (Strg+E): je Händler eine Excel-Datei im Abrechnungsformat (freenet
     und Vodafone zusammen, Airtime als eine Summenzeile) und eine Airtime-Liste.
     Positionen mit 0,00 € werden weggelassen.

Zeitraum: Im Export-Dialog „Nur von … bis …“ (oder „Vormonat“). Exportierte Positionen
gelten als abgerechnet (grau) und werden nicht noch einmal abgerechnet – auch nicht, wenn
sie in einer späteren Datei wieder auftauchen. Datei > Abrechnung erledigt sperrt eine
fertige Abrechnung.

Welche Provisionsart Airtime bzw. Jahresbonus ist, wird automatisch erkannt –
umstellbar unter Händler > Provisionsarten.

Alles wird automatisch in der Datenbank gespeichert.)";

// Keeps the text up to the first line break. Without one, find gives npos and substr keeps the
// whole text, so "a\nb" gives "a" and "a" stays "a".
std::string erste_zeile(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// The identifiers no dealer owns among `positionen`, by provider and identifier, with the number
// and commission sum of their positions.
std::vector<OffeneKennung> offene_kennungen(const std::vector<PositionZeile>& positionen) {
    // Keyed by provider and identifier, so positions of one identifier add up into one entry and
    // the result comes out sorted by provider, then identifier.
    std::map<std::pair<std::string, std::string>, OffeneKennung> offen;
    for (const PositionZeile& p : positionen) {
        // Only positions with exactly UNZUGEORDNET count here; positions with any other dealer id
        // are passed over.
        if (p.haendler_id != UNZUGEORDNET) continue;
        // A position without an identifier is counted under the empty identifier of its provider.
        const std::string kennung = p.kennung.value_or("");
        // operator[] creates the entry the first time a pair is seen; later positions of the same
        // pair add to it.
        OffeneKennung& k = offen[{p.anbieter, kennung}];
        k.anbieter = p.anbieter;
        k.kennung = kennung;
        ++k.anzahl;
        // The original commission amount is summed, not the payout changed by percentages or by
        // hand.
        k.summe += p.betrag_orig;
    }
    std::vector<OffeneKennung> offene;
    // Moves the entries out in map order; the map is not used after this.
    for (auto& [schluessel, k] : offen) offene.push_back(std::move(k));
    return offene;
}

// The e-mail draft of the dealer whose files are named `dateiname_haendler`:
// "{name} - {titel}.eml" in the export folder.
fs::path entwurf_pfad(const fs::path& ordner, const std::string& dateiname_haendler,
                      const std::string& titel) {
    // Used both to look for an earlier draft before export and to write the draft, so both name
    // the same path. With the title "Oktober 2026" and the dealer "Meyer", dateiname gets "Meyer -
    // Oktober 2026" and ".eml" is added after it, so dateiname never sees the extension. With an
    // empty title only the dealer name is used.
    return ordner /
           text::pfad_aus_utf8(
               dateiname(titel.empty() ? dateiname_haendler : dateiname_haendler + " - " + titel) +
               ".eml");
}

// The most recently changed settlement of the open database, if any.
std::optional<std::int64_t> zuletzt_geaendert(Datenbank& db) {
    // The front of the list is taken as the most recently changed settlement; an empty database
    // gives nullopt, and oeffnen is then called with no settlement.
    const auto liste = db.abrechnungen();
    if (liste.empty()) return std::nullopt;
    return liste.front().id;
}

}  // namespace

// The path is turned back into its UTF-8 text and judged as a server address, so a server address
// can travel through the same fs::path values as a file.
bool ist_server_pfad(const fs::path& p) {
    return ist_server_adresse(text::utf8_aus_pfad(p));
}

bool gleicher_pfad(const fs::path& a, const fs::path& b) {
    // A server's address names no file: two addresses are the same database when they read the
    // same.
    if (ist_server_pfad(a) || ist_server_pfad(b))
        return text::utf8_aus_pfad(a) == text::utf8_aus_pfad(b);
    // The error code keeps both calls from throwing on missing or unreadable files.
    std::error_code ec;
    // equivalent is true only for two existing names of one file; it gives false when either is
    // missing, e.g. a new database path typed in the settings.
    if (fs::equivalent(a, b, ec)) return true;
    // Then the spellings are compared after weakly_canonical resolves the existing part and
    // normalizes the rest, so "a/./x.db" and "a/x.db" match.
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

// Path to QString through UTF-8, the inverse of qpfad.
QString pfad_text(const fs::path& p) {
    return q(text::utf8_aus_pfad(p));
}

// QString to path through UTF-8, so names with umlauts survive on every platform.
fs::path qpfad(const QString& p) {
    return text::pfad_aus_utf8(p.toStdString());
}

// ---- import

void App::importieren(const QStringList& gegeben) {
    // A closed settlement takes no files: said before the user looks for any.
    if (gegeben.isEmpty() && _gesperrt()) return;
    // Paths given by the caller are used as they are; only without them is the file dialog opened,
    // in the folder remembered from the last import.
    QStringList pfade = gegeben;
    if (pfade.isEmpty())
        pfade = systemdialoge().dateien_oeffnen(
            this, QStringLiteral("Provisionsabrechnungen importieren"),
            q(config::lies_text(settings_, "import_ordner").value_or("")),
            QStringLiteral("Abrechnungen (CSV, Excel) (*.csv *.xlsx *.xlsm *.xls *.txt);;"
                           "CSV-Dateien (*.csv);;Excel-Dateien (*.xlsx *.xlsm *.xls);;"
                           "Alle Dateien (*.*)"));
    // A cancelled file dialog gives an empty list and ends the command.
    if (pfade.isEmpty()) return;
    // A file named on the command line or by "Öffnen mit" that does not exist is named in the
    // report, not dropped; with nothing left to read no settlement is asked for.
    const auto vorhanden = std::find_if(pfade.begin(), pfade.end(),
                                        [](const QString& p) { return QFileInfo::exists(p); });
    // Only when at least one file exists is a settlement made or checked. If none exist, the loop
    // below only writes "nicht gefunden" rows, so _datei_importieren never runs without a
    // settlement.
    if (vorhanden != pfade.end()) {
        // The folder of the first existing file is remembered for the next dialog.
        settings_["import_ordner"] = QFileInfo(*vorhanden).absolutePath().toStdString();
        // Without an open settlement a new one is created; cancelling its title question ends the
        // import.
        if (!aid_ && !neu()) return;
        // For given paths the lock was not checked at the start, so it is checked here.
        if (_gesperrt()) return;
    }

    // One report row per path, in the order the paths were given.
    std::vector<BerichtZeile> bericht;
    {
        // The block ends uhr and fortschritt before the view is refreshed and the report is shown.
        Beschaeftigt uhr;
        Fortschritt fortschritt(this, QStringLiteral("Dateien importieren"),
                                static_cast<int>(pfade.size()));
        for (int i = 0; i < pfade.size(); ++i) {
            const QString name = QFileInfo(pfade[i]).fileName();
            // Missing files are checked first, so a missing file after a cancel still reads "nicht
            // gefunden".
            if (!QFileInfo::exists(pfade[i])) {
                bericht.push_back(
                    {name.toStdString(), "–", 0, 0,
                     "nicht gefunden: " + QDir::toNativeSeparators(pfade[i]).toStdString()});
                continue;
            }
            // A cancel in the progress window, or the window closing, stops reading; each
            // remaining existing file gets its own row.
            if (fortschritt.abgebrochen() || schliesst_) {
                // What was imported stays; the rest is named in the report.
                bericht.push_back(
                    {name.toStdString(), "–", 0, 0, "nicht eingelesen (abgebrochen)"});
                continue;
            }
            // The step is shown before the file is read, naming the file being worked on.
            fortschritt.schritt(i, name);
            // Questions about duplicates are asked over the progress window, which is passed as
            // their parent.
            bericht.push_back(_datei_importieren(pfade[i], fortschritt.eltern()));
        }
    }
    // Refreshes the view so that positionen() holds the new rows before the open identifiers are
    // counted.
    _aktualisieren();

    // After an identifier is assigned or hidden the report comes back with those still open, so
    // that the others stay in reach; only "OK" (or Escape) ends it.
    for (;;) {
        // The report is built anew on each pass, so identifiers assigned or hidden on the last
        // pass drop out of it.
        const auto antwort =
            (new ImportBericht(this, bericht, offene_kennungen(positionen())))->zeigen();
        // nullopt is the report closed with "OK" or Escape.
        if (!antwort) return;
        // The answer is a variant: an identifier to assign to a dealer, or identifiers to hide as
        // own ones. Either action runs and the report comes back.
        if (const auto* wahl = std::get_if<KennungZuordnenWahl>(&*antwort))
            kennung_zuordnen(wahl->anbieter, wahl->kennung);
        else if (const auto* eigene = std::get_if<EigeneWahl>(&*antwort))
            eigene_ausblenden(eigene->kennungen);
    }
}

// Reads one file and returns its report row. The steps are: a duplicate check on the whole file by
// its SHA-256, a check for lines already in this settlement, the import itself, and a count of
// lines already paid. It needs an open settlement.
BerichtZeile App::_datei_importieren(const QString& pfad, QWidget* eltern) {
    const std::string name = QFileInfo(pfad).fileName().toStdString();
    ImportErgebnis erg;
    try {
        // A file that cannot be read gives a row with "–" as format and zero positions and amount,
        // so the import goes on with the next file.
        erg = lies_datei(qpfad(pfad));
    } catch (const ImportFehler& e) {
        // Only the first line of an import error goes into the report's single note column.
        return {name, "–", 0, 0, erste_zeile(e.what())};
    } catch (const std::exception& e) {
        return {name, "–", 0, 0, std::string("Fehler: ") + e.what()};
    }

    // The titles of the settlements that already hold a file with this hash; an empty list means
    // the file is new.
    const auto titel = db_->datei_schon_importiert(erg.sha256);
    if (!titel.empty()) {
        QStringList liste;
        for (const auto& t : titel) liste << q(t);
        // "Nein" is the default, and declining skips the file with a note in the report.
        if (!frage(eltern, QStringLiteral("Bereits importiert"),
                   QStringLiteral("„%1“ wurde bereits importiert (in: %2).\n\nTrotzdem noch einmal "
                                  "importieren? Die Positionen wären dann doppelt.")
                       .arg(q(erg.datei), liste.join(QStringLiteral(", "))),
                   QStringLiteral("Ja"), QStringLiteral("Nein"), false))
            return {erg.datei, erg.format, 0, 0, "übersprungen (bereits importiert)"};
    }

    // Lines that another file of this settlement already brought (a weekly list and the month's
    // total list): imported again they would be paid twice.
    const auto schon = db_->zeilen_schon_in_abrechnung(*aid_, erg);
    std::vector<std::string> doppelte;
    QStringList saetze;
    // Each earlier file that already holds lines of this one gives a short note for the report and
    // a sentence for the question, e.g. "12 Zeilen schon in „woche1.csv“".
    for (const auto& [datei, anzahl] : schon) {
        doppelte.push_back(std::to_string(anzahl) + " Zeilen schon in „" + datei + "“");
        saetze << QStringLiteral("%1 Zeilen stehen schon in „%2“ dieser Abrechnung.")
                      .arg(anzahl)
                      .arg(q(datei));
    }
    // Asked only when such lines exist. On "Nein" the row names them all, e.g. "übersprungen (12
    // Zeilen schon in „woche1.csv“)".
    if (!schon.empty() &&
        !frage(eltern, QStringLiteral("Zeilen bereits importiert"),
               QStringLiteral("„%1“: %2\n\nTrotzdem importieren? Diese Positionen wären dann "
                              "doppelt.")
                   .arg(q(erg.datei), saetze.join(QLatin1Char('\n'))),
               QStringLiteral("Ja"), QStringLiteral("Nein"), false))
        return {erg.datei, erg.format, 0, 0, "übersprungen (" + verbinden(doppelte, "; ") + ")"};

    // The number of positions the database took in, shown as the row's count.
    const std::int64_t anzahl = db_->importieren(*aid_, erg);
    const auto dateien = db_->dateien(*aid_);
    // The file with the highest id is taken as the one just imported.
    const auto neueste =
        std::max_element(dateien.begin(), dateien.end(),
                         [](const DateiZeile& a, const DateiZeile& b) { return a.id < b.id; });
    // Counts that file's positions flagged doppelt; the note says these are already paid and are
    // not exported again. Without files the count stays 0.
    std::int64_t bezahlt = 0;
    if (neueste != dateien.end())
        for (const PositionZeile& p : db_->positionen(*aid_))
            if (p.datei_id == neueste->id && p.doppelt) ++bezahlt;

    // The notes run in this order: the reader's warnings, the duplicate lines the user chose to
    // import anyway, then the paid count.
    std::vector<std::string> hinweise = erg.warnungen;
    hinweise.insert(hinweise.end(), doppelte.begin(), doppelte.end());
    if (bezahlt != 0)
        hinweise.push_back(std::to_string(bezahlt) +
                           " Pos. bereits abgerechnet (werden nicht erneut exportiert)");
    // The sum is taken over the positions read from the file, not over what the database stored.
    Cent summe = 0;
    for (const Position& p : erg.positionen) summe += p.betrag_cent;
    // "OK" stands only when there is no note at all; otherwise the notes are joined with "; ".
    return {erg.datei, erg.format, anzahl, summe,
            hinweise.empty() ? std::string("OK") : verbinden(hinweise, "; ")};
}

// ---- export

void App::exportieren() {
    // Without a settlement or without positions there is nothing to export.
    if (!aid_ || positionen().empty()) {
        info(this, QStringLiteral("Export"),
             QStringLiteral("Diese Abrechnung enthält noch keine Positionen.\nBitte zuerst Dateien "
                            "importieren."));
        return;
    }
    // Open positions by dealer id; the ordered map later gives the dealers in id order before they
    // are sorted by name.
    std::map<std::int64_t, std::vector<PositionZeile>> offen;
    bool zugeordnet = false;
    // Positions with a dealer id of 0 or below are left out; zugeordnet notes that some position
    // has a dealer even if all of them are paid.
    for (const PositionZeile& p : positionen()) {
        if (p.haendler_id <= 0) continue;
        zugeordnet = true;
        if (!p.abgerechnet && !p.doppelt) offen[p.haendler_id].push_back(p);
    }
    // No open position: either everything assigned is paid already (reopening can release it) or
    // no position has a dealer at all.
    if (offen.empty()) {
        if (zugeordnet)
            info(this, QStringLiteral("Export"),
                 QStringLiteral("Alle Positionen dieser Abrechnung sind bereits abgerechnet.\n\n"
                                "Zum erneuten Export: Datei > Abrechnung erledigt / wieder öffnen "
                                "(Positionen freigeben)."));
        else
            warnung(this, QStringLiteral("Export"),
                    QStringLiteral("Keine Position ist einem Händler zugeordnet.\n\nLege unter "
                                   "„Händler“ die Unterhändler mit ihren Kennungen an."));
        return;
    }

    // A dealer without a known name is shown by his id, e.g. "42".
    const auto name_von = [this](std::int64_t hid) {
        const auto name = haendler_namen_.find(hid);
        return name != haendler_namen_.end() ? name->second : std::to_string(hid);
    };
    // One line per dealer for the dialog, with the number of open positions and their summed
    // payout.
    std::vector<ExportHaendler> liste;
    for (const auto& [hid, zeilen] : offen) {
        Cent summe = 0;
        for (const auto& p : zeilen) summe += p.betrag;
        liste.push_back({hid, name_von(hid), static_cast<std::int64_t>(zeilen.size()), summe});
    }
    // Sorted by name without regard to case; stable_sort keeps dealers of the same name in id
    // order.
    std::stable_sort(liste.begin(), liste.end(), [](const auto& a, const auto& b) {
        return QString::fromStdString(a.name).toLower() < QString::fromStdString(b.name).toLower();
    });
    // When the dealer chosen in the list has open positions only he is ticked; otherwise every
    // dealer is ticked.
    std::set<std::int64_t> angehakt;
    if (offen.contains(ansicht_))
        angehakt.insert(ansicht_);
    else
        for (const auto& h : liste) angehakt.insert(h.id);

    const std::string titel = db_->abrechnung(*aid_)->titel;
    // nullopt means the dialog was cancelled, and nothing is saved or written.
    const auto wahl = (new ExportDialog(this, liste, angehakt, settings_, titel))->zeigen();
    if (!wahl) return;
    // The settings are saved only once the dialog is confirmed.
    config::save(settings_);

    const fs::path ordner = text::pfad_aus_utf8(wahl->ordner);
    // The dialog's format choices, handed unchanged to planning, writing and PDF planning, so all
    // three see the same files.
    const ExportOptionen optionen{.pro_anbieter = wahl->pro_anbieter,
                                  .kopfzeile = wahl->kopfzeile,
                                  .summe = wahl->summe,
                                  .null_weglassen = wahl->null_weglassen};

    // Every file is planned before the first is written: two dealers whose names give the same
    // file name would otherwise overwrite each other's statement, and both would be marked.
    struct Plan {
        // The dealer whose positions this plan exports.
        std::int64_t hid = 0;
        std::string name;  // in the file names; the dealer's name unless it had to be told apart
        // The dealer's open positions inside the chosen period, or all of them without one.
        std::vector<PositionZeile> positionen;
        std::vector<fs::path> dateien;  // the workbooks, in the order written
    };
    std::vector<Plan> plaene;
    std::vector<fs::path> belegt;
    QStringList umbenannt;
    // Dealers are planned in the order the dialog returns them; the first to claim a file name
    // keeps the plain name.
    for (std::int64_t hid : wahl->ids) {
        Plan plan{hid, name_von(hid), {}, {}};
        for (const PositionZeile& p : offen[hid])
            if (!wahl->zeitraum || wahl->zeitraum->enthaelt(p)) plan.positionen.push_back(p);
        const std::string grundname = plan.name;
        // Claims the files only if none of them is already claimed by an earlier plan. Two dealers
        // "Meyer" with ids 7 and 9: the second planned, say 9, collides and tries "Meyer (Nr. 9)",
        // then "Meyer (Nr. 9-2)" if that collides too. A plan that names no files claims nothing
        // and passes at once.
        for (int versuch = 1;; ++versuch) {
            const auto pfade =
                geplante_dateien(ordner, plan.name, plan.positionen, wahl->titel, optionen);
            const bool frei = std::none_of(pfade.begin(), pfade.end(), [&](const fs::path& p) {
                return std::any_of(belegt.begin(), belegt.end(),
                                   [&](const fs::path& b) { return gleiche_datei(p, b); });
            });
            if (frei) {
                belegt.insert(belegt.end(), pfade.begin(), pfade.end());
                plan.dateien = pfade;
                break;
            }
            plan.name = grundname + " (Nr. " + std::to_string(hid) +
                        (versuch > 1 ? "-" + std::to_string(versuch) : "") + ")";
        }
        // Renamed dealers are listed in the closing message.
        if (plan.name != grundname) umbenannt << q(plan.name);
        plaene.push_back(std::move(plan));
    }

    // Files of an earlier export under the same title are replaced only on the user's word;
    // "Nein" writes nothing and marks nothing.
    QStringList vorhanden;
    // Collects the names of planned files that already exist as regular files; errors count as not
    // existing.
    const auto merken = [&](const fs::path& p) {
        std::error_code ec;
        if (fs::is_regular_file(p, ec)) vorhanden << pfad_text(p.filename());
    };
    for (const Plan& plan : plaene) {
        for (const fs::path& p : plan.dateien) {
            merken(p);
            // With PDFs chosen, the PDF beside each workbook is checked as well.
            if (wahl->pdf) merken(pdf_pfad(p));
        }
        // A draft is only checked where one would be written: the dealer has planned files and a
        // valid address.
        if (wahl->email_entwurf && !plan.dateien.empty() && _entwurf_adresse(plan.hid))
            merken(entwurf_pfad(ordner, plan.name, wahl->titel));
    }
    // A refusal returns before any file is written or position marked.
    if (!vorhanden.isEmpty() && !_ersetzen_erlaubt(vorhanden, q(wahl->ordner))) return;

    const QDate heute = QDate::currentDate();
    // Sender name and address go into the PDF header, and the sender's e-mail into the drafts.
    const std::string absender_name = config::lies_text(settings_, "absender_name").value_or("");
    const std::string absender_adresse =
        config::lies_text(settings_, "absender_adresse").value_or("");
    EmailVersand versand;
    versand.von = config::lies_text(settings_, "absender_email").value_or("");
    versand.von_name = absender_name;
    versand.vorlage = config::lies_text(settings_, "email_vorlage").value_or("");
    // A template that is empty or only blanks falls back to the standard text.
    if (text::strip(versand.vorlage).empty()) versand.vorlage = email::STANDARD_VORLAGE;

    // geschrieben holds every path written (workbooks and PDFs). uebergeben holds the positions of
    // dealers whose export went through, and only these can be marked; fertig counts those
    // dealers.
    std::vector<fs::path> geschrieben;
    QStringList fertige;  // dealers whose files this run wrote
    std::vector<std::int64_t> uebergeben;
    std::size_t fertig = 0;
    {
        Beschaeftigt uhr;
        Fortschritt fortschritt(this, QStringLiteral("Exportieren"),
                                static_cast<int>(plaene.size()));
        for (int i = 0; i < static_cast<int>(plaene.size()); ++i) {
            // A cancel or a closing window stops before the next dealer; dealers already done keep
            // their files and are marked below.
            if (fortschritt.abgebrochen() || schliesst_) break;
            Plan& plan = plaene[i];
            fortschritt.schritt(i, q(plan.name));
            // The positions' ids are taken before writing; they are added to uebergeben only after
            // the dealer succeeds.
            std::vector<std::int64_t> pids;
            for (const auto& p : plan.positionen) pids.push_back(p.id);
            std::vector<fs::path> eigene;  // this dealer's files written so far
            try {
                eigene =
                    exportiere_haendler(ordner, plan.name, plan.positionen, wahl->titel, optionen);
                geschrieben.insert(geschrieben.end(), eigene.begin(), eigene.end());
                // The same arguments plan the same files in the same order: a PDF beside each.
                if (wahl->pdf)
                    for (const Auszug& a : geplante_auszuege(ordner, plan.name, plan.positionen,
                                                             wahl->titel, optionen)) {
                        // The PDF header carries the dealer's real name, not the file name that
                        // may carry "(Nr. …)"; pdf_schreiben returns the path it wrote.
                        eigene.push_back(pdf_schreiben(
                            a, PdfKopf{q(absender_name), q(absender_adresse), q(name_von(plan.hid)),
                                       q(wahl->titel), heute}));
                        geschrieben.push_back(eigene.back());
                    }
            } catch (const ExportFehler& e) {
                // The files of this dealer before the one that failed are on disk as well.
                bool teilweise = !eigene.empty();
                if (!teilweise) {
                    const auto geplant =
                        geplante_dateien(ordner, plan.name, plan.positionen, wahl->titel, optionen);
                    const auto bis = std::find(geplant.begin(), geplant.end(), e.pfad());
                    teilweise = bis != geplant.begin() && bis != geplant.end();
                }
                if (teilweise) fertige << q(plan.name);
                // Ends the export without the closing message and without marking anything, not
                // even the dealers finished before; the error message lists those dealers.
                _export_fehler(e, fertige);
                return;
            }
            // Only a dealer whose workbooks and PDFs were all written counts as done and has his
            // positions handed over.
            fertige << q(plan.name);
            uebergeben.insert(uebergeben.end(), pids.begin(), pids.end());
            ++fertig;
            // A dealer whose positions all were left out got no file, and so no draft either.
            if (wahl->email_entwurf && !eigene.empty()) {
                // The draft's amount is the summed payout of the exported positions.
                Cent summe = 0;
                for (const auto& p : plan.positionen) summe += p.betrag;
                _email_entwurf(versand, ordner, plan.hid, plan.name, wahl->titel, summe, eigene);
            }
        }
    }

    QString markiert;
    // Positions are marked only when the dialog asked for it and at least one dealer went through;
    // abrechnen returns how many were marked.
    if (wahl->kennzeichnen && !uebergeben.empty()) {
        const std::int64_t n = db_->abrechnen(uebergeben);
        _aktualisieren();
        markiert = QStringLiteral("\n\n%1 Position(en) als abgerechnet gekennzeichnet.").arg(n);
    }
    // The closing message names at most 15 files, followed by "..." when more were written.
    QString text = QStringLiteral("%1 Datei(en) gespeichert in:\n%2")
                       .arg(geschrieben.size())
                       .arg(q(wahl->ordner));
    if (wahl->zeitraum) text += QStringLiteral("\nZeitraum: ") + q(wahl->zeitraum->text());
    text += QStringLiteral("\n\n");
    QStringList namen;
    for (std::size_t i = 0; i < geschrieben.size() && i < 15; ++i)
        namen << pfad_text(geschrieben[i].filename());
    text += namen.join(QLatin1Char('\n'));
    if (geschrieben.size() > 15) text += QStringLiteral("\n...");
    if (!umbenannt.isEmpty())
        text += QStringLiteral(
                    "\n\nGleiche Dateinamen vermieden – die Händlernummer steht im "
                    "Namen von:\n") +
                umbenannt.join(QLatin1Char('\n'));
    // Fewer finished than planned can only mean a cancel, since an error returns earlier.
    if (fertig < plaene.size())
        text += QStringLiteral("\n\nAbgebrochen: %1 Händler wurden nicht exportiert.")
                    .arg(plaene.size() - fertig);
    text += markiert;
    if (wahl->email_entwurf) text += versand.bericht();
    // Without drafts the message is plain information; with drafts it offers to open each .eml
    // file in the system's mail program, with "Schließen" as default.
    if (versand.entwuerfe.isEmpty()) {
        info(this, QStringLiteral("Export"), text);
    } else if (frage(this, QStringLiteral("Export"),
                     text + QStringLiteral("\n\nDie E-Mail-Entwürfe jetzt im E-Mail-Programm "
                                           "öffnen?"),
                     QStringLiteral("Entwürfe öffnen"), QStringLiteral("Schließen"), false)) {
        for (const QString& entwurf : versand.entwuerfe) systemdialoge().datei_oeffnen(entwurf);
    }
    // The folder is opened after the message, if the dialog asked for it.
    if (wahl->oeffnen) systemdialoge().ordner_oeffnen(q(wahl->ordner));
}

// Each part starts with a blank line and only non-empty lists appear, so no draft and no problem
// gives an empty text.
QString App::EmailVersand::bericht() const {
    QString text;
    if (!entwuerfe.isEmpty())
        text += entwuerfe.size() == 1
                    ? QStringLiteral("\n\n1 E-Mail-Entwurf erstellt.")
                    : QStringLiteral("\n\n%1 E-Mail-Entwürfe erstellt.").arg(entwuerfe.size());
    if (!ohne_adresse.isEmpty())
        text +=
            QStringLiteral("\n\nOhne E-Mail-Adresse: ") + ohne_adresse.join(QStringLiteral(", "));
    if (!ungueltig.isEmpty())
        text += QStringLiteral("\n\nUngültige E-Mail-Adresse (kein Entwurf): ") +
                ungueltig.join(QStringLiteral(", "));
    if (!fehlgeschlagen.isEmpty())
        text += QStringLiteral("\n\nE-Mail-Entwurf nicht erstellt:\n") +
                fehlgeschlagen.join(QLatin1Char('\n'));
    return text;
}

// The same tests as _email_entwurf, a known dealer and a non-empty, valid, trimmed address, so the
// check for existing drafts matches what is written.
std::optional<std::string> App::_entwurf_adresse(std::int64_t hid) {
    const auto haendler = db_->haendler(hid);
    const std::string an = haendler ? text::strip(haendler->email) : std::string();
    if (an.empty() || !email::adresse_gueltig(an)) return std::nullopt;
    return an;
}

// Names at most 15 files, with "..." after them, but counts them all; "Nein" is the default.
bool App::_ersetzen_erlaubt(const QStringList& vorhanden, const QString& ordner) {
    constexpr int GENANNT = 15;
    QString liste = vorhanden.mid(0, GENANNT).join(QLatin1Char('\n'));
    if (vorhanden.size() > GENANNT) liste += QStringLiteral("\n...");
    return frage(
        this, QStringLiteral("Export"),
        QStringLiteral("Im Ordner „%1“ gibt es schon %2 der Dateien dieses Exports (wohl von "
                       "einem früheren Export unter derselben Bezeichnung):\n\n%3\n\nSollen sie "
                       "ersetzt werden? Bei „Nein“ wird nichts gespeichert und nichts als "
                       "abgerechnet gekennzeichnet.")
            .arg(ordner)
            .arg(vorhanden.size())
            .arg(liste),
        QStringLiteral("Ersetzen"), QStringLiteral("Nein"), false);
}

// Writes one dealer's draft with his files attached and records the outcome in versand for the
// closing message. No address, an invalid address and a failed write each land in their own list.
void App::_email_entwurf(EmailVersand& versand, const fs::path& ordner, std::int64_t hid,
                         const std::string& dateiname_haendler, const std::string& titel,
                         std::int64_t summe, const std::vector<fs::path>& dateien) {
    const auto haendler = db_->haendler(hid);
    // A dealer no longer in the database is named by the name used in his file names.
    const std::string name = haendler ? haendler->name : dateiname_haendler;
    const std::string an = haendler ? text::strip(haendler->email) : std::string();
    if (an.empty()) {
        versand.ohne_adresse << q(name);
        return;
    }
    if (!email::adresse_gueltig(an)) {
        versand.ungueltig << QStringLiteral("%1 („%2“)").arg(q(name), q(an));
        return;
    }
    email::Entwurf entwurf;
    entwurf.an = an;
    entwurf.von = versand.von;
    // The sender's name is set only together with a sender address.
    if (!entwurf.von.empty()) entwurf.von_name = versand.von_name;
    entwurf.betreff = text::strip("Provisionsabrechnung " + titel);
    // The body fills the template with the dealer's name, the title and the formatted amount.
    entwurf.text = email::aus_vorlage(versand.vorlage, name, titel, fmt(summe));
    entwurf.anhaenge = dateien;
    // Built from the file name used for the workbooks, so a renamed dealer's draft carries the
    // same "(Nr. …)" and matches the path checked before export.
    const fs::path ziel = entwurf_pfad(ordner, dateiname_haendler, titel);
    try {
        email::schreiben(ziel, entwurf);
    } catch (const Fehler& e) {
        // The statements are written all the same: the draft is named in the closing message.
        versand.fehlgeschlagen << QStringLiteral("%1: %2").arg(q(name), q(e.what()));
        return;
    }
    // Only drafts actually written are listed, and only these can be opened afterwards.
    versand.entwuerfe << pfad_text(ziel);
}

void App::_export_fehler(const ExportFehler& e, const QStringList& fertige) {
    // For a denied access the hint is that the file may still be open in Excel; otherwise the
    // error's own reason is shown.
    QString grund = e.zugriff_verweigert()
                        ? QStringLiteral("Ist sie vielleicht noch in Excel geöffnet?")
                        : q(e.grund());
    // The reason starts with a capital; the empty check keeps grund[0] from reading past an empty
    // text.
    if (!grund.isEmpty()) grund[0] = grund[0].toUpper();
    QString text = QStringLiteral("Die Datei konnte nicht geschrieben werden:\n%1\n\n%2")
                       .arg(pfad_text(e.pfad()), grund);
    // fertige lists dealers with files on disk whose positions stay unmarked, and the message says
    // so.
    if (fertige.isEmpty())
        text += QStringLiteral("\n\nEs wurde keine Position als abgerechnet gekennzeichnet.");
    else
        text += QStringLiteral(
                    "\n\nDie Dateien dieser Händler wurden gespeichert, ihre Positionen aber NICHT "
                    "als abgerechnet gekennzeichnet:\n") +
                fertige.join(QLatin1Char('\n'));
    fehler(this, QStringLiteral("Export"), text);
}

// ---- backup, restore, database switch, settings

void App::sicherung() {
    // The suggested name carries today's date, e.g. "Provisionen-Sicherung-2026-10-31.db".
    const QString vorschlag = QStringLiteral("Provisionen-Sicherung-%1.db")
                                  .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    const QString ziel =
        systemdialoge().datei_speichern(this, QStringLiteral("Datensicherung speichern"), vorschlag,
                                        QStringLiteral("Datenbank (*.db)"), QStringLiteral("db"));
    // An empty name is the save dialog cancelled.
    if (ziel.isEmpty()) return;
    try {
        db_->backup(qpfad(ziel));
    } catch (const std::exception& e) {
        fehler(this, QStringLiteral("Datensicherung"),
               QStringLiteral("Die Sicherung konnte nicht gespeichert werden:\n") + q(e.what()));
        return;
    }
    info(this, QStringLiteral("Datensicherung"), QStringLiteral("Sicherung gespeichert:\n") + ziel);
}

void App::wiederherstellen() {
    const QString quelle =
        systemdialoge().datei_oeffnen(this, QStringLiteral("Datensicherung einspielen"), QString(),
                                      QStringLiteral("Datenbank (*.db);;Alle Dateien (*.*)"));
    if (quelle.isEmpty()) return;
    // Taken before anything changes, since db_ is replaced below.
    const fs::path pfad = db_->path();
    const bool server = db_->ist_server();
    // Only for a local file can the chosen file be the open database itself; a server's address
    // names no file.
    if (!server && gleicher_pfad(qpfad(quelle), pfad)) {
        info(this, QStringLiteral("Datensicherung einspielen"),
             QStringLiteral("Diese Datei ist die geöffnete Datenbank selbst. Bitte eine "
                            "Sicherung wählen."));
        return;
    }
    // A file that cannot be taken in is refused before anything is asked or copied.
    try {
        // The backup is checked before the question, so a bad file is never offered for restore.
        db_->sicherung_pruefen(qpfad(quelle));
    } catch (const std::exception& e) {
        fehler(this, QStringLiteral("Datensicherung"), q(e.what()));
        return;
    }
    const QString ersetzt =
        server ? QStringLiteral(
                     "Die Daten in der Serverdatenbank „%1“ werden durch die Sicherung "
                     "ERSETZT – auch für alle anderen PCs, die mit ihr arbeiten.\n"
                     "Vorher wird automatisch eine Kopie (*.vor-wiederherstellung.db) "
                     "im Datenordner angelegt.\n\n")
                     .arg(pfad_text(pfad))
               : QStringLiteral(
                     "Die aktuelle Datenbank wird durch die Sicherung ERSETZT.\nVorher "
                     "wird automatisch eine Kopie (*.vor-wiederherstellung.db) "
                     "angelegt.\n\n");
    // "Nein" is the default, and declining leaves everything as it was.
    if (!frage(this, QStringLiteral("Datensicherung einspielen"),
               ersetzt + QStringLiteral("Fortfahren?"), QStringLiteral("Ja"),
               QStringLiteral("Nein"), false))
        return;

    // Each restore leaves its own safety copy; without one nothing is replaced.
    fs::path kopie;
    try {
        kopie = db_->sicherheitskopie();
    } catch (const std::exception& e) {
        fehler(this, QStringLiteral("Datensicherung"),
               QStringLiteral("Die Kopie der aktuellen Datenbank konnte nicht angelegt werden:\n%1"
                              "\n\nDie Sicherung wurde nicht eingespielt.")
                   .arg(q(e.what())));
        return;
    }
    // A server restores over its connection; the local steps below, which close and replace a
    // file, do not apply.
    if (server) {
        _server_einspielen(qpfad(quelle), kopie);
        return;
    }
    // The open database is closed before its file is overwritten.
    db_->close();
    std::optional<std::string> ungueltig;
    try {
        // A failed restore is kept and reported only after a database is open again.
        Datenbank::restore(qpfad(quelle), pfad);
    } catch (const std::exception& e) {
        ungueltig = e.what();
    }

    // The program always goes on with a usable database: the file at its place, else the safety
    // copy put back there, else the safety copy itself.
    QString nachricht;
    // Tries in turn the file at its place, the safety copy copied back there, then the safety copy
    // opened directly; each failure adds to the message.
    try {
        db_ = std::make_unique<Datenbank>(pfad);
    } catch (const std::exception& e) {
        nachricht = QStringLiteral("Die Datenbank „%1“ ließ sich danach nicht öffnen:\n%2\n\n")
                        .arg(pfad_text(pfad), q(e.what()));
        try {
            Datenbank::restore(kopie, pfad);
            db_ = std::make_unique<Datenbank>(pfad);
            nachricht += QStringLiteral(
                             "Der vorherige Stand wurde aus der Kopie „%1“ "
                             "zurückgeholt.")
                             .arg(pfad_text(kopie));
        } catch (const std::exception&) {
            db_ = std::make_unique<Datenbank>(kopie);
            nachricht += QStringLiteral("Kelvaro arbeitet jetzt mit der Kopie „%1“ weiter.")
                             .arg(pfad_text(kopie));
        }
    }
    // The view starts over on all dealers of the most recently changed settlement in the database
    // now open.
    ansicht_ = ALLE;
    oeffnen(zuletzt_geaendert(*db_));
    // A reopening problem is shown before a restore error; only when both are absent is the
    // success with the copy's path shown.
    if (!nachricht.isEmpty())
        fehler(this, QStringLiteral("Datensicherung"), nachricht);
    else if (ungueltig)
        fehler(this, QStringLiteral("Datensicherung"),
               QStringLiteral("Die Sicherung wurde nicht eingespielt:\n") + q(*ungueltig));
    else
        _eingespielt(kopie);
    // Dealers whose names now count as equal are warned about after every restore.
    _namensgleiche_melden();
}

// Names the safety copy so that the former state can be found.
void App::_eingespielt(const fs::path& kopie) {
    info(this, QStringLiteral("Datensicherung"),
         QStringLiteral("Die Sicherung wurde eingespielt.\n\nDer vorherige Stand liegt in:\n%1")
             .arg(pfad_text(kopie)));
}

void App::_server_einspielen(const fs::path& quelle, const fs::path& kopie) {
    // The server replaces its data in one transaction: a backup it cannot take leaves it as it
    // was, and the connection stays open.
    try {
        db_->einspielen(quelle);
    } catch (const std::exception& e) {
        fehler(this, QStringLiteral("Datensicherung"),
               QStringLiteral("Die Sicherung wurde nicht eingespielt:\n%1\n\nDie Daten auf dem "
                              "Server sind unverändert.")
                   .arg(q(e.what())));
        return;
    }
    // After success the window reopens on the replaced data.
    ansicht_ = ALLE;
    oeffnen(zuletzt_geaendert(*db_));
    _eingespielt(kopie);
}

void App::db_wechseln(std::optional<fs::path> pfad) {
    // A relative path typed in the wizard or the settings would name another file as soon as the
    // program starts in another folder.
    // A server's address stays as typed.
    if (pfad && !ist_server_pfad(*pfad)) pfad = fs::absolute(*pfad);
    // Without a path the default database file in the program's folder is used.
    const fs::path ziel = pfad ? *pfad : config::app_dir() / config::DB_DATEI;
    // The new file opens first: when it cannot be opened the old one stays in use.
    auto neu = std::make_unique<Datenbank>(ziel);
    db_->close();
    db_ = std::move(neu);
    // The path as made absolute is stored; nullptr clears it, so the default file opens at the
    // next start.
    if (pfad)
        settings_["db_pfad"] = text::utf8_aus_pfad(*pfad);
    else
        settings_["db_pfad"] = nullptr;
    ansicht_ = ALLE;
    oeffnen(zuletzt_geaendert(*db_));
    // A save that fails leaves the change only in memory, and the message says so.
    try {
        config::save(settings_);
    } catch (const std::exception& e) {
        fehler(this, QStringLiteral("Einstellungen"),
               q(e.what()) + QStringLiteral("\n\nKelvaro arbeitet jetzt mit der Datenbank „%1“; "
                                            "beim nächsten Start öffnet es wieder die bisherige.")
                                 .arg(pfad_text(ziel)));
    }
    // The newly opened database is checked for dealers whose names count as the same.
    _namensgleiche_melden();
}

// Warns only when such dealers exist; the text names them and asks for one of them to be renamed.
void App::_namensgleiche_melden() {
    const auto gleich = db_->namensgleiche_haendler();
    if (gleich.empty()) return;
    warnung(this, QStringLiteral("Händlernamen"),
            q(namensgleiche_text(gleich)) +
                QStringLiteral(
                    "\n\nFrühere Kelvaro-Versionen hielten solche Namen auseinander; jetzt gelten "
                    "sie als derselbe Name. So lässt sich die Datenbank nicht auf einen "
                    "Datenbankserver kopieren oder dort als Sicherung einspielen.\n\nBitte einen "
                    "der Händler umbenennen (Händler > Händler verwalten)."));
}

void App::einstellungen() {
    // The dialog gets the current database path as text; nullopt means it was cancelled.
    const auto wahl = (new EinstellungenDialog(this, settings_, pfad_text(db_->path())))->zeigen();
    if (!wahl) return;
    const QString titel = QStringLiteral("Einstellungen");
    // The design in use now, compared below with the chosen one.
    const std::string laufend = DESIGN.toStdString();
    bool geaendert = false;
    // Writes a key only when the value differs from the stored one, or from the default sonst when
    // nothing is stored. Choosing "modern" with no stored design therefore stores nothing, and
    // unchanged settings cause no save.
    const auto setzen = [&](const char* key, const std::string& wert, std::string_view sonst) {
        if (config::lies_text(settings_, key).value_or(std::string(sonst)) == wert) return;
        settings_[key] = wert;
        geaendert = true;
    };
    setzen("design", wahl->design, "modern");
    setzen("absender_name", wahl->absender_name, "");
    setzen("absender_adresse", wahl->absender_adresse, "");
    setzen("absender_email", wahl->absender_email, "");
    // The standard text is not stored, so that a settings file without a text of its own keeps
    // following it.
    const bool standard =
        wahl->email_vorlage.empty() || wahl->email_vorlage == email::STANDARD_VORLAGE;
    // is_object guards the erase; the key goes only if it is there, and only then is anything
    // changed.
    if (standard && settings_.is_object() && settings_.contains("email_vorlage")) {
        settings_.erase("email_vorlage");
        geaendert = true;
    } else if (!standard) {
        setzen("email_vorlage", wahl->email_vorlage, "");
    }
    // The settings file is written only when some key changed.
    if (geaendert) {
        try {
            config::save(settings_);
        } catch (const std::exception& e) {
            fehler(this, titel, q(e.what()));
        }
    }
    // Compared with the design in use, not the stored one: switching back to the running design
    // gives no note.
    if (wahl->design != laufend)
        info(this, titel,
             QStringLiteral("Das neue Design wird beim nächsten Programmstart wirksam."));
    // An empty path leaves the database as it is.
    if (wahl->pfad.empty()) return;
    std::error_code ec;
    const fs::path gegeben = text::pfad_aus_utf8(wahl->pfad);
    const bool server = ist_server_pfad(gegeben);
    // A local path is made absolute, as db_wechseln does, so the comparison and the question below
    // see the path that will be stored.
    const fs::path pfad = server ? gegeben : fs::absolute(gegeben, ec);
    // Choosing the open database again does nothing.
    if (gleicher_pfad(pfad, db_->path())) return;
    // As at start: a file that is not there is created only when the user says so. A server's
    // database is never such a file.
    if (!server && !fs::exists(pfad, ec) &&
        !frage(this, QStringLiteral("Datenbank nicht gefunden"),
               QStringLiteral("Die Datenbank „%1“ gibt es nicht.\n\nSoll dort eine neue, leere "
                              "Datenbank angelegt werden?")
                   .arg(pfad_text(pfad)),
               QStringLiteral("Neu anlegen"), QStringLiteral("Abbrechen"), false))
        return;
    // db_wechseln throws when the new database cannot be opened; the old one stays open and the
    // error is shown.
    try {
        db_wechseln(pfad);
    } catch (const std::exception& e) {
        fehler(this, titel,
               QStringLiteral("Datenbank konnte nicht geöffnet werden:\n") + q(e.what()));
    }
}

// Shows the short guide in an information box 720 wide.
void App::hilfe() {
    // The guide is laid out in lines of its own: wide enough that none of them wraps.
    info(this, QStringLiteral("Kurzanleitung"), QString::fromUtf8(KURZANLEITUNG), 720);
}

}  // namespace kelvaro::gui

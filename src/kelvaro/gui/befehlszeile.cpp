#include <kelvaro/config.h>
#include <kelvaro/gui/befehlszeile.h>

namespace kelvaro::gui {

namespace {

Befehlszeile nur(Befehlszeile::Art art) {
    Befehlszeile b;
    b.art = art;
    return b;
}

Befehlszeile falsch(std::string meldung) {
    Befehlszeile b = nur(Befehlszeile::Art::fehler);
    b.fehler = std::move(meldung) + " (Hilfe: kelvaro --help)";
    return b;
}

bool ist_option(std::string_view argument) {
    return !argument.empty() && argument.front() == '-';
}

}  // namespace

Befehlszeile befehlszeile_lesen(const std::vector<std::string>& argumente) {
    Befehlszeile b;
    bool selbsttest = false;
    bool optionen = true;
    for (std::size_t i = 0; i < argumente.size(); ++i) {
        const std::string& a = argumente[i];
        if (optionen && ist_option(a)) {
            if (a == "--") {
                optionen = false;
            } else if (a == "--help" || a == "-h") {
                return nur(Befehlszeile::Art::hilfe);
            } else if (a == "--version") {
                return nur(Befehlszeile::Art::version);
            } else if (a == "--selbsttest") {
                if (selbsttest) return falsch("Kelvaro: --selbsttest steht zweimal im Aufruf.");
                selbsttest = true;
                if (i + 1 < argumente.size() && !ist_option(argumente[i + 1]))
                    b.ergebnisdatei = argumente[++i];
            } else {
                return falsch("Kelvaro: Unbekannte Option „" + a + "“.");
            }
        } else {
            b.dateien.push_back(a);
        }
    }
    if (!selbsttest) return b;
    // The self-test starts its own data folders; files to import would be silently dropped.
    if (!b.dateien.empty())
        return falsch("Kelvaro: --selbsttest nimmt keine Abrechnungsdateien („" +
                      b.dateien.front() + "“).");
    if (b.ergebnisdatei.empty()) b.ergebnisdatei = SELBSTTEST_STANDARD;
    b.art = Befehlszeile::Art::selbsttest;
    return b;
}

std::string versionstext() {
    return std::string(APP_NAME) + " " + std::string(VERSION) + "\n";
}

std::string hilfetext() {
    return "Aufruf: kelvaro [DATEI …]\n"
           "        kelvaro --selbsttest [DATEI]\n"
           "        kelvaro --help | --version\n"
           "\n"
           "Kelvaro rechnet die Provisionen der Netzbetreiber mit den Unterhändlern ab.\n"
           "\n"
           "  DATEI …                Provisionslisten (CSV, XLSX, XLSM, XLS), die nach dem Start\n"
           "                         importiert werden\n"
           "  --selbsttest [DATEI]   prüft das Programm mit seinen echten Fenstern, schreibt „OK“\n"
           "                         oder die gefundenen Fehler in DATEI (sonst selbsttest.txt)\n"
           "                         und legt die exportierte Abrechnung daneben in den Ordner\n"
           "                         NAME-export (NAME: DATEI ohne Endung)\n"
           "  -h, --help             zeigt diese Hilfe\n"
           "  --version              zeigt die Version\n"
           "  --                     alles Folgende sind Dateinamen (auch wenn sie mit - "
           "beginnen)\n"
           "\n"
           "Datenordner (Datenbank provisionen.db, Einstellungen einstellungen.json):\n"
           "  $KELVARO_HOME, wenn gesetzt; sonst ~/.config/Kelvaro\n"
           "  (unter Windows %APPDATA%\\Kelvaro)\n";
}

}  // namespace kelvaro::gui

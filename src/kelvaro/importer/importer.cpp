#include <kelvaro/importer.h>
#include <kelvaro/importer/blatt.h>
#include <kelvaro/importer/datei_lesen.h>
#include <kelvaro/importer/formate.h>
#include <kelvaro/pruefsumme.h>
#include <kelvaro/text.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <fstream>
#include <future>
#include <memory>
#include <set>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kelvaro {

const std::map<std::string, std::string, std::less<>> ANBIETER{{"freenet", "freenet"},
                                                               {"vodafone", "Vodafone"}};

std::string_view anbieter_name(std::string_view schluessel) {
    const auto it = ANBIETER.find(schluessel);
    return it == ANBIETER.end() ? schluessel : std::string_view(it->second);
}

std::string format_name(std::string_view format) {
    std::string name;
    for (std::size_t von = 0;;) {
        const std::size_t bis = std::min(format.find('+', von), format.size());
        name += anbieter_name(format.substr(von, bis - von));
        if (bis == format.size()) return name;
        name += '+';
        von = bis + 1;
    }
}

std::string_view roh_json(const Position& p) {
    return p.roh;
}

void speicher_fuer_importe_behalten() {
#if defined(__GLIBC__)
    // Blocks up to 32 MiB (the most the C library allows here) come from the heap instead of
    // mappings of their own, and the heap keeps up to 128 MiB free before it shrinks.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
}

namespace {

// The texts of a position, and its other fields: a field added to Position belongs in one of the
// two, or the size check below fails.
constexpr Feldtext Position::*POSITION_TEXTE[] = {
    &Position::anbieter,    &Position::zeitraum,  &Position::provisionsart,
    &Position::kennung,     &Position::rufnummer, &Position::imei,
    &Position::geraet,      &Position::vorname,   &Position::name,
    &Position::tarif,       &Position::netz,      &Position::dienst,
    &Position::aktionscode, &Position::quelle,    &Position::roh};
struct PositionOhneTexte {
    std::optional<Datum> datum;
    Cent betrag_cent;
};
static_assert(sizeof(Position) ==
              std::size(POSITION_TEXTE) * sizeof(Feldtext) + sizeof(PositionOhneTexte));

}  // namespace

Positionen::Positionen(const Positionen& o) {
    liste_.reserve(o.liste_.size());
    for (const Position& p : o.liste_) {
        Position& kopie = liste_.emplace_back();
        for (auto feld : POSITION_TEXTE) kopie.*feld = texte_.behalten(p.*feld);
        kopie.datum = p.datum;
        kopie.betrag_cent = p.betrag_cent;
    }
}

void Positionen::anhaengen(Positionen&& andere) {
    if (liste_.empty())
        liste_.swap(andere.liste_);
    else
        std::move(andere.liste_.begin(), andere.liste_.end(), std::back_inserter(liste_));
    andere.liste_.clear();
    texte_.uebernehmen(std::move(andere.texte_));
}

namespace importer {

// The SHA-256 of a file as 64 lower-case hex digits, read in pieces of 64 KiB; nothing once
// `abbrechen` is set.
std::string _sha256(const std::filesystem::path& pfad, const std::atomic<bool>& abbrechen) {
    std::ifstream datei(pfad, std::ios::binary);
    if (!datei) datei_pruefen(pfad);  // throws with the reason
    Pruefsumme sha256(Pruefsumme::Verfahren::sha256);
    std::vector<char> puffer(65536);
    while (datei) {
        if (abbrechen) return {};
        datei.read(puffer.data(), static_cast<std::streamsize>(puffer.size()));
        if (datei.gcount() > 0)
            sha256.hinzu(puffer.data(), static_cast<std::size_t>(datei.gcount()));
    }
    if (datei.bad()) throw ImportFehler("„" + datei_name(pfad) + "“ kann nicht gelesen werden.");
    return sha256.hex();
}

namespace {

struct GefundenesBlatt {
    std::string name;
    std::string format;
    Positionen positionen;
    std::vector<std::uint64_t> uebersprungen;  // rows with content but no amount
};

// Receives a file's sheets from a reader and reads each sheet's table as its rows arrive.
// An error while reading a row (a bad amount) stops the whole file; it is kept here and raised
// once the reader has returned, so that it never has to travel through a reader's library.
class DateiLeser final : public ZeilenEmpfaenger {
  public:
    explicit DateiLeser(std::string datei) : datei_(std::move(datei)) {}

    void blatt(const std::string& name) override {
        abschliessen();
        if (!erstes_) erstes_ = name;
        leser_.emplace(datei_, name);
        name_ = name;
    }

    bool zeile(std::uint64_t nummer, Zeile& zeile) override {
        if (fehler_ || !leser_) return false;
        try {
            return leser_->zeile(nummer, zeile);
        } catch (...) {
            fehler_ = std::current_exception();
            return false;
        }
    }

    void zeilen_erwartet(std::uint64_t anzahl) override {
        if (leser_) leser_->zeilen_erwartet(anzahl);
    }

    std::vector<GefundenesBlatt> ende() {
        abschliessen();
        if (fehler_) std::rethrow_exception(fehler_);
        return std::move(gefunden_);
    }

    const std::string& erstes_blatt() const { return *erstes_; }

  private:
    void abschliessen() {
        if (!leser_) return;
        std::vector<std::uint64_t> uebersprungen = leser_->uebersprungen();
        auto ergebnis = std::move(*leser_).ergebnis();
        leser_.reset();
        if (ergebnis && !ergebnis->positionen.empty())
            gefunden_.push_back({name_, std::string(ergebnis->format->key()),
                                 std::move(ergebnis->positionen), std::move(uebersprungen)});
    }

    std::string datei_;
    std::optional<std::string> erstes_;
    std::string name_;
    std::optional<TabellenLeser> leser_;
    std::vector<GefundenesBlatt> gefunden_;
    std::exception_ptr fehler_;
};

// The warning for rows skipped without an amount: "Zeile 17 ohne Betrag übersprungen", with
// many rows the first five and how many more.
std::string uebersprungen_text(const std::vector<std::uint64_t>& zeilen, const std::string& blatt) {
    constexpr std::size_t GENANNT = 5;
    std::string out = blatt.empty() ? std::string() : "Blatt „" + blatt + "“: ";
    out += zeilen.size() == 1 ? "Zeile " : "Zeilen ";
    for (std::size_t i = 0; i < zeilen.size() && i < GENANNT; ++i)
        out += (i == 0 ? "" : ", ") + std::to_string(zeilen[i]);
    if (zeilen.size() > GENANNT)
        out += " und " + std::to_string(zeilen.size() - GENANNT) + " weitere";
    return out + " ohne Betrag übersprungen";
}

std::string endung(const std::filesystem::path& pfad) {
    std::string name = datei_name(pfad);
    auto punkt = name.rfind('.');
    // A leading dot starts a hidden name, a trailing dot ends one: neither makes an extension.
    if (punkt == std::string::npos || punkt == 0 || punkt + 1 == name.size()) return {};
    return text::klein(name.substr(punkt));
}

std::string verbinden(const std::vector<std::string>& teile, std::string_view trenner) {
    std::string out;
    for (std::size_t i = 0; i < teile.size(); ++i) {
        if (i > 0) out += trenner;
        out += teile[i];
    }
    return out;
}

}  // namespace

}  // namespace importer

ImportErgebnis lies_datei(const std::filesystem::path& pfad) {
    using namespace importer;
    std::string datei = datei_name(pfad);
    std::string ext = endung(pfad);

    void (*lesen)(const std::filesystem::path&, ZeilenEmpfaenger&) = nullptr;
    if (ext == ".csv" || ext == ".txt")
        lesen = lies_csv;
    else if (ext == ".xlsx" || ext == ".xlsm")
        lesen = lies_xlsx;
    else if (ext == ".xls")
        lesen = lies_xls;
    else
        throw ImportFehler("Dateityp " + (ext.empty() ? std::string("(ohne Endung)") : ext) +
                           " wird nicht unterstützt.");
    // The file's digest is taken on a second thread while the file is read; a file that cannot
    // be read ends it early (a huge file refused as too large is not read through).
    std::atomic<bool> abbrechen = false;
    auto sha256 =
        std::async(std::launch::async, [&pfad, &abbrechen] { return _sha256(pfad, abbrechen); });
    struct Abbrechen {
        std::atomic<bool>& flag;
        ~Abbrechen() { flag = true; }
    } beim_verlassen{abbrechen};
    DateiLeser leser(datei);
    lesen(pfad, leser);
    auto gefunden = leser.ende();

    if (gefunden.empty())
        throw ImportFehler(
            "In „" + datei +
            "“ wurde keine bekannte Provisionsliste gefunden.\nErwartet wird eine "
            "freenet-Abrechnung (Spalten Verguetungsart/Unterhaendler/Betrag) oder eine "
            "Vodafone/Euronics-Abrechnung (Spalten Anschaltdatum/Artikelbezeichnung/Vo-Nr).");

    ImportErgebnis erg;
    erg.datei = datei;

    // A Vodafone clearing workbook repeats its first sheet's positions on one sheet per run:
    // only the first sheet counts then, for the whole workbook.
    bool vodafone = std::any_of(gefunden.begin(), gefunden.end(),
                                [](const auto& b) { return b.format == VODAFONE; });
    if (vodafone) {
        const std::string& erstes = leser.erstes_blatt();
        std::vector<std::string> ignoriert;
        std::erase_if(gefunden, [&](const GefundenesBlatt& b) {
            if (b.name == erstes) return false;
            ignoriert.push_back(b.name);
            return true;
        });
        if (gefunden.empty())
            throw ImportFehler("Auf der ersten Seite von „" + datei +
                               "“ wurde keine Vodafone-Abrechnung gefunden.");
        if (!ignoriert.empty())
            erg.warnungen.push_back("Nur die erste Seite „" + erstes +
                                    "“ übernommen, ignoriert: " + verbinden(ignoriert, ", "));
    }

    // A row that held something but no amount is named, so that it can be checked in the file.
    for (const auto& b : gefunden)
        if (!b.uebersprungen.empty())
            erg.warnungen.push_back(
                uebersprungen_text(b.uebersprungen, gefunden.size() > 1 ? b.name : std::string()));

    std::set<std::string> formate;
    for (auto& b : gefunden) {
        formate.insert(b.format);
        erg.positionen.anhaengen(std::move(b.positionen));
    }
    erg.format = verbinden({formate.begin(), formate.end()}, "+");

    auto ohne = std::count_if(erg.positionen.begin(), erg.positionen.end(),
                              [](const Position& p) { return p.kennung.empty(); });
    if (ohne > 0)
        erg.warnungen.push_back(std::to_string(ohne) +
                                " Position(en) ohne Unterhändler-/VO-Nummer.");

    erg.sha256 = sha256.get();
    return erg;
}

}  // namespace kelvaro

// Shared body of the fuzz targets for the file readers: the input is written to a temporary file
// and read twice, by the reader with a receiver that discards the rows (every row of every
// sheet), and by lies_datei (the statement tables found in it, their positions and raw rows).
// A refusal of the import's own kinds (ImportFehler, UngueltigerWert) is an acceptable outcome;
// any other exception is a fault and ends the run. Every position read must carry a raw row that
// is a JSON object, and the fingerprints of the lines must compute.
#pragma once

#include <kelvaro/db.h>
#include <kelvaro/fehler.h>
#include <kelvaro/importer.h>
#include <kelvaro/importer/blatt.h>

#include <nlohmann/json.hpp>

#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

namespace kelvaro::fuzz {

class Verwerfen : public importer::ZeilenEmpfaenger {
  public:
    void blatt(const std::string&) override {}
    bool zeile(std::uint64_t, importer::Zeile&) override { return true; }
};

using Leser = void (*)(const std::filesystem::path&, importer::ZeilenEmpfaenger&);

[[noreturn]] inline void fehler(const char* was) {
    std::fprintf(stderr, "%s\n", was);
    std::abort();
}

// Runs f; the import's own refusals are clean outcomes, anything else a fault.
template <class F>
void sauber(F&& f) {
    try {
        f();
    } catch (const ImportFehler&) {
    } catch (const UngueltigerWert&) {
    }
}

// What every read statement promises: raw rows that are JSON objects, and fingerprints.
inline void pruefen(const ImportErgebnis& erg) {
    for (const auto& p : erg.positionen) {
        auto roh = nlohmann::ordered_json::parse(roh_json(p), nullptr, false);
        if (roh.is_discarded() || !roh.is_object()) fehler("Rohzeile ist kein JSON-Objekt");
    }
    if (fingerabdruecke(erg.positionen).size() != erg.positionen.size())
        fehler("Fingerabdrücke fehlen");
}

// Reads the file with the reader alone and with lies_datei.
inline int lesen(const std::filesystem::path& pfad, Leser lies) {
    Verwerfen empfaenger;
    sauber([&] { lies(pfad, empfaenger); });
    sauber([&] { pruefen(lies_datei(pfad)); });
    return 0;
}

// The temporary file this process fuzzes through.
inline std::filesystem::path fuzz_pfad(const char* endung) {
    return std::filesystem::temp_directory_path() /
           ("kelvaro-fuzz-" + std::to_string(getpid()) + endung);
}

inline int datei_lesen(const std::uint8_t* daten, std::size_t groesse, const char* endung,
                       Leser lies) {
    const std::filesystem::path pfad = fuzz_pfad(endung);
    {
        std::ofstream aus(pfad, std::ios::binary | std::ios::trunc);
        aus.write(reinterpret_cast<const char*>(daten), static_cast<std::streamsize>(groesse));
    }
    return lesen(pfad, lies);
}

}  // namespace kelvaro::fuzz

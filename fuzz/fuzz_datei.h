// Shared body of the fuzz targets for the file readers: the input is written to a temporary file
// and read twice, by the reader with a receiver that discards the rows (every row of every
// sheet), and by lies_datei (the statement tables found in it, their positions and raw rows);
// a clean error is an acceptable outcome.
#pragma once

#include <kelvaro/importer.h>
#include <kelvaro/importer/blatt.h>

#include <unistd.h>
#include <cstddef>
#include <cstdint>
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

// Reads the file; a clean error is an acceptable outcome.
inline int lesen(const std::filesystem::path& pfad, Leser lies) {
    Verwerfen empfaenger;
    try {
        lies(pfad, empfaenger);
    } catch (const std::exception&) {
    }
    try {
        lies_datei(pfad);
    } catch (const std::exception&) {
    }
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

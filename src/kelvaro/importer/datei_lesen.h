// Reading a statement file from disk with German messages for the user: the whole content of a
// file, or the error that names the file and says why it cannot be read. Private to the importer.
#pragma once

#include <filesystem>
#include <string>

namespace kelvaro::importer {

// The whole content of the file. Throws ImportFehler "„{datei}“ kann nicht gelesen werden: …"
// when the file is missing, a folder, locked or unreadable.
std::string datei_inhalt(const std::filesystem::path& pfad);

// Throws ImportFehler "„{datei}“ kann nicht gelesen werden: {grund}" if the file cannot be opened
// for reading; returns normally otherwise. For readers that hand the path to a library.
void datei_pruefen(const std::filesystem::path& pfad);

// The file name (without folder) as it appears in messages.
std::string datei_name(const std::filesystem::path& pfad);

}  // namespace kelvaro::importer

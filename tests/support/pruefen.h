// Shared test helpers: checking an error's kind and German message together, a temporary folder,
// a file's bytes, and environment variables set for the length of one test.
#pragma once

#include <kelvaro/text.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

// Expects `anweisung` to throw `Art` whose what() is exactly `text`.
#define EXPECT_THROW_MSG(anweisung, Art, text)                                          \
    do {                                                                                \
        try {                                                                           \
            anweisung;                                                                  \
            ADD_FAILURE() << "keine Ausnahme von: " #anweisung;                         \
        } catch (const Art& fehler_) {                                                  \
            EXPECT_EQ(std::string(fehler_.what()), std::string(text)) << #anweisung;    \
        } catch (const std::exception& fehler_) {                                       \
            ADD_FAILURE() << "falsche Ausnahme von " #anweisung ": " << fehler_.what(); \
        }                                                                               \
    } while (false)

namespace kelvaro::test {

// A fresh folder below the system's temporary folder, removed again at the end of the test.
class TempOrdner {
  public:
    TempOrdner() {
        std::random_device zufall;
        pfad_ = std::filesystem::temp_directory_path() /
                ("kelvaro-test-" + std::to_string(zufall()) + std::to_string(zufall()));
        std::filesystem::create_directories(pfad_);
    }
    ~TempOrdner() {
        std::error_code ec;
        std::filesystem::remove_all(pfad_, ec);
    }
    TempOrdner(const TempOrdner&) = delete;
    TempOrdner& operator=(const TempOrdner&) = delete;
    const std::filesystem::path& pfad() const { return pfad_; }

  private:
    std::filesystem::path pfad_;
};

// The bytes of a file; empty when it cannot be read.
inline std::string datei_inhalt(const std::filesystem::path& pfad) {
    std::ifstream ein(pfad, std::ios::binary);
    return {std::istreambuf_iterator<char>(ein), std::istreambuf_iterator<char>()};
}

// Sets an environment variable (UTF-8, or a path) for the lifetime of the object and restores it
// afterwards; an empty value removes it. Through the program's own helpers, so that on Windows
// the value travels as UTF-16 like the program reads it.
class Umgebung {
  public:
    Umgebung(std::string name, const char* wert) : name_(std::move(name)) {
        alt_ = text::umgebung(name_.c_str());
        text::umgebung_setzen(name_.c_str(), wert ? wert : "");
    }
    Umgebung(std::string name, const std::filesystem::path& wert)
        : Umgebung(std::move(name), text::utf8_aus_pfad(wert).c_str()) {}
    ~Umgebung() { text::umgebung_setzen(name_.c_str(), alt_); }
    Umgebung(const Umgebung&) = delete;
    Umgebung& operator=(const Umgebung&) = delete;

  private:
    std::string name_;
    std::string alt_;
};

}  // namespace kelvaro::test

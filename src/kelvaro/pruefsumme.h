// SHA-1 and SHA-256 digests as lower-case hex digits, for the fingerprints of files and lines.
// OpenSSL's libcrypto computes them; on Windows the system's own cryptography (CNG, bcrypt.dll)
// does, so that the Windows build needs no OpenSSL.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace kelvaro {

class Pruefsumme {
  public:
    enum class Verfahren { sha1, sha256 };

    // Throws std::runtime_error ("SHA-1 steht nicht zur Verfügung.") when the system lacks it.
    explicit Pruefsumme(Verfahren verfahren);
    ~Pruefsumme();
    Pruefsumme(const Pruefsumme&) = delete;
    Pruefsumme& operator=(const Pruefsumme&) = delete;

    void hinzu(const void* daten, std::size_t laenge);
    void hinzu(std::string_view daten) { hinzu(daten.data(), daten.size()); }

    // The digest of everything added since the start or the last call; then starts afresh, so
    // one object serves many short texts.
    std::string hex();

  private:
    struct Zustand;
    std::unique_ptr<Zustand> z_;
};

}  // namespace kelvaro

/*
 * Computes SHA-1 or SHA-256 digests through one of two back ends chosen at compile time: Windows
 * CNG or OpenSSL's EVP interface. In both, the constructor acquires the algorithm once, and
 * Zustand holds it together with the running digest. hinzu and hex first call beginnen, which
 * starts a digest only when none is running. hex then ends that digest, so the next hinzu or hex
 * starts afresh. Every library failure surfaces as the same runtime_error built by fehlt.
 */
#include <kelvaro/pruefsumme.h>
#include <kelvaro/text.h>

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>

#include <bcrypt.h>

#include <vector>
#else
#include <openssl/evp.h>
#endif

namespace kelvaro {

namespace {

// Any value other than sha1 is named SHA-256 in the message.
std::runtime_error fehlt(Pruefsumme::Verfahren v) {
    return std::runtime_error(std::string(v == Pruefsumme::Verfahren::sha1 ? "SHA-1" : "SHA-256") +
                              " steht nicht zur Verfügung.");
}

}  // namespace

#ifdef _WIN32

// The algorithm is opened once (that is the costly part); a hash object lives for one digest.
struct Pruefsumme::Zustand {
    Verfahren verfahren;
    BCRYPT_ALG_HANDLE algorithmus = nullptr;
    // Null while no digest is running; beginnen creates it, and hex or the destructor destroys it.
    BCRYPT_HASH_HANDLE hash = nullptr;
    ULONG laenge = 0;

    void beginnen() {
        if (!hash &&
            !BCRYPT_SUCCESS(BCryptCreateHash(algorithmus, &hash, nullptr, 0, nullptr, 0, 0)))
            throw fehlt(verfahren);
    }
};

Pruefsumme::Pruefsumme(Verfahren verfahren) : z_(std::make_unique<Zustand>()) {
    z_->verfahren = verfahren;
    const wchar_t* name =
        verfahren == Verfahren::sha1 ? BCRYPT_SHA1_ALGORITHM : BCRYPT_SHA256_ALGORITHM;
    ULONG gelesen = 0;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&z_->algorithmus, name, nullptr, 0)) ||
        !BCRYPT_SUCCESS(BCryptGetProperty(z_->algorithmus, BCRYPT_HASH_LENGTH,
                                          reinterpret_cast<PUCHAR>(&z_->laenge), sizeof z_->laenge,
                                          &gelesen, 0))) {
        // The constructor throws here, so the destructor will not run: the provider is closed by
        // hand, while z_, as a finished member, still frees Zustand.
        if (z_->algorithmus) BCryptCloseAlgorithmProvider(z_->algorithmus, 0);
        throw fehlt(verfahren);
    }
}

Pruefsumme::~Pruefsumme() {
    // A digest begun by hinzu but never finished by hex is still open here.
    if (z_->hash) BCryptDestroyHash(z_->hash);
    BCryptCloseAlgorithmProvider(z_->algorithmus, 0);
}

void Pruefsumme::hinzu(const void* daten, std::size_t laenge) {
    z_->beginnen();
    auto* p = static_cast<const unsigned char*>(daten);
    while (laenge > 0) {  // BCryptHashData takes at most 4 GiB at a time
        // Pieces of at most 2^30 bytes fit the ULONG count; 2^31 + 5 bytes go in as 2^30, 2^30 and
        // 5.
        ULONG stueck = laenge > 0x40000000 ? 0x40000000 : static_cast<ULONG>(laenge);
        if (!BCRYPT_SUCCESS(BCryptHashData(z_->hash, const_cast<PUCHAR>(p), stueck, 0)))
            throw fehlt(z_->verfahren);
        p += stueck;
        laenge -= stueck;
    }
}

std::string Pruefsumme::hex() {
    // Ensures a hash object exists, so hex with nothing added still yields the digest of empty
    // input.
    z_->beginnen();
    std::vector<unsigned char> digest(z_->laenge);
    NTSTATUS status = BCryptFinishHash(z_->hash, digest.data(), z_->laenge, 0);
    BCryptDestroyHash(z_->hash);
    // Reset before the status check, so the next call creates a fresh object even after a failed
    // finish.
    z_->hash = nullptr;
    if (!BCRYPT_SUCCESS(status)) throw fehlt(z_->verfahren);
    return text::hex(digest.data(), digest.size());
}

#else

// The digest is looked up once and its context reused.
struct Pruefsumme::Zustand {
    Verfahren verfahren;
    EVP_MD* md = nullptr;
    EVP_MD_CTX* ctx = nullptr;
    bool begonnen = false;

    void beginnen() {
        if (begonnen) return;
        if (EVP_DigestInit_ex2(ctx, md, nullptr) != 1) throw fehlt(verfahren);
        begonnen = true;
    }
};

Pruefsumme::Pruefsumme(Verfahren verfahren) : z_(std::make_unique<Zustand>()) {
    z_->verfahren = verfahren;
    z_->md = EVP_MD_fetch(nullptr, verfahren == Verfahren::sha1 ? "SHA1" : "SHA256", nullptr);
    z_->ctx = EVP_MD_CTX_new();
    if (!z_->md || !z_->ctx) {
        EVP_MD_CTX_free(z_->ctx);
        EVP_MD_free(z_->md);
        throw fehlt(verfahren);
    }
}

Pruefsumme::~Pruefsumme() {
    EVP_MD_CTX_free(z_->ctx);
    EVP_MD_free(z_->md);
}

void Pruefsumme::hinzu(const void* daten, std::size_t laenge) {
    z_->beginnen();
    if (EVP_DigestUpdate(z_->ctx, daten, laenge) != 1) throw fehlt(z_->verfahren);
}

std::string Pruefsumme::hex() {
    z_->beginnen();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int laenge = 0;
    // Cleared before finishing, so even a failed EVP_DigestFinal_ex leaves the next call to
    // initialise the context again.
    z_->begonnen = false;
    if (EVP_DigestFinal_ex(z_->ctx, digest, &laenge) != 1) throw fehlt(z_->verfahren);
    return text::hex(digest, laenge);
}

#endif

}  // namespace kelvaro

// The texts of statement positions. A statement has tens of thousands of lines with a dozen texts
// each: the importer keeps them together in one TextLager per file read, and every position's
// fields look into it instead of holding a string of their own.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro {

// The text of one field: either a copy of its own, or a view of text that is kept elsewhere for
// at least as long as the field (a TextLager, a literal). Text assigned from a string is always
// copied, and so is the text of a field copied: only `geliehen` makes a view, and only moving a
// field keeps it. Reads like a std::string_view.
class Feldtext {
  public:
    constexpr Feldtext() noexcept = default;
    explicit Feldtext(std::string_view s) { kopieren(s); }
    Feldtext(const Feldtext& o) { kopieren(o.sicht()); }
    Feldtext(Feldtext&& o) noexcept : p_(o.p_), n_(o.n_), eigen_(o.eigen_) { o.loesen(); }
    Feldtext& operator=(const Feldtext& o) {
        if (this != &o) *this = Feldtext(o);
        return *this;
    }
    Feldtext& operator=(Feldtext&& o) noexcept {
        if (this != &o) {
            freigeben();
            p_ = o.p_;
            n_ = o.n_;
            eigen_ = o.eigen_;
            o.loesen();
        }
        return *this;
    }
    Feldtext& operator=(std::string_view s) { return *this = Feldtext(s); }
    ~Feldtext() { freigeben(); }

    // A view of `s`, which must outlive this field and every field it is moved to.
    static Feldtext geliehen(std::string_view s) {
        Feldtext t;
        t.p_ = s.data();
        t.n_ = laenge(s);
        return t;
    }

    constexpr std::string_view sicht() const noexcept { return {p_, n_}; }
    constexpr operator std::string_view() const noexcept { return sicht(); }
    std::string str() const { return std::string(sicht()); }
    constexpr const char* data() const noexcept { return p_; }
    constexpr std::size_t size() const noexcept { return n_; }
    constexpr bool empty() const noexcept { return n_ == 0; }

    friend bool operator==(const Feldtext& a, const Feldtext& b) noexcept {
        return a.sicht() == b.sicht();
    }
    friend bool operator==(const Feldtext& a, std::string_view b) noexcept {
        return a.sicht() == b;
    }
    friend std::strong_ordering operator<=>(const Feldtext& a, const Feldtext& b) noexcept {
        return a.sicht() <=> b.sicht();
    }
    friend std::strong_ordering operator<=>(const Feldtext& a, std::string_view b) noexcept {
        return a.sicht() <=> b;
    }

  private:
    // The length as kept: four bytes, as a field holds far less than 4 GiB.
    static std::uint32_t laenge(std::string_view s) {
        if (s.size() > UINT32_MAX) throw std::length_error("Feldtext zu lang");
        return static_cast<std::uint32_t>(s.size());
    }
    void kopieren(std::string_view s) {
        if (s.empty()) {
            loesen();
            return;
        }
        const std::uint32_t n = laenge(s);
        char* kopie = new char[n];
        s.copy(kopie, n);
        p_ = kopie;
        n_ = n;
        eigen_ = true;
    }
    void freigeben() noexcept {
        if (eigen_) delete[] p_;
    }
    void loesen() noexcept {
        p_ = "";
        n_ = 0;
        eigen_ = false;
    }

    const char* p_ = "";
    std::uint32_t n_ = 0;
    bool eigen_ = false;
};

// Text kept in blocks that never move: a place handed out stays valid while the store lives,
// also after the store itself is moved. Not copyable.
class TextLager {
  public:
    TextLager() = default;
    TextLager(TextLager&& o) noexcept
        : bloecke_(std::move(o.bloecke_)),
          naechster_(o.naechster_),
          frei_(o.frei_),
          rest_(o.rest_) {
        o.frei_ = nullptr;
        o.rest_ = 0;
    }
    TextLager& operator=(TextLager&& o) noexcept {
        if (this != &o) {
            bloecke_ = std::move(o.bloecke_);
            naechster_ = o.naechster_;
            frei_ = o.frei_;
            rest_ = o.rest_;
            o.frei_ = nullptr;
            o.rest_ = 0;
        }
        return *this;
    }
    TextLager(const TextLager&) = delete;
    TextLager& operator=(const TextLager&) = delete;

    // Room for n bytes, to be written by the caller.
    char* platz(std::size_t n) {
        if (n > rest_) neuer_block(n);
        char* p = frei_;
        frei_ += n;
        rest_ -= n;
        return p;
    }
    // A copy of `s` in the store, as a field that looks into it.
    Feldtext behalten(std::string_view s) {
        if (s.empty()) return {};
        char* p = platz(s.size());
        s.copy(p, s.size());
        return Feldtext::geliehen({p, s.size()});
    }
    // Takes the texts of `andere` into this store; their places stay where they are.
    void uebernehmen(TextLager&& andere);

  private:
    void neuer_block(std::size_t n);

    std::vector<std::unique_ptr<char[]>> bloecke_;
    std::size_t naechster_ = 64 * 1024;  // size of the next block
    char* frei_ = nullptr;
    std::size_t rest_ = 0;
};

// Asks for the not yet touched memory [p, p + n) in large pages where the system gives them on
// request (Linux): tens of megabytes of positions and their texts then cost a few hundred page
// faults instead of tens of thousands. Elsewhere, or when refused, nothing changes.
void grosse_seiten(void* p, std::size_t n);

}  // namespace kelvaro

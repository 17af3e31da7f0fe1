#include <kelvaro/feldtext.h>

#include <algorithm>
#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace kelvaro {

void TextLager::neuer_block(std::size_t n) {
    // Blocks grow from 64 KiB to 8 MiB: a small list costs little, a large one few blocks and
    // page faults. A text larger than the next block gets one of its own size.
    constexpr std::size_t GROESSTER = 8 << 20;
    std::size_t groesse = std::max(n, naechster_);
    bloecke_.push_back(std::make_unique_for_overwrite<char[]>(groesse));
    frei_ = bloecke_.back().get();
    grosse_seiten(frei_, groesse);
    rest_ = groesse;
    naechster_ = std::min(naechster_ * 2, GROESSTER);
}

void TextLager::uebernehmen(TextLager&& andere) {
    if (this == &andere) return;
    // This store goes on filling its own current block.
    std::move(andere.bloecke_.begin(), andere.bloecke_.end(), std::back_inserter(bloecke_));
    andere.bloecke_.clear();
    andere.frei_ = nullptr;
    andere.rest_ = 0;
}

void grosse_seiten([[maybe_unused]] void* p, [[maybe_unused]] std::size_t n) {
#ifdef __linux__
    constexpr std::uintptr_t seite = 2u << 20;
    auto anfang = (reinterpret_cast<std::uintptr_t>(p) + seite - 1) & ~(seite - 1);
    auto ende = (reinterpret_cast<std::uintptr_t>(p) + n) & ~(seite - 1);
    if (ende > anfang) madvise(reinterpret_cast<void*>(anfang), ende - anfang, MADV_HUGEPAGE);
#endif
}

}  // namespace kelvaro

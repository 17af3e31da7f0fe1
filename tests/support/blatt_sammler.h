// Collects what a statement reader delivers: the sheets in order with their numbered rows.
#pragma once

#include <kelvaro/importer/blatt.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvaro::test {

struct GelesenesBlatt {
    std::string name;
    std::vector<std::uint64_t> nummern;
    std::vector<importer::Zeile> zeilen;
};

class BlattSammler : public importer::ZeilenEmpfaenger {
  public:
    // With `stopp_nach`, every sheet is cut off after that many rows (zeile returns false).
    explicit BlattSammler(std::optional<std::size_t> stopp_nach = std::nullopt)
        : stopp_nach_(stopp_nach) {}

    void blatt(const std::string& name) override { blaetter.push_back({name, {}, {}}); }

    bool zeile(std::uint64_t nummer, importer::Zeile& zeile) override {
        auto& b = blaetter.back();
        b.nummern.push_back(nummer);
        b.zeilen.push_back(std::move(zeile));
        return !stopp_nach_ || b.zeilen.size() < *stopp_nach_;
    }

    std::vector<GelesenesBlatt> blaetter;

  private:
    std::optional<std::size_t> stopp_nach_;
};

}  // namespace kelvaro::test

// Settling positions, taking the mark off again, and closing and reopening a settlement.
#include <kelvaro/db/intern.h>

#include <nlohmann/json.hpp>

namespace kelvaro {

std::int64_t Datenbank::Impl::abrechnen(const Ids& pids, const std::string& wann) {
    auto& d = verbindung();
    IdMenge gewaehlt(pids.begin(), pids.end());
    Anweisung markieren(d, "UPDATE position SET abgerechnet = ?, abgerechnet_hid = ? WHERE id = ?");
    Anweisung merken(
        d,
        "INSERT INTO abgerechnet_fp (fp, wann, abrechnung) VALUES (?, ?, ?) ON CONFLICT (fp) DO "
        "UPDATE SET wann = excluded.wann, abrechnung = excluded.abrechnung");
    std::int64_t anzahl = 0;
    for (auto aid : _abrechnungen_von(pids)) {
        auto a = owner.abrechnung(aid);
        std::string titel = a ? a->titel : std::string();
        // The `doppelt` marks are those from before this call: two copies of one line in the
        // same settlement are both settled.
        for (const auto& p : owner.positionen(aid)) {
            if (!gewaehlt.count(p.id) || p.abgerechnet || p.doppelt || p.haendler_id <= 0) continue;
            markieren.reset();
            markieren.bind(1, wann);
            markieren.bind(2, p.haendler_id);
            markieren.bind(3, p.id);
            markieren.exec();
            if (p.fp) {
                merken.reset();
                merken.bind(1, *p.fp);
                merken.bind(2, wann);
                merken.bind(3, titel);
                merken.exec();
            }
            ++anzahl;
        }
    }
    return anzahl;
}

std::int64_t Datenbank::Impl::aufheben(const Ids& pids) {
    for (auto aid : _abrechnungen_von(pids)) _nicht_erledigt(aid);
    auto& d = verbindung();
    Anweisung q(d, "SELECT abgerechnet, fp FROM position WHERE id = ?");
    Anweisung frei(d,
                   "UPDATE position SET abgerechnet = NULL, abgerechnet_hid = NULL WHERE id = ?");
    nlohmann::json fps = nlohmann::json::array();
    std::int64_t anzahl = 0;
    for (auto pid : pids) {
        q.reset();
        q.bind(1, pid);
        if (!q.executeStep() || q.getColumn(0).isNull()) continue;
        if (auto fp = opt_text(q.getColumn(1))) fps.push_back(*fp);
        frei.reset();
        frei.bind(1, pid);
        frei.exec();
        ++anzahl;
    }
    // A fingerprint is forgotten only with its last settled position: another settled copy (the
    // same file imported twice) still stands for a paid line that must not be paid again. One
    // pass over the positions for all freed fingerprints, however many were freed.
    if (!fps.empty()) {
        Anweisung vergessen(
            d, "DELETE FROM abgerechnet_fp WHERE fp " + d.in_texten() +
                   " AND fp NOT IN (SELECT fp FROM position WHERE abgerechnet IS NOT NULL AND fp "
                   "IS NOT NULL)");
        vergessen.bind(1, fps.dump());
        vergessen.exec();
    }
    return anzahl;
}

std::int64_t Datenbank::abrechnen(const Ids& pids, std::optional<std::string> wann) {
    return sicher([&] {
        Schreiben t(impl_->verbindung());
        auto n = impl_->abrechnen(pids, wann.value_or(_now()));
        t.commit();
        return n;
    });
}

std::int64_t Datenbank::abrechnung_aufheben(const Ids& pids) {
    return sicher([&] {
        Schreiben t(impl_->verbindung());
        auto n = impl_->aufheben(pids);
        t.commit();
        return n;
    });
}

std::optional<std::string> Datenbank::erledigt(std::int64_t aid) {
    return sicher([&] {
        auto a = abrechnung(aid);
        return a ? a->erledigt : std::nullopt;
    });
}

std::int64_t Datenbank::erledigt_setzen(std::int64_t aid, bool erledigt, bool positionen_aufheben) {
    return sicher([&] {
        auto& d = impl_->verbindung();
        Schreiben t(d);
        std::string wann = _now();
        std::int64_t anzahl = 0;
        if (erledigt) anzahl = impl_->abrechnen(impl_->alle_positionen(aid), wann);
        Anweisung s(d, "UPDATE abrechnung SET erledigt = ?, geaendert = ? WHERE id = ?");
        if (erledigt)
            s.bind(1, wann);
        else
            s.bind(1);
        s.bind(2, wann);
        s.bind(3, aid);
        s.exec();
        if (!erledigt && positionen_aufheben) anzahl = impl_->aufheben(impl_->alle_positionen(aid));
        t.commit();
        return anzahl;
    });
}

}  // namespace kelvaro

// The payout calculation: the calculator, card counting, the one recomputation routine and the
// operations by which the user overrides amounts.
#include <kelvaro/db/intern.h>
#include <kelvaro/text.h>

#include <unordered_map>

namespace kelvaro {

namespace {

// Resets first, so one prepared statement can be reused across a loop. The parameters are bound in
// the order of BETRAG_SQL.
void betrag_speichern(Anweisung& s, std::int64_t pid, Cent betrag, std::optional<double> prozent,
                      std::int64_t manuell) {
    s.reset();
    s.bind(1, betrag);
    bind_opt(s, 2, prozent);
    s.bind(3, manuell);
    s.bind(4, pid);
    s.exec();
}

constexpr const char* BETRAG_SQL =
    "UPDATE position SET betrag = ?, prozent = ?, manuell = ? WHERE id = ?";

}  // namespace

// Loads every dealer that haendler_liste returns, together with that dealer's rules, once. Later
// changes to dealers or rules are not seen by this calculator.
Rechner::Rechner(Datenbank& db) : standard_(db.standard_staffel()) {
    for (auto& h : db.haendler_liste()) {
        auto regeln = db.regeln(h.id);
        haendler_.emplace(h.id, Eintrag{std::move(h), std::move(regeln)});
    }
}

std::pair<Cent, std::optional<double>> Rechner::rechne(const PositionZeile& p, std::int64_t hid,
                                                       const std::string& typ,
                                                       std::int64_t karten) const {
    auto it = hid > 0 ? haendler_.find(hid) : haendler_.end();
    // With no dealer, or with a dealer missing from the snapshot, the original amount is kept at
    // 100 percent.
    if (it == haendler_.end()) return {p.betrag_orig, 100.0};
    const auto& [h, regeln] = it->second;
    double prozent = h.standard_prozent;
    // A rule for the commission type wins over the airtime percentage and over the bonus scale. A
    // missing commission type is looked up as the empty string.
    if (auto r = regeln.find(p.provisionsart.value_or("")); r != regeln.end()) {
        prozent = r->second;
    } else if (typ == AIRTIME) {
        prozent = h.airtime_prozent;
    } else if (typ == JAHRESBONUS) {
        // An annual bonus is computed from the dealer's own scale, or from the standard one, using
        // the card count. It carries no percentage.
        return {bonus_betrag(h.staffel ? *h.staffel : standard_, karten, p.betrag_orig),
                std::nullopt};
    }
    return {apply_percent(p.betrag_orig, prozent), prozent};
}

std::pair<Cent, std::optional<double>> Rechner::rechne(const PositionZeile& p,
                                                       const KartenZahl& karten) const {
    // Cards are counted per pair of dealer and provider. A pair with no entry counts as 0 cards.
    auto k = karten.find({p.haendler_id, p.anbieter});
    return rechne(p, p.haendler_id, p.typ, k == karten.end() ? 0 : k->second);
}

// Tells whether the percentage could have come from the rules: 100, a missing dealer, the standard
// percentage, a matching rule, or the airtime percentage on an airtime row. The comparisons use
// exact floating-point equality.
bool Rechner::regel_prozent_moeglich(const PositionZeile& p, double prozent) const {
    if (prozent == 100.0) return true;
    auto it = p.haendler_id > 0 ? haendler_.find(p.haendler_id) : haendler_.end();
    // Without a dealer the row's percentage came from one it no longer has (deleted, made
    // inactive, identifier taken away); such a row is paid to nobody.
    if (it == haendler_.end()) return true;
    const auto& [h, regeln] = it->second;
    if (prozent == h.standard_prozent) return true;
    if (auto r = regeln.find(p.provisionsart.value_or(""));
        r != regeln.end() && r->second == prozent)
        return true;
    // A row counts as airtime when its derived type says so, or when its texts are recognised as
    // airtime.
    const bool airtime =
        p.typ == AIRTIME ||
        erkennen(text::feld(p.provisionsart), text::feld(p.dienst), text::feld(p.tarif)) == AIRTIME;
    return airtime && prozent == h.airtime_prozent;
}

void karten_addieren(KartenZahl& karten, const std::vector<PositionZeile>& positionen) {
    for (const auto& p : positionen) {
        // Only annual-bonus rows with a non-zero original amount are counted. A negative amount
        // takes one card away.
        if (p.typ != JAHRESBONUS || p.betrag_orig == 0) continue;
        karten[{p.haendler_id, p.anbieter}] += p.betrag_orig > 0 ? 1 : -1;
    }
}

void karten_abschliessen(KartenZahl& karten) {
    // Negative counts are clamped to 0 only after all lists are added. For example, a reversal in
    // the old positions (-1) plus a new card (+1) gives 0, not 1.
    for (auto& [schluessel, anzahl] : karten)
        if (anzahl < 0) anzahl = 0;
}

KartenZahl Datenbank::karten_zaehlen(const std::vector<PositionZeile>& positionen) {
    KartenZahl karten;
    karten_addieren(karten, positionen);
    karten_abschliessen(karten);
    return karten;
}

std::int64_t neu_rechnen(Verbindung& d, const std::vector<PositionZeile>& liste,
                         const KartenZahl& karten, const Rechner& rechner,
                         const std::optional<IdMenge>& pids, bool auch_manuelle) {
    Anweisung s(d, BETRAG_SQL);
    std::int64_t geaendert = 0;
    for (const auto& p : liste) {
        if (p.abgerechnet) continue;
        // Without `pids` every open position counts as chosen.
        bool gewaehlt = !pids || pids->count(p.id);
        // Annual-bonus positions always: their tier depends on the count of all cards.
        if (!gewaehlt && p.typ != JAHRESBONUS) continue;
        // Manual amounts are kept unless manual rows are included and this row is chosen. An
        // annual-bonus row that was not chosen keeps its manual amount.
        if (p.manuell == 1 && !(auch_manuelle && gewaehlt)) continue;
        auto [betrag, prozent] = rechner.rechne(p, karten);
        // Writes only a changed amount or percentage, or a row whose manual flag is cleared. The
        // return value counts these writes.
        if (betrag != p.betrag || prozent != p.prozent || p.manuell == 1) {
            betrag_speichern(s, p.id, betrag, prozent, 0);
            ++geaendert;
        }
    }
    return geaendert;
}

std::int64_t Datenbank::Impl::_regeln_anwenden(std::int64_t aid, const std::optional<IdMenge>& pids,
                                               bool auch_manuelle) {
    // A closed settlement is left untouched and reports 0 changes.
    if (ist_erledigt(aid)) return 0;
    auto liste = owner.positionen(aid);
    return neu_rechnen(verbindung(), liste, karten_zaehlen(liste), Rechner(owner), pids,
                       auch_manuelle);
}

std::int64_t Datenbank::Impl::_offene_neu_berechnen() {
    Anweisung q(verbindung(), "SELECT id FROM abrechnung WHERE erledigt IS NULL ORDER BY id");
    const Ids offen = ids_lesen(q);
    // One snapshot of the rules for all of them.
    const Rechner rechner(owner);
    std::int64_t geaendert = 0;
    for (auto aid : offen) {
        auto liste = owner.positionen(aid);
        geaendert +=
            neu_rechnen(verbindung(), liste, karten_zaehlen(liste), rechner, std::nullopt, false);
    }
    return geaendert;
}

namespace {

// The ids that a query over the positions of `pids` yields; the ids go in as one bound JSON array.
Ids ids_ueber(Verbindung& d, const std::string& sql, const Ids& pids) {
    // An empty id list returns at once without querying.
    if (pids.empty()) return {};
    Anweisung q(d, sql);
    q.bind(1, json_ids(pids));
    return ids_lesen(q);
}

}  // namespace

// Keeps only the ids of unsettled positions in open settlements. Ids with no row drop out.
Ids Datenbank::Impl::_offene(const Ids& pids) {
    auto& d = verbindung();
    return ids_ueber(d,
                     "SELECT p.id FROM position p JOIN abrechnung a ON a.id = p.abrechnung_id "
                     "WHERE p.id " +
                         d.in_zahlen() + " AND p.abgerechnet IS NULL AND a.erledigt IS NULL",
                     pids);
}

Ids Datenbank::Impl::_abrechnungen_von(const Ids& pids) {
    auto& d = verbindung();
    return ids_ueber(d,
                     "SELECT DISTINCT abrechnung_id FROM position WHERE id " + d.in_zahlen() +
                         " ORDER BY abrechnung_id",
                     pids);
}

std::int64_t Datenbank::neu_berechnen(std::int64_t aid, bool auch_manuelle) {
    return sicher([&] {
        Schreiben t(impl_->verbindung());
        auto n = impl_->_regeln_anwenden(aid, std::nullopt, auch_manuelle);
        t.commit();
        return n;
    });
}

std::int64_t Datenbank::offene_neu_berechnen() {
    return sicher([&] {
        Schreiben t(impl_->verbindung());
        auto n = impl_->_offene_neu_berechnen();
        t.commit();
        return n;
    });
}

void Datenbank::haendler_zuweisen(const Ids& pids, std::optional<std::int64_t> hid) {
    sicher([&] {
        auto& d = impl_->verbindung();
        Schreiben t(d);
        // Only open positions get the fixed dealer. An empty `hid` writes NULL, which removes the
        // fixed dealer.
        Ids offen = impl_->_offene(pids);
        Anweisung s(d, "UPDATE position SET haendler_fest = ? WHERE id = ?");
        for (auto pid : offen) {
            s.reset();
            bind_opt(s, 1, hid);
            s.bind(2, pid);
            s.exec();
        }
        IdMenge menge(offen.begin(), offen.end());
        // The chosen positions are recomputed for their new dealer, and manual amounts are kept.
        for (auto aid : impl_->_abrechnungen_von(offen)) impl_->_regeln_anwenden(aid, menge, false);
        t.commit();
    });
}

void Datenbank::regeln_wiederherstellen(const Ids& pids) {
    sicher([&] {
        Schreiben t(impl_->verbindung());
        IdMenge menge(pids.begin(), pids.end());
        // `true` drops the manual amounts on the chosen positions. neu_rechnen skips settled rows,
        // and closed settlements are skipped as a whole.
        for (auto aid : impl_->_abrechnungen_von(pids)) impl_->_regeln_anwenden(aid, menge, true);
        t.commit();
    });
}

void Datenbank::betrag_setzen(std::int64_t pid, Cent cent) {
    sicher([&] {
        auto& d = impl_->verbindung();
        Schreiben t(d);
        // A settled position, a closed settlement and an unknown id all raise the same error.
        if (impl_->_offene({pid}).empty()) throw AbrechnungErledigt(MELDUNG_ABGERECHNET);
        Anweisung s(d, BETRAG_SQL);
        // The amount is stored without a percentage and marked manual, so later recomputations
        // leave it alone.
        betrag_speichern(s, pid, cent, std::nullopt, 1);
        t.commit();
    });
}

std::int64_t Datenbank::prozent_anwenden(const Ids& pids, double prozent, bool auch_manuelle,
                                         bool von_hand) {
    return sicher([&] {
        auto& d = impl_->verbindung();
        Schreiben t(d);
        Ids offen = impl_->_offene(pids);
        Anweisung q(d, "SELECT betrag_orig, manuell FROM position WHERE id = ?");
        Anweisung s(d, BETRAG_SQL);
        std::int64_t anzahl = 0;
        for (auto pid : offen) {
            q.reset();
            q.bind(1, pid);
            if (!q.executeStep()) continue;
            Cent orig = q.getColumn(0).getInt64();
            bool manuell = q.getColumn(1).getInt64() == 1;
            if (manuell && !auch_manuelle) continue;
            // The amount is always taken from the original amount. `von_hand` decides whether the
            // result counts as manual.
            betrag_speichern(s, pid, apply_percent(orig, prozent), prozent, von_hand ? 1 : 0);
            ++anzahl;
        }
        t.commit();
        return anzahl;
    });
}

}  // namespace kelvaro

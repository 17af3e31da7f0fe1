// Another PC on the same server database, through a libpq connection of its own, that surely
// collides with the program's next change of one row: it changes the row in a transaction it
// keeps open, and commits only once the program's transaction waits for that row. The program's
// transaction began before that commit, so the server refuses it as a serialization failure
// (40001) and the program runs the operation again.
//
//   AndererPlatz anderer(speicher.uri());
//   anderer.zuvorkommen("UPDATE position SET betrag = betrag WHERE id = 7");
//   db.betrag_setzen(7, 100);  // collides once, then succeeds
//   EXPECT_EQ(anderer.abwarten(), "");
#pragma once

#ifdef KELVARO_MIT_POSTGRES

#include <kelvaro/db.h>

#include <speicher.h>

#include <libpq-fe.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace kelvaro::test {

class AndererPlatz {
  public:
    explicit AndererPlatz(const std::string& uri) : v_(detail::verbinden(uri)) {}
    ~AndererPlatz() {
        try {
            abwarten();
        } catch (...) {
        }
    }
    AndererPlatz(const AndererPlatz&) = delete;
    AndererPlatz& operator=(const AndererPlatz&) = delete;

    // Runs `aendern` (an UPDATE of the row) in a new transaction and sends, without waiting for
    // it, the wait for a connection blocked by this one followed by the COMMIT. The previous
    // round must be over (abwarten).
    void zuvorkommen(const std::string& aendern) {
        abwarten();
        pruefen(detail::ausfuehren(v_.get(), "BEGIN"));
        pruefen(detail::ausfuehren(v_.get(), aendern));
        // The server polls its own lock table, which is never cached within a transaction; a
        // minute without anyone waiting ends the round with an error instead of hanging.
        const char* warten = R"sql(
DO $$
DECLARE
    bis timestamptz := clock_timestamp() + interval '60 seconds';
BEGIN
    WHILE NOT EXISTS (SELECT 1 FROM pg_locks WHERE NOT granted
                      AND pg_backend_pid() = ANY (pg_blocking_pids(pid))) LOOP
        IF clock_timestamp() > bis THEN
            RAISE EXCEPTION 'Niemand wartet auf die geänderte Zeile';
        END IF;
        PERFORM pg_sleep(0.002);
    END LOOP;
END $$;
COMMIT;
)sql";
        if (PQsendQuery(v_.get(), warten) != 1)
            throw std::runtime_error(std::string("nicht gesendet: ") + PQerrorMessage(v_.get()));
        laeuft_ = true;
    }

    // Waits until the sent round is over; its error text, empty when it committed. A failed
    // round is rolled back.
    std::string abwarten() {
        if (!laeuft_) return {};
        laeuft_ = false;
        std::string fehler;
        while (PGresult* r = PQgetResult(v_.get())) {
            const auto status = PQresultStatus(r);
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && fehler.empty())
                fehler = PQresultErrorMessage(r);
            PQclear(r);
        }
        if (fehler.empty())
            ++runden_;
        else
            detail::ausfuehren(v_.get(), "ROLLBACK");
        return fehler;
    }

    // How many rounds committed.
    int runden() const { return runden_; }

  private:
    static void pruefen(const std::string& fehler) {
        if (!fehler.empty()) throw std::runtime_error(fehler);
    }

    detail::Verbindung v_;
    bool laeuft_ = false;
    int runden_ = 0;
};

// Runs `aktion` after every collision on this thread, before the operation's next try, while the
// object lives (nach_konflikt_setzen).
class NachKonflikt {
  public:
    explicit NachKonflikt(std::function<void(int versuch)> aktion) {
        nach_konflikt_setzen(std::move(aktion));
    }
    ~NachKonflikt() { nach_konflikt_setzen({}); }
    NachKonflikt(const NachKonflikt&) = delete;
    NachKonflikt& operator=(const NachKonflikt&) = delete;
};

}  // namespace kelvaro::test

#endif

// The PostgreSQL server behind the connection type, through libpq. Values travel as text; the
// statements are prepared once per connection and kept for its life.
#include <kelvaro/db/verbindung.h>

#ifdef KELVARO_MIT_POSTGRES

#include <libpq-fe.h>

#include <charconv>
#include <optional>
#include <unordered_map>

namespace kelvaro {

namespace {

// Column type ids of the server's catalogue (pg_type.oid), as fixed as the protocol.
constexpr Oid INT8 = 20, INT2 = 21, INT4 = 23, FLOAT4 = 700, FLOAT8 = 701, NUMERIC = 1700;

// Deleter that lets an Ergebnis free its PGresult with PQclear when it goes out of scope or is
// replaced, including on the throw path in pruefen.
struct ErgebnisLoeschen {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Ergebnis = std::unique_ptr<PGresult, ErgebnisLoeschen>;

// Turns a libpq message, possibly null, into a string without trailing newlines and spaces; null
// gives an empty string, and "ERROR: x\n" becomes "ERROR: x".
std::string fehlertext(const char* text) {
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// Throws ServerFehler unless the result is a success.
Ergebnis pruefen(PGconn* c, PGresult* roh) {
    // Ownership is taken before any check, so the result is cleared even when this function
    // throws.
    Ergebnis r(roh);
    // A null result is treated as a fatal error so that it reaches the throw below. Callers pass
    // nullptr after a failed send.
    const auto status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    // PGRES_COPY_IN counts as success because the COPY started by ServerEinfuegen leaves the
    // connection waiting for data rather than finished.
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_COPY_IN)
        return r;
    const char* code = r ? PQresultErrorField(r.get(), PG_DIAG_SQLSTATE) : nullptr;
    std::string meldung = fehlertext(r ? PQresultErrorMessage(r.get()) : nullptr);
    // When the result has no message of its own, or there is no result at all, the connection's
    // last error text is used.
    if (meldung.empty()) meldung = fehlertext(PQerrorMessage(c));
    // Name of the violated constraint when the server reports one; otherwise the error carries an
    // empty name.
    const char* regel = r ? PQresultErrorField(r.get(), PG_DIAG_CONSTRAINT_NAME) : nullptr;
    // Without a code the connection itself failed.
    throw ServerFehler(code ? code : "08006", meldung, regel ? regel : "");
}

// "… = ? AND … ?" becomes "… = $1 AND … $2"; quoted texts and names stay as they are.
std::pair<std::string, int> nummeriert(const std::string& sql) {
    std::string out;
    out.reserve(sql.size() + 16);
    // n numbers the placeholders; it becomes each $ number and, returned, the parameter count the
    // statement is prepared with.
    int n = 0;
    // in holds the quote character of the literal or name that is open, 0 outside; a doubled quote
    // as in 'it''s' closes and reopens it, so the text still passes through unchanged.
    char in = 0;
    for (char c : sql) {
        if (in) {
            if (c == in) in = 0;
            out += c;
        } else if (c == '\'' || c == '"') {
            in = c;
            out += c;
        } else if (c == '?') {
            // "a = ? AND b = '?' AND c = ?" becomes "a = $1 AND b = '?' AND c = $2" with n = 2.
            out += '$' + std::to_string(++n);
        } else {
            out += c;
        }
    }
    return {out, n};
}

// Declared ahead because ServerAnweisung holds a reference to it, and its methods that use the
// connection are defined after the class.
class ServerVerbindung;

// Parameters are collected as text in werte_, and one PQexecPrepared fetches the whole result set;
// schritt then only moves a row cursor through it.
class ServerAnweisung final : public AnweisungKern {
  public:
    ServerAnweisung(ServerVerbindung& v, const std::string& sql);
    // Integers travel as decimal text, and the server converts them to the parameter's type.
    void ganz(int i, std::int64_t v) override { setzen(i, std::to_string(v)); }
    void real(int i, double v) override {
        char buf[32];
        // Without a precision, to_chars writes the shortest text that reads back as the same
        // double, so no digits are lost.
        auto [ende, ec] = std::to_chars(buf, buf + sizeof buf, v);
        setzen(i, std::string(buf, ende));
    }
    // The flag telling whether the view outlives the binding is ignored, because setzen keeps its
    // own copy.
    void text(int i, std::string_view v, bool) override { setzen(i, std::string(v)); }
    // An empty slot becomes a null pointer in ausfuehren_, which libpq sends as SQL NULL.
    void null(int i) override { platz(i) = std::nullopt; }
    // The first call runs the statement; later calls only advance zeile_, which starts at -1 so
    // the first step lands on row 0. It returns false once past the last row.
    bool schritt() override {
        if (!r_) ausfuehren_();
        return ++zeile_ < PQntuples(r_.get());
    }
    // Runs anew each time, replacing any earlier result. PQcmdTuples gives the affected-row count
    // as text; empty text, for commands that report none, gives 0.
    std::int64_t ausfuehren() override {
        ausfuehren_();
        std::int64_t n = 0;
        const char* t = PQcmdTuples(r_.get());
        std::from_chars(t, t + std::char_traits<char>::length(t), n);
        return n;
    }
    // Drops the result so the next schritt runs the statement again; the bound values in werte_
    // are kept.
    void zuruecksetzen() override {
        r_.reset();
        zeile_ = -1;
    }
    // Maps the column's type oid to a value kind; anything not numeric, such as boolean or dates,
    // is read as text. Columns count from 0 here, while parameters count from 1.
    Art art(int i) const override {
        if (PQgetisnull(r_.get(), zeile_, i)) return Art::null;
        switch (PQftype(r_.get(), i)) {
            case INT2:
            case INT4:
            case INT8:
                return Art::ganz;
            case FLOAT4:
            case FLOAT8:
            case NUMERIC:
                return Art::real;
            default:
                return Art::text;
        }
    }
    // Parses the column's text; a null value gives empty text and so 0, as does text that is not
    // an integer.
    std::int64_t ganz(int i) const override {
        auto t = text(i);
        std::int64_t v = 0;
        std::from_chars(t.data(), t.data() + t.size(), v);
        return v;
    }
    // Parses the same way as ganz, so a NUMERIC "12.50" comes back as 12.5.
    double real(int i) const override {
        auto t = text(i);
        double v = 0;
        std::from_chars(t.data(), t.data() + t.size(), v);
        return v;
    }
    // The view points into r_ and stays valid only until the result is reset or replaced by the
    // next run.
    std::string_view text(int i) const override {
        if (PQgetisnull(r_.get(), zeile_, i)) return {};
        return {PQgetvalue(r_.get(), zeile_, i),
                static_cast<std::size_t>(PQgetlength(r_.get(), zeile_, i))};
    }

  private:
    // Placeholders count from 1 as in the SQL; with two ? only 1 and 2 are accepted.
    std::optional<std::string>& platz(int i) {
        if (i < 1 || i > static_cast<int>(werte_.size()))
            throw ServerFehler("07009",
                               "Ungültige Nummer eines Platzhalters: " + std::to_string(i));
        return werte_[static_cast<std::size_t>(i - 1)];
    }
    void setzen(int i, std::string v) { platz(i) = std::move(v); }
    void ausfuehren_();

    // The connection must outlive the statement; it owns the PGconn and the names of prepared
    // statements.
    ServerVerbindung& v_;
    // SQL with $n placeholders, also the key under which the connection caches the prepared
    // statement.
    std::string sql_;
    // One slot per placeholder; a slot never set and a slot cleared by null() both send SQL NULL.
    std::vector<std::optional<std::string>> werte_;
    Ergebnis r_;
    // Current row index in r_; -1 before the first schritt.
    int zeile_ = -1;
};

// COPY … FROM STDIN in its text form, sent in pieces while the rows are made.
class ServerEinfuegen final : public Einfuegen {
  public:
    // befehl is the COPY statement; it is only sent when the first buffer is flushed, so an insert
    // that writes no rows never starts COPY.
    ServerEinfuegen(PGconn* c, std::string befehl) : c_(c), befehl_(std::move(befehl)) {}
    ~ServerEinfuegen() override {
        // Only a COPY that was started and not ended by fertig is aborted; draining every result
        // afterwards is needed because libpq takes no new command until PQgetResult returns null.
        if (!laeuft_) return;
        // Left half-way (an exception): the server drops the rows, the connection stays usable.
        PQputCopyEnd(c_, "abgebrochen");
        while (PGresult* r = PQgetResult(c_)) PQclear(r);
    }
    // Each value but the first of a row is preceded by a tab, the column separator of COPY's text
    // format.
    void ganz(std::int64_t v) override {
        trenner();
        puffer_ += std::to_string(v);
    }
    void real(double v) override {
        trenner();
        char buf[32];
        // Shortest round-trip text, as in ServerAnweisung::real.
        auto [ende, ec] = std::to_chars(buf, buf + sizeof buf, v);
        puffer_.append(buf, ende);
    }
    // Escapes the characters that COPY's text format gives meaning to. A real tab in "a<tab>b"
    // becomes backslash and t, and a backslash is doubled, so a text reading \N is not taken as
    // null.
    void text(std::string_view v) override {
        trenner();
        for (char c : v) {
            switch (c) {
                case '\\':
                    puffer_ += "\\\\";
                    break;
                case '\n':
                    puffer_ += "\\n";
                    break;
                case '\r':
                    puffer_ += "\\r";
                    break;
                case '\t':
                    puffer_ += "\\t";
                    break;
                default:
                    puffer_ += c;
            }
        }
    }
    // \N is COPY's marker for a null value in text format.
    void null() override {
        trenner();
        puffer_ += "\\N";
    }
    // Ends the row and flushes once the buffer reaches 1 << 20 = 1,048,576 bytes, so memory stays
    // bounded on large loads while each send stays large.
    void zeile() override {
        puffer_ += '\n';
        erstes_ = true;
        if (puffer_.size() >= (1u << 20)) senden();
    }
    // Sends what is left, which also starts COPY when all rows fit in one buffer, then ends COPY.
    void fertig() override {
        senden();
        if (!laeuft_) return;
        laeuft_ = false;
        // A failed end is reported through pruefen without a result, which throws with the
        // connection's error text.
        if (PQputCopyEnd(c_, nullptr) != 1) pruefen(c_, nullptr);
        // Every result must be read before the connection is usable again, so the first error is
        // kept and thrown only after the loop.
        std::optional<ServerFehler> fehler;
        while (PGresult* r = PQgetResult(c_)) {
            try {
                pruefen(c_, r);
            } catch (const ServerFehler& e) {
                if (!fehler) fehler = e;
            }
        }
        if (fehler) throw *fehler;
    }

  private:
    // erstes_ is set again by zeile, so every row starts without a separator.
    void trenner() {
        if (!erstes_) puffer_ += '\t';
        erstes_ = false;
    }
    // The COPY statement runs on the first data, and pruefen accepts its COPY_IN status. laeuft_
    // is set only after that succeeds, so a failed start leaves the destructor nothing to abort.
    void senden() {
        if (puffer_.empty()) return;
        if (!laeuft_) {
            pruefen(c_, PQexec(c_, befehl_.c_str()));
            laeuft_ = true;
        }
        // PQputCopyData returns 1 when the data is queued; any other value is thrown as a
        // connection error.
        if (PQputCopyData(c_, puffer_.data(), static_cast<int>(puffer_.size())) != 1)
            pruefen(c_, nullptr);
        puffer_.clear();
    }

    // Not owned; the connection must outlive this object.
    PGconn* c_;
    std::string befehl_;
    std::string puffer_;
    bool erstes_ = true;
    bool laeuft_ = false;
};

// Notice processor that discards every server notice.
void ohne_hinweise(void*, const char*) {
    // "relation already exists, skipping" and the like: nothing the user needs on stderr.
}

// Owns its PGconn and caches named prepared statements by their SQL text.
class ServerVerbindung final : public Verbindung {
  public:
    // Takes ownership of c, which must already be connected.
    explicit ServerVerbindung(PGconn* c) : c_(c) {
        PQsetNoticeProcessor(c_, ohne_hinweise, nullptr);
    }
    ~ServerVerbindung() override { PQfinish(c_); }
    bool ist_server() const override { return true; }
    // Nothing reaches the server here; preparation waits until the statement first runs.
    std::unique_ptr<AnweisungKern> vorbereiten(const std::string& sql) override {
        return std::make_unique<ServerAnweisung>(*this, sql);
    }
    // Goes through verbunden, so outside a transaction a dropped connection is reset and the SQL
    // retried once.
    void exec(const std::string& sql) override {
        verbunden([&] { return pruefen(c_, PQexec(c_, sql.c_str())); });
    }
    // INERROR counts as inside because the failed transaction still has to be ended; ACTIVE means
    // a command is running.
    bool in_transaktion() override {
        const auto status = PQtransactionStatus(c_);
        return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
    }
    void beginnen() override { exec("BEGIN ISOLATION LEVEL SERIALIZABLE"); }
    // Only the current schema is searched, so a same-named table in another schema does not count.
    bool tabelle_da(const std::string& tabelle) override {
        Anweisung q(*this,
                    "SELECT 1 FROM information_schema.tables WHERE table_schema = "
                    "current_schema() AND table_name = ?");
        q.bind(1, tabelle);
        return q.executeStep();
    }
    std::set<std::string> spalten(const std::string& tabelle) override {
        Anweisung q(*this,
                    "SELECT column_name FROM information_schema.columns WHERE table_schema = "
                    "current_schema() AND table_name = ?");
        q.bind(1, tabelle);
        std::set<std::string> namen;
        while (q.executeStep()) namen.insert(q.getColumn(0).getString());
        return namen;
    }
    // Table and column names go into the COPY text as given; values must then be written in the
    // order of spalten.
    std::unique_ptr<Einfuegen> einfuegen(const std::string& tabelle,
                                         const std::vector<std::string>& spalten) override {
        std::string namen;
        for (const auto& s : spalten) namen += (namen.empty() ? "" : ", ") + s;
        return std::make_unique<ServerEinfuegen>(c_,
                                                 "COPY " + tabelle + " (" + namen + ") FROM STDIN");
    }
    // Sets the id sequence so that MAX(id) + 1, or 1 for an empty table, is handed out next; the
    // false flag makes that value itself the next one. Rows copied in with their own ids do not
    // move the sequence.
    void zaehler_nachziehen(const std::string& tabelle) override {
        exec("SELECT setval(pg_get_serial_sequence('" + tabelle + "', 'id'), COALESCE((SELECT " +
             "MAX(id) FROM " + tabelle + "), 0) + 1, false)");
    }

    // The name of the prepared statement for `sql` (with $n), prepared on first use.
    const std::string& vorbereitet(const std::string& sql, int n) {
        // The same SQL text reuses its statement: the first distinct text becomes "k1", the second
        // "k2".
        auto it = namen_.find(sql);
        if (it != namen_.end()) return it->second;
        // Names follow the cache size, which starts again at 1 after erneuern clears the cache
        // together with the server's statements.
        std::string name = "k" + std::to_string(namen_.size() + 1);
        // With no type array the server infers the type of each of the n parameters.
        pruefen(c_, PQprepare(c_, name.c_str(), sql.c_str(), n, nullptr));
        return namen_.emplace(sql, std::move(name)).first->second;
    }
    // Runs f. Outside a transaction a connection the server dropped (a restart, the network)
    // is made anew first, or once more after f found it gone. Inside one the failure stands:
    // the transaction is lost, and whether its end reached the server is unknown.
    template <class F>
    Ergebnis verbunden(F&& f) {
        if (in_transaktion()) return f();
        // Resets a broken connection before the first try.
        erneuern();
        try {
            return f();
        } catch (const ServerFehler&) {
            // An error on a healthy connection, such as bad syntax or a violated constraint, is
            // rethrown; only a lost connection gets the single retry.
            if (PQstatus(c_) == CONNECTION_OK) throw;
            erneuern();
            return f();
        }
    }

    // Public so that ServerAnweisung::ausfuehren_ can pass it to libpq.
    PGconn* c_;

  private:
    // A healthy connection is left as it is; PQreset closes and reopens it with the same
    // parameters.
    void erneuern() {
        if (PQstatus(c_) == CONNECTION_OK) return;
        PQreset(c_);
        namen_.clear();  // the server forgot them with the old connection
        if (PQstatus(c_) != CONNECTION_OK)
            throw ServerFehler("08006", fehlertext(PQerrorMessage(c_)));
    }

    // SQL text with $n mapped to the name of its prepared statement.
    std::unordered_map<std::string, std::string> namen_;
};

// The ? are rewritten once here, so each run uses the same $n text as its cache key.
ServerAnweisung::ServerAnweisung(ServerVerbindung& v, const std::string& sql) : v_(v) {
    auto [text, n] = nummeriert(sql);
    sql_ = std::move(text);
    werte_.resize(static_cast<std::size_t>(n));
}

void ServerAnweisung::ausfuehren_() {
    std::vector<const char*> zeiger;
    zeiger.reserve(werte_.size());
    for (const auto& w : werte_) zeiger.push_back(w ? w->c_str() : nullptr);
    zeile_ = -1;
    // The name is looked up inside the lambda, so a retry after a reconnect prepares the statement
    // again on the new connection.
    r_ = v_.verbunden([&] {
        const std::string& name = v_.vorbereitet(sql_, static_cast<int>(werte_.size()));
        return pruefen(v_.c_, PQexecPrepared(v_.c_, name.c_str(), static_cast<int>(zeiger.size()),
                                             zeiger.data(), nullptr, nullptr, 0));
    });
}

}  // namespace

// With expand_dbname set to 1, libpq reads a connection string or URI given as dbname. An empty
// password is passed as null, so none is sent.
std::unique_ptr<Verbindung> server_verbindung(const std::string& uri, const std::string& passwort) {
    const char* schluessel[] = {"dbname", "password", "application_name", "client_encoding",
                                nullptr};
    const char* werte[] = {uri.c_str(), passwort.empty() ? nullptr : passwort.c_str(), "Kelvaro",
                           "UTF8", nullptr};
    PGconn* c = PQconnectdbParams(schluessel, werte, 1);
    // PQconnectdbParams returns null only when it cannot allocate the connection object.
    if (!c) throw ServerVerbindungsFehler("Zu wenig Arbeitsspeicher");
    if (PQstatus(c) != CONNECTION_OK) {
        // braucht: the server asked for a password that was not given.
        const bool braucht = PQconnectionNeedsPassword(c) != 0;
        // A password was sent and the connection still failed: the server refused it.
        const bool abgelehnt = !braucht && PQconnectionUsedPassword(c) != 0;
        std::string meldung = fehlertext(PQerrorMessage(c));
        // The message is copied out first because the connection object is freed even on failure.
        PQfinish(c);
        throw ServerVerbindungsFehler(meldung, braucht, abgelehnt);
    }
    return std::make_unique<ServerVerbindung>(c);
}

// Reads host, port and database name from a connection string without connecting; a string that
// cannot be parsed is returned whole as the host.
ServerOrt server_ort(const std::string& uri) {
    ServerOrt ort;
    char* fehler = nullptr;
    PQconninfoOption* optionen = PQconninfoParse(uri.c_str(), &fehler);
    // The parse error text is freed and not used.
    if (fehler) PQfreemem(fehler);
    if (!optionen) return {uri, "", false};
    std::string port;
    for (auto* o = optionen; o->keyword; ++o) {
        if (!o->val || !*o->val) continue;
        const std::string_view k = o->keyword;
        // host wins over hostaddr: hostaddr is taken only while no host has been seen, and a later
        // host replaces it.
        if (k == "host" || (k == "hostaddr" && ort.host.empty()))
            ort.host = o->val;
        else if (k == "port")
            port = o->val;
        else if (k == "dbname")
            ort.datenbank = o->val;
        else if (k == "password")
            ort.mit_passwort = true;
    }
    PQconninfoFree(optionen);
    // "host=h port=5433 dbname=x" gives host "h:5433" and datenbank "x"; with no host it is
    // "localhost".
    if (ort.host.empty()) ort.host = "localhost";
    if (!port.empty()) ort.host += ":" + port;
    return ort;
}

}  // namespace kelvaro

#else

namespace kelvaro {

// Built without PostgreSQL support: every attempt to connect to a server throws.
std::unique_ptr<Verbindung> server_verbindung(const std::string&, const std::string&) {
    throw ServerVerbindungsFehler(
        "Diese Kelvaro-Ausgabe wurde ohne Unterstützung für PostgreSQL-Server gebaut");
}

// Returns the string as host, with no database name and no password flag.
ServerOrt server_ort(const std::string& uri) {
    return {uri, "", false};
}

}  // namespace kelvaro

#endif

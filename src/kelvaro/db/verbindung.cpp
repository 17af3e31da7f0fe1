// The SQLite file behind the connection type, and what both stores share.
#include <kelvaro/db/verbindung.h>
#include <kelvaro/text.h>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <optional>

namespace kelvaro {

namespace {

// Wraps one sqlite3_stmt; parameters count from 1 and result columns from 0, as in the C API.
class SqliteAnweisung final : public AnweisungKern {
  public:
    // The SQL is compiled at once, so errors in it surface when the statement is made.
    SqliteAnweisung(sqlite3* d, const std::string& sql) : d_(d) {
        pruefen(sqlite3_prepare_v2(d_, sql.c_str(), static_cast<int>(sql.size()), &s_, nullptr));
    }
    ~SqliteAnweisung() override { sqlite3_finalize(s_); }
    SqliteAnweisung(const SqliteAnweisung&) = delete;
    SqliteAnweisung& operator=(const SqliteAnweisung&) = delete;

    void ganz(int i, std::int64_t v) override { pruefen(sqlite3_bind_int64(s_, i, v)); }
    void real(int i, double v) override { pruefen(sqlite3_bind_double(s_, i, v)); }
    // bleibt means the caller keeps the bytes alive until the next bind or reset, so SQLite may
    // use them in place (SQLITE_STATIC) instead of copying them.
    void text(int i, std::string_view v, bool bleibt) override {
        // An empty view may have no data pointer, which SQLite would store as NULL.
        pruefen(sqlite3_bind_text(s_, i, v.empty() ? "" : v.data(), static_cast<int>(v.size()),
                                  bleibt ? SQLITE_STATIC : SQLITE_TRANSIENT));
    }
    void null(int i) override { pruefen(sqlite3_bind_null(s_, i)); }
    // After the last row or an error, fertig_ keeps further calls returning false until
    // zuruecksetzen.
    bool schritt() override {
        if (fertig_) return false;
        const int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW) return true;
        fertig_ = true;
        if (rc != SQLITE_DONE) throw SQLite::Exception(d_, rc);
        return false;
    }
    // Runs a single step, accepting and ignoring a returned row, and reports the rows changed by
    // the latest statement on the connection.
    std::int64_t ausfuehren() override {
        const int rc = sqlite3_step(s_);
        fertig_ = true;
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) throw SQLite::Exception(d_, rc);
        return sqlite3_changes(d_);
    }
    // sqlite3_reset keeps the bindings, so a reused statement need only rebind what changes.
    void zuruecksetzen() override {
        sqlite3_reset(s_);
        fertig_ = false;
    }
    // Reports the storage class of the current row's value, which in SQLite can differ from row to
    // row.
    Art art(int i) const override {
        switch (sqlite3_column_type(s_, i)) {
            case SQLITE_NULL:
                return Art::null;
            case SQLITE_INTEGER:
                return Art::ganz;
            case SQLITE_FLOAT:
                return Art::real;
            default:
                return Art::text;
        }
    }
    std::int64_t ganz(int i) const override { return sqlite3_column_int64(s_, i); }
    double real(int i) const override { return sqlite3_column_double(s_, i); }
    // A NULL value gives a null pointer and so an empty view; the view is valid until the next
    // step or reset.
    std::string_view text(int i) const override {
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, i));
        if (!p) return {};
        return {p, static_cast<std::size_t>(sqlite3_column_bytes(s_, i))};
    }

  private:
    void pruefen(int rc) const {
        if (rc != SQLITE_OK) throw SQLite::Exception(d_, rc);
    }
    sqlite3* d_;
    sqlite3_stmt* s_ = nullptr;
    bool fertig_ = false;
};

// Writes each row with one run of the INSERT; every value binds the next placeholder in order.
class SqliteEinfuegen final : public Einfuegen {
  public:
    SqliteEinfuegen(sqlite3* d, const std::string& sql) : a_(d, sql) {}
    void ganz(std::int64_t v) override { a_.ganz(++n_, v); }
    void real(double v) override { a_.real(++n_, v); }
    // Binds without copying, so the text must stay alive until zeile runs.
    void text(std::string_view v) override { a_.text(++n_, v, true); }
    void null() override { a_.null(++n_); }
    // Runs the row, resets, and starts numbering again at 1 for the next row.
    void zeile() override {
        a_.ausfuehren();
        a_.zuruecksetzen();
        n_ = 0;
    }
    // Nothing is buffered; every row was already written by zeile.
    void fertig() override {}

  private:
    SqliteAnweisung a_;
    int n_ = 0;
};

class SqliteVerbindung final : public Verbindung {
  public:
    // A read-write open creates the file when it is missing.
    SqliteVerbindung(const std::filesystem::path& pfad, bool nur_lesen)
        : d_(text::utf8_aus_pfad(pfad),
             nur_lesen ? SQLite::OPEN_READONLY : SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE) {
        // Waits up to 5000 ms for another connection's lock before failing as busy.
        d_.setBusyTimeout(5000);
        // SQLite enforces foreign keys per connection, so they are switched on at every open.
        d_.exec("PRAGMA foreign_keys = ON");
    }
    bool ist_server() const override { return false; }
    std::unique_ptr<AnweisungKern> vorbereiten(const std::string& sql) override {
        return std::make_unique<SqliteAnweisung>(d_.getHandle(), sql);
    }
    void exec(const std::string& sql) override { d_.exec(sql); }
    // Autocommit off means a BEGIN is open.
    bool in_transaktion() override { return !sqlite3_get_autocommit(d_.getHandle()); }
    // IMMEDIATE takes the write lock at the start, so a later write in the transaction does not
    // fail on a lock held by another writer.
    void beginnen() override { d_.exec("BEGIN IMMEDIATE"); }
    bool tabelle_da(const std::string& tabelle) override {
        Anweisung q(*this, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
        q.bind(1, tabelle);
        return q.executeStep();
    }
    std::set<std::string> spalten(const std::string& tabelle) override {
        std::set<std::string> namen;
        Anweisung q(*this, "SELECT name FROM pragma_table_info(?)");
        q.bind(1, tabelle);
        while (q.executeStep()) namen.insert(q.getColumn(0).getString());
        return namen;
    }
    std::unique_ptr<Einfuegen> einfuegen(const std::string& tabelle,
                                         const std::vector<std::string>& spalten) override {
        std::string namen, werte;
        for (const auto& s : spalten) {
            namen += (namen.empty() ? "" : ", ") + s;
            werte += werte.empty() ? "?" : ", ?";
        }
        return std::make_unique<SqliteEinfuegen>(
            d_.getHandle(), "INSERT INTO " + tabelle + " (" + namen + ") VALUES (" + werte + ")");
    }
    // Does nothing here: SQLite does not keep a separate id sequence for this to move.
    void zaehler_nachziehen(const std::string&) override {}

    SQLite::Database d_;
};

}  // namespace

// Passes a column value to the next slot by the kind it holds; anything not null, integer or float
// goes as text.
void Einfuegen::wert(const Spalte& s) {
    if (s.isNull())
        null();
    else if (s.isInteger())
        ganz(s.getInt64());
    else if (s.isFloat())
        real(s.getDouble());
    else
        text(s.getText());
}

Anweisung::Anweisung(Verbindung& v, const std::string& sql) : k_(v.vorbereiten(sql)) {}

// The clause takes one bound parameter, a JSON array text such as "[1,2,3]"; on the server each
// element is cast to BIGINT.
std::string Verbindung::in_zahlen() const {
    return ist_server() ? "IN (SELECT CAST(value AS BIGINT) FROM "
                          "json_array_elements_text(CAST(? AS json)) AS t(value))"
                        : "IN (SELECT value FROM json_each(?))";
}

// Same form as in_zahlen, with the elements kept as text.
std::string Verbindung::in_texten() const {
    return ist_server() ? "IN (SELECT value FROM json_array_elements_text(CAST(? AS json)) AS "
                          "t(value))"
                        : "IN (SELECT value FROM json_each(?))";
}

// The server orders inside string_agg, while SQLite orders a subquery first. von is the FROM and
// WHERE text: spalte "name", ordnung "name", von "FROM t" give the names separated by ", ".
std::string Verbindung::verketten(const std::string& spalte, const std::string& ordnung,
                                  const std::string& von) const {
    if (ist_server())
        return "(SELECT string_agg(" + spalte + ", ', ' ORDER BY " + ordnung + ") " + von + ")";
    return "(SELECT group_concat(" + spalte + ", ', ') FROM (SELECT " + spalte + " " + von +
           " ORDER BY " + ordnung + "))";
}

std::unique_ptr<Verbindung> datei_verbindung(const std::filesystem::path& pfad, bool nur_lesen) {
    return std::make_unique<SqliteVerbindung>(pfad, nur_lesen);
}

// Throws std::bad_cast when v is not a SQLite connection.
SQLite::Database& sqlite_von(Verbindung& v) {
    return dynamic_cast<SqliteVerbindung&>(v).d_;
}

}  // namespace kelvaro

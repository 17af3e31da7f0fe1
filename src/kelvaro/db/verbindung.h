// The two stores behind Datenbank: a SQLite file and a PostgreSQL server. One connection type
// with prepared statements, so that every operation is written once. The SQL is shared where the
// two dialects agree; the few places where they differ ask the connection for their form.
// Private to the database.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace SQLite {
class Database;
}

namespace kelvaro {

// A failure reported by the server, with its SQLSTATE code ("40001", "23505", …).
class ServerFehler : public std::runtime_error {
  public:
    ServerFehler(std::string sqlstate, const std::string& meldung, std::string regel = {})
        : std::runtime_error(meldung), sqlstate_(std::move(sqlstate)), regel_(std::move(regel)) {}
    const std::string& sqlstate() const { return sqlstate_; }
    // The constraint or index that refused the change, where one did.
    const std::string& regel() const { return regel_; }
    // Another connection's work collided with this transaction's (serialization failure or
    // deadlock): running the whole transaction again is the remedy.
    bool konflikt() const { return sqlstate_ == "40001" || sqlstate_ == "40P01"; }
    bool eindeutig_verletzt() const { return sqlstate_ == "23505"; }

  private:
    std::string sqlstate_;
    std::string regel_;
};

// What a statement does with its values; each store has its own.
class AnweisungKern {
  public:
    enum class Art { null, ganz, real, text };
    virtual ~AnweisungKern() = default;
    virtual void ganz(int i, std::int64_t v) = 0;
    virtual void real(int i, double v) = 0;
    // `bleibt`: the text outlives the next step, so it need not be copied.
    virtual void text(int i, std::string_view v, bool bleibt) = 0;
    virtual void null(int i) = 0;
    virtual bool schritt() = 0;
    virtual std::int64_t ausfuehren() = 0;
    virtual void zuruecksetzen() = 0;
    virtual Art art(int i) const = 0;
    virtual std::int64_t ganz(int i) const = 0;
    virtual double real(int i) const = 0;
    virtual std::string_view text(int i) const = 0;
};

// One column of a statement's current row.
class Spalte {
  public:
    Spalte(const AnweisungKern& k, int i) : k_(k), i_(i) {}
    bool isNull() const { return k_.art(i_) == AnweisungKern::Art::null; }
    bool isInteger() const { return k_.art(i_) == AnweisungKern::Art::ganz; }
    bool isFloat() const { return k_.art(i_) == AnweisungKern::Art::real; }
    std::int64_t getInt64() const { return k_.ganz(i_); }
    double getDouble() const { return k_.real(i_); }
    std::string getString() const { return std::string(k_.text(i_)); }
    std::string_view getText() const { return k_.text(i_); }

  private:
    const AnweisungKern& k_;
    int i_;
};

class Verbindung;

// A prepared statement with `?` placeholders, numbered from 1.
class Anweisung {
  public:
    Anweisung(Verbindung& v, const std::string& sql);
    void bind(int i, std::int64_t v) { k_->ganz(i, v); }
    void bind(int i, int v) { k_->ganz(i, v); }
    void bind(int i, double v) { k_->real(i, v); }
    void bind(int i, const std::string& v) { k_->text(i, v, false); }
    void bind(int i) { k_->null(i); }
    void bindNoCopy(int i, const std::string& v) { k_->text(i, v, true); }
    // Moves to the next row; false when there is none.
    bool executeStep() { return k_->schritt(); }
    // Runs a statement that returns no rows; the number of rows it changed.
    std::int64_t exec() { return k_->ausfuehren(); }
    // Ready to run again; the bound values stay.
    void reset() { k_->zuruecksetzen(); }
    // Runs an INSERT … RETURNING id and gives the id. The statement is done afterwards: one still
    // running would keep the file's transaction from committing.
    std::int64_t neue_id() {
        executeStep();
        const std::int64_t id = getColumn(0).getInt64();
        reset();
        return id;
    }
    Spalte getColumn(int i) const { return Spalte(*k_, i); }

  private:
    std::unique_ptr<AnweisungKern> k_;
};

// Many rows into one table, as fast as the store allows (a prepared INSERT on the file, COPY on
// the server). Values go in column by column, then `zeile()`; `fertig()` sends what is left. A
// text must stay valid until `zeile()`. Between the first row and `fertig()` no other statement
// may run on the connection.
class Einfuegen {
  public:
    virtual ~Einfuegen() = default;
    virtual void ganz(std::int64_t v) = 0;
    virtual void real(double v) = 0;
    virtual void text(std::string_view v) = 0;
    virtual void null() = 0;
    virtual void zeile() = 0;
    virtual void fertig() = 0;
    // The value of a column read from another statement, of whatever kind it is.
    void wert(const Spalte& s);
};

class Verbindung {
  public:
    virtual ~Verbindung() = default;
    virtual bool ist_server() const = 0;
    virtual std::unique_ptr<AnweisungKern> vorbereiten(const std::string& sql) = 0;
    // Runs statements without values (several, separated by semicolons).
    virtual void exec(const std::string& sql) = 0;
    virtual bool in_transaktion() = 0;
    // Begins a write transaction: on the file it takes the write lock at once, on the server it
    // is serializable, so that what it read still holds when it commits.
    virtual void beginnen() = 0;
    virtual bool tabelle_da(const std::string& tabelle) = 0;
    virtual std::set<std::string> spalten(const std::string& tabelle) = 0;
    virtual std::unique_ptr<Einfuegen> einfuegen(const std::string& tabelle,
                                                 const std::vector<std::string>& spalten) = 0;
    // After rows were copied in with their ids: new rows get ids above them.
    virtual void zaehler_nachziehen(const std::string& tabelle) = 0;

    // "IN (…)" over one bound JSON array of whole numbers or of texts.
    std::string in_zahlen() const;
    std::string in_texten() const;
    // The texts of a column joined by ", " in the order of `ordnung`, from a subquery.
    std::string verketten(const std::string& spalte, const std::string& ordnung,
                          const std::string& von) const;
};

// The SQLite file, created where it is missing unless it is opened for reading only.
std::unique_ptr<Verbindung> datei_verbindung(const std::filesystem::path& pfad,
                                             bool nur_lesen = false);
// The SQLite handle behind a file connection, for the file's own backup.
SQLite::Database& sqlite_von(Verbindung& v);

// A connection to the server that failed: `braucht_passwort()` when the server asked for a
// password and none was found, `passwort_abgelehnt()` when it refused the one given.
class ServerVerbindungsFehler : public ServerFehler {
  public:
    ServerVerbindungsFehler(const std::string& meldung, bool braucht_passwort = false,
                            bool passwort_abgelehnt = false)
        : ServerFehler("08001", meldung),
          braucht_passwort_(braucht_passwort),
          passwort_abgelehnt_(passwort_abgelehnt) {}
    bool braucht_passwort() const { return braucht_passwort_; }
    bool passwort_abgelehnt() const { return passwort_abgelehnt_; }

  private:
    bool braucht_passwort_;
    bool passwort_abgelehnt_;
};
// The server; `passwort` is empty where libpq's password file or environment is to be used.
std::unique_ptr<Verbindung> server_verbindung(const std::string& uri, const std::string& passwort);

// Host (with port) and database name of a connection URI, for messages.
struct ServerOrt {
    std::string host;
    std::string datenbank;
    bool mit_passwort = false;
};
ServerOrt server_ort(const std::string& uri);

}  // namespace kelvaro

// A fresh store for one test, of either kind the database opens: a database file in the test's
// temporary folder, or a new database on the PostgreSQL test server whose URI stands in
// KELVARO_TEST_PG (scripts/pg-testserver starts one; scripts/test does so for every run). The
// server's database is dropped again when the store goes.
//
// A test that runs on both kinds:
//
//   class DbTest : public ::testing::TestWithParam<Speicher> {
//     protected:
//       void SetUp() override {
//           SPEICHER_ODER_UEBERSPRINGEN(GetParam());
//           speicher_.emplace(GetParam(), ordner_);
//       }
//       TempOrdner ordner_;
//       std::optional<FrischerSpeicher> speicher_;  // before anything that holds it open
//   };
//   INSTANTIATE_TEST_SUITE_P(, DbTest, ::testing::ValuesIn(alle_speicher()), speicher_testname);
#pragma once

#include <kelvaro/text.h>

#include <gtest/gtest.h>
#include <pruefen.h>
#ifdef KELVARO_MIT_POSTGRES
#include <libpq-fe.h>
#endif

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace kelvaro::test {

enum class Speicher { datei, server };

inline const char* speicher_name(Speicher s) {
    return s == Speicher::datei ? "Datei" : "Server";
}
// GoogleTest prints a parameter through this, and names the instances with speicher_testname.
inline void PrintTo(Speicher s, std::ostream* aus) {
    *aus << speicher_name(s);
}
inline std::string speicher_testname(const ::testing::TestParamInfo<Speicher>& info) {
    return speicher_name(info.param);
}

// Both kinds, for INSTANTIATE_TEST_SUITE_P(..., ::testing::ValuesIn(alle_speicher()), ...); the
// file alone where the program is built without the server (the Windows test build).
inline std::vector<Speicher> alle_speicher() {
#ifdef KELVARO_MIT_POSTGRES
    return {Speicher::datei, Speicher::server};
#else
    return {Speicher::datei};
#endif
}

inline constexpr const char* kein_testserver =
    "KELVARO_TEST_PG ist nicht gesetzt (scripts/pg-testserver)";

// Why a store of this kind cannot be made here; empty when it can.
inline std::optional<std::string> speicher_fehlt(Speicher s) {
    if (s == Speicher::server && text::umgebung("KELVARO_TEST_PG").empty())
        return std::string(kein_testserver);
    return std::nullopt;
}

// Under CI a store that cannot be made fails the test: a missing test server must not go
// unnoticed as a row of skipped tests.
inline bool unter_ci() {
    return !text::umgebung("CI").empty();
}

// At the start of a test or in SetUp: skips the test when the store cannot be made here, or fails
// it under CI.
#define SPEICHER_ODER_UEBERSPRINGEN(s)                          \
    do {                                                        \
        if (auto grund_ = ::kelvaro::test::speicher_fehlt(s)) { \
            if (::kelvaro::test::unter_ci()) {                  \
                FAIL() << *grund_ << " (unter CI ein Fehler)";  \
            } else {                                            \
                GTEST_SKIP() << *grund_;                        \
            }                                                   \
        }                                                       \
    } while (false)

#ifdef KELVARO_MIT_POSTGRES
namespace detail {

struct VerbindungSchliessen {
    void operator()(PGconn* c) const { PQfinish(c); }
};
using Verbindung = std::unique_ptr<PGconn, VerbindungSchliessen>;

inline Verbindung verbinden(const std::string& uri) {
    // The timeout first, so that one given in the URI wins.
    const char* schluessel[] = {"connect_timeout", "dbname", nullptr};
    const char* werte[] = {"10", uri.c_str(), nullptr};
    Verbindung v(PQconnectdbParams(schluessel, werte, 1));
    if (!v) throw std::runtime_error("Keine Verbindung zum Testserver " + uri);
    if (PQstatus(v.get()) != CONNECTION_OK)
        throw std::runtime_error("Keine Verbindung zum Testserver " + uri + ": " +
                                 PQerrorMessage(v.get()));
    return v;
}

// The name quoted as an SQL identifier.
inline std::string bezeichner(PGconn* c, const std::string& name) {
    std::unique_ptr<char, decltype(&PQfreemem)> q(PQescapeIdentifier(c, name.c_str(), name.size()),
                                                  &PQfreemem);
    if (!q) throw std::runtime_error(std::string("Ungültiger Name: ") + PQerrorMessage(c));
    return q.get();
}

// Runs one statement without result rows; the server's error text when it fails, else empty.
inline std::string ausfuehren(PGconn* c, const std::string& sql) {
    std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(c, sql.c_str()), &PQclear);
    if (PQresultStatus(r.get()) == PGRES_COMMAND_OK) return {};
    return PQerrorMessage(c);
}

// The URI with another database: the path after host and port is replaced, a query stays.
inline std::string mit_datenbank(const std::string& uri, const std::string& name) {
    auto schema = uri.find("://");
    if (schema == std::string::npos)
        throw std::runtime_error("KELVARO_TEST_PG ist keine URI postgresql://…: " + uri);
    auto pfad = uri.find_first_of("/?", schema + 3);
    if (pfad == std::string::npos) return uri + "/" + name;
    if (uri[pfad] == '?') return uri.substr(0, pfad) + "/" + name + uri.substr(pfad);
    auto abfrage = uri.find('?', pfad);
    return uri.substr(0, pfad + 1) + name +
           (abfrage == std::string::npos ? "" : uri.substr(abfrage));
}

// kelvaro_test_<pid>_<counter>_<random>: apart between processes, within one, and between runs
// against the same server.
inline std::string neuer_datenbankname() {
    static std::atomic<unsigned> zaehler{0};
#ifdef _WIN32
    auto pid = _getpid();
#else
    auto pid = getpid();
#endif
    char zufall[9];
    std::snprintf(zufall, sizeof zufall, "%08x", static_cast<unsigned>(std::random_device{}()));
    return "kelvaro_test_" + std::to_string(pid) + "_" + std::to_string(++zaehler) + "_" + zufall;
}

}  // namespace detail
#endif

// A store no test has used: a file path that does not exist yet, or a new, empty database on the
// test server (UTF-8, from template0), dropped with its connections when the object goes.
class FrischerSpeicher {
  public:
    FrischerSpeicher(Speicher art, TempOrdner& ordner) : art_(art) {
        if (art == Speicher::datei) {
            pfad_ = ordner.pfad() / "provisionen.db";
            uri_ = text::utf8_aus_pfad(pfad_);
            return;
        }
#ifdef KELVARO_MIT_POSTGRES
        basis_ = text::umgebung("KELVARO_TEST_PG");
        if (basis_.empty()) throw std::runtime_error(kein_testserver);
        auto name = detail::neuer_datenbankname();
        uri_ = detail::mit_datenbank(basis_, name);
        auto v = detail::verbinden(basis_);
        name_sql_ = detail::bezeichner(v.get(), name);
        auto fehler = detail::ausfuehren(
            v.get(), "CREATE DATABASE " + name_sql_ + " TEMPLATE template0 ENCODING 'UTF8'");
        if (!fehler.empty())
            throw std::runtime_error("Testdatenbank " + name + " nicht angelegt: " + fehler);
        pfad_ = text::pfad_aus_utf8(uri_);
#else
        throw std::runtime_error("ohne PostgreSQL gebaut");
#endif
    }

    ~FrischerSpeicher() {
#ifdef KELVARO_MIT_POSTGRES
        if (name_sql_.empty()) return;
        try {
            auto v = detail::verbinden(basis_);
            auto fehler = detail::ausfuehren(
                v.get(), "DROP DATABASE IF EXISTS " + name_sql_ + " WITH (FORCE)");
            if (!fehler.empty()) std::cerr << "Testdatenbank nicht gelöscht: " << fehler << '\n';
        } catch (const std::exception& e) {
            std::cerr << "Testdatenbank nicht gelöscht: " << e.what() << '\n';
        } catch (...) {
        }
#endif
    }

    FrischerSpeicher(const FrischerSpeicher&) = delete;
    FrischerSpeicher& operator=(const FrischerSpeicher&) = delete;

    Speicher art() const {
        return art_;
    }
    // What the database opens: the file's path, or the URI postgresql://… as a path.
    const std::filesystem::path& pfad() const {
        return pfad_;
    }
    // The same as UTF-8 text.
    const std::string& uri() const {
        return uri_;
    }
#ifdef KELVARO_MIT_POSTGRES
    // Server only: runs statements on the store's database; the first value of the last result.
    std::string wert(const std::string& text) const {
        auto v = detail::verbinden(uri_);
        std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(v.get(), text.c_str()), &PQclear);
        const auto status = PQresultStatus(r.get());
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            throw std::runtime_error(text + ": " + PQerrorMessage(v.get()));
        return PQntuples(r.get()) > 0 ? PQgetvalue(r.get(), 0, 0) : "";
    }
    void sql(const std::string& text) const {
        wert(text);
    }
    // Server only: the address of this database for the role that scripts/pg-testserver makes
    // log in with a password (KENNWORT_ROLLE, password KENNWORT); the role is made if it is
    // missing and may use the database.
    std::string uri_mit_kennwort() const {
        sql(std::string("DO $$ BEGIN CREATE ROLE ") + KENNWORT_ROLLE +
            " LOGIN; EXCEPTION WHEN duplicate_object THEN NULL; END $$");
        sql(std::string("ALTER ROLE ") + KENNWORT_ROLLE + " PASSWORD '" + KENNWORT + "'");
        sql(std::string("GRANT ALL ON SCHEMA public TO ") + KENNWORT_ROLLE);
        std::string uri = uri_;
        const auto nach_schema = uri.find("://") + 3;
        uri.replace(nach_schema, uri.find('@') - nach_schema, KENNWORT_ROLLE);
        return uri;
    }
    static constexpr const char* KENNWORT_ROLLE = "kelvaro_kennwort";
    static constexpr const char* KENNWORT = "Geheim-1";
#endif

  private:
    Speicher art_;
    std::string basis_;     // the test server's maintenance database
    std::string name_sql_;  // the new database's name, quoted for SQL
    std::string uri_;
    std::filesystem::path pfad_;
};

}  // namespace kelvaro::test

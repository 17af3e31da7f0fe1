// For interface tests that need the PostgreSQL test server: skipped without KELVARO_TEST_PG, failed
// under CI (as SPEICHER_ODER_UEBERSPRINGEN does for the core's tests).
#pragma once

#include <speicher.h>

#include <QString>
#include <QtTest>

#define SERVER_ODER_UEBERSPRINGEN()                                                              \
    do {                                                                                         \
        if (auto grund_ = ::kelvaro::test::speicher_fehlt(::kelvaro::test::Speicher::server)) {  \
            if (::kelvaro::test::unter_ci()) QFAIL(qPrintable(QString::fromStdString(*grund_))); \
            QSKIP(qPrintable(QString::fromStdString(*grund_)));                                  \
        }                                                                                        \
    } while (false)

// The dealer statement as PDF, beside its workbook: the same lines, amounts, airtime summary line
// and sum, in German number and date formats, under a head with the sender, the dealer's name,
// the title and the date of the export. A4 with one line of text per statement line wherever
// that can be had: upright in 8 pt, else landscape in 8 to 7 pt (never smaller); where even then
// the lines do not fit, the least important text columns are left out and named in the head.
// Amounts, dates, identifiers and numbers never wrap, text wraps only at blanks. The column
// headings stand on every page and "Seite n von m" in the foot. The text is real text with the
// fonts embedded, so it can be searched and copied.
#pragma once

#include <kelvaro/export.h>

#include <QDate>
#include <QString>

#include <filesystem>

namespace kelvaro::gui {

struct PdfKopf {
    QString absender_name;     // the head with the sender is left out while both are empty
    QString absender_adresse;  // lines separated by "\n"
    QString haendler;
    QString titel;
    QDate datum;
};

// The PDF's path beside a workbook: the same name ending in ".pdf".
std::filesystem::path pdf_pfad(const std::filesystem::path& mappe);

// Writes the statement `auszug` as PDF to pdf_pfad(auszug.pfad), replacing a file of that name
// only once it is complete. Returns the path. Throws ExportFehler naming the file when it cannot
// be written.
std::filesystem::path pdf_schreiben(const Auszug& auszug, const PdfKopf& kopf);

}  // namespace kelvaro::gui

// Writes the benchmark's freenet list (freenet.tsv from make_freenet.py) as a workbook the way
// Excel does: libxlsxwriter in its normal mode keeps every text in the shared-strings table.
// The column "Aktiv" becomes a date cell, "Prozent" and "Betrag" numbers, everything else text.
//
// usage: freenet_xlsx EINGABE.tsv AUSGABE.xlsx
#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: freenet_xlsx EINGABE.tsv AUSGABE.xlsx\n";
        return 2;
    }
    std::ifstream ein(argv[1]);
    if (!ein) {
        std::cerr << argv[1] << ": nicht lesbar\n";
        return 1;
    }
    lxw_workbook* mappe = workbook_new(argv[2]);
    lxw_worksheet* blatt = workbook_add_worksheet(mappe, "Provisionen");
    lxw_format* datum = workbook_add_format(mappe);
    format_set_num_format(datum, "dd.mm.yyyy");

    std::string zeile;
    std::vector<std::string> felder;
    for (lxw_row_t r = 0; std::getline(ein, zeile); ++r) {
        felder.clear();
        std::size_t von = 0;
        for (std::size_t tab; (tab = zeile.find('\t', von)) != std::string::npos; von = tab + 1)
            felder.push_back(zeile.substr(von, tab - von));
        felder.push_back(zeile.substr(von));
        for (lxw_col_t c = 0; c < felder.size(); ++c) {
            const std::string& f = felder[c];
            if (f.empty()) continue;
            if (r > 0 && c == 5) {
                lxw_datetime dt{};
                std::sscanf(f.c_str(), "%d-%d-%d", &dt.year, &dt.month, &dt.day);
                worksheet_write_datetime(blatt, r, c, &dt, datum);
            } else if (r > 0 && (c == 15 || c == 16)) {
                worksheet_write_number(blatt, r, c, std::strtod(f.c_str(), nullptr), nullptr);
            } else {
                worksheet_write_string(blatt, r, c, f.c_str(), nullptr);
            }
        }
    }
    lxw_error fehler = workbook_close(mappe);
    if (fehler != LXW_NO_ERROR) {
        std::cerr << argv[2] << ": " << lxw_strerror(fehler) << "\n";
        return 1;
    }
    return 0;
}

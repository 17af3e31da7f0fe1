// libFuzzer target for the importer's XML scanner: any bytes are read by the scanner whole, cut
// in two at a place taken from the first byte, and in small pieces, and every reading must give
// the same result. A document the scanner takes for UTF-8 is also read by expat, and the scanner
// must accept and refuse as expat does and hand out the same events; the one allowed difference
// is the scanner refusing names outside ASCII. Any difference aborts.
#include <xml_vergleich.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using kelvaro::test::XmlErgebnis;

[[noreturn]] void abweichung(std::string_view was, const std::string& wie) {
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(was.size()), was.data(), wie.c_str());
    std::abort();
}

// The same verdict; the same events for an accepted document (of a refused one, a reading in
// pieces has handed out more before the fault).
bool gleich(const XmlErgebnis& a, const XmlErgebnis& b) {
    if (a.angenommen != b.angenommen) return false;
    return a.angenommen ? a.ereignisse == b.ereignisse : a.grund == b.grund && a.zeile == b.zeile;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
    std::string_view dok(reinterpret_cast<const char*>(daten), groesse);
    XmlErgebnis ganz = kelvaro::test::scanner_lesen(dok, 0);
    if (groesse > 0) {
        std::size_t schnitt = 1 + daten[0] % groesse;
        std::size_t klein = 1 + daten[groesse - 1] % 8;
        XmlErgebnis geteilt = kelvaro::test::scanner_lesen(dok, groesse, schnitt);
        XmlErgebnis stuecke = kelvaro::test::scanner_lesen(dok, klein);
        if (!gleich(ganz, geteilt))
            abweichung("Scanner ganz und geteilt", ganz.ereignisse + " / " + geteilt.ereignisse +
                                                       ", Zeile " + std::to_string(ganz.zeile) +
                                                       " / " + std::to_string(geteilt.zeile));
        if (!gleich(ganz, stuecke))
            abweichung("Scanner ganz und in kleinen Stuecken",
                       ganz.ereignisse + " / " + stuecke.ereignisse + ", Zeile " +
                           std::to_string(ganz.zeile) + " / " + std::to_string(stuecke.zeile));
    }
    if (!kelvaro::importer::xml::nur_utf8(dok)) return 0;
    std::string wie = kelvaro::test::xml_abweichung(ganz, kelvaro::test::expat_lesen(dok));
    if (!wie.empty()) abweichung("Scanner und expat", wie);
    return 0;
}

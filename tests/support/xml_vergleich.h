// Reads a document with the importer's XML scanner and with expat (created without namespace
// processing, as the importer creates it) and tells where the two differ. Both record the events
// in one form: start tags with their attributes in order, "</>" for an end tag, and the character
// data between two tags as one quoted piece, since either parser may cut a text where it likes.
// Shared by tests/core/xml_test.cpp and fuzz/fuzz_xml.cpp.
#pragma once

#include <kelvaro/importer/xml.h>

#include <expat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace kelvaro::test {

class XmlProtokoll {
  public:
    void anfang(const char* name, const char** atts) {
        text_abschliessen();
        aus_ += '<';
        zeichen(name);
        for (; *atts; atts += 2) {
            aus_ += ' ';
            zeichen(atts[0]);
            aus_ += "=\"";
            zeichen(atts[1]);
            aus_ += '"';
        }
        aus_ += '>';
    }
    void ende() {
        text_abschliessen();
        aus_ += "</>";
    }
    void text(std::string_view s) { text_.append(s); }
    std::string ergebnis() {
        text_abschliessen();
        return aus_;
    }

  private:
    void text_abschliessen() {
        if (text_.empty()) return;
        aus_ += '"';
        zeichen(text_);
        aus_ += '"';
        text_.clear();
    }
    // Quotes, backslashes and control characters escaped, so that the record is unambiguous.
    void zeichen(std::string_view s) {
        static constexpr char hex[] = "0123456789ABCDEF";
        for (char c : s) {
            auto u = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                aus_ += '\\';
                aus_ += c;
            } else if (c == '\n') {
                aus_ += "\\n";
            } else if (c == '\r') {
                aus_ += "\\r";
            } else if (c == '\t') {
                aus_ += "\\t";
            } else if (u < 0x20) {
                aus_ += "\\x";
                aus_ += hex[u >> 4];
                aus_ += hex[u & 15];
            } else {
                aus_ += c;
            }
        }
    }

    std::string aus_;
    std::string text_;
};

struct XmlErgebnis {
    bool angenommen = false;
    std::string ereignisse;
    std::uint64_t zeile = 0;                                    // line of the refusal
    importer::xml::Grund grund = importer::xml::Grund::syntax;  // scanner only
    bool dtd = false;           // expat only: a document type declaration began
    bool fremder_name = false;  // expat only: it read a name outside ASCII
};

// Longest unfinished token the scanner holds in the comparisons: more than any document here.
inline constexpr std::size_t xml_max_eintrag = std::size_t{1} << 24;

// Feeds the scanner as the importer does: room asked for with `platz`, the pieces handed over
// with `verarbeiten`, the end announced by an empty last piece. The first piece has `erster`
// bytes (0: as many as the others), the others `stueck`; stueck 0 hands over the whole
// document at once together with its end.
inline XmlErgebnis scanner_lesen(std::string_view dok, std::size_t stueck, std::size_t erster = 0) {
    struct Empfaenger : importer::xml::Ereignisse {
        XmlProtokoll protokoll;
        void anfang(const char* name, const char** atts) override { protokoll.anfang(name, atts); }
        void ende() override { protokoll.ende(); }
        void text(std::string_view s) override { protokoll.text(s); }
    } empfaenger;
    importer::xml::Scanner scanner(empfaenger, xml_max_eintrag);
    XmlErgebnis e;
    try {
        if (stueck == 0) {
            char* ziel = scanner.platz(dok.size());
            if (!dok.empty()) std::memcpy(ziel, dok.data(), dok.size());
            scanner.verarbeiten(dok.size(), true);
        } else {
            for (std::size_t pos = 0; pos < dok.size();) {
                std::size_t n =
                    std::min(pos == 0 && erster > 0 ? erster : stueck, dok.size() - pos);
                std::memcpy(scanner.platz(n), dok.data() + pos, n);
                scanner.verarbeiten(n, false);
                pos += n;
            }
            scanner.platz(std::min<std::size_t>(stueck, 4096));
            scanner.verarbeiten(0, true);
        }
        e.angenommen = true;
    } catch (const importer::xml::Ungueltig& u) {
        e.zeile = u.zeile;
        e.grund = u.grund;
    }
    e.ereignisse = empfaenger.protokoll.ergebnis();
    return e;
}

// Reads the whole document with expat; a document type declaration ends the reading, as in the
// importer.
inline XmlErgebnis expat_lesen(std::string_view dok) {
    struct Zustand {
        XmlProtokoll protokoll;
        XML_Parser parser = nullptr;
        bool dtd = false;
        bool fremder_name = false;
        void name(const char* s) {
            for (; *s; ++s)
                if (static_cast<unsigned char>(*s) >= 0x80) fremder_name = true;
        }
    } z;
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(
        XML_ParserCreate(nullptr), XML_ParserFree);
    z.parser = parser.get();
    XML_SetUserData(z.parser, &z);
    XML_SetElementHandler(
        z.parser,
        [](void* d, const XML_Char* name, const XML_Char** atts) {
            auto& z = *static_cast<Zustand*>(d);
            z.name(name);
            for (const XML_Char** a = atts; *a; a += 2) z.name(*a);
            z.protokoll.anfang(name, atts);
        },
        [](void* d, const XML_Char*) { static_cast<Zustand*>(d)->protokoll.ende(); });
    XML_SetCharacterDataHandler(z.parser, [](void* d, const XML_Char* s, int n) {
        static_cast<Zustand*>(d)->protokoll.text(std::string_view(s, static_cast<std::size_t>(n)));
    });
    XML_SetProcessingInstructionHandler(z.parser,
                                        [](void* d, const XML_Char* ziel, const XML_Char*) {
                                            static_cast<Zustand*>(d)->name(ziel);
                                        });
    XML_SetStartDoctypeDeclHandler(
        z.parser, [](void* d, const XML_Char*, const XML_Char*, const XML_Char*, int) {
            auto& z = *static_cast<Zustand*>(d);
            z.dtd = true;
            XML_StopParser(z.parser, XML_FALSE);
        });
    XmlErgebnis e;
    e.angenommen =
        XML_Parse(z.parser, dok.data(), static_cast<int>(dok.size()), XML_TRUE) == XML_STATUS_OK &&
        !z.dtd;
    if (!e.angenommen) e.zeile = XML_GetCurrentLineNumber(z.parser);
    e.dtd = z.dtd;
    e.fremder_name = z.fremder_name;
    e.ereignisse = z.protokoll.ergebnis();
    return e;
}

// How the scanner's reading differs from expat's; empty when they agree. A document type
// declaration must be refused as such; a document in which expat has read a name outside ASCII
// (of an element, an attribute or a processing instruction) may be refused.
inline std::string xml_abweichung(const XmlErgebnis& scanner, const XmlErgebnis& expat) {
    using importer::xml::Grund;
    if (expat.fremder_name && !scanner.angenommen) return "";
    bool scanner_dtd = !scanner.angenommen && scanner.grund == Grund::dtd;
    if (expat.dtd) return scanner_dtd ? "" : "expat liest eine DTD, der Scanner meldet keine";
    if (scanner_dtd && expat.angenommen) return "der Scanner meldet eine DTD, expat nimmt an";
    if (scanner.angenommen != expat.angenommen)
        return scanner.angenommen
                   ? "nur der Scanner nimmt an"
                   : "nur expat nimmt an (Scanner: Zeile " + std::to_string(scanner.zeile) + ")";
    if (scanner.angenommen && scanner.ereignisse != expat.ereignisse)
        return "Ereignisse des Scanners " + scanner.ereignisse + ", von expat " + expat.ereignisse;
    return "";
}

}  // namespace kelvaro::test

/*
 * Checks the XML scanner against expat, which serves as the reference. A document is read once by
 * expat and then by the scanner, fed in each piece size of `stuecke`, and the scanner's result
 * must match expat's. The well-formed and malformed cases run through `wie_expat`. Separate tests
 * cover refusing a document type declaration as `Grund::dtd`, the ASCII-only rule for names and
 * the line named in a refusal. Further tests cover `nur_utf8` on a document's beginning and the
 * scanner handing out nothing after `stopp`.
 */
#include <kelvaro/importer/xml.h>

#include <xml_vergleich.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::importer::xml {
namespace {

using namespace std::string_literals;
using test::expat_lesen;
using test::scanner_lesen;
using test::xml_abweichung;

// Piece sizes the scanner is fed in, so that piece boundaries fall inside every kind of token,
// reference, line end and UTF-8 sequence; 0 is the whole document at once.
constexpr std::size_t stuecke[] = {1, 2, 3, 7, 64, 0};

// Label for failure messages; piece size 0 stands for the document fed in one piece.
std::string geteilt(std::size_t stueck) {
    return stueck == 0 ? "am Stück" : "in Stücken von " + std::to_string(stueck) + " Bytes";
}

// One document with the verdict expat must give; an empty `ereignisse` means only acceptance and
// agreement with expat are checked.
struct Fall {
    const char* name;
    std::string dok;
    bool gueltig;                 // expat accepts it
    std::string ereignisse = {};  // the events both deliver, where short enough to write down
};

// Reads the document with expat and with the scanner in every piece size: expat must judge it
// as the case says, and the scanner must agree with expat.
void wie_expat(const Fall& f) {
    // Expat's result is the reference both for the verdict and for the scanner comparison below;
    // its line is printed so that an unexpected verdict can be located.
    test::XmlErgebnis x = expat_lesen(f.dok);
    EXPECT_EQ(x.angenommen, f.gueltig) << f.name << ": expat, Zeile " << x.zeile;
    // Long documents such as `viele_attribute` or `langer_text` leave the events empty, so they
    // are compared only between the two readers.
    if (!f.ereignisse.empty()) {
        EXPECT_EQ(x.ereignisse, f.ereignisse) << f.name;
    }
    // Each piece size is a separate run; the comparison must give an empty string, and any other
    // text is printed with the case name and the way the document was cut.
    for (std::size_t stueck : stuecke)
        EXPECT_EQ(xml_abweichung(scanner_lesen(f.dok, stueck), x), "")
            << f.name << ", " << geteilt(stueck);
}

// Concatenates `n` copies of `s`; `n` of zero or less gives an empty string. For example,
// `mal("<c/>", 2000)` is 8000 bytes.
std::string mal(std::string_view s, int n) {
    std::string aus;
    for (int i = 0; i < n; ++i) aus += s;
    return aus;
}

// Twenty attributes a0 to a19, one a line: more than a usual tag has.
const std::string viele_attribute = [] {
    std::string aus;
    for (int i = 0; i < 20; ++i) aus += "\n a" + std::to_string(i) + "='" + std::to_string(i) + "'";
    return aus;
}();

// Every case must be accepted by expat. In the event notation a start tag is written with its
// attributes in double quotes, each end as "</>", and text in quotes with tab, carriage return and
// line feed escaped. Text interrupted by comments, processing instructions or CDATA sections
// appears as one run, as "tu" in `kommentare_und_pis`.
TEST(XmlScanner, WohlgeformtWieExpat) {
    // Literal CR LF and lone CR in text and CDATA become one line feed, while `&#13;` stays a
    // carriage return. In attribute values a literal tab, line feed, CR or CR LF each becomes a
    // single space, while referenced ones are kept. Leading zeros in character references are
    // allowed, so `&#0000000000065;` gives "A".
    const Fall faelle[] = {
        {"deklaration", R"(<?xml version="1.0"?><a/>)", true, "<a></>"},
        {"deklaration_voll",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<a/>\r\n", true,
         "<a></>"},
        {"deklaration_apostroph",
         "<?xml version = '1.0'\tencoding = 'utf-8'  standalone='no' ?><a/>", true, "<a></>"},
        {"version_beliebig", R"(<?xml version="2._-x"?><a/>)", true, "<a></>"},
        {"version_leer", R"(<?xml version=""?><a/>)", true, "<a></>"},
        {"bom", "\xEF\xBB\xBF<?xml version=\"1.0\"?><a>x</a>", true, R"(<a>"x"</>)"},
        {"bom_ohne_deklaration", "\xEF\xBB\xBF<a>\xC3\xA4</a>", true, "<a>\"\xC3\xA4\"</>"},
        {"kommentare_und_pis",
         "<!-- vor --><?pi daten?>\n<a><!--innen--><?x?>t<!---->u<?y a?b?\?></a>\n"
         "<!-- nach --><?nach ?>\n",
         true, R"(<a>"tu"</>)"},
        {"pi_namen_mit_xml", R"(<?xml-stylesheet href="a"?><a><?xmlfoo?><?a:b c?></a>)", true,
         "<a></>"},
        {"cdata", "<a><![CDATA[x<y&z\r\ny\rz]]]></a>", true, R"(<a>"x<y&z\ny\nz]"</>)"},
        {"cdata_leer", "<a>x<![CDATA[]]>y<![CDATA[\r]]>\n</a>", true, R"(<a>"xy\n\n"</>)"},
        {"zeichenreferenzen",
         "<a>&#65;&#x42;&#x1F600;&#128512;&#xe4;&#xC4;&#0000000000065;&#x00000000000041;"
         "&#x10FFFF;&#x85;&#9;&#13;&#xD;&#10;</a>",
         true,
         "<a>\"AB\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xC3\xA4\xC3\x84"
         "AA\xF4\x8F\xBF\xBF\xC2\x85\\t\\r\\r\\n\"</>"},
        {"entitaeten", "<a>&lt;&gt;&amp;&quot;&apos;</a>", true, R"(<a>"<>&\"'"</>)"},
        {"attribut_referenzen", "<a b=\"&lt;&gt;&amp;&quot;&apos;\" c='&#9;&#10;&#13;&#x20;'/>",
         true, R"(<a b="<>&\"'" c="\t\n\r "></>)"},
        {"attribut_leerraum", "<a b=\"x\ty\nz\rw\r\nv \" c=\"1>2\"/>", true,
         R"(<a b="x y z w v " c="1>2"></>)"},
        {"anfuehrungszeichen", "<a b='\"' c=\"'\" d='' e=\"\"/>", true,
         R"(<a b="\"" c="'" d="" e=""></>)"},
        {"leere_elemente", "<a><b/><c /><d\n/><e x=\"1\"/><f></f><g x='1' ></g\n></a \t\r\n>", true,
         R"(<a><b></><c></><d></><e x="1"></><f></><g x="1"></></>)"},
        {"praefixe", R"(<x:row x:r="1" xmlns:x="urn:x"><x:c/></x:row>)", true,
         R"(<x:row x:r="1" xmlns:x="urn:x"><x:c></></>)"},
        {"namen", "<_a.b-c1 _:x='1' :y='2' a1.-_:='3'/>", true,
         R"(<_a.b-c1 _:x="1" :y="2" a1.-_:="3"></>)"},
        {"attribute_leerraum_um_gleich", "<a b \r\n= \t'1'\nc\t=\"2\"\r/>", true,
         R"(<a b="1" c="2"></>)"},
        {"text_zeilenenden", "<a>x\r\ny\rz\n\r\r\n</a>", true, R"(<a>"x\ny\nz\n\n\n"</>)"},
        {"klammern_im_text", "<a>]] > ]]]<b/>]</a>", true, R"(<a>"]] > ]]]"<b></>"]"</>)"},
        {"utf8_text",
         "<a>\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80\xC2\x85\xEF\xBB\xBF\xEF\xBF\xBD"
         "\xF4\x8F\xBF\xBF\x7F\xEE\x80\x80</a>",
         true,
         "<a>\"\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80\xC2\x85\xEF\xBB\xBF\xEF\xBF\xBD"
         "\xF4\x8F\xBF\xBF\x7F\xEE\x80\x80\"</>"},
        {"utf8_in_werten_und_kommentaren",
         "<!-- \xC3\xA4 --><a b='\xE2\x82\xAC'><![CDATA[\xF0\x9F\x98\x80]]><?p \xC3\xB6?></a>",
         true, "<a b=\"\xE2\x82\xAC\">\"\xF0\x9F\x98\x80\"</>"},
        {"leerraum_aussen", " \r\n\t<a/>\n\n \r", true, "<a></>"},
        {"viele_attribute", "<a" + viele_attribute + "/>", true},
        {"verschachtelt", "<a><b><c><d/></c>x</b>y</a>", true, R"(<a><b><c><d></></>"x"</>"y"</>)"},
        {"langer_text", "<a>" + mal("Zeile &amp; \xC3\xA4&#x1F600;\r\n]]", 5000) + "</a>", true},
        {"langer_wert",
         "<a b='" + mal("x&lt;\r\n\t\xE2\x82\xAC&#10;", 5000) + "'>" + mal("<c/>", 2000) + "</a>",
         true},
        {"lange_zeichenreferenz",
         "<a b='&#" + std::string(40, '0') + "65;'>&#x" + std::string(40, '0') + "41;</a>", true,
         R"(<a b="A">"A"</>)"},
    };
    // Failures are reported per case and per piece size without stopping at the first, since
    // `wie_expat` uses only EXPECT checks.
    for (const Fall& f : faelle) wie_expat(f);
}

// Every case must be refused by expat; no case lists events, so each is checked for expat's
// verdict and for the scanner matching expat in every piece size.
TEST(XmlScanner, FehlerhaftWieExpat) {
    // The "nul" case uses the `s` suffix so that the zero byte stays inside the string; a plain
    // literal converted to `std::string` would end at it.
    const Fall faelle[] = {
        // Structure
        {"falsches_endtag", "<a></b>", false},
        {"ueberkreuz", "<a><b></a></b>", false},
        {"wurzel_offen", "<a><b></b>", false},
        {"zwei_wurzeln", "<a/><b/>", false},
        {"text_nach_wurzel", "<a/>x", false},
        {"text_vor_wurzel", "x<a/>", false},
        {"referenz_nach_wurzel", "<a/>&amp;", false},
        {"cdata_vor_wurzel", "<![CDATA[x]]><a/>", false},
        {"endtag_ohne_anfang", "</a>", false},
        {"leer", "", false},
        {"nur_leerraum", " \r\n\t", false},
        {"nur_bom", "\xEF\xBB\xBF", false},
        {"nur_deklaration", "<?xml version=\"1.0\"?>", false},
        {"nur_kommentar", "<!-- x -->", false},
        // Unfinished tokens
        {"tag_offen", "<a", false},
        {"endtag_offen", "<a></a", false},
        {"wert_offen", "<a b=\"1></a>", false},
        {"kommentar_offen", "<a><!-- x</a>", false},
        {"cdata_offen", "<a><![CDATA[x</a>", false},
        {"pi_offen", "<a><?pi x</a>", false},
        {"nur_kleiner", "<a><</a>", false},
        // Tags
        {"schraegstrich_leerraum", "<a/ >", false},
        {"leerraum_vor_name", "< a/>", false},
        {"leerraum_vor_endname", "<a></ a>", false},
        {"name_mit_ziffer", "<1a/>", false},
        {"name_mit_minus", "<-a/>", false},
        {"endtag_mit_attribut", "<a></a b='1'>", false},
        {"kleiner_im_tag", "<a <b/>", false},
        {"kleiner_im_wert", R"(<a b="<"/>)", false},
        {"doppeltes_attribut", R"(<a b="1" c="2" b="3"/>)", false},
        {"doppeltes_unter_vielen", "<a" + viele_attribute + " a7='x'/>", false},
        {"attribute_ohne_leerraum", R"(<a b="1"c="2"/>)", false},
        {"attribut_ohne_wert", "<a b/>", false},
        {"wert_ohne_anfuehrung", "<a b=1/>", false},
        {"anfuehrung_ohne_name", "<a \"b\"/>", false},
        {"anfuehrungen_gemischt", "<a b=\"1'/>", false},
        {"text_mit_cdata_ende", "<a>x]]>y</a>", false},
        // References
        {"unbekannte_entitaet", "<a>&nbsp;</a>", false},
        {"unbekannte_entitaet_im_wert", "<a b='&nbsp;'/>", false},
        {"referenz_ohne_name", "<a>&;</a>", false},
        {"ampersand_allein", "<a>a & b</a>", false},
        {"ampersand_im_wert", "<a b='&'/>", false},
        {"referenz_ohne_semikolon", "<a>&amp</a>", false},
        {"referenz_am_ende", "<a>&amp", false},
        {"zeichenreferenz_leer", "<a>&#;</a>", false},
        {"zeichenreferenz_hex_leer", "<a>&#x;</a>", false},
        {"zeichenreferenz_gross_x", "<a>&#X41;</a>", false},
        {"zeichenreferenz_buchstabe", "<a>&#65a;</a>", false},
        {"zeichenreferenz_null", "<a>&#0;</a>", false},
        {"zeichenreferenz_steuerzeichen", "<a b='&#x1F;'/>", false},
        {"zeichenreferenz_surrogat", "<a>&#xD800;</a>", false},
        {"zeichenreferenz_zu_gross", "<a>&#x110000;</a>", false},
        {"zeichenreferenz_riesig", "<a>&#99999999999999999999;</a>", false},
        {"zeichenreferenz_fffe", "<a>&#xFFFE;</a>", false},
        {"lange_referenz_ohne_semikolon", "<a>&#" + std::string(40, '0') + "</a>", false},
        // Bytes
        {"utf8_ueberlang_2", "<a>\xC0\xAF</a>", false},
        {"utf8_ueberlang_3", "<a>\xE0\x80\xAF</a>", false},
        {"utf8_ueberlang_4", "<a>\xF0\x80\x80\xAF</a>", false},
        {"utf8_surrogat", "<a>\xED\xA0\x80</a>", false},
        {"utf8_ueber_10ffff", "<a>\xF4\x90\x80\x80</a>", false},
        {"utf8_f5", "<a>\xF5\x80\x80\x80</a>", false},
        {"utf8_abgeschnitten", "<a>\xE2\x82</a>", false},
        {"utf8_abgeschnitten_am_ende", "<a/>\xE2\x82", false},
        {"utf8_abgeschnitten_nach_zeichen", "<a>\xC3\xA4\xC3</a>", false},
        {"utf8_folgebyte_allein", "<a>\x80</a>", false},
        {"utf8_ff", "<a b='\xFF'/>", false},
        {"utf8_im_kommentar", "<a><!-- \xC3 --></a>", false},
        {"utf8_in_cdata", "<a><![CDATA[\xED\xBF\xBF]]></a>", false},
        {"steuerzeichen", "<a>\x01</a>", false},
        {"nul", "<a>\0</a>"s, false},
        {"steuerzeichen_nach_umlaut", "<a>\xC3\xA4\x1B</a>", false},
        {"steuerzeichen_im_wert", "<a b='\x1F'/>", false},
        {"steuerzeichen_im_kommentar", "<!--\x02--><a/>", false},
        {"fffe", "<a>\xEF\xBF\xBE</a>", false},
        {"ffff", "<a>\xEF\xBF\xBF</a>", false},
        // Comments, processing instructions and the XML declaration
        {"doppelminus_im_kommentar", "<a><!-- a -- b --></a>", false},
        {"kommentar_endet_mit_minus", "<!-- a ---><a/>", false},
        {"kommentar_falsch_geoeffnet", "<!-x--><a/>", false},
        {"deklaration_nach_leerraum", " <?xml version=\"1.0\"?><a/>", false},
        {"deklaration_nach_kommentar", "<!--x--><?xml version=\"1.0\"?><a/>", false},
        {"deklaration_im_element", "<a><?xml version=\"1.0\"?></a>", false},
        {"deklaration_doppelt", "<?xml version=\"1.0\"?><?xml version=\"1.0\"?><a/>", false},
        {"deklaration_gross", "<?XML version=\"1.0\"?><a/>", false},
        {"deklaration_gemischt", "<?xMl version=\"1.0\"?><a/>", false},
        {"pi_ziel_xml_gross", "<a><?Xml?></a>", false},
        {"pi_ohne_ziel", "<a><? x?></a>", false},
        {"deklaration_leer", "<?xml?><a/>", false},
        {"deklaration_ohne_version", "<?xml encoding=\"UTF-8\"?><a/>", false},
        {"deklaration_ohne_leerraum", "<?xml version=\"1.0\"encoding=\"UTF-8\"?><a/>", false},
        {"deklaration_falsche_reihenfolge",
         "<?xml version=\"1.0\" standalone=\"yes\" encoding=\"UTF-8\"?><a/>", false},
        {"deklaration_unbekannt", "<?xml version=\"1.0\" foo=\"bar\"?><a/>", false},
        {"standalone_falsch", "<?xml version=\"1.0\" standalone=\"ja\"?><a/>", false},
        {"standalone_leer", "<?xml version=\"1.0\" standalone=\"\"?><a/>", false},
        {"kodierung_leer", "<?xml version=\"1.0\" encoding=\"\"?><a/>", false},
        {"version_mit_doppelpunkt", "<?xml version=\"1:0\"?><a/>", false},
        {"version_mit_leerzeichen", "<?xml version=\"1 0\"?><a/>", false},
        // Document type declarations: the scanner refuses them as such (Grund::dtd)
        {"doctype", "<!DOCTYPE a><a/>", false},
        {"doctype_mit_entitaet",
         "<?xml version=\"1.0\"?>\n<!-- k -->\n<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", false},
        {"doctype_im_element", "<a><!DOCTYPE a></a>", false},
        {"doctype_nach_wurzel", "<a/><!DOCTYPE a>", false},
        {"deklaration_unbekannt_im_element", "<a><!ELEMENT a></a>", false},
    };
    // Each case runs through the same comparison as the well-formed ones.
    for (const Fall& f : faelle) wie_expat(f);
}

// A document type declaration is refused as such, so that the importer can name it.
TEST(XmlScanner, DoctypeAlsDtdAbgelehnt) {
    // The second document also lacks a root element, yet the reason must still be `dtd`, so the
    // declaration decides the refusal before the missing root does.
    for (std::string_view dok : {"<!DOCTYPE a><a/>", "\xEF\xBB\xBF<!-- x -->\n<!DOCTYPE a [ ]>"}) {
        for (std::size_t stueck : stuecke) {
            // Both documents are read in every piece size, so the reason must not depend on where
            // the declaration is cut.
            test::XmlErgebnis s = scanner_lesen(dok, stueck);
            EXPECT_FALSE(s.angenommen) << dok;
            EXPECT_EQ(s.grund, Grund::dtd) << dok << ", " << geteilt(stueck);
        }
    }
}

// Names outside ASCII (of elements, attributes, processing instructions) are the one point
// where the scanner is stricter than expat: workbook vocabularies never use them.
TEST(XmlScanner, NamenNurAscii) {
    // The cases are a non-ASCII element name, a non-ASCII attribute name, a non-ASCII character
    // after an ASCII start and a non-ASCII processing-instruction target.
    for (std::string_view dok :
         {"<\xC3\xA4/>", "<a \xC3\xA4='1'/>", "<a\xC2\xB7/>", "<?\xC3\xA4 x?><a/>"}) {
        // Expat must accept the document, so the refusal below is a difference in strictness, not
        // a fault expat also sees.
        EXPECT_TRUE(expat_lesen(dok).angenommen) << dok;
        // Only the whole document is read here, as the test concerns the verdict, not piece
        // boundaries.
        test::XmlErgebnis s = scanner_lesen(dok, 0);
        EXPECT_FALSE(s.angenommen) << dok;
        // The reason must be plain syntax, not `dtd`.
        EXPECT_EQ(s.grund, Grund::syntax) << dok;
    }
}

// The line named in the refusal is the one expat names, however the document is cut.
TEST(XmlScanner, ZeileWieExpat) {
    const struct {
        const char* name;
        std::string dok;
        std::uint64_t zeile;
    } faelle[] = {
        {"zeile_1", "<a></b>", 1},
        {"lf", "<a>\n<b>\n</c></b></a>", 3},
        {"cr_lf", "<a>\r\n<b>\r\n</c></b></a>", 3},
        {"cr", "<a>\r<b>\r</c></b></a>", 3},
        // A line end right after eight plain bytes, which the check passes over at once.
        {"cr_dann_acht_zeichen_dann_lf", "<a>\rabcdefgh\n</c></a>", 3},
        {"steuerzeichen", "<a>\r\n\r\n\x01</a>", 3},
        {"unbekannte_entitaet", "<a>\n\n\n&x;</a>", 4},
        // A fault inside a tag counts where it stands, also after values with line ends.
        {"tag_ohne_gleich", "<a\n b='1'\n c/>", 3},
        {"kleiner_im_wert", "<a\n b='1'\n c='<'/>", 3},
        {"zeichenreferenz_im_wert", "<a\n b='1'\n c='&#0;'/>", 3},
        {"doppeltes_attribut", "<a\n b='1'\n b='2'/>", 3},
        {"doppeltes_unter_vielen", "<a" + viele_attribute + "\n a7='x'\n a8='y'/>", 22},
        {"nach_mehrzeiligem_wert", "<a b='x\r\ny\nz'\r\n\n c/>", 5},
        // The first fault in the document counts, not the first one a piece brings.
        {"syntax_vor_utf8", "<a></b>\n\n\xFF", 1},
        {"nach_vielen_zeilen", "<a>" + mal("<b>x</b>\r\n", 300) + "</c></a>", 301},
        {"utf8_nach_vielen_zeilen", "<a>" + mal("<b>\xC3\xA4</b>\n", 300) + "\xC3</a>", 301},
    };
    // Expat must refuse the document and name the expected line, and then the scanner must name
    // that same line in every piece size.
    for (const auto& f : faelle) {
        test::XmlErgebnis x = expat_lesen(f.dok);
        EXPECT_FALSE(x.angenommen) << f.name;
        EXPECT_EQ(x.zeile, f.zeile) << f.name << ": expat";
        for (std::size_t stueck : stuecke) {
            test::XmlErgebnis s = scanner_lesen(f.dok, stueck);
            EXPECT_FALSE(s.angenommen) << f.name;
            EXPECT_EQ(s.zeile, f.zeile) << f.name << ", " << geteilt(stueck);
        }
    }
}

// `nur_utf8` judges a document's beginning. A UTF-8 BOM, no declaration, or a declaration without
// an encoding or with utf-8 in either case count as UTF-8. Other encodings, UTF-16 byte-order
// marks and layouts with zero bytes between ASCII characters do not. The `s` suffix keeps those
// zero bytes in the strings.
TEST(XmlScanner, NurUtf8) {
    const struct {
        std::string anfang;
        bool utf8;
    } faelle[] = {
        {"<a/>", true},
        {"\xEF\xBB\xBF<a/>", true},
        {"<?xml version=\"1.0\"?><a/>", true},
        {"<?xml version='1.0' encoding='utf-8'?><a/>", true},
        {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>", true},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", false},
        {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"windows-1252\"?><a/>", false},
        {"\xFE\xFF\0<\0a"s, false},
        {"\xFF\xFE<\0a\0"s, false},
        {"<\0a\0/\0>\0"s, false},
        {"\0<\0a\0/\0>"s, false},
        // The declaration does not end within the beginning: expat decides.
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"", false},
    };
    // The beginning is printed on failure; cases with zero bytes print them as they are.
    for (const auto& f : faelle) EXPECT_EQ(nur_utf8(f.anfang), f.utf8) << f.anfang;
}

// After `stopp` the scanner hands out nothing more and refuses nothing more.
TEST(XmlScanner, StoppBeendetDasLesen) {
    // Records the start names and calls `stopp` from inside the handler as the second element
    // begins, so the stop happens during event delivery.
    struct Empfaenger : Ereignisse {
        Scanner* scanner = nullptr;
        std::vector<std::string> namen;
        int enden = 0;
        void anfang(const char* name, const char**) override {
            namen.emplace_back(name);
            // The second start is `b`, so its end, the text "x", `<c/>` and the faults after it
            // all come after the stop.
            if (namen.size() == 2) scanner->stopp();
        }
        // Must stay zero: the end of the self-closing `b` comes after the stop, and `a` is never
        // closed.
        void ende() override { ++enden; }
        void text(std::string_view) override { ADD_FAILURE() << "Text nach stopp"; }
    };
    // After `b` come text, a start tag, a mismatched end tag and a byte that is not UTF-8, none of
    // which may produce an event or a refusal once stopped.
    const std::string dok = "<a><b/>x<c/></b>\xFF";
    for (std::size_t stueck : stuecke) {
        Empfaenger e;
        Scanner scanner(e, 1024);
        // The receiver is built before the scanner that refers to it, so the pointer back is set
        // afterwards.
        e.scanner = &scanner;
        // A piece size of 0 feeds the whole document at once.
        std::size_t n = stueck == 0 ? dok.size() : stueck;
        for (std::size_t pos = 0; pos < dok.size(); pos += n) {
            std::size_t teil = std::min(n, dok.size() - pos);
            // Each piece is copied into the space `platz` returns for `teil` bytes before
            // `verarbeiten` is told how many bytes were written.
            std::memcpy(scanner.platz(teil), dok.data() + pos, teil);
            EXPECT_NO_THROW(scanner.verarbeiten(teil, false));
        }
        // The final call passes no bytes and `true`, and it must not throw even though the root
        // was never closed.
        EXPECT_NO_THROW(scanner.verarbeiten(0, true));
        EXPECT_EQ(e.namen, (std::vector<std::string>{"a", "b"})) << geteilt(stueck);
        EXPECT_EQ(e.enden, 0) << geteilt(stueck);
    }
}

}  // namespace
}  // namespace kelvaro::importer::xml

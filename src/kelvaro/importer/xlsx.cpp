// Streaming reader for XLSX/XLSM workbooks: the archive is opened with libzip, every part is
// inflated in 64 KiB pieces and fed to expat, and each worksheet row goes to the receiver as
// soon as its closing tag is read. Nothing but the shared strings and the date kinds of the
// cell styles is held for the whole workbook.
//
// Hostile files are met by counting: inflated bytes per part, for the whole workbook and
// against the compressed size; bytes expat holds for one unfinished token; text per cell;
// element depth; cells delivered. Row and column numbers are checked against Excel's own
// limits before anything is sized by them.

#include <kelvaro/importer.h>
#include <kelvaro/importer/blatt.h>
#include <kelvaro/importer/datei_lesen.h>
#include <kelvaro/importer/xlsx.h>
#include <kelvaro/importer/xml.h>
#include <kelvaro/text.h>

#include <expat.h>
#include <isa-l/igzip_lib.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kelvaro::importer {

namespace xlsx {

namespace {

using namespace std::chrono;

constexpr std::uint32_t max_spalten = 16384;   // A..XFD
constexpr std::uint64_t max_zeilen = 1048576;  // Excel's last row
constexpr std::size_t puffer_bytes = 64 * 1024;

std::string anf(std::string_view s) {
    return "„" + std::string(s) + "“";
}

[[noreturn]] void kein_xlsx(const std::string& datei) {
    throw ImportFehler(anf(datei) +
                       " ist keine gültige Excel-Arbeitsmappe (beschädigt oder kein XLSX).");
}

[[noreturn]] void zu_gross(const std::string& datei, std::string_view grund) {
    throw ImportFehler(anf(datei) + " ist zu groß oder beschädigt (" + std::string(grund) + ").");
}

[[noreturn]] void beschaedigt(const std::string& datei, const std::string& was) {
    throw ImportFehler(anf(datei) + " ist beschädigt: " + was + ".");
}

bool beginnt_mit(std::string_view s, std::string_view a) {
    return s.substr(0, a.size()) == a;
}
bool endet_mit(std::string_view s, std::string_view e) {
    return s.size() >= e.size() && s.substr(s.size() - e.size()) == e;
}

bool ist_leer(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view ohne_leer(std::string_view s) {
    while (!s.empty() && ist_leer(s.front())) s.remove_prefix(1);
    while (!s.empty() && ist_leer(s.back())) s.remove_suffix(1);
    return s;
}

// A value shortened for a message.
std::string kurz(std::string_view s) {
    if (s.size() <= 40) return std::string(s);
    std::size_t n = 40;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return std::string(s.substr(0, n)) + "…";
}

template <class T>
std::optional<T> ganzzahl(std::string_view s) {
    T wert{};
    if (s.empty() || s.front() == '+' || s.front() == '-') return std::nullopt;
    auto [ende, fehler] = std::from_chars(s.data(), s.data() + s.size(), wert);
    if (fehler != std::errc() || ende != s.data() + s.size()) return std::nullopt;
    return wert;
}

// ---------------------------------------------------------------------------------------------
// Archive and parts

class Archiv {
  public:
    Archiv(const std::filesystem::path& pfad, const Grenzen& grenzen)
        : datei_(datei_name(pfad)), grenzen_(grenzen) {
        zip_error_t fehler;
        zip_error_init(&fehler);
#ifdef _WIN32
        zip_source_t* quelle = zip_source_win32w_create(pfad.c_str(), 0, -1, &fehler);
#else
        zip_source_t* quelle = zip_source_file_create(pfad.c_str(), 0, -1, &fehler);
#endif
        if (quelle) {
            zip_ = zip_open_from_source(quelle, ZIP_RDONLY, &fehler);
            if (!zip_) zip_source_free(quelle);
        }
        int code = zip_error_code_zip(&fehler);
        zip_error_fini(&fehler);
        if (zip_) return;
        datei_pruefen(pfad);  // missing, a folder, locked: the same message as for every reader
        if (code == ZIP_ER_NOZIP && ist_ole(pfad))
            throw ImportFehler(anf(datei_) +
                               " ist kennwortgeschützt oder eine alte Excel-Datei (XLS) mit "
                               "falscher Endung; bitte in Excel ohne Kennwort als XLSX speichern.");
        kein_xlsx(datei_);
    }
    ~Archiv() {
        zip_discard(zip_);
    }
    Archiv(const Archiv&) = delete;
    Archiv& operator=(const Archiv&) = delete;

    // Part names are compared without regard to case, as the package format demands.
    std::optional<zip_uint64_t> finde(const std::string& name) const {
        zip_int64_t i = zip_name_locate(zip_, name.c_str(), 0);
        if (i < 0) i = zip_name_locate(zip_, name.c_str(), ZIP_FL_NOCASE);
        if (i < 0) return std::nullopt;
        return static_cast<zip_uint64_t>(i);
    }

    zip_t* zip() const {
        return zip_;
    }
    const std::string& datei() const {
        return datei_;
    }
    const Grenzen& grenzen() const {
        return grenzen_;
    }
    std::uint64_t& entpackt_gesamt() {
        return gesamt_;
    }

  private:
    // Encrypted workbooks and XLS files share the compound-document signature.
    static bool ist_ole(const std::filesystem::path& pfad) {
        static constexpr unsigned char signatur[] = {0xD0, 0xCF, 0x11, 0xE0,
                                                     0xA1, 0xB1, 0x1A, 0xE1};
        std::ifstream ein(pfad, std::ios::binary);
        unsigned char kopf[sizeof signatur] = {};
        return ein.read(reinterpret_cast<char*>(kopf), sizeof kopf) &&
               std::memcmp(kopf, signatur, sizeof kopf) == 0;
    }

    zip_t* zip_ = nullptr;
    std::string datei_;
    const Grenzen& grenzen_;
    std::uint64_t gesamt_ = 0;
};

// One part of the archive, inflated piece by piece with every byte counted. Deflated parts (all
// that spreadsheet programs write) are taken from libzip as they are stored and inflated with
// ISA-L, several times faster than zlib, their CRC checked at the end as libzip would; stored
// and other parts are left to libzip.
class Teil {
  public:
    Teil(Archiv& archiv, zip_uint64_t index, std::string name, std::uint64_t max_bytes)
        : archiv_(archiv), name_(std::move(name)), max_(max_bytes) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archiv.zip(), index, 0, &st) != 0 || !(st.valid & ZIP_STAT_COMP_SIZE))
            beschaedigt(archiv.datei(), "der Teil " + name_ + " ist unlesbar");
        komprimiert_ = std::max<std::uint64_t>(st.comp_size, 1);
        if (st.valid & ZIP_STAT_SIZE) angegeben_ = st.size;
        bool roh = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_DEFLATE &&
                   (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method == ZIP_EM_NONE &&
                   (st.valid & ZIP_STAT_CRC);
        datei_ = zip_fopen_index(archiv.zip(), index, roh ? ZIP_FL_COMPRESSED : 0);
        if (!datei_)
            beschaedigt(archiv.datei(), "der Teil " + name_ + " lässt sich nicht entpacken");
        if (roh) {
            isal_ = std::make_unique<inflate_state>();
            isal_inflate_init(isal_.get());
            isal_->crc_flag = ISAL_GZIP_NO_HDR;  // the CRC-32 of zip, over the inflated bytes
            crc_ = st.crc;
            gepackt_.resize(puffer_bytes);
        }
    }
    ~Teil() { zip_fclose(datei_); }
    Teil(const Teil&) = delete;
    Teil& operator=(const Teil&) = delete;

    // Up to n bytes into puffer; 0 at the end of the part.
    std::size_t lies(void* puffer, std::size_t n) {
        std::size_t gelesen = isal_ ? inflate(puffer, n) : aus_libzip(puffer, n);
        entpackt_ += gelesen;
        archiv_.entpackt_gesamt() += gelesen;
        const Grenzen& g = archiv_.grenzen();
        if (entpackt_ > max_ || archiv_.entpackt_gesamt() > g.gesamt_bytes ||
            (entpackt_ > g.verhaeltnis_ab && entpackt_ / komprimiert_ > g.verhaeltnis))
            zu_gross(archiv_.datei(), "entpackt mehr als erlaubt");
        return gelesen;
    }

    const std::string& name() const { return name_; }
    const std::string& datei() const { return archiv_.datei(); }
    std::uint64_t entpackt() const { return entpackt_; }
    // The inflated size the archive states, at most what the bounds let the part inflate to.
    std::uint64_t angegeben() const {
        const Grenzen& g = archiv_.grenzen();
        return std::min(
            {angegeben_, max_, std::max(g.verhaeltnis_ab, komprimiert_ * g.verhaeltnis)});
    }
    const Grenzen& grenzen() const { return archiv_.grenzen(); }

  private:
    [[noreturn]] void fehlerhaft() const {
        beschaedigt(archiv_.datei(), "der Teil " + name_ + " ist fehlerhaft gepackt");
    }

    std::size_t aus_libzip(void* puffer, std::size_t n) {
        zip_int64_t r = zip_fread(datei_, puffer, n);
        if (r < 0) fehlerhaft();
        return static_cast<std::size_t>(r);
    }

    std::size_t inflate(void* puffer, std::size_t n) {
        inflate_state& z = *isal_;
        z.next_out = static_cast<std::uint8_t*>(puffer);
        z.avail_out = static_cast<std::uint32_t>(std::min<std::size_t>(n, UINT32_MAX));
        while (z.avail_out > 0 && z.block_state != ISAL_BLOCK_FINISH) {
            if (z.avail_in == 0) {
                zip_int64_t r = zip_fread(datei_, gepackt_.data(), gepackt_.size());
                if (r < 0) fehlerhaft();
                if (r == 0) {
                    // The stored data ended inside the deflate stream: truncated. Bytes
                    // inflated so far are handed out first.
                    if (z.next_out != static_cast<std::uint8_t*>(puffer)) break;
                    fehlerhaft();
                }
                z.next_in = gepackt_.data();
                z.avail_in = static_cast<std::uint32_t>(r);
            }
            if (isal_inflate(&z) < 0) fehlerhaft();
        }
        std::size_t gelesen =
            static_cast<std::size_t>(z.next_out - static_cast<std::uint8_t*>(puffer));
        if (gelesen == 0 && z.block_state == ISAL_BLOCK_FINISH && z.crc != crc_) fehlerhaft();
        return gelesen;
    }

    Archiv& archiv_;
    std::string name_;
    std::uint64_t max_;
    std::uint64_t komprimiert_ = 1;
    std::uint64_t entpackt_ = 0;
    std::uint64_t angegeben_ = 0;
    zip_file_t* datei_ = nullptr;
    std::unique_ptr<inflate_state> isal_;  // only for deflated parts
    std::vector<std::uint8_t> gepackt_;
    std::uint32_t crc_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Streaming XML

// The local part of an element name: "x:row" and "row" are the same element.
std::string_view lokal(const char* name) {
    const char* anfang = name;
    const char* p = name;
    for (; *p; ++p)
        if (*p == ':') anfang = p + 1;
    return {anfang, static_cast<std::size_t>(p - anfang)};
}

// True if the NUL-terminated `a` is `b` (without measuring `a` first: this runs for every
// attribute of every cell).
bool ist(const char* a, std::string_view b) {
    for (char c : b)
        if (*a++ != c) return false;
    return *a == '\0';
}

// Value of the unprefixed attribute `name`, or nullptr.
const char* attribut(const char** atts, std::string_view name) {
    for (; *atts; atts += 2)
        if (ist(*atts, name)) return atts[1];
    return nullptr;
}

// Value of the relationship id attribute (r:id, whatever its prefix), or nullptr.
const char* beziehungs_id(const char** atts) {
    for (; *atts; atts += 2) {
        std::string_view n(*atts);
        if (endet_mit(n, ":id") && !beginnt_mit(n, "xmlns")) return atts[1];
    }
    return nullptr;
}

// Base of the part readers. Each element gets a small code from its parent's code and its
// name (0 = of no interest, and so are all its descendants, which the reader never sees);
// the reader sees the code again at the element's end and with its text.
//
// UTF-8 parts (all that spreadsheet programs write) go through the importer's own scanner;
// parts in another encoding through expat. Both deliver the same events.
class XmlLeser : private xml::Ereignisse {
  public:
    void lies(Teil& teil) {
        teil_ = &teil;
        std::string anfang(puffer_bytes, '\0');
        anfang.resize(teil.lies(anfang.data(), anfang.size()));
        if (xml::nur_utf8(anfang))
            mit_scanner(anfang);
        else
            mit_expat(anfang);
        if (!wurzel_erkannt_)
            beschaedigt(teil.datei(), teil.name() + " hat nicht den erwarteten Inhalt");
    }

  protected:
    static constexpr int dokument = -1;  // the parent code of the root element

    virtual int anfang(int eltern, std::string_view name, const char** atts) = 0;
    virtual void ende(int /*code*/) {}
    virtual void text(int /*code*/, std::string_view /*s*/) {}

    // Ends reading the part early without error.
    void stopp() {
        gestoppt_ = true;
        if (scanner_) scanner_->stopp();
        if (parser_) XML_StopParser(parser_, XML_FALSE);
    }

    const std::string& datei() const { return teil_->datei(); }
    const Grenzen& grenzen() const { return teil_->grenzen(); }
    const std::string& teilname() const { return teil_->name(); }
    const Teil& teil() const { return *teil_; }

    // Appends to a text that may not exceed the bound for one cell text.
    void anhaengen(std::string& ziel, std::string_view s, std::size_t start = 0) const {
        if (ziel.size() - start + s.size() > grenzen().text_bytes)
            zu_gross(datei(), "übergroßer Text in " + teilname());
        ziel.append(s);
    }

  private:
    [[noreturn]] void kein_xml(std::uint64_t zeile) const {
        beschaedigt(datei(),
                    teilname() + " ist kein gültiges XML (Zeile " + std::to_string(zeile) + ")");
    }
    [[noreturn]] void dtd() const {
        beschaedigt(datei(), teilname() + " enthält eine unzulässige DTD");
    }
    // Expat must hold an unfinished token (a name, an attribute value) whole, and so must the
    // scanner; a token that never ends would make them hold the entire part.
    [[noreturn]] void eintrag_zu_gross() const {
        zu_gross(datei(), "übergroßer Eintrag in " + teilname());
    }

    void mit_scanner(std::string_view anfang) {
        xml::Scanner scanner(*this, grenzen().text_bytes);
        scanner_ = &scanner;
        try {
            std::memcpy(scanner.platz(anfang.size()), anfang.data(), anfang.size());
            bool schluss = anfang.empty();
            scanner.verarbeiten(anfang.size(), schluss);
            while (!schluss && !gestoppt_) {
                std::size_t n = teil_->lies(scanner.platz(puffer_bytes), puffer_bytes);
                schluss = n == 0;
                scanner.verarbeiten(n, schluss);
            }
        } catch (const xml::Ungueltig& u) {
            if (u.grund == xml::Grund::dtd) dtd();
            if (u.grund == xml::Grund::zu_gross) eintrag_zu_gross();
            kein_xml(u.zeile);
        }
    }

    void mit_expat(std::string_view anfang) {
        std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(
            XML_ParserCreate(nullptr), XML_ParserFree);
        if (!parser) throw std::bad_alloc();
        parser_ = parser.get();
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(parser_, bei_anfang, bei_ende);
        XML_SetCharacterDataHandler(parser_, bei_text);
        // Workbook parts never declare a document type; one that does is refused before any
        // entity can be defined or expanded.
        XML_SetStartDoctypeDeclHandler(parser_, bei_doctype);
        XML_SetEntityDeclHandler(parser_, bei_entity);

        std::uint64_t zugefuehrt = 0;
        for (bool erstes = true;; erstes = false) {
            void* puffer = XML_GetBuffer(parser_, static_cast<int>(puffer_bytes));
            if (!puffer) throw std::bad_alloc();
            std::size_t n = anfang.size();
            if (erstes)
                std::memcpy(puffer, anfang.data(), n);
            else
                n = teil_->lies(puffer, puffer_bytes);
            zugefuehrt += n;
            if (XML_ParseBuffer(parser_, static_cast<int>(n), n == 0) != XML_STATUS_OK) {
                if (fehler_) std::rethrow_exception(fehler_);
                if (gestoppt_) return;
                kein_xml(XML_GetCurrentLineNumber(parser_));
            }
            auto verarbeitet = XML_GetCurrentByteIndex(parser_);
            if (verarbeitet >= 0 &&
                zugefuehrt - static_cast<std::uint64_t>(verarbeitet) > grenzen().text_bytes)
                eintrag_zu_gross();
            if (n == 0) break;
        }
    }

    // The events, from either parser.
    void anfang(const char* name, const char** atts) override {
        if (stapel_.size() >= grenzen().tiefe)
            beschaedigt(datei(), teilname() + " ist zu tief verschachtelt");
        int eltern = stapel_.empty() ? dokument : stapel_.back();
        int code = eltern == 0 ? 0 : anfang(eltern, lokal(name), atts);
        if (eltern == dokument) wurzel_erkannt_ = code != 0;
        stapel_.push_back(code);
    }

    void ende() override {
        int code = stapel_.back();
        stapel_.pop_back();
        if (code != 0) ende(code);
    }

    void text(std::string_view s) override {
        if (!stapel_.empty() && stapel_.back() != 0) text(stapel_.back(), s);
    }

    // Expat's callbacks: an exception must not pass through the C library.
    template <class F>
    static void sicher(void* daten, F&& f) {
        auto* leser = static_cast<XmlLeser*>(daten);
        if (leser->fehler_ || leser->gestoppt_) return;
        try {
            f(*leser);
        } catch (...) {
            leser->fehler_ = std::current_exception();
            XML_StopParser(leser->parser_, XML_FALSE);
        }
    }

    static void XMLCALL bei_anfang(void* daten, const XML_Char* name, const XML_Char** atts) {
        sicher(daten, [&](XmlLeser& l) { l.anfang(name, atts); });
    }

    static void XMLCALL bei_ende(void* daten, const XML_Char*) {
        sicher(daten, [](XmlLeser& l) { l.ende(); });
    }

    static void XMLCALL bei_text(void* daten, const XML_Char* s, int len) {
        sicher(daten,
               [&](XmlLeser& l) { l.text(std::string_view(s, static_cast<std::size_t>(len))); });
    }

    static void XMLCALL bei_doctype(void* daten, const XML_Char*, const XML_Char*, const XML_Char*,
                                    int) {
        sicher(daten, [](XmlLeser& l) { l.dtd(); });
    }

    static void XMLCALL bei_entity(void* daten, const XML_Char*, int, const XML_Char*, int,
                                   const XML_Char*, const XML_Char*, const XML_Char*,
                                   const XML_Char*) {
        bei_doctype(daten, nullptr, nullptr, nullptr, 0);
    }

    XML_Parser parser_ = nullptr;
    xml::Scanner* scanner_ = nullptr;
    Teil* teil_ = nullptr;
    std::vector<int> stapel_;
    std::exception_ptr fehler_;
    bool gestoppt_ = false;
    bool wurzel_erkannt_ = false;
};

// ---------------------------------------------------------------------------------------------
// Package structure: relationships and the workbook part

// "%20" and friends in relationship targets, and backslashes some writers use.
std::string ziel_text(std::string_view ziel) {
    std::string aus;
    aus.reserve(ziel.size());
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < ziel.size(); ++i) {
        if (ziel[i] == '%' && i + 2 < ziel.size() && hex(ziel[i + 1]) >= 0 &&
            hex(ziel[i + 2]) >= 0) {
            aus += static_cast<char>(hex(ziel[i + 1]) * 16 + hex(ziel[i + 2]));
            i += 2;
        } else {
            aus += ziel[i] == '\\' ? '/' : ziel[i];
        }
    }
    return aus;
}

// The part name a relationship target points to, seen from the folder `ordner` ("" or "xl/").
std::string teil_pfad(std::string_view ordner, std::string_view ziel) {
    std::string roh = ziel_text(ziel);
    std::string voll = beginnt_mit(roh, "/") ? roh.substr(1) : std::string(ordner) + roh;
    std::vector<std::string_view> stuecke;
    std::string_view rest(voll);
    while (!rest.empty()) {
        auto p = rest.find('/');
        std::string_view s = rest.substr(0, p);
        rest = p == std::string_view::npos ? std::string_view{} : rest.substr(p + 1);
        if (s.empty() || s == ".") continue;
        if (s == "..") {
            if (!stuecke.empty()) stuecke.pop_back();
            continue;
        }
        stuecke.push_back(s);
    }
    std::string aus;
    for (auto s : stuecke) {
        if (!aus.empty()) aus += '/';
        aus += s;
    }
    return aus;
}

std::string ordner_von(std::string_view teil) {
    auto p = teil.rfind('/');
    return p == std::string_view::npos ? std::string() : std::string(teil.substr(0, p + 1));
}

struct Beziehung {
    std::string typ;
    std::string ziel;  // resolved part name
};

class BeziehungsLeser : public XmlLeser {
  public:
    explicit BeziehungsLeser(std::string ordner) : ordner_(std::move(ordner)) {}

    const Beziehung* nach_id(const std::string& id) const {
        auto it = nach_id_.find(id);
        return it == nach_id_.end() ? nullptr : &it->second;
    }

    // The first relationship whose type ends in "/{art}".
    const Beziehung* nach_typ(std::string_view art) const {
        std::string endung = "/" + std::string(art);
        for (const auto& b : reihe_)
            if (endet_mit(b.typ, endung)) return &b;
        return nullptr;
    }

  private:
    enum { wurzel = 1 };

    int anfang(int eltern, std::string_view name, const char** atts) override {
        if (eltern == dokument) return name == "Relationships" ? wurzel : 0;
        if (eltern != wurzel || name != "Relationship") return 0;
        const char* id = attribut(atts, "Id");
        const char* typ = attribut(atts, "Type");
        const char* ziel = attribut(atts, "Target");
        const char* modus = attribut(atts, "TargetMode");
        if (!id || !typ || !ziel || (modus && std::string_view(modus) == "External")) return 0;
        Beziehung b{typ, teil_pfad(ordner_, ziel)};
        reihe_.push_back(b);
        nach_id_.emplace(id, std::move(b));
        return 0;
    }

    std::string ordner_;
    std::vector<Beziehung> reihe_;
    std::unordered_map<std::string, Beziehung> nach_id_;
};

struct BlattEintrag {
    std::string name;
    std::string id;
};

class MappenLeser : public XmlLeser {
  public:
    std::vector<BlattEintrag> blaetter;
    bool datum1904 = false;

  private:
    enum { wurzel = 1, sheets };

    int anfang(int eltern, std::string_view name, const char** atts) override {
        if (eltern == dokument) return name == "workbook" ? wurzel : 0;
        if (eltern == wurzel && name == "sheets") return sheets;
        if (eltern == wurzel && name == "workbookPr") {
            const char* d = attribut(atts, "date1904");
            datum1904 = d && (std::string_view(d) == "1" || std::string_view(d) == "true");
        }
        if (eltern == sheets && name == "sheet") {
            const char* n = attribut(atts, "name");
            const char* id = beziehungs_id(atts);
            if (!id) beschaedigt(datei(), "ein Tabellenblatt der Arbeitsmappe hat keinen Verweis");
            blaetter.push_back({n ? n : "", id});
        }
        return 0;
    }
};

// ---------------------------------------------------------------------------------------------
// Styles: which cell formats show dates or times

class StilLeser : public XmlLeser {
  public:
    // The kind of each entry of cellXfs, in order.
    std::vector<FormatArt> arten() const {
        std::vector<FormatArt> aus;
        aus.reserve(xf_formate_.size());
        for (std::uint32_t id : xf_formate_) {
            FormatArt art = format_art(id);
            if (art == FormatArt::zahl) {
                auto it = eigene_.find(id);
                if (it != eigene_.end()) art = it->second;
            }
            aus.push_back(art);
        }
        return aus;
    }

  private:
    enum { wurzel = 1, num_fmts, cell_xfs };

    int anfang(int eltern, std::string_view name, const char** atts) override {
        if (eltern == dokument) return name == "styleSheet" ? wurzel : 0;
        if (eltern == wurzel && name == "numFmts") return num_fmts;
        if (eltern == wurzel && name == "cellXfs") return cell_xfs;
        if (eltern == num_fmts && name == "numFmt") {
            const char* id = attribut(atts, "numFmtId");
            const char* code = attribut(atts, "formatCode");
            if (auto n = id ? ganzzahl<std::uint32_t>(id) : std::nullopt; n && code)
                eigene_[*n] = format_art(std::string_view(code));
        }
        if (eltern == cell_xfs && name == "xf") {
            const char* id = attribut(atts, "numFmtId");
            xf_formate_.push_back(id ? ganzzahl<std::uint32_t>(id).value_or(0) : 0);
        }
        return 0;
    }

    std::unordered_map<std::uint32_t, FormatArt> eigene_;
    std::vector<std::uint32_t> xf_formate_;
};

// ---------------------------------------------------------------------------------------------
// Strings

// The UTF-16 code unit of an escape "_xHHHH_" at s[i], or -1.
long escape_bei(const std::string& s, std::size_t i) {
    if (i + 7 > s.size() || s[i] != '_' || s[i + 1] != 'x' || s[i + 6] != '_') return -1;
    long wert = 0;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
        char c = s[k];
        int h = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
        if (h < 0) return -1;
        wert = wert * 16 + h;
    }
    return wert;
}

// Workbook texts write characters XML cannot carry (carriage return, other controls) as
// "_xHHHH_"; "_x005F_" escapes a literal underscore. Decodes s from `von` on, in place: the
// decoded form is never longer.
void escapes_aufloesen(std::string& s, std::size_t von = 0) {
    std::size_t lesen = s.find("_x", von);
    if (lesen == std::string::npos) return;
    std::size_t schreiben = lesen;
    while (lesen < s.size()) {
        long c = escape_bei(s, lesen);
        if (c < 0) {
            s[schreiben++] = s[lesen++];
            continue;
        }
        lesen += 7;
        char32_t zeichen = static_cast<char32_t>(c);
        if (c >= 0xD800 && c <= 0xDBFF) {
            long tief = escape_bei(s, lesen);
            if (tief >= 0xDC00 && tief <= 0xDFFF) {
                zeichen = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) +
                          (static_cast<char32_t>(tief) - 0xDC00);
                lesen += 7;
            } else {
                zeichen = 0xFFFD;
            }
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            zeichen = 0xFFFD;
        }
        schreiben += xml::utf8_schreiben(&s[schreiben], zeichen);
    }
    s.resize(schreiben);
}

// All shared strings in one buffer; entry i ends at enden[i].
struct GemeinsameTexte {
    std::string puffer;
    std::vector<std::uint32_t> enden;

    std::size_t anzahl() const { return enden.size(); }
    std::string_view operator[](std::size_t i) const {
        std::size_t anfang = i == 0 ? 0 : enden[i - 1];
        return std::string_view(puffer).substr(anfang, enden[i] - anfang);
    }
};

// Rich-text runs of an item are joined; phonetic runs (rPh) are left out.
class TexteLeser : public XmlLeser {
  public:
    explicit TexteLeser(GemeinsameTexte& texte) : texte_(texte) {}

  private:
    enum { wurzel = 1, si, lauf, t };

    int anfang(int eltern, std::string_view name, const char**) override {
        if (eltern == dokument) return name == "sst" ? wurzel : 0;
        if (eltern == wurzel && name == "si") {
            anfang_ = texte_.puffer.size();
            return si;
        }
        if (eltern == si && name == "r") return lauf;
        if ((eltern == si || eltern == lauf) && name == "t") return t;
        return 0;
    }

    void text(int code, std::string_view s) override {
        if (code == t) anhaengen(texte_.puffer, s, anfang_);
    }

    void ende(int code) override {
        if (code != si) return;
        escapes_aufloesen(texte_.puffer, anfang_);
        if (texte_.puffer.size() > UINT32_MAX) zu_gross(datei(), "zu viele Texte");
        texte_.enden.push_back(static_cast<std::uint32_t>(texte_.puffer.size()));
    }

    GemeinsameTexte& texte_;
    std::size_t anfang_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Cell values

}  // namespace

// Serial day numbers count from 1899-12-30 (1900 system) or 1904-01-01 (1904 system). Excel
// counts the non-existent 1900-02-29 as day 60, so serials below 61 are moved forward by one
// day; a time is rounded to the millisecond like common spreadsheet libraries do.
std::optional<Zelle> aus_seriell(double wert, bool datum1904, FormatArt art) {
    using namespace std::chrono;
    constexpr local_days epoche_1900 = local_days(year{1899} / December / 30);
    constexpr local_days epoche_1904 = local_days(year{1904} / January / 1);
    if (!std::isfinite(wert) || wert < -1e7 || wert > 1e7) return std::nullopt;
    double tag = std::floor(wert);
    auto ms = static_cast<std::int64_t>(std::nearbyint((wert - tag) * 86400.0 * 1000.0));
    if (art == FormatArt::zeit && wert >= 0 && wert < 1 && ms < 86'400'000)
        return Zelle(Uhrzeit{microseconds(ms * 1000)});
    auto tage = static_cast<std::int64_t>(tag);
    if (!datum1904 && wert >= 0 && wert < 61) ++tage;
    local_days d = (datum1904 ? epoche_1904 : epoche_1900) + days(tage);
    year_month_day ymd(d + days(ms / 86'400'000));
    if (ymd.year() < year{1} || ymd.year() > year{9999}) return std::nullopt;
    return Zelle(DatumZeit(d) + microseconds(ms * 1000));
}

namespace {

// Reads `n` digits at s[i] (advancing i), or -1.
int ziffern(std::string_view s, std::size_t& i, std::size_t n) {
    if (i + n > s.size()) return -1;
    int wert = 0;
    for (std::size_t k = 0; k < n; ++k) {
        char c = s[i + k];
        if (c < '0' || c > '9') return -1;
        wert = wert * 10 + (c - '0');
    }
    i += n;
    return wert;
}

// "HH:MM[:SS[.ffffff]]" at s[i] to the end.
std::optional<microseconds> iso_uhrzeit(std::string_view s, std::size_t i) {
    int h = ziffern(s, i, 2);
    if (h < 0 || h > 23 || i >= s.size() || s[i++] != ':') return std::nullopt;
    int m = ziffern(s, i, 2);
    if (m < 0 || m > 59) return std::nullopt;
    int sek = 0;
    std::int64_t mikro = 0;
    if (i < s.size() && s[i] == ':') {
        ++i;
        sek = ziffern(s, i, 2);
        if (sek < 0 || sek > 59) return std::nullopt;
        if (i < s.size() && s[i] == '.') {
            ++i;
            std::size_t stellen = 0;
            while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
                if (stellen++ < 6) mikro = mikro * 10 + (s[i] - '0');
                ++i;
            }
            if (stellen == 0) return std::nullopt;
            for (; stellen < 6; ++stellen) mikro *= 10;
        }
    }
    if (i < s.size() && s[i] == 'Z') ++i;
    if (i != s.size()) return std::nullopt;
    return hours(h) + minutes(m) + seconds(sek) + microseconds(mikro);
}

// An ISO 8601 value of a cell of type "d": date, date with time, or time of day.
std::optional<Zelle> iso_wert(std::string_view s) {
    if (s.size() >= 3 && s[2] == ':') {
        auto t = iso_uhrzeit(s, 0);
        if (!t) return std::nullopt;
        return Zelle(Uhrzeit{*t});
    }
    std::size_t i = 0;
    int j = ziffern(s, i, 4);
    if (j < 0 || i >= s.size() || s[i++] != '-') return std::nullopt;
    int mo = ziffern(s, i, 2);
    if (mo < 0 || i >= s.size() || s[i++] != '-') return std::nullopt;
    int ta = ziffern(s, i, 2);
    if (ta < 0 || j < 1) return std::nullopt;
    year_month_day ymd{year{j}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(ta)}};
    if (!ymd.ok()) return std::nullopt;
    microseconds zeit{0};
    if (i < s.size()) {
        if (s[i] != 'T' && s[i] != ' ') return std::nullopt;
        auto t = iso_uhrzeit(s, i + 1);
        if (!t) return std::nullopt;
        zeit = *t;
    }
    return Zelle(DatumZeit(local_days(ymd)) + zeit);
}

// A real in the invariant form "1.5", "-2E-3"; nothing for anything else, infinities included.
std::optional<double> real_zahl(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() == '+') return std::nullopt;
    double wert = 0;
    auto [ende, fehler] =
        std::from_chars(s.data(), s.data() + s.size(), wert, std::chars_format::general);
    if (fehler != std::errc() || ende != s.data() + s.size() || !std::isfinite(wert))
        return std::nullopt;
    return wert;
}

// An integer literal that fits 64 bits.
std::optional<std::int64_t> ganze_zahl(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() == '+') return std::nullopt;
    std::size_t ziffern_ab = s.front() == '-' ? 1 : 0;
    if (ziffern_ab == s.size() ||
        !std::all_of(s.begin() + static_cast<std::ptrdiff_t>(ziffern_ab), s.end(),
                     [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::int64_t wert = 0;
    auto [ende, fehler] = std::from_chars(s.data(), s.data() + s.size(), wert);
    if (fehler != std::errc() || ende != s.data() + s.size()) return std::nullopt;
    return wert;
}

std::string spalten_name(std::uint32_t spalte) {
    std::string aus;
    for (std::uint32_t n = spalte + 1; n > 0; n = (n - 1) / 26)
        aus.insert(aus.begin(), static_cast<char>('A' + (n - 1) % 26));
    return aus;
}

// ---------------------------------------------------------------------------------------------
// Worksheets

struct Mappe {
    GemeinsameTexte texte;
    std::vector<FormatArt> stil_arten;
    bool datum1904 = false;
    std::uint64_t zellen = 0;  // delivered so far, over all sheets
};

class BlattLeser : public XmlLeser {
  public:
    BlattLeser(Mappe& mappe, std::string blatt, ZeilenEmpfaenger& empfaenger)
        : mappe_(mappe), blatt_(std::move(blatt)), empfaenger_(empfaenger) {}

  private:
    enum { wurzel = 1, sheet_data, row, c, v, is, is_lauf, is_t };
    enum class Typ : std::uint8_t { zahl, geteilt, text, inline_text, wahr, fehler, datum };

    int anfang(int eltern, std::string_view name, const char** atts) override {
        switch (eltern) {
            case dokument:
                return name == "worksheet" ? wurzel : 0;
            case wurzel:
                return name == "sheetData" ? sheet_data : 0;
            case sheet_data:
                if (name != "row") return 0;
                zeile_anfang(attribut(atts, "r"));
                return row;
            case row:
                if (name != "c") return 0;
                zelle_anfang(atts);
                return c;
            case c:
                if (name == "v") {
                    wert_.clear();
                    hat_wert_ = true;
                    return v;
                }
                if (name == "is") {
                    text_.clear();
                    hat_text_ = true;
                    return is;
                }
                return 0;
            case is:
                if (name == "r") return is_lauf;
                return name == "t" ? is_t : 0;
            case is_lauf:
                return name == "t" ? is_t : 0;
            default:
                return 0;
        }
    }

    void text(int code, std::string_view s) override {
        if (code == v)
            anhaengen(wert_, s);
        else if (code == is_t)
            anhaengen(text_, s);
    }

    void ende(int code) override {
        if (code == c)
            zelle_ende();
        else if (code == row)
            zeile_ende();
    }

    void zeile_anfang(const char* r) {
        std::uint64_t nummer = letzte_zeile_ + 1;
        if (r) {
            auto n = ganzzahl<std::uint64_t>(ohne_leer(r));
            if (!n || *n == 0 || *n > max_zeilen)
                beschaedigt(datei(),
                            "ungültige Zeilennummer " + anf(kurz(r)) + " im Blatt " + anf(blatt_));
            nummer = *n;
        }
        if (nummer <= letzte_zeile_ || nummer > max_zeilen)
            beschaedigt(datei(), "die Zeilen im Blatt " + anf(blatt_) +
                                     " stehen nicht in aufsteigender Folge (Zeile " +
                                     std::to_string(nummer) + ")");
        zeile_nr_ = letzte_zeile_ = nummer;
        spalte_ = -1;
        ++stempel_;
        laenge_ = 0;
    }

    void zelle_anfang(const char** atts) {
        const char *r = nullptr, *t = nullptr, *s = nullptr;
        for (; *atts; atts += 2) {
            const char* n = atts[0];
            if (n[0] == '\0' || n[1] != '\0') continue;
            if (n[0] == 'r')
                r = atts[1];
            else if (n[0] == 't')
                t = atts[1];
            else if (n[0] == 's')
                s = atts[1];
        }
        std::int64_t spalte = spalte_ + 1;
        if (r) spalte = spalte_aus_bezug(r);
        if (spalte >= static_cast<std::int64_t>(max_spalten))
            beschaedigt(datei(), "die Zelle " + anf(kurz(r ? r : "")) + " im Blatt " + anf(blatt_) +
                                     " liegt hinter der letzten Spalte XFD");
        spalte_ = spalte;

        typ_ = Typ::zahl;
        if (t) {
            typ_ = ist(t, "s")           ? Typ::geteilt
                   : ist(t, "inlineStr") ? Typ::inline_text
                   : ist(t, "b")         ? Typ::wahr
                   : ist(t, "e")         ? Typ::fehler
                   : ist(t, "d")         ? Typ::datum
                   : ist(t, "n")         ? Typ::zahl
                                         : Typ::text;  // "str" and unknown kinds keep their text
        }
        art_ = FormatArt::zahl;
        if (s) {
            auto i = ganzzahl<std::uint32_t>(ohne_leer(s));
            if (i && *i < mappe_.stil_arten.size()) art_ = mappe_.stil_arten[*i];
        }
        hat_wert_ = hat_text_ = false;
    }

    // Column index of a reference such as "C5"; max_spalten or more when beyond XFD.
    std::int64_t spalte_aus_bezug(std::string_view r) const {
        r = ohne_leer(r);
        std::int64_t n = 0;
        std::size_t i = 0;
        for (; i < r.size(); ++i) {
            char ch = r[i];
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
            if (ch < 'A' || ch > 'Z') break;
            n = std::min<std::int64_t>(n * 26 + (ch - 'A' + 1), max_spalten + 1);
        }
        bool rest_ziffern = std::all_of(r.begin() + static_cast<std::ptrdiff_t>(i), r.end(),
                                        [](char ch) { return ch >= '0' && ch <= '9'; });
        if (i == 0 || !rest_ziffern)
            beschaedigt(datei(),
                        "ungültiger Zellbezug " + anf(kurz(r)) + " im Blatt " + anf(blatt_));
        return n - 1;
    }

    // The cell of the current column. Cells keep their text's memory from row to row (a
    // statement repeats its columns on every row); zeile_ende clears what the row did not set.
    Zelle& platz() {
        auto i = static_cast<std::size_t>(spalte_);
        if (i >= zeile_.size()) zeile_.resize(i + 1);
        if (i >= gesetzt_.size()) gesetzt_.resize(i + 1, 0);
        gesetzt_[i] = stempel_;
        laenge_ = std::max(laenge_, i + 1);
        return zeile_[i];
    }

    void text_setzen(std::string_view s) {
        Zelle& z = platz();
        if (auto* t = std::get_if<std::string>(&z))
            t->assign(s);
        else
            z.emplace<std::string>(s);
    }

    [[noreturn]] void falscher_wert(std::string_view erwartet, std::string_view wert) const {
        beschaedigt(datei(), "die Zelle " + spalten_name(static_cast<std::uint32_t>(spalte_)) +
                                 std::to_string(zeile_nr_) + " im Blatt " + anf(blatt_) +
                                 " enthält " + anf(kurz(wert)) + " statt " + std::string(erwartet));
    }

    // A cell without a stored value (no <v>, or an empty one) stays absent; so does a formula
    // whose result was never stored.
    void zelle_ende() {
        if (typ_ == Typ::inline_text) {
            if (!hat_text_) return;
            escapes_aufloesen(text_);
            text_setzen(text_);
            return;
        }
        if (!hat_wert_) return;
        if (typ_ == Typ::text) {
            escapes_aufloesen(wert_);
            text_setzen(wert_);
            return;
        }
        std::string_view w = ohne_leer(wert_);
        if (w.empty()) return;
        switch (typ_) {
            case Typ::geteilt: {
                auto i = ganzzahl<std::uint64_t>(w);
                if (!i || *i >= mappe_.texte.anzahl())
                    falscher_wert("eines Verweises auf einen gemeinsamen Text", w);
                text_setzen(mappe_.texte[*i]);
                return;
            }
            case Typ::wahr:
                if (w == "1" || w == "true")
                    platz().emplace<bool>(true);
                else if (w == "0" || w == "false")
                    platz().emplace<bool>(false);
                else
                    falscher_wert("eines Wahrheitswerts", w);
                return;
            case Typ::fehler:
                text_setzen(w);
                return;
            case Typ::datum:
                if (auto z = iso_wert(w))
                    platz() = std::move(*z);
                else
                    falscher_wert("eines Datums", w);
                return;
            default:
                break;
        }
        if (art_ != FormatArt::zahl) {
            auto d = real_zahl(w);
            if (!d) falscher_wert("einer Zahl", w);
            auto z = aus_seriell(*d, mappe_.datum1904, art_);
            if (!z) falscher_wert("eines gültigen Datums", w);
            platz() = std::move(*z);
        } else if (auto i = ganze_zahl(w)) {
            platz().emplace<std::int64_t>(*i);
        } else if (auto d = real_zahl(w)) {
            platz().emplace<double>(*d);
        } else {
            falscher_wert("einer Zahl", w);
        }
    }

    void zeile_ende() {
        zeile_.resize(laenge_);
        for (std::size_t i = 0; i < laenge_; ++i)
            if (gesetzt_[i] != stempel_ && !std::holds_alternative<std::monostate>(zeile_[i]))
                zeile_[i] = std::monostate{};
        mappe_.zellen += zeile_.size();
        if (mappe_.zellen > grenzen().zellen) zu_gross(datei(), "zu viele Zellen");
        if (++zeilen_gelesen_ == schaetzen_nach) schaetzen();
        bool weiter = empfaenger_.zeile(zeile_nr_, zeile_);
        if (!weiter) stopp();
    }

    // The rows of the whole sheet, from the bytes the first rows took and the part's stated
    // size (bounded, so a false statement costs at most unused room).
    void schaetzen() {
        if (teil().entpackt() == 0) return;
        double je_byte = static_cast<double>(zeile_nr_) / static_cast<double>(teil().entpackt());
        double zeilen = je_byte * static_cast<double>(teil().angegeben()) * 1.1;
        empfaenger_.zeilen_erwartet(
            static_cast<std::uint64_t>(std::min(zeilen, double(max_zeilen))));
    }
    static constexpr std::uint64_t schaetzen_nach = 4096;

    Mappe& mappe_;
    std::string blatt_;
    ZeilenEmpfaenger& empfaenger_;
    std::uint64_t zeilen_gelesen_ = 0;

    Zeile zeile_;
    std::vector<std::uint64_t> gesetzt_;  // per cell: the stamp of the row that last set it
    std::uint64_t stempel_ = 0;           // the current row's stamp
    std::size_t laenge_ = 0;              // cells of the current row, up to the last set one
    std::uint64_t zeile_nr_ = 0;
    std::uint64_t letzte_zeile_ = 0;
    std::int64_t spalte_ = -1;
    Typ typ_ = Typ::zahl;
    FormatArt art_ = FormatArt::zahl;
    std::string wert_;  // text of <v>
    std::string text_;  // text of <is>
    bool hat_wert_ = false;
    bool hat_text_ = false;
};

template <class Leser>
void lies_teil(Archiv& archiv, Leser& leser, const std::string& name, std::uint64_t max_bytes) {
    auto index = archiv.finde(name);
    if (!index) beschaedigt(archiv.datei(), "der Teil " + name + " fehlt");
    Teil teil(archiv, *index, name, max_bytes);
    leser.lies(teil);
}

}  // namespace

FormatArt format_art(std::uint32_t num_fmt_id) {
    if ((num_fmt_id >= 14 && num_fmt_id <= 17) || num_fmt_id == 22) return FormatArt::datum;
    if ((num_fmt_id >= 18 && num_fmt_id <= 21) || (num_fmt_id >= 45 && num_fmt_id <= 47))
        return FormatArt::zeit;
    return FormatArt::zahl;
}

// Looks at the first section only (the one for positive numbers). Quoted text, escaped and
// padding characters and bracketed parts ([Red], [$€-407], [>100]) are skipped; [h], [mm],
// [ss] are elapsed times. "m" means minutes next to hours or seconds, months otherwise.
FormatArt format_art(std::string_view code) {
    bool datum = false, zeit = false, monat = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        char ch = code[i];
        if (ch == ';') break;
        if (ch == '"') {
            auto e = code.find('"', i + 1);
            if (e == std::string_view::npos) break;
            i = e;
        } else if (ch == '\\' || ch == '_' || ch == '*') {
            ++i;
        } else if (ch == '[') {
            auto e = code.find(']', i + 1);
            if (e == std::string_view::npos) break;
            std::string_view innen = code.substr(i + 1, e - i - 1);
            char erst = innen.empty() ? '\0' : static_cast<char>(innen.front() | 0x20);
            if ((erst == 'h' || erst == 'm' || erst == 's') &&
                std::all_of(innen.begin(), innen.end(),
                            [&](char x) { return static_cast<char>(x | 0x20) == erst; }))
                zeit = true;
            i = e;
        } else {
            switch (ch | 0x20) {
                case 'd':
                case 'y':
                    datum = true;
                    break;
                case 'h':
                case 's':
                    zeit = true;
                    break;
                case 'm':
                    monat = true;
                    break;
                default:
                    break;
            }
        }
    }
    if (datum) return FormatArt::datum;
    if (zeit) return FormatArt::zeit;
    return monat ? FormatArt::datum : FormatArt::zahl;
}

void lies(const std::filesystem::path& pfad, ZeilenEmpfaenger& empfaenger, const Grenzen& grenzen) {
    Archiv archiv(pfad, grenzen);
    const std::string& datei = archiv.datei();

    // The package's own relationships name the workbook part; xl/workbook.xml by convention.
    std::string mappen_teil = "xl/workbook.xml";
    if (archiv.finde("_rels/.rels")) {
        BeziehungsLeser paket("");
        lies_teil(archiv, paket, "_rels/.rels", grenzen.teil_bytes);
        if (const Beziehung* b = paket.nach_typ("officeDocument")) mappen_teil = b->ziel;
    }
    if (!archiv.finde(mappen_teil)) kein_xlsx(datei);

    MappenLeser mappen_leser;
    lies_teil(archiv, mappen_leser, mappen_teil, grenzen.teil_bytes);
    std::string ordner = ordner_von(mappen_teil);
    BeziehungsLeser beziehungen(ordner);
    lies_teil(archiv, beziehungen, ordner + "_rels/" + mappen_teil.substr(ordner.size()) + ".rels",
              grenzen.teil_bytes);

    // Only worksheets; chart sheets, dialog and macro sheets hold no cells to read.
    struct Blatt {
        std::string name, teil;
    };
    std::vector<Blatt> blaetter;
    for (const auto& e : mappen_leser.blaetter) {
        const Beziehung* b = beziehungen.nach_id(e.id);
        if (!b)
            beschaedigt(datei, "das Tabellenblatt " + anf(e.name) + " fehlt in der Arbeitsmappe");
        if (endet_mit(b->typ, "/worksheet")) blaetter.push_back({text::strip(e.name), b->ziel});
    }
    if (blaetter.empty()) throw ImportFehler(anf(datei) + " enthält keine Tabellenblätter.");

    Mappe mappe;
    mappe.datum1904 = mappen_leser.datum1904;
    if (const Beziehung* b = beziehungen.nach_typ("styles")) {
        StilLeser stile;
        lies_teil(archiv, stile, b->ziel, grenzen.teil_bytes);
        mappe.stil_arten = stile.arten();
    }
    if (const Beziehung* b = beziehungen.nach_typ("sharedStrings")) {
        TexteLeser texte(mappe.texte);
        lies_teil(archiv, texte, b->ziel, grenzen.teil_bytes);
    }

    for (const auto& blatt : blaetter) {
        empfaenger.blatt(blatt.name);
        BlattLeser leser(mappe, blatt.name, empfaenger);
        lies_teil(archiv, leser, blatt.teil, grenzen.blatt_bytes);
    }
}

}  // namespace xlsx

void lies_xlsx(const std::filesystem::path& pfad, ZeilenEmpfaenger& empfaenger) {
    xlsx::lies(pfad, empfaenger, xlsx::Grenzen{});
}

}  // namespace kelvaro::importer

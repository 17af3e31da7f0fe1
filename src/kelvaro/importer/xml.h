// A streaming XML scanner for the large parts of a workbook (worksheets, shared strings). It
// reads UTF-8 documents only and hands out the same events as expat does without namespace
// processing: start tags with their attributes, end tags and character data, entity and
// character references resolved, line ends and attribute white space normalised. It refuses
// what expat refuses in such documents: malformed markup, mismatched tags, invalid UTF-8 or
// characters XML does not allow, undefined entities, duplicate attributes, a misplaced XML
// declaration, text or a second element after the root; a document type declaration is refused
// as such. Names must be ASCII (workbook vocabularies are). Private to the importer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::importer::xml {

// Receives a document's events in order.
class Ereignisse {
  public:
    virtual ~Ereignisse() = default;
    // A start tag: the name and the attributes as NUL-terminated name/value pairs followed by
    // nullptr, valid during the call.
    virtual void anfang(const char* name, const char** atts) = 0;
    virtual void ende() = 0;
    // Character data of the current element; a long text may come in several pieces.
    virtual void text(std::string_view s) = 0;
};

// Why a document was refused.
enum class Grund : std::uint8_t {
    syntax,    // not well-formed
    dtd,       // a document type declaration
    zu_gross,  // one unfinished token (a tag, a comment) longer than allowed
};

class Ungueltig : public std::exception {
  public:
    Ungueltig(Grund grund, std::uint64_t zeile) : grund(grund), zeile(zeile) {}
    const char* what() const noexcept override { return "ungültiges XML"; }
    Grund grund;
    std::uint64_t zeile;  // 1-based line of the refused token
};

// Writes the UTF-8 form of the character c at ziel (room for 4 bytes); returns its length.
std::size_t utf8_schreiben(char* ziel, std::uint32_t c);

// True when a document beginning with `anfang` is UTF-8 (with or without a byte-order mark)
// and declares no other encoding, so that Scanner can read it.
bool nur_utf8(std::string_view anfang);

class Scanner {
  public:
    // `max_eintrag`: the longest a single unfinished token may grow while more input is awaited.
    Scanner(Ereignisse& ereignisse, std::size_t max_eintrag);

    // Room for up to n more bytes of input, to be handed over with `verarbeiten`.
    char* platz(std::size_t n);
    // Scans the n bytes just written into `platz`; `schluss` marks the end of the document.
    // Throws Ungueltig; lets exceptions of the receiver pass.
    void verarbeiten(std::size_t n, bool schluss);
    // No further events (the receiver has seen enough).
    void stopp() { gestoppt_ = true; }

  private:
    bool text_lesen();
    bool markup_lesen();
    bool start_tag();
    std::size_t doppeltes_attribut();
    bool end_tag();
    bool sonder_lesen();
    void text_abgeben(char* a, char* b);
    void utf8_pruefen(bool schluss);
    [[noreturn]] void fehler(std::size_t pos, Grund grund = Grund::syntax) const;

    Ereignisse& e_;
    std::size_t max_;
    std::vector<char> puf_;
    std::size_t pos_ = 0;         // first byte not yet scanned
    std::size_t ende_ = 0;        // end of the input held
    std::size_t geprueft_ = 0;    // end of the input checked as UTF-8; scanning stops there
    bool kaputt_ = false;         // the check failed at geprueft_
    std::uint64_t zeilen_ = 0;    // line breaks in the checked input, including dropped bytes
    bool cr_am_ende_ = false;     // the checked input ends in CR (a following LF is no new line)
    std::uint64_t abgelegt_ = 0;  // bytes dropped from the front of the buffer
    std::string namen_;           // names of the open elements, one after the other
    std::vector<std::uint32_t> namen_anfang_;
    struct Attribut {
        std::size_t name_von, name_bis, wert_von, wert_bis;
        bool aufloesen;  // the value holds references or white space to normalise
    };
    std::vector<Attribut> attribute_;  // of the current start tag
    std::vector<std::string_view> namen_sortiert_;
    std::vector<const char*> atts_;
    std::size_t bom_ = 0;      // length of a leading byte-order mark
    bool angefangen_ = false;  // the byte-order mark has been looked for
    bool wurzel_gesehen_ = false;
    bool wurzel_zu_ = false;
    bool schluss_ = false;
    bool gestoppt_ = false;
};

}  // namespace kelvaro::importer::xml

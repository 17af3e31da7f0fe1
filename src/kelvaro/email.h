// E-mail drafts of the dealer statements: one MIME message per dealer ("{Händlername} -
// {Bezeichnung}.eml" in the export folder) addressed to the dealer, with a short body from the
// settings' template and his statement files attached. The header "X-Unsent: 1" makes Outlook and
// Thunderbird open the file as a draft to be sent.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::email {

// The body used while the settings hold no template of their own.
inline constexpr std::string_view STANDARD_VORLAGE =
    "Guten Tag {name},\n"
    "\n"
    "anbei erhalten Sie Ihre Provisionsabrechnung {bezeichnung} über {summe}.\n"
    "\n"
    "Mit freundlichen Grüßen";

struct Entwurf {
    std::string an;        // the dealer's address
    std::string von;       // the sender's address; no From header while empty
    std::string von_name;  // the sender's name shown with his address; may be empty
    std::string betreff;
    std::string text;  // the body, lines separated by "\n"
    std::vector<std::filesystem::path> anhaenge;
};

// The body from a template: "{name}", "{bezeichnung}" and "{summe}" replaced by the texts given;
// other text in braces stays as it stands.
std::string aus_vorlage(std::string_view vorlage, std::string_view name,
                        std::string_view bezeichnung, std::string_view summe);

// True for an address that can stand in a header: one "local@domain" of at most 254 characters
// without blanks, line breaks, angle brackets or a second "@".
bool adresse_gueltig(std::string_view adresse);

// The draft as message text (UTF-8, CR LF line ends, every part base64): the attachments are read
// from disk. Names and the subject stand as quoted strings or plain words where they can, else as
// encoded words (RFC 2047); header lines are folded at blanks to at most 78 characters (only an
// address longer than a line stays on one). Throws ExportFehler when an attachment cannot be read,
// UngueltigerWert when an address is not valid (so no header can be smuggled in through an
// address).
std::string nachricht(const Entwurf& e);

// Writes the draft to `ziel`, replacing a file of that name. Throws ExportFehler when it cannot be
// written, and as nachricht.
void schreiben(const std::filesystem::path& ziel, const Entwurf& e);

// A file name as an RFC 2231 parameter ("filename*=UTF-8''…", split into numbered sections when
// long), for tests and callers.
std::string parameter(std::string_view name, std::string_view wert);

}  // namespace kelvaro::email

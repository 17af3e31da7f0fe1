// Reading one statement file (CSV/TXT, XLSX/XLSM, XLS) into positions: the file is read into
// sheets, each sheet's statement table is found by its header row and recognised as a freenet
// or Vodafone layout, and every data row becomes a Position.
#pragma once

#include <kelvaro/money.h>
#include <kelvaro/zelle.h>

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro {

// A file of an unsupported type, a damaged file or one without a recognisable statement.
class ImportFehler : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace kelvaro

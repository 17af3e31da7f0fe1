// libFuzzer target for the XLS reader: any bytes, written to a file, must read without a crash,
// a leak or undefined behaviour; a clean ImportFehler is an acceptable outcome.
#include "fuzz_datei.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
    return kelvaro::fuzz::datei_lesen(daten, groesse, ".xls", kelvaro::importer::lies_xls);
}

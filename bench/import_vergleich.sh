#!/usr/bin/env bash
# Generates a 100,000-row freenet list as a workbook with inline strings (openpyxl), as a
# workbook with a shared-strings table (libxlsxwriter, as Excel writes it) and as a Windows-1252
# CSV list, and 65,535 of its rows as an Excel 97 workbook saved by gnumeric (ssconvert: the most
# rows the format holds), and measures, in one run on this machine, lies_datei against openpyxl
# (read-only), xlrd and Python's csv.DictReader. Both sides count their fastest of three: the fastest of three
# repetitions of the benchmark (each the mean of its iterations) and the fastest of three reads
# in one Python process (the program, like Python, keeps memory an import frees for the next;
# the first read in a process, on fresh pages, is printed as well). Prints the ratios, what the
# reader alone takes (rows dropped), and the
# floor: the reader alone plus copying the positions (what making the result costs), with the
# highest ratio that floor allows.
# usage: bench/import_vergleich.sh [BUILDORDNER] [ZEILEN]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
zeilen="${2:-100000}"
daten="$build/bench-daten"
cmake --build "$build" --target bench_import freenet_xlsx >/dev/null
if [ ! -f "$daten/freenet_geteilt.xlsx" ] || [ "$(cat "$daten/zeilen" 2>/dev/null)" != "$zeilen" ]; then
  /usr/bin/python3 bench/make_freenet.py "$daten" "$zeilen"
  "$build/bench/freenet_xlsx" "$daten/freenet.tsv" "$daten/freenet_geteilt.xlsx"
  /usr/bin/python3 bench/make_freenet.py "$daten/xls" 65535
  ssconvert --export-type=Gnumeric_Excel:excel_biff8 "$daten/xls/freenet.xlsx" \
    "$daten/freenet.xls" 2>/dev/null
  echo "$zeilen" > "$daten/zeilen"
fi
for datei in freenet.xlsx freenet_geteilt.xlsx freenet.csv freenet.xls; do
  art="${datei##*.}"
  py=$(/usr/bin/python3 bench/python_lesen.py "$art" "$daten/$datei")
  KELVARO_BENCH_DATEI="$daten/$datei" "$build/bench/bench_import" \
    --benchmark_repetitions=3 --benchmark_format=json > "$daten/bench_$datei.json"
  /usr/bin/python3 - "$datei" "$py" "$daten/bench_$datei.json" <<'PY'
import json, sys
datei, py, ergebnis = sys.argv[1], sys.argv[2].split(), sys.argv[3]
laeufe = [b for b in json.load(open(ergebnis))["benchmarks"] if b.get("run_type") == "iteration"]
def bester(name):
    return min((b for b in laeufe if b["name"].startswith(name)), key=lambda b: b["real_time"])
b, lesen, kopie = bester("BM_lies_datei"), bester("BM_nur_lesen"), bester("BM_positionen_kopieren")
ms, py_ms = b["real_time"], float(py[0]) * 1000
boden = lesen["real_time"] + kopie["real_time"]
print(f"{datei}: lies_datei {ms:.0f} ms (davon Lesen ohne Positionen {lesen['real_time']:.0f} ms), "
      f"{int(b['positionen'])} Positionen, Spitze {b['spitze_mb']:.0f} MB, "
      f"erster Lauf im Prozess {b['erster_ms']:.0f} ms; "
      f"Python {py_ms:.0f} ms ({py[1]} Zeilen); Faktor {py_ms/ms:.1f}; "
      f"Boden (Lesen + Positionen kopieren {kopie['real_time']:.0f} ms) {boden:.0f} ms, "
      f"also höchstens Faktor {py_ms/boden:.1f}")
PY
done

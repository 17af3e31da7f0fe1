#!/usr/bin/env bash
# Generates a 100,000-row freenet list (XLSX and CSV) and measures, in one run on this machine,
# lies_datei against openpyxl (read-only) and Python's csv module. Prints the ratios.
# usage: bench/import_vergleich.sh [BUILDORDNER] [ZEILEN]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
zeilen="${2:-100000}"
daten="$build/bench-daten"
cmake --build "$build" --target bench_import >/dev/null
if [ ! -f "$daten/freenet.xlsx" ] || [ "$(cat "$daten/zeilen" 2>/dev/null)" != "$zeilen" ]; then
  /usr/bin/python3 bench/make_freenet.py "$daten" "$zeilen"
  echo "$zeilen" > "$daten/zeilen"
fi
for art in xlsx csv; do
  py=$(/usr/bin/python3 bench/python_lesen.py "$art" "$daten/freenet.$art")
  KELVARO_BENCH_DATEI="$daten/freenet.$art" "$build/bench/bench_import" \
    --benchmark_format=json > "$daten/bench_$art.json"
  /usr/bin/python3 - "$art" "$py" "$daten/bench_$art.json" <<'PY'
import json, sys
art, py, datei = sys.argv[1], sys.argv[2].split(), sys.argv[3]
b = json.load(open(datei))["benchmarks"][0]
ms = b["real_time"]
print(f"{art}: lies_datei {ms:.0f} ms, {int(b['positionen'])} Positionen, Spitze {b['spitze_mb']:.0f} MB; "
      f"Python {float(py[0])*1000:.0f} ms ({py[1]} Zeilen); Faktor {float(py[0])*1000/ms:.1f}")
PY
done

#!/usr/bin/python3
"""Generates a freenet weekly list of N rows x 17 columns for the import benchmark:
freenet.xlsx with inline strings (openpyxl, write-only), freenet.csv with the same table as the
carrier sends it (Windows-1252, ";"), and freenet.tsv (UTF-8, one value per tab, dates as ISO)
from which bench/freenet_xlsx writes the shared-strings workbook.

usage: make_freenet.py ZIELORDNER [ZEILEN]
"""
import csv
import datetime
import os
import random
import sys

from openpyxl import Workbook

KOPF = ["Zeitraum", "Verguetungsart", "Unterhaendler", "Haendlernummer", "Vertragsnummer",
        "Aktiv", "Deaktiv", "Rufnummer", "IMEI_SN", "Kartennummer", "Geraetename",
        "Kundenvorname", "Kundename", "Tarif", "Tarif-Kurz", "Prozent", "Betrag"]
ARTEN = ["Aktivierung", "Verlängerung", "Jahresbonus 2026", "Airtime", "Gutschrift"]
TARIFE = ["Allnet Flat", "Smart S", "Smart M", "Smart L", "Data 5 GB"]


def zeilen(n):
    zufall = random.Random(4711)
    basis = datetime.datetime(2026, 1, 1)
    for i in range(n):
        aktiv = basis + datetime.timedelta(days=zufall.randrange(300))
        yield ["2026.10.01-2026.10.07", ARTEN[i % len(ARTEN)], str(1000 + i % 250), None,
               f"V{9000000 + i}", aktiv, None, f"0151{zufall.randrange(10**7):07d}",
               f"35{zufall.randrange(10**13):013d}", f"8949{i:012d}", "Apple iPhone 15",
               "Ute", f"Kranz {i % 997}", TARIFE[i % len(TARIFE)], "SM", 50,
               round(zufall.uniform(-50, 250), 2)]


def main():
    ziel = sys.argv[1]
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 100_000
    os.makedirs(ziel, exist_ok=True)
    wb = Workbook(write_only=True)
    ws = wb.create_sheet("Provisionen")
    ws.append(KOPF)
    for z in zeilen(n):
        ws.append(z)
    wb.save(os.path.join(ziel, "freenet.xlsx"))
    with open(os.path.join(ziel, "freenet.csv"), "w", encoding="cp1252", newline="") as f:
        w = csv.writer(f, delimiter=";")
        w.writerow(KOPF)
        for z in zeilen(n):
            z[5] = z[5].strftime("%d.%m.%Y")
            z[16] = f"{z[16]:.2f}".replace(".", ",")
            w.writerow(["" if v is None else v for v in z])
    with open(os.path.join(ziel, "freenet.tsv"), "w", encoding="utf-8", newline="") as f:
        f.write("\t".join(KOPF) + "\n")
        for z in zeilen(n):
            z[5] = z[5].strftime("%Y-%m-%d")
            f.write("\t".join("" if v is None else str(v) for v in z) + "\n")


main()

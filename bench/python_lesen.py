#!/usr/bin/python3
"""The reference readers the import is measured against: openpyxl in read-only mode iterating
every row's values, xlrd opening an Excel 97 workbook and reading every cell's value, and
Python's csv.DictReader reading the Windows-1252 list into a list of row maps. The file is read DURCHLAEUFE times in one process and the fastest read counts, as
the benchmark of lies_datei counts its fastest repetition.

usage: python_lesen.py xlsx|xls|csv DATEI [DURCHLAEUFE]   -> prints seconds and rows
"""
import csv
import sys
import time


def lesen(art, pfad):
    zeilen = 0
    if art == "xlsx":
        from openpyxl import load_workbook
        wb = load_workbook(pfad, read_only=True, data_only=True)
        for ws in wb.worksheets:
            for row in ws.iter_rows(values_only=True):
                zeilen += 1
        wb.close()
    elif art == "xls":
        import xlrd
        wb = xlrd.open_workbook(pfad)
        for ws in wb.sheets():
            for r in range(ws.nrows):
                ws.row_values(r)
                zeilen += 1
    else:
        with open(pfad, encoding="cp1252", newline="") as f:
            liste = list(csv.DictReader(f, delimiter=";"))
        zeilen = len(liste) + 1  # with the header row, as for the workbook
    return zeilen


art, pfad = sys.argv[1], sys.argv[2]
durchlaeufe = int(sys.argv[3]) if len(sys.argv) > 3 else 3
beste = None
for _ in range(durchlaeufe):
    start = time.perf_counter()
    zeilen = lesen(art, pfad)
    dauer = time.perf_counter() - start
    beste = dauer if beste is None else min(beste, dauer)
print(f"{beste:.3f} {zeilen}")

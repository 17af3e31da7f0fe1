#!/usr/bin/python3
"""The reference readers the import is measured against: openpyxl in read-only mode iterating
every row's values, and Python's csv.DictReader reading the Windows-1252 list into a list of
row maps.

usage: python_lesen.py xlsx|csv DATEI   -> prints seconds and rows
"""
import csv
import sys
import time

art, pfad = sys.argv[1], sys.argv[2]
start = time.perf_counter()
zeilen = 0
if art == "xlsx":
    from openpyxl import load_workbook
    wb = load_workbook(pfad, read_only=True, data_only=True)
    for ws in wb.worksheets:
        for row in ws.iter_rows(values_only=True):
            zeilen += 1
    wb.close()
else:
    with open(pfad, encoding="cp1252", newline="") as f:
        liste = list(csv.DictReader(f, delimiter=";"))
    zeilen = len(liste) + 1  # with the header row, as for the workbook
print(f"{time.perf_counter() - start:.3f} {zeilen}")

#!/usr/bin/python3
"""The reference readers the import is measured against: openpyxl in read-only mode iterating
every row's values, and Python's csv module reading and decoding the same table.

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
    with open(pfad, "rb") as f:
        text = f.read().decode("utf-8")
    for row in csv.reader(text.splitlines(), delimiter=";"):
        zeilen += 1
print(f"{time.perf_counter() - start:.3f} {zeilen}")

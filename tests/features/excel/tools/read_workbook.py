#!/usr/bin/python3
"""Reads a workbook with an independent reader and dumps every cell as text.

    read_workbook.py openpyxl|libreoffice WORKBOOK OUT.json
    read_workbook.py libreoffice-xlsx WORKBOOK OUT.xlsx

OUT.json holds {"sheets": [{"name": ..., "rows": [[cell, ...], ...]}, ...]} in sheet
order; an empty cell is "". LibreOffice reads the workbook headless and exports each
sheet as CSV, which is parsed here. "libreoffice-xlsx" has LibreOffice open WORKBOOK
and save it as its own XLSX at OUT.xlsx. Exits non-zero with a message when the reader
is missing or fails.
"""
import csv
import json
import os
import shutil
import subprocess
import sys
import tempfile
import warnings

SOFFICE = "/usr/bin/soffice"

# LibreOffice runs a long graphics self-test at every start of a profile that has not
# recorded a product version; a profile that has one starts in a few seconds.
PROFILE_SETTINGS = """<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" \
xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Setup/Product"><prop oor:name="ooSetupLastVersion" oor:op="fuse">\
<value>99.0</value></prop></item>
</oor:items>
"""

# Comma, double quote, UTF-8, from line 1, text cells quoted, every sheet to its own file.
CSV_FILTER = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,true,false,false,false,-1"


def fail(message):
    sys.stderr.write(message + "\n")
    sys.exit(2)


def convert_with_libreoffice(source, outdir, target_filter):
    """Runs LibreOffice headless on `source`; returns its standard output."""
    if not os.path.exists(SOFFICE):
        fail("LibreOffice is not installed (%s missing): run scripts/install-deps.sh" % SOFFICE)
    profile = tempfile.mkdtemp(prefix="kelmor-lo-profile-")
    try:
        os.makedirs(os.path.join(profile, "user"))
        with open(os.path.join(profile, "user", "registrymodifications.xcu"), "w", encoding="utf-8") as f:
            f.write(PROFILE_SETTINGS)
        result = subprocess.run(
            [SOFFICE, "--headless", "--norestore", "--nologo", "-env:UserInstallation=file://" + profile,
             "--convert-to", target_filter, "--outdir", outdir, source],
            capture_output=True, text=True, timeout=180)
        if result.returncode != 0:
            fail("LibreOffice failed (%d): %s %s" % (result.returncode, result.stdout, result.stderr))
        return result.stdout
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def read_openpyxl(path):
    try:
        import openpyxl
    except ImportError:
        fail("openpyxl is not installed for /usr/bin/python3: run scripts/install-deps.sh")
    # A workbook without a default style is read with openpyxl's own; that is no failure.
    warnings.filterwarnings("ignore", message="Workbook contains no default style")
    workbook = openpyxl.load_workbook(path)
    sheets = []
    for sheet in workbook.worksheets:
        rows = [["" if value is None else str(value) for value in row] for row in sheet.iter_rows(values_only=True)]
        sheets.append({"name": sheet.title, "rows": rows})
    return sheets


def read_libreoffice(path):
    outdir = tempfile.mkdtemp(prefix="kelmor-lo-out-")
    try:
        output = convert_with_libreoffice(os.path.abspath(path), outdir, CSV_FILTER)
        sheets = []
        # "Writing sheet <name> -> <file>" for every sheet, in sheet order.
        for line in output.splitlines():
            if not line.startswith("Writing sheet ") or " -> " not in line:
                continue
            name, csv_path = line[len("Writing sheet "):].rsplit(" -> ", 1)
            with open(csv_path, newline="", encoding="utf-8") as f:
                rows = [row for row in csv.reader(f)]
            sheets.append({"name": name, "rows": rows})
        if not sheets:
            fail("LibreOffice wrote no sheet: " + output)
        return sheets
    finally:
        shutil.rmtree(outdir, ignore_errors=True)


def resave_with_libreoffice(path, out):
    outdir = tempfile.mkdtemp(prefix="kelmor-lo-out-")
    try:
        convert_with_libreoffice(os.path.abspath(path), outdir, "xlsx:Calc MS Excel 2007 XML")
        written = os.path.join(outdir, os.path.splitext(os.path.basename(path))[0] + ".xlsx")
        if not os.path.exists(written):
            fail("LibreOffice wrote no workbook")
        shutil.copyfile(written, out)
    finally:
        shutil.rmtree(outdir, ignore_errors=True)


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("openpyxl", "libreoffice", "libreoffice-xlsx"):
        fail(__doc__)
    reader, path, out = sys.argv[1:]
    if reader == "libreoffice-xlsx":
        resave_with_libreoffice(path, out)
        return
    sheets = read_openpyxl(path) if reader == "openpyxl" else read_libreoffice(path)
    with open(out, "w", encoding="utf-8") as f:
        json.dump({"sheets": sheets}, f, ensure_ascii=False)


if __name__ == "__main__":
    main()

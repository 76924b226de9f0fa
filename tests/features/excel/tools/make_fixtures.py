#!/usr/bin/python3
"""Remakes the workbooks in ../fixtures with the spreadsheet programs themselves.

    make_fixtures.py

- libreoffice_rich.xlsx: LibreOffice's own XLSX of a small spreadsheet: a "metadata"
  sheet before a "clients" sheet, shared strings with a rich-text run, formulas with
  their cached values, date serials, a merged range, blanks around a header text and a
  cell value, an empty row.
- openpyxl_inline.xlsx: openpyxl's XLSX of a "clients" sheet: inline strings (some
  with xml:space="preserve"), a date, a merged range, booleans, a formula that openpyxl
  stores without a cached value.
- prefixed_namespace.xlsx: libreoffice_rich.xlsx with every SpreadsheetML element
  written under the prefix "x" ("x:row", "x:c", "x:si", ...), as some generators do.
"""
import datetime
import os
import shutil
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from read_workbook import convert_with_libreoffice  # noqa: E402

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures")
MAIN_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
RELS_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"

FODS = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:automatic-styles>
  <number:date-style style:name="N1"><number:day number:style="long"/><number:text>.</number:text>
   <number:month number:style="long"/><number:text>.</number:text><number:year number:style="long"/></number:date-style>
  <style:style style:name="date" style:family="table-cell" style:data-style-name="N1"/>
  <style:style style:name="bold" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
 </office:automatic-styles>
 <office:body>
  <office:spreadsheet>
   <table:table table:name="metadata">
    <table:table-row>
     <table:table-cell office:value-type="string"><text:p>type</text:p></table:table-cell>
     <table:table-cell office:value-type="string"><text:p>version</text:p></table:table-cell>
    </table:table-row>
    <table:table-row>
     <table:table-cell office:value-type="string"><text:p>clients</text:p></table:table-cell>
     <table:table-cell office:value-type="string"><text:p>Kelmor v0.005</text:p></table:table-cell>
    </table:table-row>
   </table:table>
   <table:table table:name="clients">
    <table:table-row>
     <table:table-cell office:value-type="string"><text:p> organization_name </text:p></table:table-cell>
     <table:table-cell office:value-type="string"><text:p>inn</text:p></table:table-cell>
     <table:table-cell office:value-type="string"><text:p>amount</text:p></table:table-cell>
     <table:table-cell office:value-type="string"><text:p>doubled</text:p></table:table-cell>
     <table:table-cell office:value-type="string"><text:p>visit_date</text:p></table:table-cell>
     <table:table-cell office:value-type="string"><text:p>comment</text:p></table:table-cell>
    </table:table-row>
    <table:table-row>
     <table:table-cell office:value-type="string"><text:p>ООО «<text:span text:style-name="bold">Ромашка</text:span>»</text:p></table:table-cell>
     <table:table-cell office:value-type="string"><text:p>7701234567</text:p></table:table-cell>
     <table:table-cell office:value-type="float" office:value="42"><text:p>42</text:p></table:table-cell>
     <table:table-cell table:formula="of:=[.C2]*2" office:value-type="float" office:value="84"><text:p>84</text:p></table:table-cell>
     <table:table-cell table:style-name="date" office:value-type="date" office:date-value="2024-01-15"><text:p>15.01.2024</text:p></table:table-cell>
     <table:table-cell office:value-type="string"><text:p>  padded  </text:p></table:table-cell>
    </table:table-row>
    <table:table-row>
     <table:table-cell table:number-columns-spanned="2" table:number-rows-spanned="1" office:value-type="string"><text:p>Merged across</text:p></table:table-cell>
     <table:covered-table-cell/>
     <table:table-cell office:value-type="float" office:value="1.5"><text:p>1.5</text:p></table:table-cell>
     <table:table-cell table:formula="of:=[.C3]*2" office:value-type="float" office:value="3"><text:p>3</text:p></table:table-cell>
     <table:table-cell table:style-name="date" office:value-type="date" office:date-value="1999-12-31"><text:p>31.12.1999</text:p></table:table-cell>
     <table:table-cell office:value-type="string"><text:p>second</text:p></table:table-cell>
    </table:table-row>
    <table:table-row><table:table-cell table:number-columns-repeated="6"/></table:table-row>
    <table:table-row>
     <table:table-cell office:value-type="string"><text:p>ИП Петров</text:p></table:table-cell>
     <table:table-cell table:number-columns-repeated="4"/>
     <table:table-cell table:formula="of:=&quot;a&amp;b&quot;&amp;&quot;&lt;c&gt;&quot;" office:value-type="string" office:string-value="a&amp;b&lt;c&gt;"><text:p>a&amp;b&lt;c&gt;</text:p></table:table-cell>
    </table:table-row>
   </table:table>
  </office:spreadsheet>
 </office:body>
</office:document>
"""


def make_libreoffice_rich(workdir):
    source = os.path.join(workdir, "libreoffice_rich.fods")
    with open(source, "w", encoding="utf-8") as f:
        f.write(FODS)
    convert_with_libreoffice(source, workdir, "xlsx:Calc MS Excel 2007 XML")
    target = os.path.join(FIXTURES, "libreoffice_rich.xlsx")
    shutil.copyfile(os.path.join(workdir, "libreoffice_rich.xlsx"), target)
    return target


def make_openpyxl_inline():
    import openpyxl
    workbook = openpyxl.Workbook()
    sheet = workbook.active
    sheet.title = "clients"
    sheet.append(["name", "inn", "visit_date", "active", "total", " note "])
    sheet.append(["Иванов", "7700", datetime.date(2024, 1, 15), True, "=1+1", "first"])
    sheet.append(["Merged across", None, None, False, None, "second"])
    sheet.merge_cells("A3:B3")
    sheet.append(["Иванов", "", None, None, None, "  repeated text  "])
    workbook.save(os.path.join(FIXTURES, "openpyxl_inline.xlsx"))


def prefixed(xml_bytes):
    ET.register_namespace("x", MAIN_NS)
    ET.register_namespace("r", RELS_NS)
    root = ET.fromstring(xml_bytes)
    return ET.tostring(root, encoding="UTF-8", xml_declaration=True)


def make_prefixed(source):
    target = os.path.join(FIXTURES, "prefixed_namespace.xlsx")
    with zipfile.ZipFile(source) as src, zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as dst:
        for info in src.infolist():
            data = src.read(info.filename)
            if info.filename in ("xl/workbook.xml", "xl/sharedStrings.xml") or info.filename.startswith("xl/worksheets/"):
                data = prefixed(data)
                if b"<x:row" not in data and info.filename.startswith("xl/worksheets/"):
                    sys.exit("the rewritten sheet carries no prefixed rows")
            dst.writestr(info.filename, data)


def main():
    os.makedirs(FIXTURES, exist_ok=True)
    workdir = tempfile.mkdtemp(prefix="kelmor-fixtures-")
    try:
        make_prefixed(make_libreoffice_rich(workdir))
        make_openpyxl_inline()
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()

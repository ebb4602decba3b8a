// Exported files read back by real readers: Python's csv module and openpyxl, run as a small
// script in a child process, answering in JSON.
#pragma once

#include <QJsonObject>
#include <QString>

namespace kovanta::test {

// The Python interpreter that has openpyxl (python3 on the path or the system's); empty when
// there is none. *pythonFound says whether there is a python3 at all.
QString PythonWithOpenpyxl(bool* pythonFound);
// What a test says when there is no python3, and when python3 is there but openpyxl is not.
inline constexpr char kPythonMissing[] =
    "no python3 to read the export back (Debian: python3, installed by scripts/setup.sh)";
inline constexpr char kOpenpyxlMissing[] =
    "python3 cannot import openpyxl (Debian: python3-openpyxl, installed by scripts/setup.sh)";

enum class ReadAs {
    CsvUtf8,     // csv.reader over the text decoded as UTF-8 with a byte-order mark ('utf-8-sig')
    CsvCp932,    // csv.reader over the text decoded as cp932
    Xlsx,        // openpyxl: values, types, formats, bold, frozen panes, widths, properties
    XlsxValues,  // openpyxl in read-only mode: values only (for large files)
};

// {"rows": [[cell, ...], ...]} for CSV (strings); for .xlsx {"sheets": [...], "rows":
// [[{"v": value, "t": type name, "f": number format, "b": bold}, ...], ...], "freeze": "A2",
// "widths": {"A": 12.5, ...}, "title", "description", "created", "later": {sheet name: rows of
// {"v", "t"} of the sheets after the first}} (XlsxValues: "rows" of plain values), and "book":
// {sheet name: rows} of every sheet, its cells as "rows" has them (plain values for XlsxValues,
// {"v", "t", "f"} for Xlsx). Empty with *error set when the reader failed.
QJsonObject ReadBack(const QString& python, ReadAs kind, const QString& path, QString* error);

}  // namespace kovanta::test

#include "spreadsheetreader.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace kovanta::test {

namespace {

constexpr char kScript[] = R"PY(
import csv, json, sys
kind, path = sys.argv[1], sys.argv[2]
out = {}
if kind in ("csv-utf8", "csv-cp932"):
    encoding = "utf-8-sig" if kind == "csv-utf8" else "cp932"
    with open(path, newline="", encoding=encoding, errors="strict") as f:
        out["rows"] = list(csv.reader(f, strict=True))
else:
    import openpyxl
    values_only = kind == "xlsx-values"
    wb = openpyxl.load_workbook(path, read_only=values_only)
    out["sheets"] = wb.sheetnames
    if values_only:
        out["book"] = {name: [list(r) for r in wb[name].iter_rows(values_only=True)]
                       for name in wb.sheetnames}
    else:
        out["book"] = {name: [[{"v": c.value, "t": type(c.value).__name__, "f": c.number_format}
                               for c in r] for r in wb[name].iter_rows()]
                       for name in wb.sheetnames}
    ws = wb.worksheets[0]
    if values_only:
        out["rows"] = [list(r) for r in ws.iter_rows(values_only=True)]
    else:
        out["rows"] = [[{"v": c.value, "t": type(c.value).__name__, "f": c.number_format,
                         "b": bool(c.font.b)} for c in r] for r in ws.iter_rows()]
        out["later"] = {s.title: [[{"v": c.value, "t": type(c.value).__name__} for c in r]
                                  for r in s.iter_rows()] for s in wb.worksheets[1:]}
        out["freeze"] = ws.freeze_panes
        out["widths"] = {k: d.width for k, d in ws.column_dimensions.items()}
        p = wb.properties
        out["title"] = p.title
        out["description"] = p.description
        out["created"] = p.created.isoformat() if p.created else None
json.dump(out, sys.stdout, ensure_ascii=True)
)PY";

const char* KindName(ReadAs kind) {
    switch (kind) {
        case ReadAs::CsvUtf8:
            return "csv-utf8";
        case ReadAs::CsvCp932:
            return "csv-cp932";
        case ReadAs::Xlsx:
            return "xlsx";
        case ReadAs::XlsxValues:
            return "xlsx-values";
    }
    return "";
}

}  // namespace

QString PythonWithOpenpyxl(bool* pythonFound) {
    QStringList candidates;
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (!onPath.isEmpty())
        candidates << onPath;
    // Debian's python3-openpyxl lives with the system interpreter, which a user's own python3
    // on the path may not see.
    if (QFile::exists(QStringLiteral("/usr/bin/python3")))
        candidates << QStringLiteral("/usr/bin/python3");
    *pythonFound = !candidates.isEmpty();
    for (const QString& python : candidates) {
        QProcess probe;
        probe.start(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
        if (probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit &&
            probe.exitCode() == 0)
            return python;
    }
    return QString();
}

QJsonObject ReadBack(const QString& python, ReadAs kind, const QString& path, QString* error) {
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("readback.py"));
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly) || file.write(kScript) < 0) {
        *error = QStringLiteral("cannot write the reader script");
        return {};
    }
    file.close();
    QProcess process;
    process.start(python, {script, QString::fromLatin1(KindName(kind)), path});
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *error = QStringLiteral("reader failed: ") +
                 QString::fromLocal8Bit(process.readAllStandardError());
        return {};
    }
    QJsonParseError parse;
    const QJsonDocument json = QJsonDocument::fromJson(process.readAllStandardOutput(), &parse);
    if (parse.error != QJsonParseError::NoError || !json.isObject()) {
        *error = QStringLiteral("reader gave no JSON: ") + parse.errorString();
        return {};
    }
    return json.object();
}

}  // namespace kovanta::test

// The texts of corrections: what a typed correction records or why it is refused, and how the
// lists of corrections (the window, the printout, the 検算 report, the spreadsheet) show each one.
#pragma once

#include <QString>
#include <QStringView>

#include "core/corrections.h"

namespace kovanta {

enum class RowKind : quint8;

// The cell text a correction records, or the reason it is refused (in Japanese, naming the
// text). A reading must be a number as ReadTypedNumber reads it; it is kept to the book's
// resolution (bookDecimals; three for a book typed at the screens) as entry keeps it, and written
// with three decimals, or with as many as the cell it replaces has when that is more (a book read
// from a file). A name is text: any name that is not blank and has no control character, as
// typed (whether a file can hold it is for the file's writer to say); a station's number typed as
// a number is kept in the form entry gives it.
struct CorrectedText {
    bool ok = false;
    QString text;
    QString refusal;
};
CorrectedText CorrectedCellText(RowKind kind, int column, const QString& typed,
                                QStringView recorded, int bookDecimals = 3);

// A correction as the lists show it: row, name, what changed (a column, or 中間点を削除 /
// 中間点を挿入), value before, value after, time ("yyyy/MM/dd HH:mm:ss").
struct CorrectionFields {
    QString row, name, what, before, after, when;
};
CorrectionFields FieldsOf(const Correction& correction);
// The same on one line, for the printout and the 検算 report.
QString CorrectionLine(const Correction& correction);

// A station's cells as the list of corrections shows them ("FS 1.200  GH 98.300").
QString StationValuesText(QStringView fs, QStringView gh);

}  // namespace kovanta

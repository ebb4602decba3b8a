/*
 * Reads levelling network lines from a CSV file or from a digital level's import and turns each
 * into a NetworkLine. Decode picks UTF-8 or code page 932, ParseNetworkFile cuts the text into
 * rows, and SplitRow cuts each row into field views that are checked column by column with
 * Decimal::ParseStored. The first bad row or cell ends the read with a message naming source, row
 * and column, and no lines come with it. NetworkLinesOfGsi keeps the same all-or-nothing rule for
 * the chosen import lines.
 */
#include "formats/networkfile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QVarLengthArray>
#include <algorithm>

#include "formats/cp932.h"

namespace kovanta {

namespace {

constexpr int kStart = 0;
constexpr int kEnd = 1;
constexpr int kDifference = 2;
constexpr int kLength = 3;
constexpr int kSetUps = 4;

QString ColumnName(int column) {
    switch (column) {
        case kStart:
            return QStringLiteral("始点");
        case kEnd:
            return QStringLiteral("終点");
        case kDifference:
            return QStringLiteral("高低差(m)");
        case kLength:
            return QStringLiteral("距離(km)");
        default:
            return QStringLiteral("器械点数");
    }
}

// UTF-8 when the bytes start with its mark or are valid UTF-8 throughout; code page 932
// otherwise (a file saved by a Japanese Windows program).
QString Decode(QByteArrayView bytes) {
    // The byte-order mark is dropped before either decoding, so code page 932 never sees it.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    // The whole view is decoded in one call, so hasError covers every byte; only when some
    // sequence was invalid is it decoded again as code page 932.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return DecodeCp932(bytes).text;
}

// The fields of one row as views: split at commas, a field in double quotes taken whole (a
// doubled quote inside it is one quote, and such a field is spelt out in storage, which the view
// then shows). False for a quote left open.
bool SplitRow(QStringView row, QVarLengthArray<QStringView, 8>* fields,
              std::vector<QString>* storage) {
    // Both outputs are reset here, so the previous row's views die: a caller must be done with one
    // row's fields before splitting the next.
    fields->clear();
    storage->clear();
    qsizetype i = 0;
    while (true) {
        if (i < row.size() && row[i] == u'"') {
            const qsizetype open = ++i;
            QString spelt;
            bool plain = true;
            qsizetype run = open;  // the characters since the last doubled quote
            while (true) {
                if (i >= row.size())
                    return false;
                if (row[i] == u'"') {
                    // A doubled quote keeps one quote: for "a""b"x, the text up to the pair's
                    // first quote (a") goes to spelt, both quotes are skipped and run restarts;
                    // the closing quote then adds b and the tail adds x, giving a"bx.
                    if (i + 1 < row.size() && row[i + 1] == u'"') {
                        spelt += row.sliced(run, i + 1 - run);
                        plain = false;
                        i += 2;
                        run = i;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            const qsizetype close = i++;
            if (!plain)
                spelt += row.sliced(run, close - run);
            // Characters after the closing quote belong to the field, as a spreadsheet reads them.
            const qsizetype comma = row.indexOf(u',', i);
            const qsizetype stop = comma < 0 ? row.size() : comma;
            // Only a field with no doubled quote and nothing after its closing quote is a view
            // straight into row; any other is built and kept in storage.
            if (plain && stop == i) {
                fields->append(row.sliced(open, close - open));
            } else {
                if (plain)
                    spelt = row.sliced(open, close - open).toString();
                spelt += row.sliced(i, stop - i);
                storage->push_back(std::move(spelt));
                fields->append(storage->back());
            }
            i = stop;
        } else {
            const qsizetype comma = row.indexOf(u',', i);
            const qsizetype stop = comma < 0 ? row.size() : comma;
            fields->append(row.sliced(i, stop - i));
            i = stop;
        }
        // After a comma the loop always runs again, so a trailing comma yields an empty last
        // field.
        if (i >= row.size())
            return true;
        ++i;  // the comma
    }
}

// Uses the same strict reading as the number cells, so the header test and the cell checks agree.
bool IsNumber(QStringView text) {
    Decimal value;
    return Decimal::ParseStored(text, &value) == Decimal::ParseStatus::Ok;
}

}  // namespace

NetworkFileResult ParseNetworkFile(QByteArrayView bytes, const QString& sourceName) {
    NetworkFileResult result;
    const QString text = Decode(bytes);
    QVarLengthArray<QStringView, 8> fields;
    std::vector<QString> storage;
    storage.reserve(8);
    // One line a row, give or take a header: room for them at once, not by doublings.
    result.lines.reserve(static_cast<size_t>(text.count(u'\n') + 1));
    bool first = true;
    qsizetype rowNumber = 0;
    qsizetype at = 0;
    // Empties lines and returns a copy of result with the current rowNumber, so a caller gets
    // every line or none.
    auto refuse = [&](const QString& why) {
        result.lines.clear();
        result.error = QStringLiteral("%1 の %2 行目: %3").arg(sourceName).arg(rowNumber).arg(why);
        return result;
    };
    while (at < text.size()) {
        // Rows end at CR LF, LF or CR.
        qsizetype end = at;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r') ++end;
        const QStringView row = QStringView(text).sliced(at, end - at);
        // CR LF advances two characters, a lone CR or LF one; at the text's end at passes size,
        // which ends the loop.
        at = end + (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);
        // Blank rows are counted before being skipped, so row numbers in messages and sources
        // match the file's lines.
        ++rowNumber;
        if (row.trimmed().isEmpty())
            continue;
        if (!SplitRow(row, &fields, &storage))
            return refuse(QStringLiteral("引用符 \" が閉じていません"));
        // A first row whose figures are no numbers is a header.
        const bool header =
            first && fields.size() >= 3 && std::none_of(fields.begin() + 2, fields.end(), IsNumber);
        // Only the first non-blank row can be a header, and only with three or more fields none of
        // which from the third on reads as a number: 始点,終点,高低差 is skipped, A,B,1.2 is data.
        first = false;
        if (header)
            continue;
        if (fields.size() < 4)
            return refuse(
                QStringLiteral("列が足りません（始点,終点,高低差(m),距離(km) の順に"
                               "書き、器械点数はその後に書けます）"));
        if (fields.size() > 5)
            return refuse(
                QStringLiteral("列が多すぎます（始点,終点,高低差(m),距離(km),器械点数"
                               " までです）"));
        // Gives e.g. 3 列目（高低差(m)）が数値ではありません: 「x」, with the 1-based column.
        auto cell = [&](int column, const QString& why) {
            return refuse(QStringLiteral("%1 列目（%2）%3: 「%4」")
                              .arg(column + 1)
                              .arg(ColumnName(column), why, fields[column].toString()));
        };
        NetworkLine line;
        line.source = sourceName + u' ' + QString::number(rowNumber) + QStringLiteral(" 行目");
        line.start = fields[kStart].toString();
        line.end = fields[kEnd].toString();
        if (line.start.isEmpty())
            return cell(kStart, QStringLiteral("の点名がありません"));
        if (line.end.isEmpty())
            return cell(kEnd, QStringLiteral("の点名がありません"));
        if (Decimal::ParseStored(fields[kDifference], &line.heightDifference) !=
            Decimal::ParseStatus::Ok)
            return cell(kDifference, QStringLiteral("が数値ではありません"));
        line.decimals = line.heightDifference.Scale();
        // An empty length leaves lengthKm unset; zero is accepted, only a negative length refused.
        if (!fields[kLength].isEmpty()) {
            Decimal length;
            if (Decimal::ParseStored(fields[kLength], &length) != Decimal::ParseStatus::Ok)
                return cell(kLength, QStringLiteral("が数値ではありません"));
            if (length.Sign() < 0)
                return cell(kLength, QStringLiteral("が負の値です"));
            line.lengthKm = length;
        }
        // The set-ups column may be absent or empty; otherwise it must parse, convert at scale 0
        // and be at least 1.
        if (fields.size() > kSetUps && !fields[kSetUps].isEmpty()) {
            Decimal n;
            qint64 whole = 0;
            if (Decimal::ParseStored(fields[kSetUps], &n) != Decimal::ParseStatus::Ok ||
                !n.ToScaled(0, &whole) || whole < 1)
                return cell(kSetUps, QStringLiteral("が 1 以上の整数ではありません"));
            line.setUps = whole;
        }
        result.lines.push_back(std::move(line));
    }
    if (result.lines.empty())
        result.error = QStringLiteral("%1 に路線がありません").arg(sourceName);
    return result;
}

NetworkFileResult ReadNetworkFile(const QString& path) {
    NetworkFileResult result;
    const QFileInfo info(path);
    const QString name = info.fileName();
    QFile file(path);
    // Checked in order: existence, folder, size limit, opening; only the first failure is
    // reported, with the full path.
    if (!info.exists())
        result.error = QStringLiteral("%1 が見つかりません").arg(path);
    else if (info.isDir())
        result.error = QStringLiteral("%1 はフォルダーです").arg(path);
    else if (info.size() > kNetworkFileMaxBytes)
        result.error = QStringLiteral("%1 は大きすぎます（%2 MB まで）")
                           .arg(path)
                           .arg(kNetworkFileMaxBytes / (1024 * 1024));
    else if (!file.open(QIODevice::ReadOnly))
        result.error = QStringLiteral("%1 を読めません: %2").arg(path, file.errorString());
    if (!result.Ok())
        return result;
    // At most kNetworkFileMaxBytes + 1 bytes are read, whatever the file's size is by now.
    const QByteArray bytes = file.read(kNetworkFileMaxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        result.error = QStringLiteral("%1 を読めません: %2").arg(path, file.errorString());
        return result;
    }
    return ParseNetworkFile(bytes, name);
}

NetworkFileResult NetworkLinesOfGsi(const GsiFile& file, const QString& sourceName,
                                    const std::vector<int>& numbers) {
    NetworkFileResult result;
    if (!file.Ok()) {
        result.error = QStringLiteral("%1: %2").arg(sourceName, file.problem.Message());
        return result;
    }
    // An empty list means every line in file order; a number given twice yields its line twice.
    std::vector<int> chosen = numbers;
    if (chosen.empty())
        for (const GsiLevelLine& line : file.lines) chosen.push_back(line.number);
    const int count = static_cast<int>(file.lines.size());
    for (int number : chosen) {
        const QString name = QStringLiteral("%1 路線 %2").arg(sourceName).arg(number);
        // Numbers count from 1, so number n is file.lines[n - 1]; the first bad number stops the
        // loop.
        if (number < 1 || number > count) {
            result.error = QStringLiteral("%1 はありません（このファイルの路線は 1〜%2 です）")
                               .arg(name)
                               .arg(count);
            break;
        }
        const GsiLevelLine& level = file.lines[static_cast<size_t>(number - 1)];
        if (level.problem.IsProblem()) {
            result.error = QStringLiteral("%1 を読めません: %2").arg(name, level.problem.Message());
            break;
        }
        if (level.Setups() == 0) {
            result.error = QStringLiteral("%1 には後視と前視の読み取りがありません").arg(name);
            break;
        }
        if (level.feet) {
            result.error = QStringLiteral("%1 はフィート単位のため網に加えられません").arg(name);
            break;
        }
        NetworkLine line;
        line.source = name;
        line.start = level.startPoint.toString();
        line.end = level.EndPoint().toString();
        line.heightDifference = level.HeightDifference();
        // S arrives in metres and is shifted three places into kilometres, so 1234.5 m becomes
        // 1.2345 km; a line without distances leaves lengthKm unset.
        line.setUps = static_cast<qint64>(level.Setups());
        // The import's S is in metres (a line in feet was refused above).
        if (const std::optional<Decimal> metres = level.Length())
            line.lengthKm = metres->Shifted(-3);
        line.decimals = level.decimals;
        result.lines.push_back(std::move(line));
    }
    // Lines built before a refused number are dropped, so an error never comes with a partial
    // list.
    if (!result.Ok())
        result.lines.clear();
    return result;
}

}  // namespace kovanta

#include "app/options.h"

#include <QHash>

#include "app/output.h"
#include "core/typednumber.h"

namespace kovanta {

VerbOptions::VerbOptions(QString verb) : verb_(std::move(verb)) {
    parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser_.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
}

void VerbOptions::AddValue(const QString& name, const QString& valueName) {
    parser_.addOption(QCommandLineOption(name, QString(), valueName));
}

void VerbOptions::AddFlag(const QString& name) {
    parser_.addOption(QCommandLineOption(name));
}

bool VerbOptions::Parse(const QStringList& arguments) {
    arguments_ = arguments;
    // The parser takes the first argument as the program's name.
    if (!parser_.parse(QStringList{QStringLiteral("kovanta ") + verb_} + arguments)) {
        error_ = ParserErrorText(parser_, arguments, verb_);
        return false;
    }
    // A second value would silently win over the first: the user meant one of them, and only
    // the user knows which.
    QHash<QString, int> times;
    QStringList order;
    for (QString name : parser_.optionNames()) {
        if (name == u"h")
            name = QStringLiteral("help");
        if (times[name]++ == 0)
            order << name;
    }
    for (const QString& name : order) {
        if (times.value(name) > 1) {
            error_ =
                QStringLiteral("--%1 が %2 回指定されています").arg(name).arg(times.value(name));
            return false;
        }
    }
    return true;
}

std::optional<OptionValue> VerbOptions::Number(const QString& name, OptionNumber kind) {
    const QString typed = parser_.value(name);
    const QString option = QStringLiteral("--") + name;
    Decimal value;
    const TypedNumber read = ReadTypedNumber(typed, &value);
    if (read == TypedNumber::TooManyDigits) {
        error_ = QStringLiteral("%1 の値「%2」は桁が多すぎます").arg(option, typed);
        return std::nullopt;
    }
    if (read != TypedNumber::Ok) {
        error_ = QStringLiteral("%1 の値「%2」は数値ではありません").arg(option, typed);
        return std::nullopt;
    }
    qint64 whole = 0;
    switch (kind) {
        case OptionNumber::Any:
            break;
        case OptionNumber::AboveZero:
            if (value.Sign() <= 0) {
                error_ = QStringLiteral("%1 の値「%2」は 0 より大きい数値にしてください")
                             .arg(option, typed);
                return std::nullopt;
            }
            break;
        case OptionNumber::WholeFromOne: {
            if (value.Sign() <= 0 || !value.ToScaled(0, &whole)) {
                error_ =
                    QStringLiteral("%1 の値「%2」は 1 以上の整数にしてください").arg(option, typed);
                return std::nullopt;
            }
            break;
        }
    }
    return OptionValue{AsciiForms(typed).trimmed(), value, whole};
}

}  // namespace kovanta

// One reading of the arguments for every command-line verb: the same option given twice is a
// usage error, and numbers are read the one way the README gives (full-width digits as digits).
#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/decimal.h"

namespace kovanta {

// What a number option may hold.
enum class OptionNumber {
    Any,           // a height: any number
    AboveZero,     // a length or an allowance
    WholeFromOne,  // a count or a number in a list: 1, 2, 3, ...
};

struct OptionValue {
    QString text;  // in ASCII, as the core reads typed figures ("12.5" for "１２．５")
    Decimal value;
    qint64 whole = 0;  // the value, for OptionNumber::WholeFromOne
};

class VerbOptions {
  public:
    // verb as the messages name it ("check"); -h/--help is always known.
    explicit VerbOptions(QString verb);

    // An option with a value (--line N) or a flag (--list), known by its long name.
    void AddValue(const QString& name, const QString& valueName);
    void AddFlag(const QString& name);

    // Reads the arguments after the verb. False with the reason in Error() when an option is
    // unknown, lacks its value, or is given more than once.
    bool Parse(const QStringList& arguments);
    const QString& Error() const { return error_; }

    bool Help() const { return parser_.isSet(QStringLiteral("help")); }
    bool IsSet(const QString& name) const { return parser_.isSet(name); }
    QString Text(const QString& name) const { return parser_.value(name); }
    QStringList Files() const { return parser_.positionalArguments(); }

    // The option's value read as a number of the kind; nothing, with the reason in Error(), when
    // the value is not one. Call only for an option that is set.
    std::optional<OptionValue> Number(const QString& name, OptionNumber kind);

  private:
    QString verb_;
    QCommandLineParser parser_;
    QStringList arguments_;
    QString error_;
};

}  // namespace kovanta

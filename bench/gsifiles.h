// The GSI files of the import benchmarks, the same every run: a levelling line of 100,000
// set-ups recorded with everything a digital level can add (rich) or with the readings only
// (lean), and the level database file of the book each imports to.
#pragma once

#include <QByteArray>
#include <QString>

namespace kovanta::bench {

inline constexpr int kGsiSetups = 100000;

enum class GsiKind {
    // Every set-up read twice, BFFB in GSI-16 at 0.01 mm, each reading with its distance and
    // each set-up closed by a block of the instrument's distance balance and foresight height:
    // 15 words in 5 blocks a set-up, about 37 MB.
    Rich,
    // Every set-up read once, BF in GSI-8 at 1 mm, the point and its reading only: 4 words in 2
    // blocks a set-up, about 7 MB.
    Lean,
};

const char* GsiKindName(GsiKind kind);
// The file of setups set-ups.
QByteArray GsiBytes(GsiKind kind, int setups = kGsiSetups);
// Writes the GSI file to gsiPath and the level database file of its import to ldbPath; returns
// the rows of that book (the header included). Aborts on failure: a benchmark without its files
// measures nothing.
qsizetype WriteGsiFiles(GsiKind kind, const QString& gsiPath, const QString& ldbPath,
                        int setups = kGsiSetups);

}  // namespace kovanta::bench

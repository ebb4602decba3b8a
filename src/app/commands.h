// The command-line verbs: each runs without a display and returns the process's exit code.
#pragma once

#include <QStringList>

namespace kovanta {

// `kovanta check FILE.ldb [options]`: arguments are those after the verb.
int RunCheckCommand(const QStringList& arguments);
// `kovanta export FILE.ldb OUT.csv|OUT.xlsx [options]`: arguments are those after the verb.
int RunExportCommand(const QStringList& arguments);
// `kovanta compare FORWARD.ldb BACK.ldb [options]`: arguments are those after the verb.
int RunCompareCommand(const QStringList& arguments);
// `kovanta import FILE.gsi OUT.ldb [--line N] [--start-gh H]` or `kovanta import FILE.gsi --list`.
int RunImportCommand(const QStringList& arguments);
// `kovanta network SOURCE... --fix NAME=H ... [options]`: arguments are those after the verb.
int RunNetworkCommand(const QStringList& arguments);

}  // namespace kovanta

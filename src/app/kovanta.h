// The program as started from the command line.
#pragma once

namespace kovanta {

// Runs Kovanta with the command line's arguments; returns the exit code.
int RunKovanta(int argc, char* argv[]);

}  // namespace kovanta

/*
 * Hands the process's arguments to RunKovanta and returns its exit code.
 */
#include "app/kovanta.h"

int main(int argc, char* argv[]) {
    return kovanta::RunKovanta(argc, argv);
}

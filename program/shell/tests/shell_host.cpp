// Runs the application module's entry the way the launcher does, without the
// error-report question: a failure is printed and the exit code is 1.
#include <cstdio>
#include <exception>

#include "shell/entry.h"

int main() {
    try {
        vandrel_program_main();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

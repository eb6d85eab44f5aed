// deck-inspect DECK [--save OUT]: prints a deck as the editor's lists show it,
// as one JSON document; with --save, saves it afterwards, listing included.
#include <cstdio>
#include <exception>
#include <string>

#include "inspect.h"

int main(int argc, char** argv) {
    std::string out, err;
    int status = 2;
    try {
        status = deck_inspect::run(argc, argv, out, err);
    } catch (...) {
        out.clear();
        err = "unexpected failure";
        status = 2;
    }
    if (status != 0) {
        std::fprintf(stderr, "deck-inspect: %s\n", err.c_str());
        return status;
    }
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "deck-inspect: cannot write the output\n");
        return 2;
    }
    return 0;
}

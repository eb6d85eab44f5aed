// The module's entry operation, called by the launcher after it has loaded
// the module by hand. Failures leave it as exceptions.
#pragma once

#define VANDREL_PROGRAM_ENTRY "vandrel_program_main"

namespace program {
void main();
}

extern "C" __attribute__((visibility("default"))) void vandrel_program_main();

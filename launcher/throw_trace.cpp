// Every throw in the process goes through __cxa_throw. The launcher defines
// it and exports it, so the application module's throws come here too; it
// notes the stack and hands over to the C++ runtime's own version.
#include "launcher/throw_trace.h"

#include <dlfcn.h>
#include <execinfo.h>

#include <cstdlib>
#include <cstring>

namespace {

struct LastThrow {
    const std::type_info* type = nullptr;
    void* frames[64];
    int count = 0;
};
thread_local LastThrow t_last;

using ThrowFn = void (*)(void*, std::type_info*, void (*)(void*));

ThrowFn real_throw() {
    static ThrowFn fn = reinterpret_cast<ThrowFn>(dlsym(RTLD_NEXT, "__cxa_throw"));
    return fn;
}

}  // namespace

extern "C" [[noreturn]] void __cxa_throw(void* obj, std::type_info* type, void (*dest)(void*)) {
    t_last.type = type;
    t_last.count = backtrace(t_last.frames, 64);
    ThrowFn fn = real_throw();
    if (!fn) std::abort();
    fn(obj, type, dest);
    std::abort();  // the runtime's version never returns
}

namespace launcher {

bool throw_site_frames(const std::type_info& type, void** frames, int* count) {
    if (!t_last.type || *t_last.type != type || t_last.count <= 1) return false;
    // The first frames are the recorder itself (and a sanitizer's wrapper of
    // backtrace, when there is one): start after __cxa_throw.
    int first = 1;
    for (int i = 0; i < t_last.count && i < 4; ++i) {
        Dl_info info;
        if (dladdr(t_last.frames[i], &info) && info.dli_sname && std::strcmp(info.dli_sname, "__cxa_throw") == 0) {
            first = i + 1;
            break;
        }
    }
    int n = 0;
    for (int i = first; i < t_last.count && n < *count; ++i) frames[n++] = t_last.frames[i];
    *count = n;
    return true;
}

}  // namespace launcher

/*
 * Stands in for glXGetProcAddress so that a looked-up draw function comes back as a wrapper that
 * bumps a counter and then calls the real one. The real pointer is resolved during the lookup and
 * kept beside its wrapper, so a wrapper has its target before the caller receives it. The totals
 * grow from zero and are not reset here; a span is measured as the difference between two
 * readings.
 */
#include "gl_draw_counter.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>

namespace {
using Proc = void (*)();
using GetProc = Proc (*)(const unsigned char*);

std::atomic<std::uint64_t> g_draws{0};
std::atomic<std::uint64_t> g_instanced{0};
std::atomic<bool> g_active{false};

// RTLD_NEXT skips this program's own glXGetProcAddress; a plain lookup could find that one and
// recurse. The static keeps the first result, null included.
GetProc real_get_proc() {
    static GetProc real = reinterpret_cast<GetProc>(dlsym(RTLD_NEXT, "glXGetProcAddress"));
    return real;
}

using GLenum = unsigned int;
using GLint = int;
using GLsizei = int;
using GLuint = unsigned int;

// One wrapper per draw entry point Qt's OpenGL backend uses.
#define VELMORA_WRAP(name, instanced, params, args)                         \
    using name##_fn = void (*) params;                                      \
    name##_fn real_##name = nullptr;                                        \
    void wrap_##name params {                                               \
        g_draws.fetch_add(1, std::memory_order_relaxed);                    \
        if (instanced) g_instanced.fetch_add(1, std::memory_order_relaxed); \
        real_##name args;                                                   \
    }

// An instanced call raises both totals: three glDrawArrays and two glDrawArraysInstanced give 5
// draws, 2 of them instanced.
VELMORA_WRAP(glDrawArrays, false, (GLenum m, GLint f, GLsizei c), (m, f, c))
VELMORA_WRAP(glDrawElements, false, (GLenum m, GLsizei c, GLenum t, const void* i), (m, c, t, i))
VELMORA_WRAP(glDrawArraysInstanced, true, (GLenum m, GLint f, GLsizei c, GLsizei n), (m, f, c, n))
VELMORA_WRAP(glDrawElementsInstanced, true, (GLenum m, GLsizei c, GLenum t, const void* i, GLsizei n),
             (m, c, t, i, n))
VELMORA_WRAP(glDrawRangeElements, false, (GLenum m, GLuint s, GLuint e, GLsizei c, GLenum t, const void* i),
             (m, s, e, c, t, i))
VELMORA_WRAP(glDrawElementsBaseVertex, false, (GLenum m, GLsizei c, GLenum t, const void* i, GLint b),
             (m, c, t, i, b))
VELMORA_WRAP(glDrawElementsInstancedBaseVertex, true,
             (GLenum m, GLsizei c, GLenum t, const void* i, GLsizei n, GLint b), (m, c, t, i, n, b))
#undef VELMORA_WRAP

template <class F>
Proc hook(F& real, F wrapper, const unsigned char* name) {
    if (!real) real = reinterpret_cast<F>(real_get_proc()(name));
    // A null real pointer is passed on as null, so the caller sees the function as absent and gets
    // no wrapper that would jump to null.
    return real ? reinterpret_cast<Proc>(wrapper) : nullptr;
}
}  // namespace

extern "C" __attribute__((visibility("default"))) Proc glXGetProcAddress(const unsigned char* name) {
    if (!real_get_proc()) return nullptr;
    g_active = true;
    const char* n = reinterpret_cast<const char*>(name);
#define VELMORA_HOOK(fn) \
    if (std::strcmp(n, #fn) == 0) return hook(real_##fn, &wrap_##fn, name);
    VELMORA_HOOK(glDrawArrays)
    VELMORA_HOOK(glDrawElements)
    VELMORA_HOOK(glDrawArraysInstanced)
    VELMORA_HOOK(glDrawElementsInstanced)
    VELMORA_HOOK(glDrawRangeElements)
    VELMORA_HOOK(glDrawElementsBaseVertex)
    VELMORA_HOOK(glDrawElementsInstancedBaseVertex)
#undef VELMORA_HOOK
    return real_get_proc()(name);
}

// The ARB name takes the same path, so a lookup through either name is counted.
extern "C" __attribute__((visibility("default"))) Proc glXGetProcAddressARB(const unsigned char* name) {
    return glXGetProcAddress(name);
}

std::uint64_t GlDrawCounter::draw_calls() { return g_draws.load(); }
std::uint64_t GlDrawCounter::instanced_calls() { return g_instanced.load(); }
bool GlDrawCounter::active() { return g_active.load(); }

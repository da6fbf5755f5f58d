#pragma once
// For tests and benchmarks: heap allocations counted while `t_counting` is
// set, on the thread that set it only (the render thread allocates on its
// own). Include it in one source file of an executable: it replaces the
// global new and delete.
#include <cstdlib>
#include <new>

namespace {
thread_local bool t_counting = false;
thread_local long t_allocations = 0;
}  // namespace

void* operator new(std::size_t n) {
    if (t_counting) ++t_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

#pragma once
// Counts OpenGL draw calls made by Qt's renderer in this process. Qt looks
// up GL entry points through glXGetProcAddress; this program exports its own
// version, which hands out counting wrappers for the draw functions and the
// real pointers for everything else. Only for measuring.
#include <cstdint>

namespace GlDrawCounter {
std::uint64_t draw_calls();       // all glDraw* calls so far
std::uint64_t instanced_calls();  // of which instanced
bool active();                    // whether Qt's lookups went through the hook
}  // namespace GlDrawCounter

#pragma once
// Process-wide allocator settings, made once at start-up before any thread.

namespace velmora {

// Keeps large bodies (cache entries up to 8 MiB, forwarded answers, sealed
// envelopes) in the heap and their freed memory in the process, so a request
// does not hand its buffers back to the system and fault them in again on the
// next one. Without it the allocator maps each big body afresh and returns it
// on free.
void bellegi_ayarla();

}  // namespace velmora

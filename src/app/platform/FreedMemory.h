#pragma once
// Hands the heap's free pages back to the system. The C library keeps what a large piece of work
// freed (a parsed answer of thousands of records, say) for its next allocations, so the resident
// memory stays at the work's peak; after such work this lets the free pages go, the memory in use
// untouched. Where the C library offers no way to do it, nothing happens.

namespace quillmar {

// Returns once the pages are handed back.
void returnFreedMemory();
// The same on a worker thread, so the caller's thread goes on at once; a call while one is still
// running adds nothing.
void returnFreedMemorySoon();

} // namespace quillmar

// The program's heap: jemalloc, told at start-up to back its arenas with transparent huge pages.
// A first touch of a fresh 4 KB page costs about 12 µs, so reading a large workbook used to spend
// half its time faulting pages in; with 2 MB pages those faults almost vanish.

// jemalloc reads this string before the first allocation, in place of the MALLOC_CONF variable
// (which still applies on top of it).
extern "C" const char* malloc_conf;
const char* malloc_conf = "thp:always,metadata_thp:always";

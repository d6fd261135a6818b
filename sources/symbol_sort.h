// Sorting the symbol table's two arrays after a load: by name in the order
// of compare_symbol_names and by address in the order of
// compare_symbol_addresses. Equal names or addresses end in any order.
#pragma once

#include "sources/symbol_table.h"

#include <cstddef>

// Sorting uses up to this many threads, joined before it returns.
inline constexpr int SYMBOL_SORT_THREADS_MAX = 8;
// Fewer records than this are sorted by the calling thread alone.
inline constexpr std::size_t SYMBOL_SORT_PARALLEL_MIN = 1 << 16;

// The threads worth starting on this machine, at most SYMBOL_SORT_THREADS_MAX.
int symbol_sort_threads();

// Sorts by_name[0..n) by name and by_address[0..n) by address, with at
// most threads threads. Records must have been made by SymbolRecords, whose
// names are padded with zeros to whole words. When memory for the sort keys
// runs out, a plain comparison sort does the work.
void sort_symbols(SymbolRecord** by_name, SymbolRecord** by_address, std::size_t n, int threads);

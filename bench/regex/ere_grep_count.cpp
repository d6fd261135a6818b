// ere_grep_count [-i] PATTERN FILE: prints how many lines of FILE contain a
// match of PATTERN, testing each line as the browser's line searches do (the
// yes-or-no search of the line, given its length; with -i the pattern
// ignores case and the text is folded as it is read).
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "regex/ere.h"

namespace {

// Blocks small enough to stay in the processor's cache between the read
// and the line tests; a line longer than a block makes the buffer grow.
constexpr size_t block_bytes = 128 << 10;

// Blocks are read to addresses that are a multiple of this.
constexpr size_t page_bytes = 4096;

// Tests the lines of [begin, end) that end in a newline at or after `from`
// and returns where the first incomplete one starts. Newlines are found
// sixty-four bytes at a time, so that splitting costs little beside the
// tests themselves.
char* count_lines(EreProgram* program, int flags, char* begin, char* from, char* end, long* count) {
  char* line = begin;
  char* p = from;
#if defined(__SSE2__)
  const __m128i newline = _mm_set1_epi8('\n');
  auto newlines = [&](const char* at) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, newline))));
  };
  for (; end - p >= 64; p += 64) {
    std::uint64_t bits = newlines(p) | newlines(p + 16) << 16 | newlines(p + 32) << 32 | newlines(p + 48) << 48;
    while (bits) {
      char* nl = p + __builtin_ctzll(bits);
      bits &= bits - 1;
      if (ere_contains_n(program, flags, line, static_cast<int>(nl - line))) ++*count;
      line = nl + 1;
    }
  }
#endif
  for (; p < end; ++p) {
    if (*p != '\n') continue;
    if (ere_contains_n(program, flags, line, static_cast<int>(p - line))) ++*count;
    line = p + 1;
  }
  return line;
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) std::uint64_t mask(__m256i x) {
  return static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(x)));
}

// count_lines with 32-byte reads, where the processor has them. A round
// passes over 128 bytes, and one test tells whether any is a newline: on
// long lines most rounds hold none.
__attribute__((target("avx2"))) char* count_lines_wide(EreProgram* program, int flags, char* begin, char* from,
                                                       char* end, long* count) {
  char* line = begin;
  char* p = from;
  const __m256i newline = _mm256_set1_epi8('\n');
  for (; end - p >= 128; p += 128) {
    const __m256i* at = reinterpret_cast<const __m256i*>(p);
    __m256i a = _mm256_cmpeq_epi8(_mm256_loadu_si256(at), newline);
    __m256i b = _mm256_cmpeq_epi8(_mm256_loadu_si256(at + 1), newline);
    __m256i c = _mm256_cmpeq_epi8(_mm256_loadu_si256(at + 2), newline);
    __m256i d = _mm256_cmpeq_epi8(_mm256_loadu_si256(at + 3), newline);
    __m256i any = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
    if (_mm256_testz_si256(any, any)) continue;
    std::uint64_t halves[2] = {mask(a) | mask(b) << 32, mask(c) | mask(d) << 32};
    for (int h = 0; h < 2; ++h) {
      for (std::uint64_t bits = halves[h]; bits; bits &= bits - 1) {
        char* nl = p + 64 * h + __builtin_ctzll(bits);
        if (ere_contains_n(program, flags, line, static_cast<int>(nl - line))) ++*count;
        line = nl + 1;
      }
    }
  }
  return count_lines(program, flags, line, p, end, count);
}
#endif

char* count_all_lines(EreProgram* program, int flags, char* begin, char* from, char* end, long* count) {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide) return count_lines_wide(program, flags, begin, from, end, count);
#endif
  return count_lines(program, flags, begin, from, end, count);
}

}  // namespace

int main(int argc, char** argv) {
  bool fold = argc == 4 && std::strcmp(argv[1], "-i") == 0;
  if (argc != 3 && !fold) {
    std::fprintf(stderr, "usage: ere_grep_count [-i] pattern file\n");
    return 2;
  }
  argv += fold ? 1 : 0;
  int error = 0;
  EreProgram* program = ere_compile(argv[1], fold ? ere_ignore_case : 0, &error);
  if (!program) {
    std::fprintf(stderr, "bad ERE: %s\n", ere_error_text(error));
    return 2;
  }
  int flags = fold ? ere_fold_case : 0;
  int fd = open(argv[2], O_RDONLY);
  if (fd < 0) {
    std::perror(argv[2]);
    return 2;
  }
  // Each block is read to a page boundary, the kernel's copy being
  // quickest there; the incomplete line before it is kept just below, in
  // room that grows when a line is longer. The blocks grow with the room,
  // so that a long line is moved no more often than its length doubles.
  size_t room = block_bytes, span = block_bytes;
  char* buffer = static_cast<char*>(std::aligned_alloc(page_bytes, room + span));
  if (!buffer) {
    std::fprintf(stderr, "ere_grep_count: out of memory\n");
    return 2;
  }
  size_t kept = 0;
  long count = 0;
  for (;;) {
    char* at = buffer + room;
    ssize_t n = read(fd, at, span);
    if (n < 0) {
      std::perror(argv[2]);
      return 2;
    }
    if (n == 0) {
      // A last line without its newline.
      if (kept && ere_contains_n(program, flags, at - kept, static_cast<int>(kept))) ++count;
      break;
    }
    char* end = at + n;
    // Only the new bytes can hold newlines: the kept ones had none.
    char* rest = count_all_lines(program, flags, at - kept, at, end, &count);
    kept = static_cast<size_t>(end - rest);
    if (kept > room) {
      size_t wider = (2 * kept + page_bytes - 1) / page_bytes * page_bytes;
      char* grown = static_cast<char*>(std::aligned_alloc(page_bytes, wider + wider));
      if (!grown) {
        std::fprintf(stderr, "ere_grep_count: out of memory\n");
        return 2;
      }
      std::memcpy(grown + wider - kept, rest, kept);
      std::free(buffer);
      buffer = grown;
      room = span = wider;
    } else {
      std::memmove(buffer + room - kept, rest, kept);
    }
  }
  std::free(buffer);
  close(fd);
  std::printf("%ld\n", count);
  ere_free(program);
  return 0;
}

// ere_grep_count [-i] PATTERN FILE: prints how many lines of FILE contain a
// match of PATTERN, testing each line as the browser's line searches do (the
// yes-or-no search from offset 0; with -i the pattern ignores case and the
// text is folded as it is read).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "regex/ere.h"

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
  int fd = open(argv[2], O_RDONLY);
  if (fd < 0) {
    std::perror(argv[2]);
    return 2;
  }
  // Read in blocks so that only a block's pages are ever touched; a line
  // longer than the block makes it grow.
  std::vector<char> buffer(1 << 20);
  size_t kept = 0;
  long count = 0;
  bool at_end = false;
  while (!at_end) {
    if (kept == buffer.size() - 1) buffer.resize(buffer.size() * 2);
    ssize_t n = read(fd, buffer.data() + kept, buffer.size() - 1 - kept);
    if (n < 0) {
      std::perror(argv[2]);
      return 2;
    }
    at_end = n == 0;
    size_t have = kept + static_cast<size_t>(n);
    char* line = buffer.data();
    char* end = buffer.data() + have;
    for (;;) {
      char* nl = static_cast<char*>(std::memchr(line, '\n', static_cast<size_t>(end - line)));
      if (!nl) {
        if (at_end && line < end) nl = end;  // a last line without its newline
        else break;
      }
      *nl = 0;
      if (ere_contains(program, fold ? ere_fold_case : 0, line, 0)) ++count;
      line = nl + 1;
      if (line >= end) break;
    }
    kept = line < end ? static_cast<size_t>(end - line) : 0;
    std::memmove(buffer.data(), line, kept);
  }
  close(fd);
  std::printf("%ld\n", count);
  ere_free(program);
  return 0;
}

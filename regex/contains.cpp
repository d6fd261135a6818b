// The yes-or-no search behind line tests.
#include <cstring>
#include <string>

#include "regex/program.h"

namespace {

// The walk reads the text as it is, so a folded search gives it a lowered
// copy; the offsets stay those of the original.
const char* lowered(const char* text, std::string& work) {
  work.assign(text);
  for (char& c : work) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return work.c_str();
}

}  // namespace

int ere_contains(EreProgram* program, int match_flags, const char* text, int start_offset) {
  if (start_offset < 0) return 0;
  bool fold = (match_flags & ere_fold_case) != 0;
  if (!program->has_backref) return ere_linear_contains(program, fold, text, start_offset);
  std::string work;
  const char* subject = fold ? lowered(text, work) : text;
  int start = 0, length = 0;
  // Stopping at the first accepting state ends each path soonest; it
  // changes which end is kept, never whether there is one.
  return ere_walk_search(program, ere_stop_at_accept, subject, start_offset, &start, &length, nullptr);
}

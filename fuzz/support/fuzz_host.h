// The console as a fuzz run needs it: no screen, and a break key that ends a
// scan once it has run long enough.
#pragma once

// Call at the start of every input.
void reset_break_budget();

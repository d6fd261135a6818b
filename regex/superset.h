// A pattern without back-references that every text holding a match of a
// pattern with them holds a match of: the cheap test that lets a line no
// match can lie in skip the backtracking walk.
#pragma once

#include "regex/tree.h"

// A new tree, owned by the caller: each back-reference becomes the
// alternation of the groups it may name, its own level's, with their
// assertions dropped (they held where the group matched, not where the copy
// stands) and their own back-references widened alike; one that can name no
// group never matches. Once `node_budget` nodes have been built, those of
// the pattern's own widened tree counted with the copies, further
// back-references become any text at all. Group nodes are dropped:
// the superset captures nothing. Runs of any characters at the ends of each
// top-level branch are left out: they change nothing a yes-or-no search of
// a text could tell. Null when memory runs out.
EreNode* ere_superset_tree(const EreNode* tree, int node_budget);

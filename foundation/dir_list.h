// Directory lists: PATH, LIBPATH, ZJINCLUDE and the -I directories. Header
// only, so that the platform's library search shares it without linking
// either width of the foundation.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

// DOS and OS/2 part the entries of a list with ';', this host parts PATH
// with ':'; a list written either way, or both, reads the same. A directory
// whose name holds either character can't be named in a list.
inline constexpr char dir_list_separators[] = ";:";

// Calls visit(entry) for each entry of the list in order until visit returns
// true, and returns true then; false for a null list or when no entry was
// taken. Empty entries name nothing: the file searches look in the current
// directory before any list, and the library search only where a list names
// it.
template <class Visit>
bool for_each_dir(const char* list, Visit&& visit)
{
    if (!list)
        return false;
    while (*list) {
        const std::size_t len = std::strcspn(list, dir_list_separators);
        if (len > 0 && visit(std::string_view(list, len)))
            return true;
        list += len;
        if (*list)
            ++list;
    }
    return false;
}

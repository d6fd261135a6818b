#include "browser/line_mem_section.h"

#include "sources/mem_section.h"

String LineMemSection::text() const
{
    String out(section->name());
    if (section->has_unsaved_changes())
        out += " - unsaved changes";
    return out;
}

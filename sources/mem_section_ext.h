// Memory served by a memory-extension plug-in.
#pragma once

#include "sources/mem_ext.h"
#include "sources/mem_section.h"

inline constexpr int MEM_EXT_ARGS_MAX = 503;

class MemSectionExt : public MemSection {
public:
    MemSectionExt(const char* extension_name, const char* args, Number base);
    ~MemSectionExt() override;

    const char* error() const override { return error_; }
    const char* name() const override { return display_name; }
    void refresh() override;
    int read_byte(unsigned char* out, Number address) override;
    int write_byte(unsigned char value, Number address) override;
    int has_unsaved_changes() const override;
    int save() override;
    int set_options(const char* options, const char** message) override;

private:
    MemExt* ext = nullptr;
    ZjmemHandle handle = nullptr;
    // Points into error_text when loading failed, or at the message the plug-in stored when
    // creating failed; that text is not copied.
    const char* error_ = nullptr;
    char error_text[MEM_SECTION_ERROR_SIZE];
    // Extension name, '!', arguments and NUL; snprintf cuts anything longer, which affects only
    // the name shown.
    char display_name[MEM_EXT_NAME_MAX + 1 + MEM_EXT_ARGS_MAX + 1];
    int modified = 0;
};

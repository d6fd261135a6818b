/*
 * Shows one instruction as its columns plus the disassembler's text, and opens what the
 * instruction refers to. Text, key help and key handling each ask the extension afresh, so help
 * and keys rest on the same ref_code and ref_data queries.
 */
#include "browser/line_datum_code.h"

#include <cstring>
#include <string>

#include "browser/commands.h"
#include "browser/panel_data_code.h"
#include "browser/panel_manager.h"
#include "browser/prefix_columns.h"
#include "sources/dis_ext.h"

String LineDatumCode::text() const
{
    std::string out;
    format_address_column(out, address);
    format_offset_column(out, offset);
    format_length_column(out, length);
    // The plug-in's entry takes no size: it gets room for the most it may
    // write, and whatever it writes is cut to what the line has left.
    char instruction[code_line_size] = "";
    Number decoded_length = 0;
    if (dis_ext && dis_ext->disassemble(&decoded_length, address, instruction)) {
        instruction[sizeof instruction - 1] = '\0';
        out += instruction;
    } else {
        out += "???";
    }
    // Leaves at most 303 characters, so text and NUL fit in 304.
    if (out.size() > code_line_size - 1)
        out.resize(code_line_size - 1);
    return String(out.c_str());
}

String LineDatumCode::key_help() const
{
    std::string help;
    Number target = 0;
    if (dis_ext && dis_ext->ref_code(&target, address))
        help += ", c";
    if (dis_ext && dis_ext->ref_data(&target, address))
        help += ", *";
    return String(help.c_str());
}

int LineDatumCode::handle_key(std::int32_t key)
{
    Number target = 0;
    if (key == 'c' && dis_ext && dis_ext->ref_code(&target, address)) {
        the_panel_manager.push(new PanelDataCode(0, target));
        return 1;
    }
    if (key == '*' && dis_ext && dis_ext->ref_data(&target, address)) {
        def_at_pointer_command(target);
        return 1;
    }
    return Line::handle_key(key);
}

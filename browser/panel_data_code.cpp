/*
 * Walks instructions from the panel's address, decoding one, adding its line and advancing by its
 * length, until a closing note line tells why the walk ended. The walk happens once, in the
 * constructor; later steps shift the lines it found instead of decoding a new list. Without a
 * disassembler the panel has no lines.
 */
#include "browser/panel_data_code.h"

#include <cstring>

#include "browser/browser_settings.h"
#include "browser/line_datum_code.h"
#include "foundation/polling.h"
#include "sources/dis_ext.h"
#include "sources/symbol_table.h"

namespace {

// Titles of code panels are cut to this much room, NUL included.
constexpr std::size_t code_title_size = 200;

// True when both addresses have a nearest symbol and the names differ.
bool symbol_changes(Number start, Number cur)
{
    char start_name[SYMBOL_NAME_MAX + 1];
    char cur_name[SYMBOL_NAME_MAX + 1];
    Number offset = 0;
    // An address without a symbol counts as no change, so the walk goes on.
    if (!symbol_table.lookup_address(start_name, start, &offset))
        return false;
    if (!symbol_table.lookup_address(cur_name, cur, &offset))
        return false;
    return std::strcmp(start_name, cur_name) != 0;
}

}  // namespace

PanelDataCode::PanelDataCode(int no_lines, Number address_) : PanelData(address_)
{
    if (no_lines || !dis_ext)
        return;
    const Number start = address;
    Number cur = address;
    std::int32_t n = 0;
    for (;;) {
        loop_hook();
        // On the first pass cur equals start and the names agree, so this cannot end the walk
        // before the first instruction.
        if (stop_code_at_new_symbol && symbol_changes(start, cur)) {
            append_line(new LineDatumText("... new symbol"));
            break;
        }
        char text[code_walk_text_size];
        Number length = 0;
        if (!dis_ext->disassemble(&length, cur, text)) {
            append_line(new LineDatumText("... can't fetch data"));
            break;
        }
        // A zero length would leave cur in place and repeat the same instruction up to the limit.
        if (length == 0) {
            append_line(new LineDatumText("... disassembly stops"));
            break;
        }
        // Tested after decoding, so "... more" means that a further instruction really was
        // decoded.
        if (n == max_lines) {
            append_line(new LineDatumText("... more"));
            break;
        }
        append_line(new LineDatumCode(cur, cur - start, length));
        ++n;
        cur += length;
    }
}

Panel* PanelDataCode::empty_copy() const { return new PanelDataCode(1, address); }

Panel* PanelDataCode::clone() const { return new PanelDataCode(*this); }

String PanelDataCode::title() const
{
    String whole = title_with_address("code at ");
    if (std::strlen(whole.text()) < code_title_size)
        return whole;
    return String(std::string(whole.text(), code_title_size - 1).c_str());
}

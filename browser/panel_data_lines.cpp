/*
 * Cuts a byte range into lines by measuring each one from where the last ended. A line receives
 * its offset and length, not its text. The walk ends at the range's end, at an unreadable byte or
 * at max_lines.
 */
#include "browser/panel_data_lines.h"

#include <string>

#include "browser/browser_settings.h"
#include "browser/line_datum_line.h"
#include "foundation/number_text.h"
#include "foundation/polling.h"
#include "sources/mem_section.h"

std::uint32_t text_line_length(Number address)
{
    for (std::uint32_t i = 0; i < text_line_limit; ++i) {
        unsigned char c = 0;
        // After i good bytes the line ends here; the next call starts on the bad byte and returns
        // 0, which stops the panel's walk.
        if (!mem_read_byte(mem_section_list, &c, address + i))
            return i;
        if (c == 0 || c == '\n')
            return i + 1;
        if (c == '\r') {
            unsigned char next = 0;
            // For "ab" CR LF this returns 4. A pair that starts on the last allowed byte gives one
            // more than text_line_limit.
            if (mem_read_byte(mem_section_list, &next, address + i + 1) && next == '\n')
                return i + 2;
            return i + 1;
        }
    }
    return text_line_limit;
}

PanelDataLines::PanelDataLines(Number address_, Number length_) : PanelData(address_), length(length_)
{
    std::int32_t n = 0;
    for (Number o = 0; o < length;) {
        loop_hook();
        Number k = text_line_length(address + o);
        if (k == 0)
            break;
        // The last line is cut to the range: length 10, offset 8 and k 5 leave 2. Subtracting
        // avoids an overflow in o + k.
        if (length - o < k)
            k = length - o;
        if (n == max_lines) {
            append_line(new LineDatumText("... more"));
            break;
        }
        append_line(new LineDatumLine(n, address, o, k));
        ++n;
        o += k;
    }
}

PanelDataLines::PanelDataLines(SharedFieldList* shared, Number address_, Number length_)
    : PanelData(shared, address_), length(length_)
{
}

Panel* PanelDataLines::empty_copy() const { return new PanelDataLines(shared_fields, address, length); }

Panel* PanelDataLines::clone() const { return new PanelDataLines(*this); }

String PanelDataLines::title() const
{
    std::string head = "text length ";
    char hex[40];
    char* end = format_hex(hex, static_cast<int>(address_bits), length);
    head.append(hex, end - hex);
    head += " at ";
    return title_with_address(head.c_str());
}

// A field line's text grows with the nesting of its value; what a line shows
// or prints is built only as far as it holds, and is the start of the text.
#include <gtest/gtest.h>

#include <string>

#include "browser/line_datum_fl.h"
#include "browser/panel.h"
#include "browser_fixture.h"

namespace {

class LineTextLimit : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        define("def t { n32 null ptr t \"l\" n32 null ptr t \"r\" 3 n8 dec width 4 \"w\" }\n");
        add_bytes(0, std::vector<unsigned char>(64));
    }
};

TEST_F(LineTextLimit, ShownTextIsTheStartOfTheWholeText)
{
    Field* l = field("t", "l");
    Field* w = field("t", "w");
    show_address_column = show_offset_column = 1;
    for (int level : {1, 4, 9}) {
        l->open_level = static_cast<std::uint16_t>(level);
        w->open_level = static_cast<std::uint16_t>(level);
        LineDatumFlMember member(0, l);
        LineDatumFlElem element(4, l, 1);
        LineDatumFlLelem list_element(8, w, 2);
        const LineDatumFl* lines[] = {&member, &element, &list_element};
        for (const LineDatumFl* line : lines) {
            const std::string whole = line->text().text();
            for (int limit : {0, 5, 40, line_text_limit, int(whole.size()), int(whole.size()) + 3}) {
                EXPECT_EQ(std::string(line->text_within(limit).text()),
                          whole.substr(0, std::size_t(limit)))
                    << "level " << level << " limit " << limit;
            }
        }
    }
    show_address_column = show_offset_column = 0;
}

// Far past what memory could hold whole, the line is there at once.
TEST_F(LineTextLimit, DeepValuesAreBoundedTexts)
{
    Field* l = field("t", "l");
    l->open_level = 60;
    LineDatumFlMember member(0, l);
    EXPECT_EQ(member.text_within(line_text_limit).length(), line_text_limit);
    const int whole = member.text().length();
    EXPECT_GE(whole, line_text_limit);
    EXPECT_LE(whole, wide_numbers ? (1 << 18) + 100 : 600);
}

}  // namespace

// Which kind of panel a field named at start-up opens, and the column the
// maplet names of a map panel share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/front_end.h"
#include "browser/panel_data_elems.h"
#include "browser/panel_data_lelems.h"
#include "browser/panel_data_map.h"
#include "browser_fixture.h"

namespace {

class FirstPanelAndMaplets : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        define("def other { n8 \"q\" }\n"
               "def ring { n32 \"v\" n32 ptr ring \"next\" 2 n32 ptr ring \"links\" 1 n32 ptr other \"far\" }\n"
               "map sizes { \"s\" 1 \"largest\" 2 \"mid\" 3 }\n"
               "def holder { n8 map sizes \"size\" }\n");
        std::vector<unsigned char> bytes(32, 0);
        add_bytes(0x100, bytes);
    }
};

// Only a single link to the def's own kind is followed as a list; any other
// pointer field shows its elements.
TEST_F(FirstPanelAndMaplets, FieldNamedAtStartChoosesListOrElements)
{
    struct Case {
        const char* field;
        bool list;
    } cases[] = {
        {"next", true},
        {"links", false},
        {"far", false},
        {"v", false},
    };
    for (const Case& c : cases) {
        PanelData* p = make_initial_panel(def("ring"), field("ring", c.field), 0x100, 0);
        EXPECT_EQ(dynamic_cast<PanelDataLelems*>(p) != nullptr, c.list) << c.field;
        EXPECT_EQ(dynamic_cast<PanelDataElems*>(p) != nullptr, !c.list) << c.field;
        delete p;
    }
}

TEST_F(FirstPanelAndMaplets, MapletNamesShareTheWidthOfTheLongest)
{
    Field* f = field("holder", "size");
    PanelDataMap p(f, 0x100, f->map);
    std::vector<std::string> texts;
    for (Line* l = p.lines.first(); l; l = static_cast<Line*>(l->next))
        texts.push_back(l->text().text());
    EXPECT_EQ(texts, (std::vector<std::string>{"s       : 0", "largest : 0", "mid     : 0"}));
}

}  // namespace

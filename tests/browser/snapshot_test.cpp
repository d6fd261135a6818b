/*
 * Checks that a snapshot of a data panel keeps the values it was taken with: memory is changed,
 * the live panel follows, and stepping the snapshot moves only the address in its title.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "browser/browser_settings.h"
#include "browser/panel_data_members.h"
#include "browser_fixture.h"
#include "foundation/console.h"
#include "tests/support/memory_console.h"

namespace {

std::vector<std::string> texts(const Panel& p)
{
    std::vector<std::string> out;
    for (Line* l = p.lines.first(); l; l = static_cast<Line*>(l->next))
        out.push_back(l->text().text());
    return out;
}

class DataSnapshot : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        memory_console::reset(80, 25);
        console_columns = 80;
        console_rows = 25;
        define("def pair { n32 \"v\" n32 \"w\" }\n");
    }
};

TEST_F(DataSnapshot, SteppedSnapshotKeepsItsTextsAndMovesItsAddress)
{
    // Three little-endian words, 1, 2 and 3. The pair at 0x100 reads 1 and 2; the third word makes
    // 0x104 readable as well, so a snapshot that read memory again after the step would show 2 and
    // 3.
    BytesSection* memory = add_bytes(0x100, {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0});
    PanelDataMembers live(def("pair"), 0x100);
    std::unique_ptr<Panel> shot(live.snapshot());
    ASSERT_NE(dynamic_cast<PanelDataMembers*>(shot.get()), nullptr);
    const std::vector<std::string> then{"v : 0x00000001", "w : 0x00000002"};
    EXPECT_EQ(texts(*shot), then);

    memory->bytes[0] = 9;
    EXPECT_EQ(texts(live)[0], "v : 0x00000009");
    step_size = 4;
    EXPECT_EQ(shot->handle_key('>'), 1);
    EXPECT_EQ(texts(*shot), then);
    EXPECT_EQ(std::string(shot->full_title().text()), "members of pair at 0x00000104, snapshotted");
}

}  // namespace

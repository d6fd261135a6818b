/*
 * Builds lists of one-letter items so that their order can be compared as a string, and checks
 * links, ownership and copying. make() fills a list, walk() reads it back in both directions, and
 * a shared string records the items' destructors. The last test uses the ni_ calls, which store
 * plain pointers that the list does not own.
 */
#include "foundation/list.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Shared by all tests and filled by every Item destroyed, so a test that reads it must clear it
// first.
std::string destroyed;

struct Item : ListElement {
    explicit Item(char c_) : c(c_) {}
    ~Item() override { destroyed += c; }
    ListElement* clone() const override { return new Item(c); }
    char c;
};

// Reads forward by the iterator and backward by prev from the tail. Putting each letter in front
// turns the second reading round, so a wrong prev or tail makes the two strings differ.
std::string walk(const ListOf<Item>& l)
{
    std::string s;
    ListIterOf<Item> it(l);
    for (Item* i = it.first(); i; i = it.next())
        s += i->c;
    std::string back;
    for (ListElement* e = l.tail; e; e = e->prev)
        back.insert(back.begin(), static_cast<Item*>(e)->c);
    EXPECT_EQ(s, back) << "links disagree";
    return s;
}

// The caller deletes the list, and the items go with it.
ListOf<Item>* make(const char* cs)
{
    auto* l = new ListOf<Item>;
    for (; *cs; ++cs)
        l->append(new Item(*cs));
    return l;
}

}  // namespace

TEST(List, EmptyListEdges)
{
    ListOf<Item> l;
    EXPECT_EQ(l.count(), 0);
    EXPECT_EQ(l.nth(0), nullptr);
    EXPECT_EQ(l.remove_head(), nullptr);
    EXPECT_EQ(l.remove_tail(), nullptr);
    EXPECT_TRUE(l.is_empty());
}

TEST(List, NthPastTheEndIsNull)
{
    ListOf<Item>* l = make("abc");
    EXPECT_EQ(l->nth(2)->c, 'c');
    EXPECT_EQ(l->nth(3), nullptr);
    delete l;
}

TEST(List, UnlinkHeadTailMiddleAndOnly)
{
    struct Case {
        const char* start;
        int pos;
        const char* left;
    } cases[] = {{"abc", 0, "bc"}, {"abc", 2, "ab"}, {"abc", 1, "ac"}, {"a", 0, ""}};
    for (auto& c : cases) {
        ListOf<Item>* l = make(c.start);
        Item* e = l->nth(c.pos);
        // Unlinking does not delete: the item is the caller's again and is freed by hand.
        l->unlink(e);
        delete e;
        EXPECT_EQ(walk(*l), c.left);
        EXPECT_EQ(l->head == nullptr, l->tail == nullptr);
        if (l->head) {
            EXPECT_EQ(l->head->prev, nullptr);
        }
        delete l;
    }
}

TEST(List, RotateByRemoveHeadAndAppend)
{
    ListOf<Item>* l = make("abc");
    l->append(l->remove_head());
    EXPECT_EQ(walk(*l), "bca");
    delete l;
}

TEST(List, InsertReplaceAndOneElementRemoval)
{
    ListOf<Item>* l = make("b");
    Item* x = l->remove_tail();
    EXPECT_EQ(l->head, nullptr);
    EXPECT_EQ(l->tail, nullptr);
    l->append(x);
    l->insert_before(x, new Item('a'));
    l->insert_after(x, new Item('d'));
    // Inserted after the same item as 'd', so it lands between: "ab", "abd", "abcd".
    l->insert_after(x, new Item('c'));
    EXPECT_EQ(walk(*l), "abcd");
    Item* y = new Item('B');
    l->replace(x, y);
    EXPECT_EQ(walk(*l), "aBcd");
    // The replaced item has left the list and needs its own delete; its successor is freed with
    // the list.
    delete x;
    delete l;
}

TEST(List, DestroyingDeletesHeadFirstAndCopiesClone)
{
    destroyed.clear();
    ListOf<Item>* l = make("xyz");
    {
        ListOf<Item> copy(*l);
        EXPECT_EQ(walk(copy), "xyz");
        EXPECT_NE(copy.head, l->head);
    }
    // Leaving the block destroyed the clones only; the originals are still in l.
    EXPECT_EQ(destroyed, "xyz");
    destroyed.clear();
    delete l;
    EXPECT_EQ(destroyed, "xyz");
}

TEST(List, NonOwningElementsLeaveTheirItems)
{
    int a = 1, b = 2, c = 3;
    ListBase l;
    l.ni_append(&a);
    l.ni_append(&c);
    EXPECT_TRUE(l.ni_insert_before(&c, &b));
    // This address is not in the list, so nothing is inserted.
    EXPECT_FALSE(l.ni_insert_after(&destroyed, &b));
    EXPECT_TRUE(l.ni_contains(&b));
    EXPECT_EQ(l.ni_remove_head(), &a);
    EXPECT_TRUE(l.ni_replace(&c, &a));
    // The list went from a, b, c to b, c and then, by the replacement, to b, a.
    EXPECT_EQ(l.ni_remove_tail(), &a);
    EXPECT_TRUE(l.ni_remove(&b));
    EXPECT_TRUE(l.is_empty());
    EXPECT_EQ(a + b + c, 6);
}

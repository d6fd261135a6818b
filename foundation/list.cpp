/*
 * Links elements through their own next and prev pointers, with head and tail updated together so
 * that both are null for an empty list. The element operations take ownership on insertion and
 * hand it back on removal, and clear deletes whatever is left. The ni_ functions wrap a caller's
 * pointer in a node and search by address, so they create and delete nodes but never the objects
 * pointed to.
 */
#include "foundation/list.h"

ListBase::ListBase(const ListBase& other)
{
    // Copying goes through the virtual clone, so an element whose class doesn't override it
    // arrives as a bare ListElement.
    for (ListElement* e = other.head; e; e = e->next)
        append(e->clone());
}

ListBase& ListBase::operator=(const ListBase& other)
{
    // Without this check, clear would delete the very elements about to be copied.
    if (this == &other)
        return *this;
    clear();
    for (ListElement* e = other.head; e; e = e->next)
        append(e->clone());
    return *this;
}

ListBase::~ListBase() { clear(); }

void ListBase::clear()
{
    while (ListElement* e = remove_head())
        delete e;
}

ListElement* ListBase::nth(int n) const
{
    if (n < 0)
        return nullptr;
    ListElement* e = head;
    while (e && n-- > 0)
        e = e->next;
    return e;
}

int ListBase::count() const
{
    int n = 0;
    for (ListElement* e = head; e; e = e->next)
        ++n;
    return n;
}

bool ListBase::contains(const ListElement* x) const
{
    for (ListElement* e = head; e; e = e->next)
        if (e == x)
            return true;
    return false;
}

void ListBase::prepend(ListElement* e)
{
    e->prev = nullptr;
    e->next = head;
    if (head)
        head->prev = e;
    else
        tail = e;
    head = e;
}

void ListBase::append(ListElement* e)
{
    e->next = nullptr;
    e->prev = tail;
    if (tail)
        tail->next = e;
    else
        head = e;
    tail = e;
}

// The member must already be in this list. Only the head has a null prev, so once it is handled
// apart, member->prev can be followed.
void ListBase::insert_before(ListElement* member, ListElement* e)
{
    if (member == head) {
        prepend(e);
        return;
    }
    e->prev = member->prev;
    e->next = member;
    member->prev->next = e;
    member->prev = e;
}

void ListBase::insert_after(ListElement* member, ListElement* e)
{
    if (member == tail) {
        append(e);
        return;
    }
    e->next = member->next;
    e->prev = member;
    member->next->prev = e;
    member->next = e;
}

// The old member is neither deleted nor cleared of its links; it passes to the caller.
void ListBase::replace(ListElement* member, ListElement* e)
{
    e->prev = member->prev;
    e->next = member->next;
    if (member->prev)
        member->prev->next = e;
    else
        head = e;
    if (member->next)
        member->next->prev = e;
    else
        tail = e;
}

ListElement* ListBase::remove_head()
{
    ListElement* e = head;
    if (!e)
        return nullptr;
    head = e->next;
    if (head)
        head->prev = nullptr;
    else
        tail = nullptr;
    return e;
}

ListElement* ListBase::remove_tail()
{
    ListElement* e = tail;
    if (!e)
        return nullptr;
    tail = e->prev;
    if (tail)
        tail->next = nullptr;
    else
        head = nullptr;
    return e;
}

// The element must be in this list: one with null links from elsewhere would set both head and
// tail to null. Nothing is deleted, so the caller owns it afterwards.
void ListBase::unlink(ListElement* e)
{
    if (e->prev)
        e->prev->next = e->next;
    else
        head = e->next;
    if (e->next)
        e->next->prev = e->prev;
    else
        tail = e->prev;
}

// The cast is unchecked, so each element must be a NiListElement. When an item is listed twice,
// the first match wins.
NiListElement* ListBase::ni_find(const void* item) const
{
    for (ListElement* e = head; e; e = e->next) {
        auto* ni = static_cast<NiListElement*>(e);
        if (ni->item == item)
            return ni;
    }
    return nullptr;
}

void ListBase::ni_prepend(void* item) { prepend(new NiListElement(item)); }

void ListBase::ni_append(void* item) { append(new NiListElement(item)); }

bool ListBase::ni_insert_before(const void* member_item, void* item)
{
    NiListElement* m = ni_find(member_item);
    if (!m)
        return false;
    insert_before(m, new NiListElement(item));
    return true;
}

bool ListBase::ni_insert_after(const void* member_item, void* item)
{
    NiListElement* m = ni_find(member_item);
    if (!m)
        return false;
    insert_after(m, new NiListElement(item));
    return true;
}

void* ListBase::ni_remove_head()
{
    auto* e = static_cast<NiListElement*>(remove_head());
    if (!e)
        return nullptr;
    void* item = e->item;
    delete e;
    return item;
}

void* ListBase::ni_remove_tail()
{
    auto* e = static_cast<NiListElement*>(remove_tail());
    if (!e)
        return nullptr;
    void* item = e->item;
    delete e;
    return item;
}

bool ListBase::ni_remove(const void* item)
{
    NiListElement* e = ni_find(item);
    if (!e)
        return false;
    unlink(e);
    delete e;
    return true;
}

bool ListBase::ni_replace(const void* old_item, void* item)
{
    NiListElement* e = ni_find(old_item);
    if (!e)
        return false;
    // The node keeps its place and links, so an iterator standing on it can go on.
    e->item = item;
    return true;
}

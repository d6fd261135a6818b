// Intrusive doubly linked lists that own their elements.
#pragma once

class ListElement {
public:
    ListElement() = default;
    virtual ~ListElement() = default;
    // The plain clone carries no data of a derived class; classes whose lists
    // are copied override it.
    virtual ListElement* clone() const { return new ListElement; }

    ListElement* next = nullptr;
    ListElement* prev = nullptr;

protected:
    // Links belong to the list an element is in, never to a copy.
    ListElement(const ListElement&) : next(nullptr), prev(nullptr) {}
    ListElement& operator=(const ListElement&) { return *this; }
};

// Points to an object that the list does not own.
class NiListElement : public ListElement {
public:
    explicit NiListElement(void* item_ = nullptr) : item(item_) {}
    ListElement* clone() const override { return new NiListElement(item); }

    void* item;
};

class ListBase {
public:
    ListBase() = default;
    ListBase(const ListBase& other);
    ListBase& operator=(const ListBase& other);
    ~ListBase();

    void clear();
    ListElement* nth(int n) const;
    int count() const;
    bool is_empty() const { return head == nullptr; }
    bool contains(const ListElement* e) const;

    void prepend(ListElement* e);
    void append(ListElement* e);
    void insert_before(ListElement* member, ListElement* e);
    void insert_after(ListElement* member, ListElement* e);
    void replace(ListElement* member, ListElement* e);
    ListElement* remove_head();
    ListElement* remove_tail();
    void unlink(ListElement* e);

    // For lists made only of NiListElements.
    NiListElement* ni_find(const void* item) const;
    void ni_prepend(void* item);
    void ni_append(void* item);
    bool ni_insert_before(const void* member_item, void* item);
    bool ni_insert_after(const void* member_item, void* item);
    void* ni_remove_head();
    void* ni_remove_tail();
    bool ni_remove(const void* item);
    bool ni_replace(const void* old_item, void* item);
    bool ni_contains(const void* item) const { return ni_find(item) != nullptr; }

    ListElement* head = nullptr;
    ListElement* tail = nullptr;
};

template <class T>
class ListOf : public ListBase {
public:
    T* first() const { return static_cast<T*>(head); }
    T* last() const { return static_cast<T*>(tail); }
    T* nth(int n) const { return static_cast<T*>(ListBase::nth(n)); }
    T* remove_head() { return static_cast<T*>(ListBase::remove_head()); }
    T* remove_tail() { return static_cast<T*>(ListBase::remove_tail()); }
};

template <class T>
class ListIterOf {
public:
    explicit ListIterOf(const ListBase& l) : list(&l) {}
    T* first() { return current_ = static_cast<T*>(list->head); }
    T* next() { return current_ = current_ ? static_cast<T*>(current_->next) : nullptr; }
    T* current() const { return current_; }

private:
    const ListBase* list;
    T* current_ = nullptr;
};

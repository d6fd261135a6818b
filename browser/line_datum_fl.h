// Lines that show one field of a def at an address: the member, element and
// list-element lines share the value text and keys of LineDatumFl and differ
// in the columns in front of it. Display choices live in the shared Field, so
// a change shows in every line of that field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "browser/line.h"

class Field;

class LineDatumFl : public LineDatum {
public:
    LineDatumFl(Number address_, Field* field_, int tag_ = 0)
        : LineDatum(tag_), address(address_), field(field_) {}

    String text() const override;
    String key_help() const override;
    int handle_key(std::int32_t key) override;
    void relocate(Number delta) override { address += delta; }
    String text_within(int limit) const override;
    String whole_text(TextEnd* end) const override;

    // Appends the right-hand part of the line: suppression and validity
    // marks around the type or the value, the value built only so far as
    // the line keeps limit characters. A break stops the building of a long
    // value (*interrupted), and is handed back.
    void append_value_text(std::string& out, std::size_t limit, bool* interrupted = nullptr) const;
    // The columns in front of the value.
    virtual void append_columns(std::string&) const {}

    Number address;
    Field* field;  // not owned

protected:
    LineDatumFl(const LineDatumFl&) = default;

private:
    // The prompting and panel-opening keys of every field type (t w V), and
    // those of numbers and expressions; 1 when taken.
    int common_key(std::int32_t key);
    int number_key(std::int32_t key);
};

class LineDatumFlMember : public LineDatumFl {
public:
    LineDatumFlMember(Number address_, Field* field_, int tag_ = 0)
        : LineDatumFl(address_, field_, tag_) {}
    LineDatumFlMember* clone() const override { return new LineDatumFlMember(*this); }
    void append_columns(std::string& out) const override;
    int handle_key(std::int32_t key) override;

protected:
    LineDatumFlMember(const LineDatumFlMember&) = default;
};

class LineDatumFlElem : public LineDatumFl {
public:
    LineDatumFlElem(Number address_, Field* field_, std::uint32_t index_, int tag_ = 0)
        : LineDatumFl(address_, field_, tag_), element_index(index_) {}
    LineDatumFlElem* clone() const override { return new LineDatumFlElem(*this); }
    void append_columns(std::string& out) const override;

    std::uint32_t element_index;

protected:
    LineDatumFlElem(const LineDatumFlElem&) = default;
};

class LineDatumFlLelem : public LineDatumFl {
public:
    LineDatumFlLelem(Number address_, Field* field_, std::uint32_t position_, int tag_ = 0)
        : LineDatumFl(address_, field_, tag_), list_position(position_) {}
    LineDatumFlLelem* clone() const override { return new LineDatumFlLelem(*this); }
    void append_columns(std::string& out) const override;

    std::uint32_t list_position;

protected:
    LineDatumFlLelem(const LineDatumFlLelem&) = default;
};

// Key handlers of field lines that change only the shared Field: each returns
// the message to show, or null when the key is not theirs (taken = 0). The
// message line shows what they return.
struct FieldKeyResult {
    int taken = 0;
    const char* message = nullptr;
};
FieldKeyResult number_display_key(Field& field, std::int32_t key);
FieldKeyResult buffer_display_key(Field& field, std::int32_t key);
// The keys +, -, v, Alt-S and Alt-N of every field line.
FieldKeyResult field_state_key(Field& field, std::int32_t key);

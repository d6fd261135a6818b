#include "browser/byte_range_commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "browser/global_keys.h"
#include "browser/message_line.h"
#include "browser/shell_command.h"
#include "foundation/console.h"
#include "foundation/file_access.h"
#include "foundation/number_text.h"
#include "foundation/polling.h"
#include "foundation/removed_at_end.h"
#include "foundation/startup.h"
#include "language/expression_text.h"
#include "sources/mem_section.h"
#include "sources/mem_section_file.h"

// The held flag, not the size, tells whether there is something to paste: copying a range whose
// first byte is unreadable leaves an empty clipboard that is still held.
MemoryClipboard memory_clipboard;

void free_memory_clipboard()
{
    memory_clipboard.held = false;
    // Swapping with a temporary gives the storage back at once; clear() would keep the capacity.
    std::vector<unsigned char>().swap(memory_clipboard.bytes);
}

// A replaceable pointer, so the progress display can run on a clock other than the system's. Its
// value is only compared for equality.
std::time_t (*progress_clock)() = [] { return std::time(nullptr); };

namespace {

// The clock value at the last display, shared by all the loops that show progress.
std::time_t progress_second = 0;

void show_progress(const char* verb, std::uint32_t count)
{
    char text[120];
    std::snprintf(text, sizeof text, "%s 0x%08x bytes ...", verb, static_cast<unsigned>(count));
    show_message(text);
    // The calling loop goes straight back to work, so the message is pushed out here.
    console_flush();
    progress_second = progress_clock();
}

// The address as every final message shows it: as many hex digits as the
// target's addresses have.
std::string address_text(Number address)
{
    // Room for the 0x prefix, the 16 digits of a 64-bit address and the terminating 0.
    char digits[2 + 64 / 4 + 1];
    *format_hex(digits, static_cast<int>(address_bits), address) = '\0';
    return digits;
}

void show_result(const char* head, Number address, const char* tail)
{
    std::string text = head;
    text += address_text(address);
    text += tail;
    show_message(text.c_str());
}

// True for an empty text as well, so just pressing Enter at a name prompt chooses the memory
// clipboard.
bool is_blank(const char* text)
{
    for (; *text; ++text) {
        if (*text != ' ' && *text != '\t')
            return false;
    }
    return true;
}

// Reads bytes from address on until the first unreadable one or length.
std::vector<unsigned char> export_bytes(Number address, Number length)
{
    // The result may be shorter than asked: with length 0x10 and the sixth byte unreadable it
    // holds 5 bytes. Callers check length against byte_range_limit first, as the full length is
    // reserved up front.
    std::vector<unsigned char> bytes;
    bytes.reserve(static_cast<std::size_t>(length));
    progress_start("exported");
    for (Number i = 0; i < length; ++i) {
        unsigned char c = 0;
        if (!mem_read_byte(mem_section_list, &c, address + i))
            break;
        bytes.push_back(c);
        progress_update("exported", static_cast<std::uint32_t>(i));
    }
    return bytes;
}

// Writes count bytes from address on, stopping at the first that fails;
// the number written.
std::uint32_t import_bytes(const char* verb, Number address, const unsigned char* bytes,
                           std::uint32_t count)
{
    progress_start(verb);
    // Bytes written before a failure stay written. Callers compare the result with count, or show
    // it, to make a short write known.
    std::uint32_t written = 0;
    for (; written < count; ++written) {
        if (!mem_write_byte(mem_section_list, bytes[written], address + written))
            break;
        progress_update(verb, written);
    }
    return written;
}

// The whole of an open file of at most limit bytes; the size is taken by
// seeking, so a file that cannot seek is unreadable.
enum class ReadResult { ok, unreadable, too_large };

ReadResult read_file_bytes(std::FILE* file, Number most, std::vector<unsigned char>& bytes,
                           long* whole_size = nullptr)
{
    if (std::fseek(file, 0, SEEK_END) != 0)
        return ReadResult::unreadable;
    const long size = std::ftell(file);
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0)
        return ReadResult::unreadable;
    if (whole_size)
        *whole_size = size;
    Number count = static_cast<Number>(size);
    if (static_cast<unsigned long>(size) != count)  // wider than the target's numbers
        count = ~Number(0);
    if (most < count)
        count = most;
    if (count > byte_range_limit)
        return ReadResult::too_large;
    bytes.resize(static_cast<std::size_t>(count));
    if (count != 0 && std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
        return ReadResult::unreadable;
    return ReadResult::ok;
}

// Writes all bytes and closes the file; 0, or the reason (the file closed)
// that some of it did not reach the file. Past the file-size limit that is
// a reason, not the end of the program.
int write_and_close(int fd, const std::vector<unsigned char>& bytes)
{
    const FileSizeSignalIgnored quiet;
    int error = write_all(fd, bytes.data(), bytes.size());
    if (close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

// The message of a failed write, with the system's reason.
std::string write_failure(const char* head, int error)
{
    return std::string(head) + ": " + std::strerror(error);
}

// A file to read the bytes of, or null: a FIFO or a socket has none and
// would keep the open waiting for a writer.
std::FILE* open_to_read(const std::string& path)
{
    struct stat st;
    const int fd = open_without_waiting(path.c_str(), O_RDONLY, 0, &st);
    if (fd < 0)
        return nullptr;
    std::FILE* file = fdopen(fd, "rb");
    if (!file)
        close(fd);
    return file;
}

// A failed copy leaves no short file behind; a device or pipe that the
// user named is not ours to delete.
void remove_if_regular(const char* name)
{
    struct stat info;
    if (stat(name, &info) == 0 && S_ISREG(info.st_mode))
        std::remove(name);
}

// The copy's file, emptied, or -1 with the message shown. It is opened
// without truncating so that the test of the opened file, whatever name
// led to it, comes before anything of it is lost.
int open_copy_file(const std::string& path, const char* name)
{
    struct stat st;
    const int fd = open_without_waiting(path.c_str(), O_WRONLY | O_CREAT, 0666, &st);
    if (fd < 0) {
        show_message("can't create file");
        return -1;
    }
    if (held_by_file_section(st)) {
        close(fd);
        show_message(("can't copy to " + std::string(name) + ": an open file section holds it").c_str());
        return -1;
    }
    if (S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0) {
        close(fd);
        show_message("can't create file");
        return -1;
    }
    return fd;
}

}  // namespace

// A write over the file that a section reads and saves into would leave
// that section's next save writing only its changes into what is left.
bool held_by_file_section(const struct stat& st)
{
    if (!mem_section_list)
        return false;
    ListIterOf<MemSection> it(*mem_section_list);
    for (MemSection* s = it.first(); s; s = it.next()) {
        const auto* file = dynamic_cast<const MemSectionFile*>(s);
        if (file && file->holds(st))
            return true;
    }
    return false;
}

// Shows a count of 0 at once and notes the time, so updates within the same second stay silent.
void progress_start(const char* verb) { show_progress(verb, 0); }

void progress_update(const char* verb, std::uint32_t count)
{
    // Redraws at most once for each clock value. Testing for a difference, not for a later time,
    // keeps the display going when the clock is set back.
    if (progress_clock() != progress_second)
        show_progress(verb, count);
}

int write_bytes_command(Number address, Number most_bytes, int zero_terminate)
{
    char text[byte_string_text_max + 1];
    if (!prompt_line("new value: ", text, byte_string_text_max)) {
        show_message("aborted");
        return 0;
    }
    // Room for the string and its terminating 0.
    unsigned char bytes[byte_string_text_max + 1];
    // Goes in as the room for parsed bytes and is then used as the number parsed. The array has
    // one byte more, which the terminating 0 may take.
    std::uint32_t count = byte_string_text_max;
    if (!parse_bytes_text(text, 1, bytes, &count))
        return 0;
    if (zero_terminate)
        bytes[count++] = 0;
    // The cut comes after the 0 is added, so a value that fills the field loses its terminator: 3
    // bytes plus the 0 in a field of 3 writes just the 3 bytes.
    if (count > most_bytes)
        count = static_cast<std::uint32_t>(most_bytes);
    for (std::uint32_t i = 0; i < count; ++i) {
        loop_hook();
        if (!mem_write_byte(mem_section_list, bytes[i], address + i)) {
            show_message("can't apply changes");
            return 0;
        }
    }
    show_message("applied changes");
    return 1;
}

int copy_bytes_command(Number address, Number length)
{
    if (length > byte_range_limit) {
        show_message("too much data to copy");
        return 0;
    }
    std::vector<unsigned char> bytes = export_bytes(address, length);
    show_message("");
    char name[file_name_max + 1];
    if (!prompt_line("copy to: ", name, file_name_max)) {
        show_message("aborted");
        return 0;
    }
    const std::uint32_t count = static_cast<std::uint32_t>(bytes.size());
    std::string destination;
    if (is_blank(name)) {
        memory_clipboard.bytes.swap(bytes);
        memory_clipboard.held = true;
        destination = "memory clipboard";
    } else {
        const std::string path = console_text_to_system(name);
        const int fd = open_copy_file(path, name);
        if (fd < 0)
            return 0;
        if (const int error = write_and_close(fd, bytes)) {
            remove_if_regular(path.c_str());
            show_message(write_failure("can't write file", error).c_str());
            return 0;
        }
        destination = name;
    }
    char tail[40];
    std::snprintf(tail, sizeof tail, " length 0x%08x to ", static_cast<unsigned>(count));
    show_result("copied ", address, (tail + destination).c_str());
    return 1;
}

int paste_bytes_command(Number address, Number length)
{
    char name[file_name_max + 1];
    if (!prompt_line("paste from: ", name, file_name_max)) {
        show_message("aborted");
        return 0;
    }
    std::uint32_t written = 0;
    std::string source;
    if (is_blank(name)) {
        if (!memory_clipboard.held) {
            show_message("no memory clipboard");
            return 0;
        }
        const auto& clip = memory_clipboard.bytes;
        std::uint32_t count = static_cast<std::uint32_t>(clip.size());
        if (length < count)
            count = static_cast<std::uint32_t>(length);
        written = import_bytes("pasted", address, clip.data(), count);
        source = "memory clipboard";
    } else {
        std::FILE* file = open_to_read(console_text_to_system(name));
        if (!file) {
            show_message("can't open file");
            return 0;
        }
        std::vector<unsigned char> bytes;
        const ReadResult read = read_file_bytes(file, length, bytes);
        std::fclose(file);
        if (read == ReadResult::too_large) {
            show_message("too much data to paste");
            return 0;
        }
        if (read == ReadResult::unreadable) {
            show_message("can't read file");
            return 0;
        }
        written = import_bytes("imported", address, bytes.data(),
                               static_cast<std::uint32_t>(bytes.size()));
        source = name;
    }
    char tail[40];
    std::snprintf(tail, sizeof tail, " length 0x%08x from ", static_cast<unsigned>(written));
    show_result("pasted ", address, (tail + source).c_str());
    return 1;
}

// The temporary file's name as one word for the interpreter: TMPDIR may hold
// blanks or other characters the shell would act on.
static std::string quoted_for_shell(const std::string& name)
{
    // A name made up of these characters alone needs no quotes and is returned as it is.
    if (name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./-+,:@%") ==
        std::string::npos)
        return name;
    std::string out = "'";
    for (char c : name) {
        // Nothing can be escaped inside single quotes, so the quoted part is closed, an escaped
        // quote added and a new part opened: a'b becomes 'a'\''b'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

int external_edit_command(Number address, Number length)
{
    if (restricted_mode) {
        show_message("restricted mode, shelling out disabled");
        return 0;
    }
    char command[edit_command_max + 1];
    if (!prompt_line("command: ", command, edit_command_max)) {
        show_message("aborted");
        return 0;
    }
    if (length > byte_range_limit) {
        show_message("too much data to externally edit");
        return 0;
    }
    std::vector<unsigned char> bytes = export_bytes(address, length);
    const std::string temp = temp_file_name();
    // The user's bytes go with zj, however it ends, until the file is removed.
    const RemovedAtEnd held(temp);
    struct stat st;
    const int fd = temp.empty() ? -1 : open_without_waiting(temp.c_str(), O_WRONLY | O_NOFOLLOW, 0, &st);
    if (fd < 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            close(fd);
        if (!temp.empty())
            std::remove(temp.c_str());
        show_message("can't create temporary file");
        return 0;
    }
    if (const int error = write_and_close(fd, bytes)) {
        std::remove(temp.c_str());
        show_message(write_failure("can't write temporary file", error).c_str());
        return 0;
    }
    const std::string line = console_text_to_system(command) + " " + quoted_for_shell(temp);
    // An edit made in the editor goes back whatever its exit status; a
    // failure that left the file as written is reported, as the shell's own
    // message went by on a screen that is now gone.
    int started = 0;
    const int ended_well = run_shell_command(line.c_str(), 0, &started);
    if (!started) {
        std::remove(temp.c_str());
        show_message("error executing command");
        return 0;
    }
    // The editor may have put anything in the file's place.
    std::FILE* file = open_to_read(temp);
    if (!file) {
        std::remove(temp.c_str());
        show_message("can't reopen temporary file");
        return 0;
    }
    // Bytes the program added are ignored; a shortened file writes back
    // only what it kept.
    std::vector<unsigned char> edited;
    long whole_size = 0;
    const ReadResult read = read_file_bytes(file, bytes.size(), edited, &whole_size);
    std::fclose(file);
    std::remove(temp.c_str());
    if (read != ReadResult::ok) {
        show_message("can't read temporary file");
        return 0;
    }
    if (!ended_well && static_cast<unsigned long>(whole_size) == bytes.size() && edited == bytes) {
        show_message("error executing command");
        return 0;
    }
    const std::uint32_t count = static_cast<std::uint32_t>(edited.size());
    if (import_bytes("imported", address, edited.data(), count) != count) {
        show_message("can't update data");
        return 0;
    }
    char tail[40];
    std::snprintf(tail, sizeof tail, " length 0x%08x", static_cast<unsigned>(count));
    show_result("edited ", address, tail);
    return 1;
}

int zero_bytes_command(Number address, Number length)
{
    if (length > byte_range_limit) {
        show_message("too much data to zero");
        return 0;
    }
    progress_start("zeroed");
    std::uint32_t zeroed = 0;
    for (Number i = 0; i < length; ++i) {
        // An unwritable byte is passed over and the loop goes on, unlike in import_bytes. With
        // length 0x10 and two such bytes, the message gives length 0x00000010 and 0x0000000e bytes
        // zeroed.
        if (mem_write_byte(mem_section_list, 0, address + i))
            ++zeroed;
        progress_update("zeroed", zeroed);
    }
    char tail[60];
    std::snprintf(tail, sizeof tail, " length 0x%08x, 0x%08x bytes zeroed",
                  static_cast<unsigned>(length), static_cast<unsigned>(zeroed));
    show_result("zero of ", address, tail);
    return 1;
}

// The result tells whether the key belongs here, not whether its command succeeded: an aborted
// prompt still gives 1, and 0 leaves the key to the caller.
int byte_range_key(std::int32_t code, Number address, Number length)
{
    switch (code) {
    case 'E': external_edit_command(address, length); return 1;
    case 'Z': zero_bytes_command(address, length); return 1;
    case 0x7F:
    case key::del: copy_bytes_command(address, length); return 1;
    case key::insert: paste_bytes_command(address, length); return 1;
    default: return 0;
    }
}

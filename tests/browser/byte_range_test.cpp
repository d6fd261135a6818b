#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "browser/byte_range_commands.h"
#include "browser/line_datum_fl.h"
#include "browser/line_datum_line.h"
#include "browser_fixture.h"
#include "foundation/console.h"
#include "sources/mem_section.h"
#include "tests/support/memory_console.h"
#include "tests/support/run_program.h"
#include "tests/support/scoped_env.h"

// From browser/global_keys.h, whose program_path clashes with the test
// support's function of that name.
extern std::int32_t restricted_mode;

namespace {

using Bytes = std::vector<unsigned char>;

// A listening socket at path for as long as it lives.
class ScopedSocket {
public:
    explicit ScopedSocket(const std::string& path) : fd(socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
        EXPECT_EQ(listen(fd, 1), 0);
    }
    ~ScopedSocket() { close(fd); }
    ScopedSocket(const ScopedSocket&) = delete;
    ScopedSocket& operator=(const ScopedSocket&) = delete;

private:
    int fd;
};

// Commands answer their prompts from the queued keys; an empty queue is Esc.
class ByteRange : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        memory_console::reset(100, 25);
        ASSERT_EQ(console_open(0, 100, 25), 1);
        free_memory_clipboard();
        restricted_mode = 0;
        dir = make_scratch_dir();
    }
    void TearDown() override
    {
        console_close();
        free_memory_clipboard();
        std::filesystem::remove_all(dir);
        BrowserTest::TearDown();
    }
    static void answer(const std::string& text)
    {
        memory_console::push_text(text.c_str());
        memory_console::push_key(key::enter);
    }
    std::string message() { return memory_console::row_trimmed(2); }
    // A file section, as the command line makes one, over path at 0x10.
    static MemSection* add_file_section(const std::string& path)
    {
        char error[MEM_SECTION_ERROR_SIZE] = "";
        EXPECT_EQ(add_memory_section(mem_section_list, (path + "@0x10").c_str(), error), 1) << error;
        return mem_section_list->last();
    }
    static std::string section_bytes(Number address, int count)
    {
        std::string bytes;
        unsigned char c = 0;
        for (int i = 0; i < count && mem_read_byte(mem_section_list, &c, address + i); ++i)
            bytes += char(c);
        return bytes;
    }

    std::string dir;
};

TEST_F(ByteRange, RangesAboveTheLimitAreRefused)
{
    // The answer is taken only by the prompt of a range that passes (copy
    // prompts after the check, the external edit before it).
    struct Case {
        int (*command)(Number, Number);
        std::string answer;
        const char* refusal;
    } cases[] = {
        {copy_bytes_command, dir + "/out", "too much data to copy"},
        {zero_bytes_command, "", "too much data to zero"},
        {external_edit_command, "true", "too much data to externally edit"},
    };
    for (const Case& c : cases) {
        answer(c.answer);
        // One byte over the limit is the smallest length that must be refused.
        c.command(0x1000, byte_range_limit + 1);
        EXPECT_EQ(message(), c.refusal);
        if constexpr (number_bits > 32) {
            answer(c.answer);
            // The low 32 bits of this length are zero, so a check made on a length cut to 32 bits
            // would see an empty range and let it pass.
            c.command(0x1000, Number(1) << 32);
            EXPECT_EQ(message(), c.refusal);
        }
        // A limit-sized range over no memory is taken and finds no bytes.
        memory_console::reset(100, 25);
        // The reset drops answers that a refused command left in the queue, and the old refusal
        // with them, so the next check sees only the new message.
        ASSERT_EQ(console_open(0, 100, 25), 1);
        answer(c.answer);
        c.command(0x1000, byte_range_limit);
        EXPECT_EQ(message().find("too much"), std::string::npos) << c.refusal << ": " << message();
    }
}

TEST_F(ByteRange, CopyStopsAtTheFirstUnreadableByte)
{
    add_bytes(0x10, {'a', 'b'});
    const std::string path = dir + "/out";
    answer(path);
    // Four bytes are asked for but 0x12 lies past the section, so the message gives the two bytes
    // copied and not the requested length.
    copy_bytes_command(0x10, 4);
    EXPECT_EQ(message(), "copied 0x00000010 length 0x00000002 to " + path);
    EXPECT_EQ(read_file(path), "ab");
}

TEST_F(ByteRange, CopyFailuresAndEscLeaveTheClipboardAlone)
{
    add_bytes(0x10, {'a', 'b'});
    copy_bytes_command(0x10, 2);  // Esc
    EXPECT_EQ(message(), "aborted");
    answer(dir + "/no/such/dir/file");
    copy_bytes_command(0x10, 2);
    EXPECT_EQ(message(), "can't create file");
    // Neither the Esc nor the failed file copy may mark the clipboard as held.
    EXPECT_FALSE(memory_clipboard.held);
}

TEST_F(ByteRange, AFailedCopyDeletesOnlyARegularFile)
{
    add_bytes(0x10, {'a', 'b'});
    // The device takes the bytes into the buffer and refuses them when the
    // file is closed; the link to it is the name the user gave.
    const std::string link = dir + "/full";
    std::filesystem::create_symlink("/dev/full", link);
    answer(link);
    copy_bytes_command(0x10, 2);
    EXPECT_EQ(message(), "can't write file: No space left on device");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}

// A FIFO or a socket has no bytes of its own: at either prompt it is
// refused at once, with or without a partner at its other end, and left
// where it is. A device named on purpose works as it always did.
TEST_F(ByteRange, AFifoOrASocketAtAPromptIsRefusedAtOnce)
{
    BytesSection* s = add_bytes(0x10, {'a', 'b'});
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string socket_path = dir + "/socket";
    const ScopedSocket listening(socket_path);
    struct Case {
        int (*command)(Number, Number);
        std::string name;
        bool partner;  // the FIFO's other end held open
        const char* message;
    } cases[] = {
        {copy_bytes_command, fifo, false, "can't create file"},
        {copy_bytes_command, fifo, true, "can't create file"},
        {copy_bytes_command, socket_path, false, "can't create file"},
        {paste_bytes_command, fifo, false, "can't open file"},
        {paste_bytes_command, fifo, true, "can't open file"},
        {paste_bytes_command, socket_path, false, "can't open file"},
    };
    for (const Case& c : cases) {
        // The copy would write to a reader, the paste read from a writer.
        const int other_end =
            c.partner ? open(fifo.c_str(), (c.command == copy_bytes_command ? O_RDONLY : O_RDWR) | O_NONBLOCK) : -1;
        answer(c.name);
        c.command(0x10, 2);
        EXPECT_EQ(message(), c.message) << c.name << " partner " << c.partner;
        if (other_end >= 0) {
            char got;
            EXPECT_LE(read(other_end, &got, 1), 0) << "nothing reached the FIFO";
            close(other_end);
        }
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(c.name))) << c.name;
    }
    EXPECT_EQ(s->bytes, (Bytes{'a', 'b'}));
    answer("/dev/null");
    copy_bytes_command(0x10, 2);
    EXPECT_EQ(message(), "copied 0x00000010 length 0x00000002 to /dev/null");
    answer("/dev/null");
    paste_bytes_command(0x10, 2);
    EXPECT_EQ(message(), "pasted 0x00000010 length 0x00000000 from /dev/null");
}

// Past the file-size limit a write of a command is that command's failure,
// with the system's reason, not the end of the program: the short file
// goes, the bytes stay as they were and the limit's signal acts afterwards
// as it did before.
TEST_F(ByteRange, AWritePastTheFileSizeLimitFailsTheCommandOnly)
{
    const std::string temp_dir = dir + "/tmp";
    std::filesystem::create_directory(temp_dir);
    const ScopedEnv tmpdir("TMPDIR", temp_dir);
    const std::string out = dir + "/out.bin";
    struct Case {
        int (*command)(Number, Number);
        std::string answer;
        const char* message;
    } cases[] = {
        {copy_bytes_command, out, "can't write file: File too large"},
        {external_edit_command, "sed -i s/x/y/", "can't write temporary file: File too large"},
    };
    for (const Case& c : cases) {
        mem_section_list->clear();
        BytesSection* s = add_bytes(0x10, Bytes(100000, 'x'));
        const RunResult r = run_in_child([&](int report) {
            const struct rlimit limit = {64 << 10, 64 << 10};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 2;
            signal(SIGXFSZ, SIG_DFL);
            answer(c.answer);
            c.command(0x10, 100000);
            struct sigaction after {};
            sigaction(SIGXFSZ, nullptr, &after);
            const std::string text = message() + (after.sa_handler == SIG_DFL ? "" : " (signal changed)") +
                                     (s->bytes == Bytes(100000, 'x') ? "" : " (bytes changed)");
            (void)!write(report, text.data(), text.size());
            return 0;
        });
        EXPECT_EQ(r.status, 0) << c.message;
        EXPECT_EQ(r.out, c.message);
        EXPECT_FALSE(std::filesystem::exists(out)) << c.message;
        EXPECT_TRUE(std::filesystem::is_empty(temp_dir)) << c.message;
    }
}

// However the file is named, a copy onto the file that a file section
// reads and saves into would leave that section's next save writing only
// its changes into the copied range.
TEST_F(ByteRange, CopyOntoAFileThatAFileSectionHoldsIsRefused)
{
    const std::string path = dir + "/held.bin";
    write_file(path, "abcdefgh");
    std::filesystem::create_hard_link(path, dir + "/hard");
    std::filesystem::create_symlink(path, dir + "/soft");
    add_bytes(0x100, {'x', 'y'});
    MemSection* s = add_file_section(path);
    ASSERT_EQ(mem_write_byte(mem_section_list, 'Q', 0x11), 1);
    for (const std::string& name : {path, dir + "/./held.bin", dir + "/hard", dir + "/soft"}) {
        for (Number address : {Number(0x10), Number(0x100)}) {
            answer(name);
            copy_bytes_command(address, 2);
            EXPECT_EQ(message(), "can't copy to " + name + ": an open file section holds it") << name;
            EXPECT_EQ(read_file(path), "abcdefgh") << name;
        }
    }
    EXPECT_FALSE(memory_clipboard.held);
    EXPECT_EQ(section_bytes(0x10, 8), "aQcdefgh");
    EXPECT_EQ(s->has_unsaved_changes(), 1);
}

TEST_F(ByteRange, CopyReplacesAnExistingFileThatNoSectionHolds)
{
    const std::string held = dir + "/held.bin";
    write_file(held, "abcdefgh");
    add_file_section(held);
    const std::string other = dir + "/other.bin";
    write_file(other, "0123456789");
    answer(other);
    copy_bytes_command(0x12, 3);
    EXPECT_EQ(message(), "copied 0x00000012 length 0x00000003 to " + other);
    EXPECT_EQ(read_file(other), "cde");
    EXPECT_EQ(read_file(held), "abcdefgh");
    // A link to another file copies into its target.
    const std::string link = dir + "/link";
    std::filesystem::create_symlink(other, link);
    answer(link);
    copy_bytes_command(0x10, 2);
    EXPECT_EQ(message(), "copied 0x00000010 length 0x00000002 to " + link);
    EXPECT_EQ(read_file(other), "ab");
}

TEST_F(ByteRange, ClipboardPastesTheShorterOfItselfAndTheRange)
{
    // Sixteen bytes at 0x10. The paste at 0x14 starts at index 4 and takes min(3, 5) = 3 bytes,
    // the one at 0x18 starts at index 8 and takes min(3, 2) = 2.
    BytesSection* s = add_bytes(0x10, {'a', 'b', 'c', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    answer("");
    copy_bytes_command(0x10, 3);
    EXPECT_EQ(message(), "copied 0x00000010 length 0x00000003 to memory clipboard");
    // A name of blanks only selects the clipboard just as an empty one does.
    answer(" ");
    paste_bytes_command(0x14, 5);
    EXPECT_EQ(message(), "pasted 0x00000014 length 0x00000003 from memory clipboard");
    answer("");
    paste_bytes_command(0x18, 2);
    EXPECT_EQ(message(), "pasted 0x00000018 length 0x00000002 from memory clipboard");
    EXPECT_EQ(s->bytes, (Bytes{'a', 'b', 'c', 0, 'a', 'b', 'c', 0, 'a', 'b', 0, 0, 0, 0, 0, 0}));
}

TEST_F(ByteRange, PasteWithABlankNameNeedsACopyFirst)
{
    add_bytes(0x10, {1, 2});
    answer("");
    // SetUp freed the clipboard, so there is nothing to paste.
    paste_bytes_command(0x10, 2);
    EXPECT_EQ(message(), "no memory clipboard");
}

TEST_F(ByteRange, PasteFromAFileWritesTheShorterOfTheFileAndTheRange)
{
    // The file is longer than the range, then shorter, then empty. An empty file still counts as a
    // paste, of length zero, and changes no byte.
    struct Case {
        std::string contents;
        Number length;
        Bytes expected;
        const char* count;
    } cases[] = {
        {"0123456789", 4, {'0', '1', '2', '3', '.', '.'}, "0x00000004"},
        {"xy", 4, {'x', 'y', '.', '.', '.', '.'}, "0x00000002"},
        {"", 4, {'.', '.', '.', '.', '.', '.'}, "0x00000000"},
    };
    const std::string path = dir + "/in";
    for (const Case& c : cases) {
        // Each case gets a fresh section at the same address, so the dots left in it show which
        // bytes this paste did not touch.
        mem_section_list->clear();
        BytesSection* s = add_bytes(0x10, Bytes(6, '.'));
        write_file(path, c.contents);
        answer(path);
        paste_bytes_command(0x10, c.length);
        EXPECT_EQ(message(), std::string("pasted 0x00000010 length ") + c.count + " from " + path);
        EXPECT_EQ(s->bytes, c.expected) << c.contents;
    }
}

TEST_F(ByteRange, PasteStopsAtTheFirstUnwritableByteAndReportsWhatWasWritten)
{
    BytesSection* s = add_bytes(0x10, {'.', '.'});
    const std::string path = dir + "/in";
    write_file(path, "abcd");
    answer(path);
    // The write at 0x12 fails after two of the four bytes, and the paste still reports success
    // with the shorter length.
    paste_bytes_command(0x10, 4);
    EXPECT_EQ(message(), "pasted 0x00000010 length 0x00000002 from " + path);
    EXPECT_EQ(s->bytes, (Bytes{'a', 'b'}));
    answer(dir + "/missing");
    paste_bytes_command(0x10, 2);
    EXPECT_EQ(message(), "can't open file");
    answer(dir);  // a directory opens but cannot be read
    paste_bytes_command(0x10, 2);
    EXPECT_EQ(message(), "can't read file");
}

TEST_F(ByteRange, ZeroGoesOnPastFailuresAndCountsWhatItZeroed)
{
    BytesSection* s = add_bytes(0x10, {1, 2});
    // The message repeats the requested length 4 and counts separately the two bytes, 0x10 and
    // 0x11, that could be written.
    zero_bytes_command(0x10, 4);
    EXPECT_EQ(message(), "zero of 0x00000010 length 0x00000004, 0x00000002 bytes zeroed");
    EXPECT_EQ(s->bytes, (Bytes{0, 0}));
    // Unwritable bytes before the section do not stop it either.
    s->bytes = {1, 2};
    // 0xF lies just before the section and fails, 0x10 is zeroed, and 0x11 is outside the range
    // and keeps its 2.
    zero_bytes_command(0xF, 2);
    EXPECT_EQ(message(), "zero of 0x0000000f length 0x00000002, 0x00000001 bytes zeroed");
    EXPECT_EQ(s->bytes, (Bytes{0, 2}));
}

TEST_F(ByteRange, WriteBytesCutsToTheRoomDroppingTheTerminatorFirst)
{
    // With the terminator "abc" needs four bytes, so room for 3 loses only the NUL. The
    // concatenation makes five bytes, 'a', 'b', 'c', 1 and 2, of which room for 2 keeps the first
    // two. An empty hexstring with a terminator writes a single NUL.
    struct Case {
        const char* text;
        Number most;
        int zero_terminate;
        Bytes expected;
    } cases[] = {
        {"\"abc\"", 8, 1, {'a', 'b', 'c', 0, '.', '.', '.', '.'}},
        {"\"abc\"", 3, 1, {'a', 'b', 'c', '.', '.', '.', '.', '.'}},
        {"\"abc\"", 8, 0, {'a', 'b', 'c', '.', '.', '.', '.', '.'}},
        {"\"abc\" concat @0102", 2, 0, {'a', 'b', '.', '.', '.', '.', '.', '.'}},
        {"@", 8, 1, {0, '.', '.', '.', '.', '.', '.', '.'}},
    };
    for (const Case& c : cases) {
        mem_section_list->clear();
        BytesSection* s = add_bytes(0x10, Bytes(8, '.'));
        answer(c.text);
        write_bytes_command(0x10, c.most, c.zero_terminate);
        EXPECT_EQ(message(), "applied changes") << c.text;
        EXPECT_EQ(s->bytes, c.expected) << c.text << " most " << c.most;
    }
}

TEST_F(ByteRange, WriteBytesFailures)
{
    BytesSection* s = add_bytes(0x10, {'.', '.'});
    answer("\"abc\"");
    // The room given is 8, so nothing is cut, but the section ends after two bytes and the third
    // write fails.
    write_bytes_command(0x10, 8, 0);
    EXPECT_EQ(message(), "can't apply changes");
    EXPECT_EQ(s->bytes, (Bytes{'a', 'b'})) << "bytes before the failure stay written";
    s->bytes = {'.', '.'};
    // A number parses but is neither kind of string, so it is refused before any byte is written.
    answer("5");
    write_bytes_command(0x10, 2, 0);
    EXPECT_NE(message().find("Expected string or hexstring"), std::string::npos) << message();
    write_bytes_command(0x10, 2, 0);  // Esc
    EXPECT_EQ(message(), "aborted");
    EXPECT_EQ(s->bytes, (Bytes{'.', '.'}));
}

// The outside program gets the temporary file's name after the command.
TEST_F(ByteRange, ExternalEditWritesBackWhatTheProgramLeft)
{
    struct Case {
        std::string command;
        Bytes expected;
        const char* message;
    } cases[] = {
        {"sed -i s/b/X/", {'a', 'X', 'c', '.'}, "edited 0x00000010 length 0x00000003"},
        {"truncate -s 1", {'a', 'b', 'c', '.'}, "edited 0x00000010 length 0x00000001"},
        {"sh -c 'printf 12345 > \"$0\"'", {'1', '2', '3', '.'}, "edited 0x00000010 length 0x00000003"},
        {"rm", {'a', 'b', 'c', '.'}, "can't reopen temporary file"},
        // A FIFO in the file's place is not waited on, and goes.
        {"sh -c 'rm \"$0\" && mkfifo \"$0\"'", {'a', 'b', 'c', '.'}, "can't reopen temporary file"},
        // An edit goes back whatever the exit status.
        {"sh -c 'printf XYZ > \"$0\"; exit 1'", {'X', 'Y', 'Z', '.'}, "edited 0x00000010 length 0x00000003"},
        // A failure that changed nothing writes nothing back.
        {"false", {'a', 'b', 'c', '.'}, "error executing command"},
    };
    const std::string temp_dir = dir + "/tmp";
    std::filesystem::create_directory(temp_dir);
    const ScopedEnv tmpdir("TMPDIR", temp_dir);
    for (const Case& c : cases) {
        mem_section_list->clear();
        BytesSection* s = add_bytes(0x10, {'a', 'b', 'c', '.'});
        answer(c.command);
        external_edit_command(0x10, 3);
        EXPECT_EQ(message(), c.message) << c.command;
        EXPECT_EQ(s->bytes, c.expected) << c.command;
        EXPECT_TRUE(std::filesystem::is_empty(temp_dir)) << c.command << " left its temporary file";
        EXPECT_TRUE(memory_console::is_open());
    }
}

TEST_F(ByteRange, ExternalEditNamesATemporaryDirectoryWithBlanksAsOneWord)
{
    const std::string temp_dir = dir + "/t m'p $HOME";
    std::filesystem::create_directory(temp_dir);
    const ScopedEnv tmpdir("TMPDIR", temp_dir);
    BytesSection* s = add_bytes(0x10, {'a', 'b'});
    answer("sed -i s/a/Q/");
    external_edit_command(0x10, 2);
    EXPECT_EQ(message(), "edited 0x00000010 length 0x00000002");
    EXPECT_EQ(s->bytes, (Bytes{'Q', 'b'}));
    EXPECT_TRUE(std::filesystem::is_empty(temp_dir));
}

TEST_F(ByteRange, ExternalEditFailsOnlyWhenNoInterpreterStarts)
{
    BytesSection* s = add_bytes(0x10, {'a', 'b'});
    const ScopedEnv comspec("COMSPEC", dir + "/no_such_interpreter");
    answer("sed -i s/a/Q/");
    external_edit_command(0x10, 2);
    EXPECT_EQ(message(), "error executing command");
    EXPECT_EQ(s->bytes, (Bytes{'a', 'b'}));
}

// What the editor changed goes back whatever its status, and a command that
// ends well writes back even a file it left alone; a command that fails and
// leaves the file as it was written edited nothing, so the section's bytes
// stay unwritten and unmarked.
TEST_F(ByteRange, ExternalEditWritesBackAChangeOrASuccessOnly)
{
    const char* const failed = "error executing command";
    struct Case {
        const char* command;
        const char* bytes;
        const char* message;
    } cases[] = {
        {"true", "abcd", "edited 0x00000010 length 0x00000003"},
        {"sh -c 'printf aXc > \"$0\"; exit 1'", "aXcd", "edited 0x00000010 length 0x00000003"},
        {"sh -c 'printf abcZ > \"$0\"; exit 1'", "abcd", "edited 0x00000010 length 0x00000003"},
        {"sh -c 'truncate -s 2 \"$0\"; exit 127'", "abcd", "edited 0x00000010 length 0x00000002"},
        {"sh -c 'printf aQc > \"$0\"; kill -INT $$'", "aQcd", "edited 0x00000010 length 0x00000003"},
        {"no_such_editor_zj", "abcd", failed},  // 127 from the shell
        {"false", "abcd", failed},
        {"sh -c 'kill -INT $$'", "abcd", failed},  // a break
        {"sh -c 'printf abc > \"$0\"; exit 3'", "abcd", failed},  // the same bytes again
    };
    const std::string temp_dir = dir + "/tmp";
    std::filesystem::create_directory(temp_dir);
    const ScopedEnv tmpdir("TMPDIR", temp_dir);
    const std::string path = dir + "/data.bin";
    for (const Case& c : cases) {
        mem_section_list->clear();
        write_file(path, "abcd");
        MemSection* s = add_file_section(path);
        answer(c.command);
        external_edit_command(0x10, 3);
        EXPECT_EQ(message(), c.message) << c.command;
        EXPECT_EQ(section_bytes(0x10, 4), c.bytes) << c.command;
        EXPECT_EQ(s->has_unsaved_changes(), c.message != failed) << c.command;
        EXPECT_TRUE(std::filesystem::is_empty(temp_dir)) << c.command << " left its temporary file";
        EXPECT_TRUE(memory_console::is_open());
    }
}

TEST_F(ByteRange, ExternalEditIsRefusedInRestrictedModeAndOnEsc)
{
    BytesSection* s = add_bytes(0x10, {'a'});
    restricted_mode = 1;
    answer("rm");
    external_edit_command(0x10, 1);
    EXPECT_EQ(message(), "restricted mode, shelling out disabled");
    // The two letters of "rm" and Enter are still queued, so no prompt has read them.
    EXPECT_EQ(memory_console::pending_keys(), 3) << "no prompt in restricted mode";
    restricted_mode = 0;
    // Without this reset the leftover "rm" would answer the next prompt, which is meant to find an
    // empty queue.
    memory_console::reset(100, 25);
    ASSERT_EQ(console_open(0, 100, 25), 1);
    external_edit_command(0x10, 1);  // Esc
    EXPECT_EQ(message(), "aborted");
    EXPECT_EQ(s->bytes, (Bytes{'a'}));
}

TEST_F(ByteRange, ProgressIsShownAndFlushedAtOnce)
{
    const std::int32_t flushes = memory_console::flushes();
    progress_start("exported");
    EXPECT_EQ(message(), "exported 0x00000000 bytes ...");
    EXPECT_GT(memory_console::flushes(), flushes);
}

// Bytes whose reading takes a third of a second each on a clock of the
// test's own, noting what the message row showed at each read.
class SlowSection : public BytesSection {
public:
    explicit SlowSection(std::size_t size) : BytesSection(0, Bytes(size, 'x')) {}
    int read_byte(unsigned char* out, Number address) override
    {
        // The row is noted before the read is counted, so an update caused by this read first
        // appears in the next entry.
        seen.push_back(memory_console::row_trimmed(2));
        ++reads;
        return BytesSection::read_byte(out, address);
    }
    // Integer division gives second 0 for a count of 0 to 2, second 1 for 3 to 5 and second 2 for
    // 6 to 8.
    static std::time_t clock() { return reads / 3; }

    // Shared by all instances, as the static clock has no object to ask, so a test must set it to
    // zero first.
    static inline int reads = 0;
    std::vector<std::string> seen;
};

TEST_F(ByteRange, ProgressChangesOnlyWhenTheSecondDoes)
{
    auto* s = new SlowSection(8);
    // Appended directly because add_bytes would create a plain BytesSection.
    mem_section_list->append(s);
    SlowSection::reads = 0;
    progress_clock = SlowSection::clock;
    answer("");
    copy_bytes_command(0, 8);
    // The real clock is put back for later tests. The lambda is needed because std::time takes an
    // argument and the clock does not.
    progress_clock = [] { return std::time(nullptr); };
    // The clock turns after every third read; the update after that read
    // shows the index of the byte just read.
    const std::vector<std::string> expected = {
        "exported 0x00000000 bytes ...", "exported 0x00000000 bytes ...", "exported 0x00000000 bytes ...",
        "exported 0x00000002 bytes ...", "exported 0x00000002 bytes ...", "exported 0x00000002 bytes ...",
        "exported 0x00000005 bytes ...", "exported 0x00000005 bytes ...",
    };
    // Comparing the whole list also checks that each of the eight bytes was read exactly once.
    EXPECT_EQ(s->seen, expected);
    EXPECT_EQ(message(), "copied 0x00000000 length 0x00000008 to memory clipboard");
}

TEST_F(ByteRange, TextLinesActOnTheirOwnBytes)
{
    BytesSection* s = add_bytes(0x10, {'a', 'b', 'c', 'd', 'e', 'f'});
    // The line's bytes are 0x12..0x14: base 0x10, offset 2, length 3.
    LineDatumLine line(0, 0x10, 2, 3);
    answer("\"XYZW\"");
    EXPECT_EQ(line.handle_key('='), 1);
    EXPECT_EQ(s->bytes, (Bytes{'a', 'b', 'X', 'Y', 'Z', 'f'})) << "no room for the fourth byte";
    answer("");
    EXPECT_EQ(line.handle_key(0x7F), 1);
    EXPECT_EQ(message(), "copied 0x00000012 length 0x00000003 to memory clipboard");
    EXPECT_EQ(line.handle_key('Z'), 1);
    EXPECT_EQ(message(), "zero of 0x00000012 length 0x00000003, 0x00000003 bytes zeroed");
    // The offset wraps to minus 2 and moves the base from 0x10 to 0xE, so with the line's offset
    // of 2 its bytes now start at 0x10.
    line.relocate(Number(0) - 2);
    answer("");
    EXPECT_EQ(line.handle_key(key::insert), 1);
    EXPECT_EQ(message(), "pasted 0x00000010 length 0x00000003 from memory clipboard");
    // The pasted XYZ fills 0x10 to 0x12. The zeros at 0x13 and 0x14 remain from the 'Z' key before
    // the move.
    EXPECT_EQ(s->bytes, (Bytes{'X', 'Y', 'Z', 0, 0, 'f'}));
    answer("");
    EXPECT_EQ(line.handle_key(key::del), 1);
    EXPECT_EQ(message(), "copied 0x00000010 length 0x00000003 to memory clipboard");
    // A key the line does not know returns 0, which tells the caller that it was not handled.
    EXPECT_EQ(line.handle_key('q'), 0);
}

TEST_F(ByteRange, FieldLinesActOnTheFieldsBytes)
{
    define("def rec { n16 \"w\" buf 4 zterm \"b\" buf 2 \"c\" 2 n8 \"d\" }\n");
    BytesSection* s = add_bytes(0x10, Bytes(10, '.'));
    // Each line gets the address of its field and not of the record: w takes 2 bytes at 0x10, b 4
    // at 0x12, c 2 at 0x16 and d 2 at 0x18.
    LineDatumFl w(0x10, field("rec", "w"));
    LineDatumFl b(0x12, field("rec", "b"));
    LineDatumFl c(0x16, field("rec", "c"));
    LineDatumFl d(0x18, field("rec", "d"));
    // The field b is zterm, so "ab" is followed by a NUL and its fourth byte stays a dot. The
    // field c is not, and "xyz" is cut to its two bytes.
    answer("\"ab\"");
    EXPECT_EQ(b.handle_key('='), 1);
    answer("\"xyz\"");
    EXPECT_EQ(c.handle_key('='), 1);
    EXPECT_EQ(s->bytes, (Bytes{'.', '.', 'a', 'b', 0, '.', 'x', 'y', '.', '.'}));
    // Every field type takes the range keys on count x element size bytes.
    EXPECT_EQ(w.handle_key('Z'), 1);
    EXPECT_EQ(message(), "zero of 0x00000010 length 0x00000002, 0x00000002 bytes zeroed");
    EXPECT_EQ(d.handle_key('Z'), 1);
    EXPECT_EQ(message(), "zero of 0x00000018 length 0x00000002, 0x00000002 bytes zeroed");
    answer("");
    // The copy takes the full four bytes of the buffer and does not stop at the NUL written above.
    EXPECT_EQ(b.handle_key(key::del), 1);
    EXPECT_EQ(message(), "copied 0x00000012 length 0x00000004 to memory clipboard");
}

}  // namespace

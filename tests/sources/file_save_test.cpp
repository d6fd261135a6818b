// Saving a file section writes into the file itself: the file's own
// protection decides, and its identity (inode, links, owner, mode) stays.
#include "sources/mem_section.h"
#include "sources/mem_section_file.h"

#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t unprivileged_id = 65534;

struct SaveCase {
    std::string path;          // the section's argument
    std::string checked;       // the file whose bytes are compared
    bool unprivileged = false; // save as an ordinary user
};

class FileSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        mem_section_list->clear();
        // Reachable by the unprivileged user of the rows that need one.
        chmod(dir.c_str(), 0755);
    }
    void TearDown() override
    {
        mem_section_list->clear();
        if (!mount_point.empty())
            umount2(mount_point.c_str(), MNT_DETACH);
        std::system(("chmod -R u+w '" + dir + "'; rm -rf '" + dir + "'").c_str());
    }

    // The save's result, run as an ordinary user when asked: as root the
    // save runs in a child that gives up its privileges first.
    static int save_as(MemSection* s, bool unprivileged)
    {
        if (!unprivileged || geteuid() != 0)
            return s->save();
        const pid_t pid = fork();
        if (pid == 0) {
            if (setgroups(0, nullptr) != 0 || setgid(unprivileged_id) != 0 || setuid(unprivileged_id) != 0)
                _exit(2);
            _exit(s->save());
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string dir = make_scratch_dir();
    std::string mount_point;
};

struct Identity {
    ino_t inode;
    uid_t owner;
    gid_t group;
    mode_t mode;
    nlink_t links;
};

Identity identity_of(const std::string& path)
{
    struct stat st {};
    stat(path.c_str(), &st);
    return {st.st_ino, st.st_uid, st.st_gid, st.st_mode, st.st_nlink};
}

TEST_F(FileSave, TheFileDecidesAndKeepsItsIdentity)
{
    // Without root the rows that ask for an ordinary user run as this one.
    struct Case {
        const char* name;
        std::function<SaveCase(const std::string&)> make;
        int saved;
    };
    const std::string old_bytes = "0123456789";
    const Case cases[] = {
        {"writable file", [&](const std::string& d) {
             write_file(d + "/f", old_bytes);
             return SaveCase{d + "/f", d + "/f"};
         }, 1},
        {"read-only file in a world-writable directory", [&](const std::string& d) {
             mkdir((d + "/open").c_str(), 0777);
             chmod((d + "/open").c_str(), 0777);
             write_file(d + "/open/f", old_bytes);
             chmod((d + "/open/f").c_str(), 0444);
             return SaveCase{d + "/open/f", d + "/open/f", true};
         }, 0},
        {"read-only file, sticky directory", [&](const std::string& d) {
             mkdir((d + "/sticky").c_str(), 01777);
             chmod((d + "/sticky").c_str(), 01777);
             write_file(d + "/sticky/f", old_bytes);
             chmod((d + "/sticky/f").c_str(), 0444);
             return SaveCase{d + "/sticky/f", d + "/sticky/f", true};
         }, 0},
        {"writable file in a read-only directory", [&](const std::string& d) {
             mkdir((d + "/closed").c_str(), 0755);
             write_file(d + "/closed/f", old_bytes);
             chmod((d + "/closed/f").c_str(), 0666);
             chmod((d + "/closed").c_str(), 0555);
             return SaveCase{d + "/closed/f", d + "/closed/f", true};
         }, 1},
        {"hard link", [&](const std::string& d) {
             write_file(d + "/f", old_bytes);
             link((d + "/f").c_str(), (d + "/other").c_str());
             return SaveCase{d + "/f", d + "/other"};
         }, 1},
        {"symbolic link", [&](const std::string& d) {
             write_file(d + "/target", old_bytes);
             symlink((d + "/target").c_str(), (d + "/link").c_str());
             return SaveCase{d + "/link", d + "/target"};
         }, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string d = dir + "/case" + std::to_string(n++);
        mkdir(d.c_str(), 0755);
        const SaveCase setup = c.make(d);
        mem_section_list->clear();
        char error[MEM_SECTION_ERROR_SIZE] = "";
        ASSERT_EQ(add_memory_section(mem_section_list, setup.path.c_str(), error), 1) << c.name << ": " << error;
        MemSection* s = mem_section_list->first();
        mem_write_byte(mem_section_list, 'A', 0);
        mem_write_byte(mem_section_list, 'Z', 9);
        const Identity before = identity_of(setup.checked);
        const std::string listing = run_program({"/bin/ls", "-AR", d}).out;
        const int expected = c.saved;
        EXPECT_EQ(save_as(s, setup.unprivileged), expected) << c.name;
        if (!setup.unprivileged || geteuid() != 0) {  // a child's save marks only its own copy
            EXPECT_EQ(s->has_unsaved_changes(), expected ? 0 : 1) << c.name;
        }
        const Identity after = identity_of(setup.checked);
        EXPECT_EQ(read_file(setup.checked), expected ? "A12345678Z" : old_bytes) << c.name;
        EXPECT_EQ(after.inode, before.inode) << c.name;
        EXPECT_EQ(after.owner, before.owner) << c.name;
        EXPECT_EQ(after.group, before.group) << c.name;
        EXPECT_EQ(after.mode, before.mode) << c.name;
        EXPECT_EQ(after.links, before.links) << c.name;
        EXPECT_EQ(run_program({"/bin/ls", "-AR", d}).out, listing) << c.name << ": no file came or went";
    }
}

TEST_F(FileSave, AFailedSaveKeepsTheMarkAndTheLength)
{
    // A sparse file on a full file system: writing its holes needs blocks
    // that are not there, so the write fails part of the way.
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    mount_point = dir + "/small";
    mkdir(mount_point.c_str(), 0755);
    if (mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=256k") != 0) {
        mount_point.clear();
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    const std::string path = mount_point + "/sparse";
    const std::size_t length = std::size_t(128) << 10;  // half the file system
    ASSERT_EQ(run_program({"/usr/bin/truncate", "-s", std::to_string(length), path}).status, 0);
    run_program({"/bin/sh", "-c", "cat /dev/zero > '" + mount_point + "/filler' 2>/dev/null; true"});
    char error[MEM_SECTION_ERROR_SIZE] = "";
    ASSERT_EQ(add_memory_section(mem_section_list, path.c_str(), error), 1) << error;
    MemSection* s = mem_section_list->first();
    for (Number a = 0; a < length; a += 4096)
        mem_write_byte(mem_section_list, 'x', a);
    EXPECT_EQ(s->save(), 0);
    EXPECT_EQ(s->has_unsaved_changes(), 1);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(std::size_t(st.st_size), length) << "the file is never left shorter";
    // With room again, the retry writes everything.
    unlink((mount_point + "/filler").c_str());
    EXPECT_EQ(s->save(), 1);
    EXPECT_EQ(s->has_unsaved_changes(), 0);
    const std::string on_disk = read_file(path);
    ASSERT_EQ(on_disk.size(), length);
    for (std::size_t a = 0; a < length; a += 4096)
        EXPECT_EQ(on_disk[a], 'x') << a;
}

TEST_F(FileSave, OnlyRegularFilesAreSections)
{
    mkfifo((dir + "/fifo").c_str(), 0600);
    mkdir((dir + "/subdir").c_str(), 0755);
    for (const std::string& path : {dir + "/subdir", dir + "/fifo", std::string("/dev/null"),
                                    std::string("/dev/zero")}) {
        char error[MEM_SECTION_ERROR_SIZE] = "";
        EXPECT_EQ(add_memory_section(mem_section_list, path.c_str(), error), 0) << path;
        EXPECT_STREQ(error, "can't open file") << path;
    }
    EXPECT_TRUE(mem_section_list->is_empty());
}

}  // namespace

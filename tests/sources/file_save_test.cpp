// Saving a file section writes into the file itself: the file's own
// protection decides, and its identity (inode, links, owner, mode) stays.
// Only the changed bytes are written, and only into the file that was read.
#include "sources/mem_section.h"
#include "sources/mem_section_file.h"

#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <iostream>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Used as both user and group id. Being a plain number, it needs no account on the machine running
// the tests.
constexpr uid_t unprivileged_id = 65534;

// What a row's builder hands back after making its files. path and checked differ for the link
// rows, where the save goes through one name and the bytes are compared through another name of
// the same file.
struct SaveCase {
    std::string path;          // the section's argument
    std::string checked;       // the file whose bytes are compared
    // Root is not held back by permission bits, so a row about a read-only file means something
    // only when an ordinary user saves it.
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
        // mount_point is empty unless a mount succeeded. The file system has to go before the
        // removal below, since rm cannot delete a directory that something is mounted on.
        if (!mount_point.empty())
            umount2(mount_point.c_str(), MNT_DETACH);
        // Write permission is given back first because one row leaves a directory at 0555, and an
        // owner who is not root could not remove the file inside it.
        std::system(("chmod -R u+w '" + dir + "'; rm -rf '" + dir + "'").c_str());
    }

    // The save's result, run as an ordinary user when asked: as root the
    // save runs in a child that gives up its privileges first.
    static int save_as(MemSection* s, bool unprivileged)
    {
        if (!unprivileged || geteuid() != 0)
            return s->save();
        const RunResult r = run_in_child([s](int) {
            if (setgroups(0, nullptr) != 0 || setgid(unprivileged_id) != 0 || setuid(unprivileged_id) != 0)
                return 2;
            return s->save();
        });
        return r.status < 128 ? r.status : -1;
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

// Follows symbolic links, so for a link it describes the target. If the path leads to no file,
// stat fails and the zero-filled structure is returned as zeros; the caller gets no error.
Identity identity_of(const std::string& path)
{
    struct stat st {};
    stat(path.c_str(), &st);
    return {st.st_ino, st.st_uid, st.st_gid, st.st_mode, st.st_nlink};
}

// How this process holds the file at path: the access mode (O_RDONLY,
// O_WRONLY or O_RDWR) of each of its descriptors of that file.
std::vector<int> held_modes(const std::string& path)
{
    std::vector<int> modes;
    struct stat file {};
    if (stat(path.c_str(), &file) != 0)
        return modes;
    DIR* fds = opendir("/proc/self/fd");
    if (!fds)
        return modes;
    while (const dirent* e = readdir(fds)) {
        const int fd = std::atoi(e->d_name);
        struct stat st {};
        if (e->d_name[0] == '.' || fd == dirfd(fds) || fstat(fd, &st) != 0)
            continue;
        if (st.st_dev == file.st_dev && st.st_ino == file.st_ino)
            modes.push_back(fcntl(fd, F_GETFL) & O_ACCMODE);
    }
    closedir(fds);
    return modes;
}

TEST_F(FileSave, TheFileDecidesAndKeepsItsIdentity)
{
    // Without root the rows that ask for an ordinary user run as this one.
    struct Case {
        const char* name;
        // Builds the row's files in the directory given to it. It runs inside the loop, so a row's
        // files do not exist before its turn.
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
             // mkdir's mode is reduced by the umask, so chmod sets it again exactly. In such a
             // directory anyone may replace the file by renaming another over it; the expected 0
             // shows that the file's own mode decides, not the directory's.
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
             // The file is created before the directory is closed, as an ordinary user could not
             // add it afterwards. Mode 0666 lets the unprivileged child write. A save that needed
             // a temporary file beside the original would fail here; writing in place succeeds.
             mkdir((d + "/closed").c_str(), 0755);
             write_file(d + "/closed/f", old_bytes);
             chmod((d + "/closed/f").c_str(), 0666);
             chmod((d + "/closed").c_str(), 0555);
             return SaveCase{d + "/closed/f", d + "/closed/f", true};
         }, 1},
        {"hard link", [&](const std::string& d) {
             // The edit must show up through the second name. Replacing f with a new file would
             // leave other with the old bytes and lower its link count from 2 to 1.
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
        // Empties the list so that first() below is this row's section and the addresses 0 to 9
        // belong to it alone.
        mem_section_list->clear();
        char error[MEM_SECTION_ERROR_SIZE] = "";
        ASSERT_EQ(add_memory_section(mem_section_list, setup.path.c_str(), error), 1) << c.name << ": " << error;
        MemSection* s = mem_section_list->first();
        mem_write_byte(mem_section_list, 'A', 0);
        mem_write_byte(mem_section_list, 'Z', 9);
        const Identity before = identity_of(setup.checked);
        // Listed recursively and with hidden names, so a temporary file left behind by the save,
        // or a name that vanished, makes the later listing differ.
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
    ASSERT_NE(s->save_failure(), nullptr);
    EXPECT_EQ(std::string(s->save_failure()), "can't save " + path + ": No space left on device");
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

// What befalls the file between the read and the save, and what the save
// must leave: only the section's own changes, and only in the file read.
TEST_F(FileSave, OnlyTheChangesGoIntoTheFileThatWasRead)
{
    const std::string old_bytes = "0123456789";
    const mode_t old_mode = 0646;  // the umask would cut it
    struct Edit {
        Number address;
        char value;
    };
    struct Case {
        const char* name;
        std::vector<std::string> sections;  // arguments, in the file's directory
        std::vector<Edit> edits;
        // After the read and the edits, before the save.
        std::function<void(const std::string& d)> meddle;
        std::string checked;  // the file looked at afterwards
        int saved;
        std::string bytes;
        bool made_again = false;
        // The refusal, "NAME" standing for the first section's path.
        std::string refusal = "NAME is not the file that was read";
    };
    const std::vector<Edit> ends = {{0, 'A'}, {9, 'Z'}};
    const Case cases[] = {
        {"two sections of one file", {"f@0", "f@0x100"}, {{0, 'A'}, {0x109, 'z'}, {0x102, 'y'}},
         [](const std::string&) {}, "f", 1, "A1y345678z"},
        {"a byte changed by another writer", {"f"}, ends,
         [](const std::string& d) {
             const int fd = open((d + "/f").c_str(), O_WRONLY);
             ASSERT_EQ(pwrite(fd, "w", 1, 5), 1);
             close(fd);
         },
         "f", 1, "A1234w678Z"},
        {"another process saved first", {"f"}, ends,
         [](const std::string& d) {
             const RunResult r = run_in_child([&d](int) {
                 MemSectionFile other((d + "/f").c_str(), 0);
                 other.write_byte('p', 5);
                 return other.error() == nullptr && other.save() == 1 ? 0 : 1;
             });
             ASSERT_EQ(r.status, 0);
         },
         "f", 1, "A1234p678Z"},
        {"replaced by rename", {"f"}, ends,
         [](const std::string& d) {
             write_file(d + "/new", "abcdefghij");
             ASSERT_EQ(rename((d + "/new").c_str(), (d + "/f").c_str()), 0);
         },
         "f", 0, "abcdefghij"},
        {"swapped for a link to another file", {"f"}, ends,
         [](const std::string& d) {
             write_file(d + "/other", "abcdefghij");
             unlink((d + "/f").c_str());
             ASSERT_EQ(symlink("other", (d + "/f").c_str()), 0);
         },
         "other", 0, "abcdefghij"},
        {"a link left pointing at nothing", {"f"}, ends,
         [](const std::string& d) {
             unlink((d + "/f").c_str());
             ASSERT_EQ(symlink("gone", (d + "/f").c_str()), 0);
         },
         "f", 0, ""},
        // Read through the link: its target is not made again either.
        {"read through a link whose target was deleted", {"link"}, ends,
         [](const std::string& d) { unlink((d + "/f").c_str()); },
         "link", 0, "", false, "can't save NAME: the file it links to was deleted"},
        {"deleted", {"f"}, ends,
         [](const std::string& d) { unlink((d + "/f").c_str()); },
         "f", 1, "A12345678Z", true},
        // The file read is held, so its inode number cannot go to the new
        // file; whatever number that gets, it is not the file read.
        {"deleted and another file made under its name", {"f"}, ends,
         [](const std::string& d) {
             unlink((d + "/f").c_str());
             write_file(d + "/f", "newfile!!!");
         },
         "f", 0, "newfile!!!"},
        // The first save makes the file again for both sections.
        {"two sections of one deleted file", {"f@0", "f@0x100"}, {{0, 'A'}, {0x109, 'z'}},
         [](const std::string& d) { unlink((d + "/f").c_str()); },
         "f", 1, "A12345678z", true},
        // The bytes up to a change past the new end are the ones shown.
        {"shortened by another program", {"f"}, {{1, 'b'}, {7, 'z'}},
         [](const std::string& d) { ASSERT_EQ(truncate((d + "/f").c_str(), 4), 0); },
         "f", 1, "0b23456z"},
        {"emptied by another program", {"f"}, {{3, 'z'}},
         [](const std::string& d) { ASSERT_EQ(truncate((d + "/f").c_str(), 0), 0); },
         "f", 1, "012z"},
        {"grown by another program", {"f"}, {{3, 'z'}},
         [](const std::string& d) {
             const int fd = open((d + "/f").c_str(), O_WRONLY | O_APPEND);
             ASSERT_EQ(write(fd, "more", 4), 4);
             close(fd);
         },
         "f", 1, "012z456789more"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string d = dir + "/meddled" + std::to_string(n++);
        mkdir(d.c_str(), 0755);
        write_file(d + "/f", old_bytes);
        chmod((d + "/f").c_str(), old_mode);
        ASSERT_EQ(symlink("f", (d + "/link").c_str()), 0);
        mem_section_list->clear();
        for (const std::string& argument : c.sections) {
            char error[MEM_SECTION_ERROR_SIZE] = "";
            ASSERT_EQ(add_memory_section(mem_section_list, (d + "/" + argument).c_str(), error), 1)
                << c.name << ": " << error;
        }
        for (const Edit& e : c.edits)
            ASSERT_EQ(mem_write_byte(mem_section_list, static_cast<unsigned char>(e.value), e.address), 1) << c.name;
        c.meddle(d);
        const std::string checked = d + "/" + c.checked;
        const Identity before = identity_of(checked);
        ListIterOf<MemSection> it(*mem_section_list);
        for (MemSection* s = it.first(); s; s = it.next()) {
            EXPECT_EQ(s->save(), c.saved) << c.name << ": " << s->name();
            EXPECT_EQ(s->has_unsaved_changes(), c.saved ? 0 : 1) << c.name << ": " << s->name();
            if (c.saved) {
                EXPECT_EQ(s->save_failure(), nullptr) << c.name;
            } else {
                ASSERT_NE(s->save_failure(), nullptr) << c.name;
                std::string refusal = c.refusal;
                refusal.replace(refusal.find("NAME"), 4, d + "/" + c.sections[0]);
                EXPECT_EQ(std::string(s->save_failure()), refusal) << c.name;
            }
            // Saving one section clears only its own mark.
            for (ListElement* later = s->next; later; later = later->next)
                EXPECT_EQ(static_cast<MemSection*>(later)->has_unsaved_changes(), 1) << c.name;
        }
        const Identity after = identity_of(checked);
        struct stat link_st {};
        if (c.bytes.empty()) {
            EXPECT_EQ(lstat(checked.c_str(), &link_st), 0) << c.name;
            EXPECT_TRUE(S_ISLNK(link_st.st_mode)) << c.name;
            EXPECT_NE(access(checked.c_str(), F_OK), 0) << c.name << ": nothing is made through a link";
            continue;
        }
        EXPECT_EQ(read_file(checked), c.bytes) << c.name;
        EXPECT_TRUE(S_ISREG(after.mode)) << c.name;
        EXPECT_EQ(after.links, nlink_t(1)) << c.name;
        if (c.made_again) {
            EXPECT_EQ(after.mode & 07777, old_mode) << c.name;
        } else {
            EXPECT_EQ(after.inode, before.inode) << c.name;
            EXPECT_EQ(after.mode, before.mode) << c.name;
        }
    }
}

TEST_F(FileSave, LaterSavesGoIntoTheFileMadeAgain)
{
    const std::string f = dir + "/f";
    write_file(f, "0123456789");
    MemSectionFile s(f.c_str(), 0);
    ASSERT_EQ(s.error(), nullptr);
    s.write_byte('A', 0);
    unlink(f.c_str());
    ASSERT_EQ(s.save(), 1);
    // From here on the section must accept this inode as its file. If it still compared with the
    // deleted one, the second save would be refused.
    const ino_t made = identity_of(f).inode;
    // Another writer's byte in the new file stays, as in any file read.
    const int fd = open(f.c_str(), O_WRONLY);
    ASSERT_EQ(pwrite(fd, "w", 1, 5), 1);
    close(fd);
    s.write_byte('Z', 9);
    ASSERT_EQ(s.save(), 1);
    EXPECT_EQ(read_file(f), "A1234w678Z");
    EXPECT_EQ(identity_of(f).inode, made);
}

// A file made again is held as one that was read: for reading only, so it
// can be run and its file system made read-only.
TEST_F(FileSave, AFileMadeAgainIsHeldForReadingOnly)
{
    const std::string f = dir + "/run";
    write_file(f, "#!/bin/sh\necho ran\n");
    chmod(f.c_str(), 0755);
    MemSectionFile s(f.c_str(), 0);
    ASSERT_EQ(s.error(), nullptr);
    EXPECT_EQ(held_modes(f), std::vector<int>{O_RDONLY});
    s.write_byte('#', 0);
    unlink(f.c_str());
    ASSERT_EQ(s.save(), 1);
    EXPECT_EQ(held_modes(f), std::vector<int>{O_RDONLY});
    // A program still open for writing anywhere will not run.
    const RunResult r = run_program({f});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "ran\n");
}

// Sections by two names of one file, one name or both removed by another
// program before the saves: a name made again is the file of the sections
// by that name only, and a section whose name still reaches the file read
// keeps it, saves into it and still holds it (so a copy onto it is refused).
TEST_F(FileSave, SectionsByTwoNamesKeepTheFileTheirNameReaches)
{
    struct Case {
        const char* name;
        std::vector<std::string> removed;
        std::string f_bytes, g_bytes;  // after two rounds of saves
    };
    const Case cases[] = {
        {"neither removed", {}, "AB234567YZ", "AB234567YZ"},
        {"f removed", {"f"}, "AB23456789", "01234567YZ"},
        {"g removed", {"g"}, "AB23456789", "01234567YZ"},
        {"both removed", {"f", "g"}, "AB23456789", "01234567YZ"},
    };
    auto holds = [](MemSection* s, const std::string& path) {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 && static_cast<MemSectionFile*>(s)->holds(st);
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string d = dir + "/linked" + std::to_string(n++);
        mkdir(d.c_str(), 0755);
        const std::string f = d + "/f", g = d + "/g";
        write_file(f, "0123456789");
        ASSERT_EQ(link(f.c_str(), g.c_str()), 0);
        const ino_t read_inode = identity_of(f).inode;
        mem_section_list->clear();
        char error[MEM_SECTION_ERROR_SIZE] = "";
        ASSERT_EQ(add_memory_section(mem_section_list, f.c_str(), error), 1) << error;
        ASSERT_EQ(add_memory_section(mem_section_list, (g + "@0x100").c_str(), error), 1) << error;
        MemSection* by_f = mem_section_list->first();
        MemSection* by_g = mem_section_list->last();
        mem_write_byte(mem_section_list, 'A', 0);
        mem_write_byte(mem_section_list, 'Z', 0x109);
        for (const std::string& name : c.removed)
            unlink((d + "/" + name).c_str());
        const bool kept_f = std::find(c.removed.begin(), c.removed.end(), "f") == c.removed.end();
        const bool kept_g = std::find(c.removed.begin(), c.removed.end(), "g") == c.removed.end();
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(by_f->save(), 1) << c.name << ", round " << round << ": " << by_f->save_failure();
            EXPECT_EQ(by_g->save(), 1) << c.name << ", round " << round << ": " << by_g->save_failure();
            mem_write_byte(mem_section_list, 'B', 1);
            mem_write_byte(mem_section_list, 'Y', 0x108);
        }
        EXPECT_EQ(read_file(f), c.f_bytes) << c.name;
        EXPECT_EQ(read_file(g), c.g_bytes) << c.name;
        EXPECT_TRUE(holds(by_f, f)) << c.name;
        EXPECT_TRUE(holds(by_g, g)) << c.name;
        EXPECT_EQ(holds(by_f, g), c.removed.empty()) << c.name;
        EXPECT_EQ(holds(by_g, f), c.removed.empty()) << c.name;
        if (kept_f) {
            EXPECT_EQ(identity_of(f).inode, read_inode) << c.name;
        }
        if (kept_g) {
            EXPECT_EQ(identity_of(g).inode, read_inode) << c.name;
        }
    }
}

// Two sections of one deleted file: the first one's save makes the file
// again and stops part of the way, the second then saves its changes into
// the new file, and the first one's retry writes what the failed write did
// not reach and its own changes, not over the second one's.
TEST_F(FileSave, ARetriedRemakeKeepsWhatAnotherSectionSavedMeanwhile)
{
    struct Case {
        const char* name;
        bool full_file_system;  // else a file-size limit of 64 KiB
        const char* reason;
    };
    const Case cases[] = {
        {"past the file-size limit", false, "File too large"},
        {"on a full file system", true, "No space left on device"},
    };
    const std::size_t length = 200000;
    const Number second_base = 0x100000;
    for (const Case& c : cases) {
        std::string d = dir + "/remade";
        if (c.full_file_system) {
            if (geteuid() != 0) {
                std::cerr << c.name << ": skipped, mounting a small file system needs root\n";
                continue;
            }
            mount_point = dir + "/small";
            mkdir(mount_point.c_str(), 0755);
            if (mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=256k") != 0) {
                mount_point.clear();
                std::cerr << c.name << ": skipped, cannot mount a tmpfs here\n";
                continue;
            }
            d = mount_point;
        } else {
            mkdir(d.c_str(), 0755);
        }
        const std::string f = d + "/f";
        std::string expected(length, '.');
        write_file(f, expected);
        mem_section_list->clear();
        char error[MEM_SECTION_ERROR_SIZE] = "";
        ASSERT_EQ(add_memory_section(mem_section_list, f.c_str(), error), 1) << error;
        ASSERT_EQ(add_memory_section(mem_section_list, (f + "@" + std::to_string(second_base)).c_str(), error), 1)
            << error;
        MemSection* first = mem_section_list->first();
        MemSection* second = mem_section_list->last();
        // Each section has a change below where the failed write stops and
        // one past it.
        for (std::size_t at : {std::size_t(10), std::size_t(150000)}) {
            mem_write_byte(mem_section_list, 'a', at);
            expected[at] = 'a';
        }
        for (std::size_t at : {std::size_t(20), std::size_t(120000)}) {
            mem_write_byte(mem_section_list, 'b', second_base + at);
            expected[at] = 'b';
        }
        // Kept open here, the deleted file keeps its room on the full file system.
        const int old_file = open(f.c_str(), O_RDONLY);
        unlink(f.c_str());
        int saved;
        if (c.full_file_system) {
            run_program({"/bin/sh", "-c", "cat /dev/zero > '" + d + "/filler' 2>/dev/null; true"});
            saved = first->save();
            unlink((d + "/filler").c_str());
        } else {
            struct rlimit before {};
            getrlimit(RLIMIT_FSIZE, &before);
            struct rlimit small = before;
            small.rlim_cur = 64 << 10;
            auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
            setrlimit(RLIMIT_FSIZE, &small);
            saved = first->save();
            setrlimit(RLIMIT_FSIZE, &before);
            std::signal(SIGXFSZ, old_handler);
        }
        close(old_file);
        EXPECT_EQ(saved, 0) << c.name;
        ASSERT_NE(first->save_failure(), nullptr) << c.name;
        EXPECT_EQ(std::string(first->save_failure()), "can't save " + f + ": " + c.reason) << c.name;
        EXPECT_LT(read_file(f).size(), 120000u) << c.name << ": the write stopped before the second one's change";
        EXPECT_EQ(held_modes(f), std::vector<int>{O_RDONLY}) << c.name << ": nothing held for writing";
        EXPECT_EQ(second->save(), 1) << c.name;
        // A change made after the failure is saved with the rest.
        mem_write_byte(mem_section_list, 'c', 5);
        expected[5] = 'c';
        EXPECT_EQ(first->save(), 1) << c.name << ": " << first->save_failure();
        EXPECT_EQ(first->has_unsaved_changes(), 0) << c.name;
        const std::string on_disk = read_file(f);
        ASSERT_EQ(on_disk.size(), length) << c.name;
        EXPECT_TRUE(on_disk == expected) << c.name << ": first difference at "
                                         << std::mismatch(on_disk.begin(), on_disk.end(), expected.begin()).first -
                                                on_disk.begin();
        mem_section_list->clear();
    }
}

TEST_F(FileSave, ARefusedSaveCanBeRetriedOnceTheFileIsBack)
{
    const std::string f = dir + "/f";
    write_file(f, "0123456789");
    MemSectionFile s(f.c_str(), 0);
    s.write_byte('A', 0);
    // Renaming keeps the inode, so the original can come back later as the very file that was
    // read, while a different file takes its name meanwhile.
    ASSERT_EQ(rename(f.c_str(), (dir + "/aside").c_str()), 0);
    write_file(f, "abcdefghij");
    EXPECT_EQ(s.save(), 0);
    EXPECT_EQ(read_file(f), "abcdefghij");
    ASSERT_EQ(rename((dir + "/aside").c_str(), f.c_str()), 0);
    EXPECT_EQ(s.save(), 1);
    // A successful save also clears the message left by the refused one.
    EXPECT_EQ(s.save_failure(), nullptr);
    EXPECT_EQ(read_file(f), "A123456789");
}

// However many bytes are changed, and however scattered, a save writes
// exactly those: every other byte stays as another writer (who rewrites the
// whole file before the saves) or another section left it.
TEST_F(FileSave, ScatteredChangesWriteNoByteBetweenThem)
{
    struct Edit {
        std::size_t section;
        std::size_t offset;
    };
    struct Case {
        const char* name;
        std::size_t size;
        std::vector<Number> bases;  // sections of the one file
        std::vector<Edit> edits;    // in this order, each writing 'e'
    };
    const std::size_t many = CHANGED_RANGES_MAX * 2;
    std::vector<Edit> even, far, around;
    for (std::size_t i = 0; i < many; ++i)
        even.push_back({0, i * 2});
    for (std::size_t i = 0; i <= CHANGED_RANGES_MAX; ++i)
        far.push_back({0, i * 2});
    far.push_back({0, (std::size_t(8) << 20) - 1});
    // The second section's last change, at 5, falls between its own ranges
    // at 0 and 8, beside the first section's byte at 6.
    for (std::size_t i = 0; i <= CHANGED_RANGES_MAX; ++i)
        around.push_back({1, i * 8});
    around.push_back({1, 5});
    around.push_back({0, 6});
    const Case cases[] = {
        {"single bytes, twice the limit", many * 2, {0}, even},
        {"one change far past the others", std::size_t(8) << 20, {0}, far},
        {"the other section's byte", CHANGED_RANGES_MAX * 8 + 8, {0, 0x10000000}, around},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string f = dir + "/scattered" + std::to_string(n++);
        write_file(f, std::string(c.size, '.'));
        std::string expected(c.size, 'w');
        mem_section_list->clear();
        for (Number base : c.bases) {
            char error[MEM_SECTION_ERROR_SIZE] = "";
            ASSERT_EQ(add_memory_section(mem_section_list, (f + "@" + std::to_string(base)).c_str(), error), 1)
                << c.name << ": " << error;
        }
        for (const Edit& e : c.edits) {
            ASSERT_EQ(mem_write_byte(mem_section_list, 'e', c.bases[e.section] + e.offset), 1) << c.name;
            expected[e.offset] = 'e';
        }
        ASSERT_NO_FATAL_FAILURE(write_file(f, std::string(c.size, 'w')));
        ListIterOf<MemSection> it(*mem_section_list);
        for (MemSection* s = it.first(); s; s = it.next()) {
            EXPECT_EQ(s->save(), 1) << c.name;
            EXPECT_EQ(s->has_unsaved_changes(), 0) << c.name;
        }
        const std::string on_disk = read_file(f);
        ASSERT_EQ(on_disk.size(), expected.size()) << c.name;
        EXPECT_TRUE(on_disk == expected) << c.name << ": first difference at "
                                         << std::mismatch(on_disk.begin(), on_disk.end(), expected.begin()).first -
                                                on_disk.begin();
        // Later changes are kept as ranges again, and as exactly.
        auto* first = static_cast<MemSectionFile*>(mem_section_list->first());
        first->write_byte('x', first->base_address() + 3);
        write_file(f, std::string(c.size, 'v'));
        expected.assign(c.size, 'v');
        expected[3] = 'x';
        EXPECT_EQ(first->save(), 1) << c.name;
        EXPECT_TRUE(read_file(f) == expected) << c.name;
        mem_section_list->clear();
        unlink(f.c_str());
    }
}

// What a save that cannot be done says, and that it keeps every edit marked
// for a retry, which succeeds once the cause is gone.
TEST_F(FileSave, AFailedSaveSaysWhyAndCanBeRetried)
{
    struct Case {
        const char* name;
        std::size_t size;
        std::vector<std::size_t> edits;  // each writing 'e'
        // After the edits, before the failing save.
        std::function<void(const std::string& d)> meddle;
        std::function<void(const std::string& d)> mend;
        bool unprivileged = false;  // the failing save as an ordinary user
        bool file_size_limit = false;  // the failing save under a limit of 64 KiB
        const char* reason;
        std::vector<std::size_t> written;  // edits on disk after the failure
    };
    const Case cases[] = {
        {"no permission", 16, {2},
         [](const std::string& d) {
             chmod(d.c_str(), 0777);
             chmod((d + "/f").c_str(), 0444);
         },
         [](const std::string& d) { chmod((d + "/f").c_str(), 0644); },
         true, false, "Permission denied", {}},
        {"past the file-size limit", 200000, {0, 100000}, [](const std::string&) {}, [](const std::string&) {},
         false, true, "File too large", {0}},
        {"its directory moved away", 16, {2},
         [](const std::string& d) { ASSERT_EQ(rename(d.c_str(), (d + ".aside").c_str()), 0); },
         [](const std::string& d) { ASSERT_EQ(rename((d + ".aside").c_str(), d.c_str()), 0); },
         false, false, "No such file or directory", {}},
        {"its directory replaced by a file", 16, {2},
         [](const std::string& d) {
             ASSERT_EQ(rename(d.c_str(), (d + ".aside").c_str()), 0);
             write_file(d, "");
         },
         [](const std::string& d) {
             ASSERT_EQ(unlink(d.c_str()), 0);
             ASSERT_EQ(rename((d + ".aside").c_str(), d.c_str()), 0);
         },
         false, false, "Not a directory", {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string d = dir + "/failed" + std::to_string(n++);
        mkdir(d.c_str(), 0755);
        const std::string f = d + "/f";
        std::string original(c.size, '.');
        write_file(f, original);
        MemSectionFile s(f.c_str(), 0);
        ASSERT_EQ(s.error(), nullptr) << c.name;
        std::string edited = original;
        for (std::size_t at : c.edits) {
            s.write_byte('e', at);
            edited[at] = 'e';
        }
        c.meddle(d);
        // In a child, which can give up its privileges or take a limit, and
        // whose end tells whether the save ended the program.
        const RunResult r = run_in_child([&](int report) {
            if (c.unprivileged && geteuid() == 0 &&
                (setgroups(0, nullptr) != 0 || setgid(unprivileged_id) != 0 || setuid(unprivileged_id) != 0))
                return 2;
            if (c.file_size_limit) {
                const struct rlimit limit = {64 << 10, 64 << 10};
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                    return 2;
            }
            signal(SIGXFSZ, SIG_DFL);
            const int saved = s.save();
            struct sigaction after {};
            sigaction(SIGXFSZ, nullptr, &after);
            const std::string text = std::to_string(saved) + std::to_string(s.has_unsaved_changes()) +
                                     (after.sa_handler == SIG_DFL ? "D" : "?") +
                                     (s.save_failure() ? s.save_failure() : "");
            (void)!write(report, text.data(), text.size());
            return 0;
        });
        ASSERT_EQ(r.status, 0) << c.name;
        const std::string& text = r.out;
        // Not saved, still marked, the signal's action as it was.
        EXPECT_EQ(text, "01D" + ("can't save " + f + ": ") + c.reason) << c.name;
        c.mend(d);
        std::string part = original;
        for (std::size_t at : c.written)
            part[at] = 'e';
        EXPECT_TRUE(read_file(f) == part) << c.name;
        EXPECT_EQ(s.save(), 1) << c.name;
        EXPECT_EQ(s.save_failure(), nullptr) << c.name;
        EXPECT_EQ(s.has_unsaved_changes(), 0) << c.name;
        EXPECT_TRUE(read_file(f) == edited) << c.name;
    }
}

// Which file a section holds, as a copy into a file asks it: the one read,
// under any of its names, or the one a save made again, for every section
// of that file; never another file, even one given the same name.
TEST_F(FileSave, ASectionHoldsTheFileItReadAndNoOther)
{
    const std::string f = dir + "/f";
    write_file(f, "0123456789");
    link(f.c_str(), (dir + "/other_name").c_str());
    write_file(dir + "/g", "0123456789");
    MemSectionFile first(f.c_str(), 0);
    MemSectionFile second(f.c_str(), 0x100);
    auto holds = [](const MemSectionFile& s, const std::string& path) {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 && s.holds(st);
    };
    EXPECT_TRUE(holds(first, f));
    EXPECT_TRUE(holds(second, (dir + "/other_name")));
    EXPECT_FALSE(holds(first, dir + "/g"));
    EXPECT_FALSE(holds(first, dir));
    // Gone from both names, another file under the first.
    unlink(f.c_str());
    unlink((dir + "/other_name").c_str());
    write_file(f, "abcdefghij");
    EXPECT_FALSE(holds(first, f));
    EXPECT_FALSE(holds(second, f));
    first.write_byte('A', 0);
    EXPECT_EQ(first.save(), 0);
    // Once it is gone, the save makes the file again for both.
    unlink(f.c_str());
    EXPECT_EQ(first.save(), 1);
    EXPECT_TRUE(holds(first, f));
    EXPECT_TRUE(holds(second, f));
    second.write_byte('Z', 0x109);
    EXPECT_EQ(second.save(), 1);
    EXPECT_EQ(read_file(f), "A12345678Z");
    // A section of no file holds none.
    MemSectionFile none((dir + "/missing").c_str(), 0);
    struct stat st {};
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_FALSE(none.holds(st));
}

// Block devices made over image files, taken apart again at the end.
class Devices : public FileSave {
protected:
    // The devices are detached while their image files still exist. The base version has to be
    // called by hand, since this one overrides it, and it is what removes the directory.
    void TearDown() override
    {
        for (const std::string& device : loops)
            run_program({"/usr/sbin/losetup", "-d", device});
        FileSave::TearDown();
    }
    // The loop device over image, or empty when none can be had.
    std::string loop_over(const std::string& image)
    {
        if (geteuid() != 0 || access("/usr/sbin/losetup", X_OK) != 0)
            return "";
        const RunResult r = run_program({"/usr/sbin/losetup", "-f", "--show", image});
        if (r.status != 0 || r.out.empty())
            return "";
        // The tool prints the device name followed by a newline, which must not become part of the
        // path. Recording the name lets TearDown detach it even if the test stops early.
        const std::string device = r.out.substr(0, r.out.find('\n'));
        loops.push_back(device);
        return device;
    }
    std::vector<std::string> loops;
};

TEST_F(Devices, DevicesAreReadDirectoriesAndFifosAreRefused)
{
    mkfifo((dir + "/fifo").c_str(), 0600);
    mkdir((dir + "/subdir").c_str(), 0755);
    // A terminal cannot seek, so it has no size to read.
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    // The terminal side can be opened by name only after it was granted and unlocked. Without
    // these two calls the row could be refused for another reason than the one it is about.
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    struct Case {
        std::string path;
        const char* error;  // null: a section of no bytes
    };
    const Case cases[] = {
        {dir + "/subdir", "can't open file"},
        {dir + "/fifo", "can't open file"},
        {ptsname(terminal), "can't open file"},
        {"/dev/null", nullptr},
        {"/dev/zero", nullptr},
    };
    for (const Case& c : cases) {
        mem_section_list->clear();
        char error[MEM_SECTION_ERROR_SIZE] = "";
        const int added = add_memory_section(mem_section_list, c.path.c_str(), error);
        if (c.error) {
            EXPECT_EQ(added, 0) << c.path;
            EXPECT_STREQ(error, c.error) << c.path;
            EXPECT_TRUE(mem_section_list->is_empty()) << c.path;
            continue;
        }
        ASSERT_EQ(added, 1) << c.path << ": " << error;
        auto* s = static_cast<MemSectionFile*>(mem_section_list->first());
        EXPECT_EQ(s->byte_count(), Number(0)) << c.path;
        // An empty section has no address 0, so the write finds no taker and must leave no mark.
        EXPECT_EQ(mem_write_byte(mem_section_list, 'x', 0), 0) << c.path;
        EXPECT_EQ(s->has_unsaved_changes(), 0) << c.path;
    }
    // Closed only after the loop, because the terminal's path works only while this end is open.
    close(terminal);
}

TEST_F(Devices, ABlockDeviceOpensWithItsSizeAndIsNotWritten)
{
    std::string bytes(8192, '\0');
    // i * 7 repeats every 256 bytes, and i / 256 shifts each such block by one: byte 0 is 0 and
    // byte 256 is 1. A block read from the wrong place therefore does not compare equal.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 256);
    const std::string image = dir + "/image";
    write_file(image, bytes);
    const std::string device = loop_over(image);
    if (device.empty())
        GTEST_SKIP() << "no loop device to be had";
    char error[MEM_SECTION_ERROR_SIZE] = "";
    ASSERT_EQ(add_memory_section(mem_section_list, (device + "@0x1000").c_str(), error), 1) << error;
    auto* s = static_cast<MemSectionFile*>(mem_section_list->first());
    ASSERT_EQ(s->byte_count(), Number(bytes.size()));
    std::string seen;
    for (Number a = 0; a < bytes.size(); ++a) {
        unsigned char b = 0;
        ASSERT_EQ(mem_read_byte(mem_section_list, &b, 0x1000 + a), 1) << a;
        seen += char(b);
    }
    EXPECT_EQ(seen, bytes);
    // Edited in memory; a save is refused and keeps the edit.
    ASSERT_EQ(mem_write_byte(mem_section_list, 'x', 0x1000), 1);
    EXPECT_EQ(s->save(), 0);
    EXPECT_EQ(s->has_unsaved_changes(), 1);
    ASSERT_NE(s->save_failure(), nullptr);
    // The failure text starts with the device's path without the @0x1000 that was part of the
    // section's argument.
    EXPECT_EQ(std::string(s->save_failure()), device + " is not a regular file");
    mem_section_list->clear();
    EXPECT_EQ(read_file(image), bytes);

    // A device of the limit's size is too big, as a file is.
    const std::string big = dir + "/big";
    // The image is sparse, so it reaches the limit without filling the disk. A size equal to the
    // limit is already refused, so the largest accepted size is below it.
    ASSERT_EQ(run_program({"/usr/bin/truncate", "-s", std::to_string(MEM_FILE_SIZE_LIMIT), big}).status, 0);
    const std::string big_device = loop_over(big);
    if (big_device.empty())
        GTEST_SKIP() << "no second loop device to be had";
    EXPECT_EQ(add_memory_section(mem_section_list, big_device.c_str(), error), 0);
    EXPECT_STREQ(error, "file is too big");
}

}  // namespace

// Keys around the question after a shell command, sent through a terminal of
// the test's own so that they come within a millisecond of each other: keys
// typed after the Enter that answers go on to the browser as typed, a break
// key there ends nothing, and keys the browser had read ahead of a command
// answer its question.
#include <gtest/gtest.h>

#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/waiting_command.h"

namespace {

constexpr auto time_limit = std::chrono::seconds(15);

// A program in a pseudo-terminal of 80 by 25; what it writes is kept.
class PtyProgram {
public:
    PtyProgram(const std::vector<std::string>& argv, const std::string& dir)
    {
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 25;
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            if (chdir(dir.c_str()) != 0)
                _exit(126);
            setenv("TERM", "xterm-256color", 1);
            setenv("LANG", "C.UTF-8", 1);
            std::vector<char*> args;
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        if (pid_ > 0)
            reader_ = std::thread([this] { read_output(); });
    }
    ~PtyProgram()
    {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (reader_.joinable())
            reader_.join();
        if (master_ >= 0)
            close(master_);
    }
    bool started() const { return pid_ > 0; }
    void send(const std::string& bytes)
    {
        for (std::size_t done = 0; done < bytes.size();) {
            ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            done += static_cast<std::size_t>(n);
        }
    }
    // Waits until text has been written count times in all.
    bool wait_for(const std::string& text, int count = 1)
    {
        const auto give_up = std::chrono::steady_clock::now() + time_limit;
        while (std::chrono::steady_clock::now() < give_up) {
            if (occurrences(text) >= count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::lock_guard<std::mutex> lock(mutex_);
        std::string tail = output_.substr(output_.size() > 400 ? output_.size() - 400 : 0);
        for (char& ch : tail)
            if (ch == '\033')
                ch = '~';
        std::fprintf(stderr, "no \"%s\" (%d) in what was written, ending: %s\n", text.c_str(), count, tail.c_str());
        return false;
    }
    int occurrences(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        int n = 0;
        for (std::size_t at = output_.find(text); at != std::string::npos; at = output_.find(text, at + 1))
            ++n;
        return n;
    }
    // Whether it has ended, its status then kept.
    bool ended()
    {
        int status = 0;
        if (!ended_ && waitpid(pid_, &status, WNOHANG) == pid_) {
            ended_ = true;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return ended_;
    }
    std::string state() { return ended() ? "ended with status " + std::to_string(status_) : "still running"; }
    // The exit status, or 128 + the signal that ended it; -1 when it goes on.
    int wait_for_exit()
    {
        const auto give_up = std::chrono::steady_clock::now() + time_limit;
        while (std::chrono::steady_clock::now() < give_up) {
            if (ended())
                return status_;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

private:
    void read_output()
    {
        char buffer[4096];
        for (;;) {
            ssize_t n = read(master_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            std::lock_guard<std::mutex> lock(mutex_);
            output_.append(buffer, static_cast<std::size_t>(n));
        }
    }
    pid_t pid_ = -1;
    int master_ = -1;
    bool ended_ = false;
    int status_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::string output_;
};

const char question[] = "press return to return to zj";

class ReturnQuestionKeys : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        dir_ = make_scratch_dir();
        ASSERT_EQ(mkfifo((dir_ + "/go").c_str(), 0600), 0);
        program_ = std::make_unique<PtyProgram>(
            std::vector<std::string>{program_path(GetParam()), std::string(ZJ_SOURCE_DIR) + "/examples/sample.bin@0"},
            dir_);
        ASSERT_TRUE(program_->started());
        ASSERT_TRUE(program_->wait_for("members of main"));
    }
    // Runs a command that waits for the test, lets it go on once it waits,
    // and waits for its question, the questions'th so far.
    void run_waiting_command()
    {
        program_->send("!read x < go\r");
        ASSERT_TRUE(let_go_on(dir_ + "/go")) << "the command never waited";
        ASSERT_TRUE(program_->wait_for(question, ++questions_));
    }
    // Waits for a file a command wrote.
    bool wait_for_file(const std::string& name, const std::string& contents)
    {
        const auto give_up = std::chrono::steady_clock::now() + time_limit;
        while (std::chrono::steady_clock::now() < give_up) {
            if (access((dir_ + "/" + name).c_str(), F_OK) == 0 && read_file(dir_ + "/" + name) == contents)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // A command that writes a file, sent as keys; its question is answered
    // once the file is there.
    static std::string marking_command(const std::string& name) { return "!echo " + name + " > " + name + "\r"; }
    void answer_marking_command(const std::string& name)
    {
        ASSERT_TRUE(wait_for_file(name, name + "\n")) << name << ", the program " << program_->state();
        ASSERT_TRUE(program_->wait_for(question, ++questions_)) << name;
        program_->send("\r");
    }
    // The exit question's default answer typed ahead.
    void quit()
    {
        program_->send("q\r");
        EXPECT_EQ(program_->wait_for_exit(), 0);
    }
    std::string dir_;
    std::unique_ptr<PtyProgram> program_;
    int questions_ = 0;
};

// Pauses between the answer's Enter and the next keys: none (one write),
// then up to a millisecond.
const int gaps_us[] = {0, 200, 400, 600, 1000};

void pause_for(int microseconds)
{
    if (microseconds > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}

TEST_P(ReturnQuestionKeys, KeysRightAfterTheAnswerGoOnAsTyped)
{
    for (int gap : gaps_us) {
        const std::string mark = "mark" + std::to_string(gap);
        ASSERT_NO_FATAL_FAILURE(run_waiting_command());
        program_->send("\r");
        pause_for(gap);
        program_->send(marking_command(mark));
        ASSERT_NO_FATAL_FAILURE(answer_marking_command(mark)) << gap;
    }
    quit();
}

TEST_P(ReturnQuestionKeys, ABreakKeyRightAfterTheAnswerEndsNothing)
{
    for (const char* brk : {"\x03", "\x1c"}) {
        for (int gap : gaps_us) {
            const std::string mark = std::string(brk[0] == 3 ? "c" : "q") + std::to_string(gap);
            ASSERT_NO_FATAL_FAILURE(run_waiting_command());
            program_->send("\r");
            pause_for(gap);
            program_->send(brk);
            program_->send(marking_command(mark));
            ASSERT_NO_FATAL_FAILURE(answer_marking_command(mark)) << gap;
        }
    }
    quit();
}

TEST_P(ReturnQuestionKeys, KeysTypedWhileTheCommandRunsAreDroppedAndTheQuestionWaits)
{
    program_->send("!read x < go\r");
    const int fd = open_when_read(dir_ + "/go");
    ASSERT_GE(fd, 0) << "the command never waited";
    // Typed at the command's screen, which does not read them. The
    // terminal's echo of the last shows they have all reached its queue (a
    // write to the pty is taken in a moment later), so none comes after the
    // command ends.
    program_->send("abc\r" + marking_command("lost") + "\rend-of-typing");
    ASSERT_TRUE(program_->wait_for("end-of-typing"));
    ASSERT_TRUE(let_go_on(fd));
    ASSERT_TRUE(program_->wait_for(question, ++questions_));
    // The question still waits: the keys after its answer make a command.
    program_->send("\r" + marking_command("kept"));
    ASSERT_NO_FATAL_FAILURE(answer_marking_command("kept"));
    EXPECT_NE(access((dir_ + "/lost").c_str(), F_OK), 0);
    quit();
}

// Pasted at once: the browser has read all of it before the first command
// runs; the first Enter after that command answers its question, whatever
// stands before it on the line, and what follows is the browser's. The
// lines fill both programs' keyboard buffers (16 and 64 keys) to the Enter,
// and the longest goes on into the keys waiting for them; each paste comes
// in one read of the terminal.
TEST_P(ReturnQuestionKeys, KeysReadAheadOfACommandAnswerItsQuestion)
{
    for (std::size_t line : {0, 15, 63, 150}) {
        const std::string mark = "ahead" + std::to_string(line);
        program_->send("!echo X\r" + std::string(line, 'a') + "\r" + marking_command(mark));
        ++questions_;
        ASSERT_NO_FATAL_FAILURE(answer_marking_command(mark)) << line;
    }
    quit();
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, ReturnQuestionKeys, ::testing::Values("zj_dos32", "ZJ_OS2"));

}  // namespace

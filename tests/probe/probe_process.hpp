#pragma once
// Starts the runtime probe as a child process and collects its exact bytes and how it ended.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <iterator>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace pelvor::testing {

struct ProbeEnd {
    int status = -1; // the exit status, or -1 when a signal ended the probe
    int signal = 0;  // the signal that ended it, or 0
    std::string out;
    std::string err;
};

// A fresh directory under /tmp, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/pelvor-runtime-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            ADD_FAILURE() << "mkdtemp failed";
        }
        path_ = pattern;
    }
    ~TempDir() {
        const std::string remove = "rm -rf '" + path_ + "'";
        (void)std::system(remove.c_str());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    // The whole file; a missing file fails the test.
    std::string read(const std::string& name) const {
        std::string bytes;
        const int fd = ::open(file(name).c_str(), O_RDONLY);
        if (fd < 0) {
            ADD_FAILURE() << name << " is missing";
            return bytes;
        }
        char chunk[4096];
        for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) {
            bytes.append(chunk, static_cast<std::size_t>(got));
        }
        ::close(fd);
        return bytes;
    }

private:
    std::string path_;
};

struct ProbeOptions {
    std::string cwd;              // the probe's working directory; the test's own when empty
    std::string input;            // written to its standard input
    bool keepInputOpen = false;   // leave standard input open after the input (for a waiting probe)
    bool ignoreInterrupt = false; // start the probe with SIGINT ignored, as a background job
    bool deadPipeOutput = false;  // standard output a pipe whose reader has gone
};

// The probe in directory cwd, with input on its standard input.
inline ProbeOptions inDirectory(std::string cwd, std::string input = {}) {
    ProbeOptions options;
    options.cwd = std::move(cwd);
    options.input = std::move(input);
    return options;
}

class Probe {
public:
    explicit Probe(std::vector<std::string> args, ProbeOptions options = {}) {
        // A probe that ends before reading its input must not kill the test with SIGPIPE.
        std::signal(SIGPIPE, SIG_IGN);
        int in[2], out[2], err[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) {
            ADD_FAILURE() << "pipe failed";
            return;
        }
        if (options.deadPipeOutput) {
            ::close(out[0]);
            out[0] = -1;
        }
        std::vector<std::string> command = emulator();
        command.emplace_back(PROBE_PATH);
        command.insert(command.end(), std::make_move_iterator(args.begin()),
                       std::make_move_iterator(args.end()));
        std::vector<char*> argv;
        argv.reserve(command.size() + 1);
        for (std::string& word : command) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
                if (fd > 2) {
                    ::close(fd);
                }
            }
            if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) {
                ::_exit(126);
            }
            // What the test process ignores or blocks must not reach the probe.
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            std::signal(SIGPIPE, SIG_DFL);
            std::signal(SIGINT, options.ignoreInterrupt ? SIG_IGN : SIG_DFL);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        out_ = out[0];
        err_ = err[0];
        for (std::size_t at = 0; at < options.input.size();) {
            const ssize_t put =
                ::write(in[1], options.input.data() + at, options.input.size() - at);
            if (put <= 0) {
                break; // the probe has ended without reading it
            }
            at += static_cast<std::size_t>(put);
        }
        if (options.keepInputOpen) {
            in_ = in[1];
        } else {
            ::close(in[1]);
        }
    }

    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    ~Probe() {
        if (pid_ > 0) {
            (void)finish();
        }
    }

    // Reads standard output until it holds marker; false when the probe closed it first.
    bool waitForOutput(std::string_view marker) {
        while (end_.out.find(marker) == std::string::npos) {
            if (!pump(true)) {
                return false;
            }
        }
        return true;
    }

    void signal(int sig) { ::kill(pid_, sig); }

    // Waits until the signals sent so far have been handled and the probe sleeps again (in the
    // wait it was in): no signal pending, and the probe asleep, which it is not while a handler
    // runs. False when that state never comes (or cannot be seen) within a minute.
    bool waitUntilSignalsHandled() {
        const std::string status = "/proc/" + std::to_string(pid_) + "/status";
        for (int round = 0; round < 6000; ++round) {
            const std::string text = readWhole(status);
            if (text.empty()) {
                return false;
            }
            const bool asleep = field(text, "State:").starts_with("S");
            const bool nonePending = field(text, "SigPnd:").find_first_not_of('0') == npos &&
                                     field(text, "ShdPnd:").find_first_not_of('0') == npos;
            if (asleep && nonePending) {
                return true;
            }
            ::poll(nullptr, 0, 10);
        }
        return false;
    }

    ProbeEnd finish() {
        while (pump(false)) {
        }
        if (in_ >= 0) {
            ::close(in_);
            in_ = -1;
        }
        int wstatus = 0;
        while (::waitpid(pid_, &wstatus, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        if (WIFEXITED(wstatus)) {
            end_.status = WEXITSTATUS(wstatus);
        } else if (WIFSIGNALED(wstatus)) {
            end_.signal = WTERMSIG(wstatus);
        }
        return end_;
    }

private:
    static constexpr std::size_t npos = std::string_view::npos;

    static std::string readWhole(const std::string& path) {
        std::string text;
        const int fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0) {
            return text;
        }
        char chunk[4096];
        for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) {
            text.append(chunk, static_cast<std::size_t>(got));
        }
        ::close(fd);
        return text;
    }

    // The value of a "Name:\tvalue" line of a /proc status file, blanks before it dropped.
    static std::string_view field(std::string_view text, std::string_view name) {
        const std::size_t at = text.find("\n" + std::string(name));
        if (at == npos) {
            return {};
        }
        std::string_view value = text.substr(at + 1 + name.size());
        value = value.substr(0, value.find('\n'));
        const std::size_t start = value.find_first_not_of(" \t");
        return start == npos ? std::string_view() : value.substr(start);
    }

    // The words of PELVOR_EMULATOR, the command that runs a cross build's probe on this machine
    // (say "/usr/bin/qemu-s390x"); none when it is unset or empty.
    static std::vector<std::string> emulator() {
        std::vector<std::string> words;
        const char* text = std::getenv("PELVOR_EMULATOR");
        for (std::string_view rest = text != nullptr ? text : ""; !rest.empty();) {
            const std::size_t start = rest.find_first_not_of(' ');
            if (start == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(start);
            const std::size_t end = std::min(rest.find(' '), rest.size());
            words.emplace_back(rest.substr(0, end));
            rest.remove_prefix(end);
        }
        return words;
    }

    // One round of reading whatever is there; false when both streams are at their end. A probe
    // that neither writes nor ends for a whole minute is taken as hung and killed, so a broken
    // signal path fails the test instead of stalling the suite.
    bool pump(bool outputOnly) {
        pollfd fds[2] = {{out_, POLLIN, 0}, {outputOnly ? -1 : err_, POLLIN, 0}};
        if (out_ < 0 && (outputOnly || err_ < 0)) {
            return false;
        }
        const int ready = ::poll(fds, 2, 60000);
        if (ready == 0) {
            ADD_FAILURE() << "the probe hangs";
            ::kill(pid_, SIGKILL);
            return false;
        }
        if (ready < 0) {
            return errno == EINTR;
        }
        drain(fds[0], out_, end_.out);
        drain(fds[1], err_, end_.err);
        return true;
    }

    static void drain(const pollfd& p, int& fd, std::string& into) {
        if (fd < 0 || p.fd < 0 || p.revents == 0) {
            return;
        }
        char chunk[4096];
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got > 0) {
            into.append(chunk, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            ::close(fd);
            fd = -1;
        }
    }

    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    int err_ = -1;
    ProbeEnd end_;
};

inline ProbeEnd runProbe(std::vector<std::string> args, ProbeOptions options = {}) {
    Probe probe(std::move(args), std::move(options));
    return probe.finish();
}

} // namespace pelvor::testing

// Fake calculating engine for tests. The instructions are plain C++; the input check shares the
// real engine's code.
//
// Instructions come from the file "FakeEngine.txt" in the working folder when it exists,
// otherwise from the arguments of the form --do=INSTRUCTION (other arguments are ignored, so that
// the engine command lines "/31 /P1" and the like can be passed as well). One instruction a line:
//
//   progress TEXT          write TEXT and a line end on the progress channel
//   data TEXT              the same on the data channel
//   burst progress|data N  write the lines "1" .. "N" on that channel as fast as it goes
//   channels P D A         use these descriptors for progress, data and abort (default 3 4 5;
//                          -1 for none)
//   channels-from-input    take them from "QXCalcIN.dat" (int32 at offsets 96, 104 and 100)
//   record FILE            write the working folder and then every argument after the program
//                          name, one a line, into FILE
//   pid FILE               write the process id into FILE
//   write FILE TEXT        write TEXT and a LF into FILE (temporary file, then rename)
//   copy FROM TO           write TO with the bytes of FROM (temporary file, then rename)
//   wait-file FILE [MS]    wait until FILE exists (ends with code 8 when MS pass first)
//   wait-stop [MS]         wait for the stop request (int32 1, little-endian) on the abort
//                          channel, then go on; other values are skipped. Ends with code 3 when
//                          MS pass first, with code 4 when the abort channel ends or is missing
//   sleep MS               sleep, not looking at the abort channel
//   hang                   sleep until killed (a stop request is ignored)
//   grandchild FILE        start a process that sleeps until killed (in this process group,
//                          inheriting the channels) and write its process id into FILE
//   crash                  abort()
//   exit CODE              end now with CODE
//
// After the last instruction the program ends with code 0. An unknown instruction ends it with
// code 2.
//
// Started with "/P1" in a folder that holds "QXCalcIN.dat", it first checks that input as the
// real engine does (decoding, and everything the engine needs to give nec2c a deck: frequency,
// wires, sources ...). Input the real engine would refuse ends the run as the real engine ends
// it: the output file carries its stop code, "QXCalcMS.txt" the reason, and the instructions are
// not run (exit code 10).

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace {

int g_progressFd = 3;
int g_dataFd = 4;
int g_abortFd = 5;

void writeAll(int fd, const std::string& text) {
    if (fd < 0) {
        return;
    }
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

int channelFd(const std::string& name) {
    return name == "data" ? g_dataFd : g_progressFd;
}

bool writeFileAtomically(const std::string& path, const std::string& bytes) {
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            return false;
        }
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

std::int32_t readInt32(const std::string& bytes, std::size_t offset) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]);
    }
    return static_cast<std::int32_t>(v);
}

// 0 stop received, 3 timed out, 4 channel ended or missing.
int waitStop(int ms) {
    if (g_abortFd < 0) {
        return 4;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    unsigned char value[4];
    int have = 0;
    for (;;) {
        int timeout = -1;
        if (ms >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return 3;
            }
            timeout = static_cast<int>(left.count());
        }
        pollfd p{g_abortFd, POLLIN, 0};
        const int r = ::poll(&p, 1, timeout);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0) {
            continue;  // timed out: checked at the top
        }
        const ssize_t n = ::read(g_abortFd, value + have, static_cast<std::size_t>(4 - have));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return 4;
        }
        have += static_cast<int>(n);
        if (have == 4) {
            have = 0;
            const std::string bytes(reinterpret_cast<const char*>(value), 4);
            if (readInt32(bytes, 0) == 1) {
                return 0;
            }
        }
    }
}

std::string rest(std::istringstream& in) {
    std::string text;
    std::getline(in >> std::ws, text);
    return text;
}

[[noreturn]] void sleepForever() {
    for (;;) {
        ::pause();
    }
}

// Returns -1 to go on, otherwise the exit code.
int run(const std::string& line, int argc, char** argv) {
    std::istringstream in(line);
    std::string op;
    in >> op;
    if (op.empty() || op[0] == '#') {
        return -1;
    }
    if (op == "progress" || op == "data") {
        writeAll(channelFd(op), rest(in) + "\n");
    } else if (op == "burst") {
        std::string channel;
        long count = 0;
        in >> channel >> count;
        std::string text;
        for (long i = 1; i <= count; ++i) {
            text += std::to_string(i) + "\n";
            if (text.size() > 512) {  // many small writes, as an engine makes them
                writeAll(channelFd(channel), text);
                text.clear();
            }
        }
        writeAll(channelFd(channel), text);
    } else if (op == "channels") {
        in >> g_progressFd >> g_dataFd >> g_abortFd;
    } else if (op == "channels-from-input") {
        std::ifstream file("QXCalcIN.dat", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
        if (bytes.size() < 108) {
            return 5;
        }
        g_progressFd = readInt32(bytes, 96);
        g_abortFd = readInt32(bytes, 100);
        g_dataFd = readInt32(bytes, 104);
    } else if (op == "record") {
        std::string text;
        char cwd[4096];
        text += (::getcwd(cwd, sizeof cwd) != nullptr ? cwd : "?");
        text += "\n";
        for (int i = 1; i < argc; ++i) {
            text += argv[i];
            text += "\n";
        }
        writeFileAtomically(rest(in), text);
    } else if (op == "pid") {
        writeFileAtomically(rest(in), std::to_string(::getpid()) + "\n");
    } else if (op == "write") {
        std::string file;
        in >> file;
        writeFileAtomically(file, rest(in) + "\n");
    } else if (op == "copy") {
        std::string from;
        std::string to;
        in >> from >> to;
        std::ifstream source(from, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(source)),
                                std::istreambuf_iterator<char>());
        if (!source || !writeFileAtomically(to, bytes)) {
            return 6;
        }
    } else if (op == "wait-file") {
        std::string file;
        int ms = 10000;
        in >> file >> ms;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (::access(file.c_str(), F_OK) != 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return 8;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    } else if (op == "wait-stop") {
        int ms = -1;
        in >> ms;
        const int rc = waitStop(ms);
        if (rc != 0) {
            return rc;
        }
    } else if (op == "sleep") {
        int ms = 0;
        in >> ms;
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    } else if (op == "hang") {
        sleepForever();
    } else if (op == "grandchild") {
        const std::string file = rest(in);
        const pid_t child = ::fork();
        if (child == 0) {
            sleepForever();
        }
        if (child < 0) {
            return 7;
        }
        writeFileAtomically(file, std::to_string(child) + "\n");
    } else if (op == "crash") {
        std::abort();
    } else if (op == "exit") {
        int code = 0;
        in >> code;
        return code;
    } else {
        std::fprintf(stderr, "fakeengine: unknown instruction: %s\n", line.c_str());
        return 2;
    }
    return -1;
}

}  // namespace

int checkEngineInput();

int main(int argc, char** argv) {
    // Like a real engine: a program that has closed its end of a channel must not kill us.
    std::signal(SIGPIPE, SIG_IGN);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "/P1" || arg == "/p1") {
            const int rc = checkEngineInput();
            if (rc != 0) {
                return rc;
            }
        }
    }

    std::vector<std::string> instructions;
    std::ifstream script("FakeEngine.txt");
    if (script) {
        std::string line;
        while (std::getline(script, line)) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            instructions.push_back(line);
        }
    } else {
        const std::string prefix = "--do=";
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            if (arg.compare(0, prefix.size(), prefix) == 0) {
                instructions.push_back(arg.substr(prefix.size()));
            }
        }
    }
    for (const std::string& line : instructions) {
        const int rc = run(line, argc, argv);
        if (rc >= 0) {
            return rc;
        }
    }
    return 0;
}

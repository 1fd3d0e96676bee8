// Bounded fuzz smoke tests: inputs mutated from real seeds with a fixed seed, run through a parser
// one after another. A crash or an out-of-bounds read ends the test binary (the sanitizer build
// catches the reads); an input that runs longer than the hang limit ends it too, after printing
// the input. Each run stops at its count or its time budget, whichever comes first.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fuzz {

// Changes a seed a few times: flips, inserts, deletes, repeats and splices bytes, and inserts the
// words of a dictionary (tokens of the language that random bytes would rarely form).
class Mutator {
public:
    Mutator(std::uint32_t seed, std::vector<std::string> seeds, std::vector<std::string> dictionary = {})
        : rng_(seed), seeds_(std::move(seeds)), dictionary_(std::move(dictionary)) {}

    std::string Next() {
        std::string s = seeds_[Pick(seeds_.size())];
        const int edits = 1 + static_cast<int>(Pick(6));
        for (int i = 0; i < edits; ++i) Edit(s);
        return s;
    }

private:
    std::size_t Pick(std::size_t n) { return n ? static_cast<std::size_t>(rng_() % n) : 0; }
    char Byte() {
        // Mostly printable characters and line ends, sometimes anything (NUL included).
        const std::uint32_t r = rng_();
        if (r % 8 == 0) return static_cast<char>(rng_());
        static const char kCommon[] = " \t\n\"'()[]{},.:;#&%/\\+-*<>=!^|~0123456789abcdefxyzABCDEFXYZ_@$`?";
        return kCommon[Pick(sizeof kCommon - 1)];
    }
    void Edit(std::string& s) {
        const std::size_t at = Pick(s.size() + 1);
        switch (Pick(8)) {
            case 0: if (!s.empty()) s[Pick(s.size())] = Byte(); break;
            case 1: s.insert(at, 1, Byte()); break;
            case 2: if (!s.empty()) s.erase(at < s.size() ? at : s.size() - 1, 1 + Pick(8)); break;
            case 3: {   // repeat a piece
                if (s.empty()) break;
                const std::size_t from = Pick(s.size());
                std::string piece = s.substr(from, 1 + Pick(16));
                for (std::size_t k = 1 + Pick(4); k > 0; --k) s.insert(at, piece);
                break;
            }
            case 4: {   // splice another seed in
                const std::string& other = seeds_[Pick(seeds_.size())];
                const std::size_t from = Pick(other.size() + 1);
                s.insert(at, other.substr(from, Pick(64)));
                break;
            }
            case 5: if (!dictionary_.empty()) s.insert(at, dictionary_[Pick(dictionary_.size())]); break;
            case 6: s.resize(at); break;   // cut short
            default: if (!s.empty()) s[Pick(s.size())] ^= static_cast<char>(1u << Pick(8)); break;
        }
        if (s.size() > 20000) s.resize(20000);
    }

    std::mt19937 rng_;
    std::vector<std::string> seeds_;
    std::vector<std::string> dictionary_;
};

// The input as C-escaped text, for the report of a hang.
inline std::string Escaped(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

// Aborts the process when one input runs longer than the limit: a parser that hangs on an input
// never returns to report it itself.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit) : limit_(limit), thread_([this] { Watch(); }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    void Start(const std::string& input) {
        std::lock_guard<std::mutex> lock(mutex_);
        input_ = input;
        started_ = std::chrono::steady_clock::now();
        running_ = true;
    }
    void Done() {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = false;
    }

private:
    void Watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stop_) {
            wake_.wait_for(lock, std::chrono::milliseconds(200));
            if (running_ && std::chrono::steady_clock::now() - started_ > limit_) {
                std::fprintf(stderr, "fuzz: input hangs (more than %lld s): \"%s\"\n",
                             static_cast<long long>(limit_.count()), Escaped(input_).c_str());
                std::fflush(stderr);
                std::abort();
            }
        }
    }
    std::chrono::seconds limit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false, running_ = false;
    std::string input_;
    std::chrono::steady_clock::time_point started_;
    std::thread thread_;
};

struct Budget {
    int count;                        // inputs at most
    std::chrono::milliseconds time;   // and no longer than this
};

// Runs the seeds themselves and then mutated inputs through target; returns how many ran.
inline int Run(Mutator& mutator, const std::vector<std::string>& seeds, Budget budget,
               const std::function<void(const std::string&)>& target) {
    Watchdog watchdog(std::chrono::seconds(10));
    const auto end = std::chrono::steady_clock::now() + budget.time;
    int ran = 0;
    auto one = [&](const std::string& input) {
        watchdog.Start(input);
        target(input);
        watchdog.Done();
        ++ran;
    };
    for (const std::string& s : seeds) one(s);
    while (ran < budget.count && std::chrono::steady_clock::now() < end) one(mutator.Next());
    return ran;
}

}  // namespace fuzz

// For a test program whose tests leave state in the test process that only a new process
// clears: the embedded files register once a process (the first registration of a name wins,
// and none is ever taken back), and start-up's state is never undone.  Its death tests need a
// test process that has done neither (their children start the game afresh, or register a
// stand-in for one of its files first), so a second round of --gtest_repeat would fail them,
// and others, on what the first round left.  The program says so at the start of such a round
// and ends there with status 1; a round that runs only tests whose work is done in a child
// (the death tests) is repeated as asked.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Watches the rounds (gtest sets a global environment up only once however many rounds run).
class OnceAProcess : public ::testing::EmptyTestEventListener {
public:
    // why: what of the first round stays; inChild: suites beside the ...DeathTest ones whose
    // tests do all their work in a child.
    OnceAProcess(std::string why, std::vector<std::string> inChild)
        : why_(std::move(why)), inChild_(std::move(inChild)) {}

    void OnTestIterationStart(const ::testing::UnitTest& all, int round) override {
        if (round == 0) return;
        for (int s = 0; s < all.total_test_suite_count(); ++s) {
            const ::testing::TestSuite& suite = *all.GetTestSuite(s);
            if (suite.test_to_run_count() == 0 || InAChild(suite.name())) continue;
            std::fflush(stdout);
            std::fprintf(stderr,
                         "\n*** This program's tests cannot run twice in one process: %s.  Run the "
                         "program again as a process of its own instead of --gtest_repeat (for i in "
                         "1 2 3; do <program> || break; done), or repeat only its death tests "
                         "(--gtest_filter='*DeathTest*').  Round %d would run the suite %s: ended "
                         "here.\n",
                         why_.c_str(), round + 1, suite.name());
            std::exit(1);
        }
    }

    // Appends a watch to this program's listeners; its result is only there to be kept.
    static bool Watch(std::string why, std::vector<std::string> inChild = {}) {
        ::testing::UnitTest::GetInstance()->listeners().Append(new OnceAProcess(std::move(why), std::move(inChild)));
        return true;
    }

private:
    bool InAChild(const std::string& suite) const {
        const std::string death = "DeathTest";
        if (suite.size() >= death.size() && suite.compare(suite.size() - death.size(), death.size(), death) == 0)
            return true;
        for (const std::string& s : inChild_)
            if (suite == s) return true;
        return false;
    }

    std::string why_;
    std::vector<std::string> inChild_;
};

}  // namespace testsupport

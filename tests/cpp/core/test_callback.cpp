// zk::Callback: the only way the library calls a routine of its caller.
#include <gtest/gtest.h>

#include <vector>

#include "core/callback.hpp"
#include "core/entry.hpp"

namespace {

std::vector<int> calls;
int abandon_on = 0;

void routine(int* k, double* x) {
    calls.push_back(*k);
    *x += 1.0;
    if (*k == abandon_on) zk_callback_abandon();
}

// An entry that calls its callback for k = 1..n and counts the calls made.
bool entry(void (*cb)(int*, double*), int n, double& x, int& done) {
    done = 0;
    return zk::guarded_entry([&] {
        const zk::Callback call(cb);
        for (int k = 1; k <= n; ++k) {
            call(&k, &x);
            ++done;
        }
    });
}

}  // namespace

TEST(Callback, AbandonUnwindsToTheEntry) {
    calls.clear();
    abandon_on = 2;
    double x = 0.0;
    int done = -1;
    EXPECT_FALSE(entry(routine, 5, x, done));
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    EXPECT_EQ(done, 1);
    EXPECT_EQ(x, 2.0);  // what the callback wrote before it failed stays
    // the request was taken: the next entry runs to its end
    calls.clear();
    abandon_on = 0;
    EXPECT_TRUE(entry(routine, 3, x, done));
    EXPECT_EQ(done, 3);
}

TEST(Callback, StaleRequestIsNotThisCallsRequest) {
    calls.clear();
    abandon_on = 0;
    zk_callback_abandon();  // left over from a callback reached outside any entry
    double x = 0.0;
    int done = 0;
    EXPECT_TRUE(entry(routine, 2, x, done));
    EXPECT_EQ(done, 2);
}

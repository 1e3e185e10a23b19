// The watch that ends a test's child process still running after a time limit
// (hung_child_watch.cpp, linked into every test program).
#pragma once

namespace testsupport {

// The time limit of every child made from now on, in seconds (half of CTest's limit of a
// case unless set): only for a
// test of the watch itself, in a child of its own (a death test's), whose children are
// meant to hang.
void SetHungChildLimit(int seconds);

}  // namespace testsupport

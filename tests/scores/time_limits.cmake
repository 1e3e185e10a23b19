# CTest limits of the score tests whose work grows with the machine's slowness (read by CTest
# once the tests are found; test_scores_unit lists them).
#
# BrokenReplies.AReplyCutAtAnyByteIsNeverATable makes about 1900 exchanges with the loopback
# service, a reply cut at every byte in every framing: 2 s alone in ./build, several times
# that under the sanitizers, and every exchange slower again on a loaded machine.  Nothing in
# it waits on a clock; its time is only its work, so its limit is that of a long test, not a
# hang's.
list(FIND test_scores_unit "BrokenReplies.AReplyCutAtAnyByteIsNeverATable" at)
if(NOT at EQUAL -1)
  set_tests_properties(BrokenReplies.AReplyCutAtAnyByteIsNeverATable PROPERTIES TIMEOUT 600)
endif()

# CTest limits of the score tests whose work grows with the machine's slowness (read by CTest
# once the tests are found; test_scores_unit lists them).  None of them waits on a clock: each
# one's time is only its work, every piece of it slower on a loaded machine, so each has the
# limit of a long test, not a hang's.  Measured in build-san at a load of 60 to 80 on 8 cores:
#   BrokenReplies.AReplyCutAtAnyByteIsNeverATable: about 1900 exchanges with the loopback
#     service, a reply cut at every byte in every framing (2 s alone in ./build, 43 s there);
#   ScoreScreen.AHugeNameIsDrawnAsItsStartAndKeptWhole: a 20 MB name drawn, posted, saved and
#     loaded (70 s there);
#   ScoreScreen.ALongNameOrLevelStopsWhereTheNextColumnBegins: the whole screen drawn and read
#     back pixel by pixel four times for each of 8 names (73 s there);
#   ScoreScreen.RepliesEndWhereTheirServiceSaysAndEveryRequestRuns: 11 syncs, two of them
#     posting a 20 MB name (42 s there).
foreach(long_test
        BrokenReplies.AReplyCutAtAnyByteIsNeverATable
        ScoreScreen.AHugeNameIsDrawnAsItsStartAndKeptWhole
        ScoreScreen.ALongNameOrLevelStopsWhereTheNextColumnBegins
        ScoreScreen.RepliesEndWhereTheirServiceSaysAndEveryRequestRuns)
  list(FIND test_scores_unit "${long_test}" at)
  if(NOT at EQUAL -1)
    set_tests_properties(${long_test} PROPERTIES TIMEOUT 600)
  endif()
endforeach()

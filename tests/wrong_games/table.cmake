# The table of the known-wrong games: one row for each test that must fail a game, with the patch
# beside this file that makes the game (PATCH.patch), the test's program, the test, and what the
# test must say, as a regular expression. ONLY names the one standard library on which the fault
# shows; NEEDS adds a label for what the row needs beyond its program's needs.
#
# wrong_game(PATCH PROGRAM TEST
#   MESSAGE [ONLY LIBRARY] [NEEDS LABEL])
wrong_game(GoodbyeWithoutLineEnd files_test GoldenGames.EachWritesExactlyTheExpectedBytes
  "goodbye\" where the [0-9]+ expected have \"[^\"]*goodbye\\\\n\"")
wrong_game(GoodbyeWithoutLineEnd files_test LongGame.EveryTurnIsPlayedAsTheRulesSay
  "goodbye\" where the [0-9]+ expected have \"[^\"]*goodbye\\\\n\"")
wrong_game(GoodbyeWithoutLineEnd memory_test FailedAllocation.AnyOneEndsTheGameWithItsCause
  "goodbye\" where the [0-9]+ expected have \"[^\"]*goodbye\\\\n\"")
wrong_game(GoodbyeWithoutLineEnd pipes_test ThroughASocket.EachMessageIsAWriteOfItsOwn
  "goodbye\" where the [0-9]+ expected have \"[^\"]*goodbye\\\\n\"")
wrong_game(GoodbyeWithoutLineEnd pipes_test ThroughPipes.EachPromptArrivesBeforeTheGameWaitsForAWord
  "goodbye\" where the [0-9]+ expected have \"[^\"]*goodbye\\\\n\"")
wrong_game(GoodbyeWithoutLineEnd random_input_test RandomInput.EveryRunEndsCleanlyAndFollowsTheDialogue
  "goodbye\" where the [0-9]+ expected have \"[^\"]*goodbye\\\\n\"")
wrong_game(GoodbyeWithoutLineEnd served_test EachRead.FailingEndsTheGameWithItsCause
  "goodbye\" where the [0-9]+ expected have \"[^\"]*goodbye\\\\n\"")
wrong_game(GoodbyeWithoutLineEnd served_test EachWrite.FailingEndsTheGameWithItsCause
  "goodbye\" where the [0-9]+ expected have \"[^\"]*goodbye\\\\n\"")
wrong_game(GoodbyeWithoutLineEnd terminal_test AtATerminal.ManualExampleIsWhatThePlayerSees
  "goodbye\" where the [0-9]+ expected have \"[^\"]*goodbye\\\\n\"")
wrong_game(GoodbyeWithoutLineEnd terminal_test AtATerminal.ReadmeSampleGameIsWhatThePlayerSees
  "goodbye\" where the [0-9]+ expected have \"[^\"]*goodbye\\\\n\"")
wrong_game(WinsWithAnotherStatus files_test GoldenGames.EachWritesExactlyTheExpectedBytes
  "the game exited with status 3 where 0 was due")
wrong_game(WinsWithAnotherStatus exit_status_test ExitStatus.IsWhatTheReadmeAndTheManualSay
  "the game exited with status 3 where 0 was due")
wrong_game(WinsWithAnotherStatus files_test SeekableInput.IsLeftJustAfterTheWordLose
  "the game exited with status 3 where 0 was due")
wrong_game(WinsWithAnotherStatus files_test LongGame.EveryTurnIsPlayedAsTheRulesSay
  "the game exited with status 3 where 0 was due")
wrong_game(WinsWithAnotherStatus memory_test FailedAllocation.AnyOneEndsTheGameWithItsCause
  "the game exited with status 3 where 0 was due")
wrong_game(WinsWithAnotherStatus pipes_test ThroughASocket.EachMessageIsAWriteOfItsOwn
  "the game exited with status 3 where 0 was due")
wrong_game(WinsWithAnotherStatus pipes_test ThroughPipes.EachPromptArrivesBeforeTheGameWaitsForAWord
  "the game exited with status 3 where 0 was due")
wrong_game(WinsWithAnotherStatus random_input_test RandomInput.EveryRunEndsCleanlyAndFollowsTheDialogue
  "the game exited with status 3 where 0 was due")
wrong_game(WinsWithAnotherStatus served_test EachRead.FailingEndsTheGameWithItsCause
  "the game exited with status 3 where 0 was due")
wrong_game(WinsWithAnotherStatus served_test EachWrite.FailingEndsTheGameWithItsCause
  "the game exited with status 3 where 0 was due")
wrong_game(WinsWithAnotherStatus terminal_test AtATerminal.ManualExampleIsWhatThePlayerSees
  "the game exited with status 3 where 0 was due")
wrong_game(WinsWithAnotherStatus terminal_test AtATerminal.ReadmeSampleGameIsWhatThePlayerSees
  "the game exited with status 3 where 0 was due")
wrong_game(StateLineAndPromptInOneWrite pipes_test ThroughASocket.EachMessageIsAWriteOfItsOwn
  "write 0: they part at byte")
wrong_game(StateLineAndPromptInOneWrite served_test EachWrite.FailingEndsTheGameWithItsCause
  "they part at byte 30: ")
wrong_game(MessageInPieces pipes_test ThroughASocket.EachMessageIsAWriteOfItsOwn
  "write 2: they part at byte")
wrong_game(MessageInPieces served_test EachWrite.FailingEndsTheGameWithItsCause
  "they part at byte [0-9]+: [^\n]*Sorry \" where")
wrong_game(WriteCutShortUnseen traced_test FailedOutput.NothingIsWrittenAfterAWriteFails
  "they part at byte")
wrong_game(WritesAfterAFailedWrite traced_test FailedOutput.NothingIsWrittenAfterAWriteFails
  "they part at byte")
wrong_game(WritesAfterAFailedWrite served_test EachWrite.FailingEndsTheGameWithItsCause
  "writes after the write that failed")
wrong_game(NeverReads files_test GoldenGames.EachWritesExactlyTheExpectedBytes
  "the game was still running when the test had waited 5 s for it; the last of the [0-9]+ bytes")
wrong_game(WritesForEver files_test GoldenGames.EachWritesExactlyTheExpectedBytes
  "the game wrote more than 8388608 bytes" NEEDS needs-native-speed)
wrong_game(FailureLineAllocates memory_test FailedAllocation.AnyOneEndsTheGameWithItsCause
  "failing for good")
wrong_game(EndOfInputHidesAFailedWrite files_test Failures.EndTheGameWithTheirCause
  "no input, no room to close the prompt line")
wrong_game(LooksUpTheWordUpToANul files_test GoldenGames.EachWritesExactlyTheExpectedBytes
  "expected have \"[^\"]*Sorry walk\\\\x00x does not seem")
wrong_game(StopsAfterAThousandTurns files_test LongGame.EveryTurnIsPlayedAsTheRulesSay
  "the [0-9]+ bytes written have \"[^\"]*goodbye\\\\n\" where the [0-9]+ expected have")
wrong_game(IgnoresSigpipeForTheFailureLine pipes_test FailureLine.ToAPipeWithNoReaderEndsTheGameBySigpipe
  "status 1 and signal 0 where signal [0-9]+ \\(Broken pipe\\) was due")
wrong_game(IgnoresSighup terminal_test AtATerminal.HangingUpEndsTheGameBySighup
  "status 1 and signal 0 where signal [0-9]+ \\(Hangup\\) was due")
wrong_game(TakesAFailedReadForTheEnd terminal_test AtATerminal.ReadFromTheBackgroundIsAFailureNotTheEndOfInput
  "\"\" where the [0-9]+ expected have \"stategame: cannot read standard input: Input/output error")
wrong_game(TakesAFailedReadForTheEnd served_test EachRead.FailingEndsTheGameWithItsCause
  "expected have \"stategame: cannot read standard input: Input/output error")
wrong_game(RetriesTheFailureLine traced_test FailureLine.IsTriedOnceWhenStandardErrorRefusesIt
  "traced.writesToError\n +Which is: 2")
wrong_game(LeavesTheInputAtItsEnd files_test SeekableInput.IsLeftJustAfterTheWordLose
  "run.inputOffset")
wrong_game(LeavesTheInputAtItsEnd files_test Failures.EndTheGameWithTheirCause
  "run.inputOffset\n +Which is: [0-9]+\n +c.offset" ONLY libstdc++)
wrong_game(IgnoresSigxfsz exit_status_test ExitStatus.IsWhatTheReadmeAndTheManualSay
  "status 1, signal 0\nGoogle Test trace:\n[^\n]*: file-size limit\n")
wrong_game(PlaysAfterADoubleDash files_test Arguments.AreRefusedWithTheUsage
  "Google Test trace:\n[^\n]*: --\n")
wrong_game(HangsFromTheStart can_be_run_test GameUnderTest.CanBeRun
  "the test had waited 5 s for it, with no output that the test read")
wrong_game(FailsWithAnotherStatus files_test Failures.EndTheGameWithTheirCause
  "the game exited with status 3 where 1 was due")
wrong_game(FailsWithAnotherStatus exit_status_test ExitStatus.IsWhatTheReadmeAndTheManualSay
  "status 3 where 1 was due|run.exitCode\n +Which is: 3")
wrong_game(FailsWithAnotherStatus served_test EachRead.FailingEndsTheGameWithItsCause
  "status 3 where 1 was due|run.exitCode\n +Which is: 3")
wrong_game(FailsWithAnotherStatus served_test EachWrite.FailingEndsTheGameWithItsCause
  "status 3 where 1 was due|run.exitCode\n +Which is: 3")
wrong_game(FailsWithAnotherStatus memory_test FailedAllocation.AnyOneEndsTheGameWithItsCause
  "status 3 where 1 was due|run.exitCode\n +Which is: 3")
wrong_game(FailsWithAnotherStatus address_space_test FailedInput.WordThatOutgrowsMemoryIsReported
  "status 3 where 1 was due|run.exitCode\n +Which is: 3")
wrong_game(FailsWithAnotherStatus files_test FailedInput.WordCutShortIsNotPlayed
  "status 3 where 1 was due|run.exitCode\n +Which is: 3")
wrong_game(FailsWithAnotherStatus files_test FailedOutput.CutsTheDialogueWhereverTheRoomEnds
  "status 3 where 1 was due|run.exitCode\n +Which is: 3")
wrong_game(FailsWithAnotherStatus pipes_test FailureLine.IsOneWrite
  "status 3 where 1 was due|run.exitCode\n +Which is: 3")
wrong_game(FailsWithAnotherStatus terminal_test AtATerminal.HangingUpIsAFailureNotTheEndOfInput
  "status 3 where 1 was due|run.exitCode\n +Which is: 3")
wrong_game(FailsWithAnotherStatus terminal_test AtATerminal.ReadFromTheBackgroundIsAFailureNotTheEndOfInput
  "status 3 where 1 was due|run.exitCode\n +Which is: 3")
wrong_game(FailsWithAnotherStatus traced_test FailedOutput.NothingIsWrittenAfterAWriteFails
  "status 3 where 1 was due|run.exitCode\n +Which is: 3")
wrong_game(FailsWithAnotherStatus traced_test FailureLine.IsTriedOnceWhenStandardErrorRefusesIt
  "status 3 where 1 was due|run.exitCode\n +Which is: 3")
wrong_game(FailureLineGoesOn files_test Failures.EndTheGameWithTheirCause
  "have \"[^\"]*Bad file descriptor\\.\\\\n\" where the [0-9]+ expected")
wrong_game(FailureLineGoesOn served_test EachRead.FailingEndsTheGameWithItsCause
  "[a-z]\\.\\\\n\"")
wrong_game(FailureLineGoesOn served_test EachWrite.FailingEndsTheGameWithItsCause
  "[a-z]\\.\\\\n\"")
wrong_game(FailureLineGoesOn memory_test FailedAllocation.AnyOneEndsTheGameWithItsCause
  "[a-z]\\.\\\\n\"")
wrong_game(FailureLineGoesOn address_space_test FailedInput.WordThatOutgrowsMemoryIsReported
  "[a-z]\\.\\\\n\"")
wrong_game(FailureLineGoesOn files_test FailedInput.WordCutShortIsNotPlayed
  "[a-z]\\.\\\\n\"")
wrong_game(FailureLineGoesOn files_test FailedOutput.CutsTheDialogueWhereverTheRoomEnds
  "[a-z]\\.\\\\n\"")
wrong_game(FailureLineGoesOn pipes_test FailureLine.IsOneWrite
  "[a-z]\\.\\\\n\"")
wrong_game(FailureLineGoesOn terminal_test AtATerminal.HangingUpIsAFailureNotTheEndOfInput
  "[a-z]\\.\\\\n\"")
wrong_game(FailureLineGoesOn terminal_test AtATerminal.ReadFromTheBackgroundIsAFailureNotTheEndOfInput
  "[a-z]\\.\\\\n\"")
wrong_game(FailureLineGoesOn traced_test FailedOutput.NothingIsWrittenAfterAWriteFails
  "[a-z]\\.\\\\n\"")
wrong_game(FailureLineNamesAnotherCause files_test Failures.EndTheGameWithTheirCause
  "have \"[^\"]*Input/output error\\\\n\" where the [0-9]+ expected have \"[^\"]*Bad file descriptor")
wrong_game(FailureLineNamesAnotherCause served_test EachRead.FailingEndsTheGameWithItsCause
  "Input/output error\\\\n\"")
wrong_game(FailureLineNamesAnotherCause served_test EachWrite.FailingEndsTheGameWithItsCause
  "Input/output error\\\\n\"")
wrong_game(FailureLineNamesAnotherCause memory_test FailedAllocation.AnyOneEndsTheGameWithItsCause
  "Input/output error\\\\n\"")
wrong_game(FailureLineNamesAnotherCause address_space_test FailedInput.WordThatOutgrowsMemoryIsReported
  "Input/output error\\\\n\"")
wrong_game(FailureLineNamesAnotherCause files_test FailedInput.WordCutShortIsNotPlayed
  "Input/output error\\\\n\"")
wrong_game(FailureLineNamesAnotherCause files_test FailedOutput.CutsTheDialogueWhereverTheRoomEnds
  "Input/output error\\\\n\"")
wrong_game(FailureLineNamesAnotherCause pipes_test FailureLine.IsOneWrite
  "Input/output error\\\\n\"")
wrong_game(FailureLineNamesAnotherCause traced_test FailedOutput.NothingIsWrittenAfterAWriteFails
  "Input/output error\\\\n\"")
wrong_game(FailureLineInTwoWrites pipes_test FailureLine.IsOneWrite
  "write 0: they part at byte 10")
wrong_game(FailureLineInTwoWrites served_test EachRead.FailingEndsTheGameWithItsCause
  "served.writesToError\n +Which is: 2")
wrong_game(FailureLineInTwoWrites served_test EachWrite.FailingEndsTheGameWithItsCause
  "served.writesToError\n +Which is: 2")
wrong_game(FailureLineInTwoWrites traced_test FailureLine.IsTriedOnceWhenStandardErrorRefusesIt
  "traced.writesToError\n +Which is: 2")
wrong_game(TakesABrokenPipeForNobodyToTell served_test EachWrite.FailingEndsTheGameWithItsCause
  "the game exited with status 0 where 1 was due.*write 1 failing with Broken pipe, SIGPIPE ignored")
wrong_game(TakesEagainForTheEnd served_test EachRead.FailingEndsTheGameWithItsCause
  "expected have \"stategame: cannot read standard input: Resource temporarily")
wrong_game(TakesEagainForTheEnd files_test FailedInput.WordCutShortIsNotPlayed
  "expected have \"stategame: cannot read standard input: Resource temporarily")
wrong_game(TakesAShortWriteForAll served_test EachWrite.FailingEndsTheGameWithItsCause
  "they part at byte 7.*7 bytes a write, write 3 failing")
wrong_game(TakesAShortWriteForAll files_test Failures.EndTheGameWithTheirCause
  "run.inputOffset\n +Which is: [0-9]+\n +c.offset")
wrong_game(TakesAShortWriteForAll files_test FailedOutput.CutsTheDialogueWhereverTheRoomEnds
  "the game exited with status 0 where 1 was due")
wrong_game(ReadsAgainAfterAFailedRead served_test EachRead.FailingEndsTheGameWithItsCause
  "reads after the call that failed")
wrong_game(ReadsOnAfterAFailedWrite files_test Failures.EndTheGameWithTheirCause
  "run.inputOffset\n +Which is: [0-9]+\n +c.offset\n +Which is: 0")
wrong_game(ReadsOnAfterAFailedWrite served_test EachWrite.FailingEndsTheGameWithItsCause
  "reads after the call that failed")
wrong_game(ReadsBeforeTheUsage files_test Arguments.AreRefusedWithTheUsage
  "the input was read")
wrong_game(AbortsWhenMemoryRunsOutAtTheStart memory_test FailedAllocation.AnyOneEndsTheGameWithItsCause
  "Aborted, ")
wrong_game(AbortsWhenTheLookupRunsOut memory_test FailedAllocation.AnyOneEndsTheGameWithItsCause
  "Aborted, ")
wrong_game(SendsWhatItHeldAfterAFailedWrite traced_test FailedOutput.NothingIsWrittenAfterAWriteFails
  "they part at byte" ONLY libstdc++)
wrong_game(SendsWhatItHeldAfterAFailedWrite served_test EachWrite.FailingEndsTheGameWithItsCause
  "writes after the write that failed" ONLY libstdc++)
wrong_game(LeavesStdoutAsItFindsIt files_test FailedOutput.CutsTheDialogueWhereverTheRoomEnds
  "line-buffered, [0-9]+ bytes of room" ONLY libc++)
wrong_game(PlaysAWordCutShort served_test EachRead.FailingEndsTheGameWithItsCause
  "a byte a read, read [0-9]+ failing with" ONLY libc++)

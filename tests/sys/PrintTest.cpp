// The print path: terminal and console log from several threads, and Sys_Error.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "sys/Sys.h"
#include "sys/posix/Posix.h"

namespace {

// Checks printing inside child processes, because the tests replace standard output or end the
// process. Four threads print at once to the terminal stream and the console log; the child then
// reads both files back and reports through its exit status whether they match.
std::string ReadFile(const std::string &path) {
	std::ifstream in(path);
	std::stringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

int PrintLines(void *parm) {
	const int id = *static_cast<int *>(parm);
	for (int i = 0; i < 2000; i++) {
		Sys_Printf("thread %d line %d\n", id, i);
	}
	return 0;
}

// Run in a child: opens a log and replaces standard output. The status tells the result.
void PrintFromThreads(const std::string &root) {
	setenv("XDG_DATA_HOME", root.c_str(), 1);
	Posix_InitPaths(0, nullptr);
	if (!freopen((root + "/stdout.txt").c_str(), "w", stdout)) {
		_exit(3);
	}
	Posix_InitSignalHandlers();
	if (!Posix_ConsoleLogIsOpen()) {
		_exit(4);
	}
	Sys_InitThreads();
	int ids[4] = { 0, 1, 2, 3 };
	xthreadInfo infos[4] = {};
	for (int i = 0; i < 4; i++) {
		Sys_CreateThread(PrintLines, &ids[i], infos[i], "printer");
	}
	for (xthreadInfo &info : infos) {
		// The threads must be finished before the log is closed and the files are compared.
		Sys_DestroyThread(info);
	}
	Posix_CloseConsoleLog();
	// The file is read back through a separate stream, so buffered text has to reach it first.
	fflush(stdout);
	const std::string out = ReadFile(root + "/stdout.txt");
	std::string log = ReadFile(root + "/norv06/qconsolelog.txt");
	log = log.substr(log.find('\n') + 1); // after "Opened this log at ..."
	// The shortest line has 16 characters, so full output far exceeds 80000; the size check keeps
	// two empty files from passing as equal.
	_exit(out == log && out.size() > 4 * 2000 * 10 ? 0 : 1);
}

} // namespace

TEST(Prints, TerminalAndLogGetTheSameOrderFromManyThreads) {
	char tmpl[] = "/tmp/norv-print-XXXXXX";
	ASSERT_NE(mkdtemp(tmpl), nullptr);
	const std::string root = tmpl;
	EXPECT_EXIT(PrintFromThreads(root), ::testing::ExitedWithCode(0), "");
	std::filesystem::remove_all(root);
}

TEST(Prints, SysErrorEndsWithStatusOne) {
	// EXPECT_EXIT matches standard error, so standard output is redirected there first.
	EXPECT_EXIT(
		{
			dup2(STDERR_FILENO, STDOUT_FILENO);
			Sys_Error("boom %d", 7);
		},
		::testing::ExitedWithCode(1), "Sys_Error: boom 7\n");
}

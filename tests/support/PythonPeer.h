#ifndef NORV_TESTS_SUPPORT_PYTHONPEER_H
#define NORV_TESTS_SUPPORT_PYTHONPEER_H

// A Python peer of the network tests: the script runs with the given arguments, its
// standard output is read through out, lines go to its standard input through Say, and
// closing that input (the destructor does) tells it to end, which the destructor awaits.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

class zxPythonPeer {
public:
	zxPythonPeer(const std::string &script, const std::vector<std::string> &args) {
		int fromPeer[2], toPeer[2];
		if (pipe2(fromPeer, O_CLOEXEC) != 0 || pipe2(toPeer, O_CLOEXEC) != 0) {
			return;
		}
		std::vector<std::string> words{ "python3", std::string(NORV_SOURCE_ROOT) + script };
		words.insert(words.end(), args.begin(), args.end());
		std::vector<char *> argv;
		for (std::string &w : words) {
			argv.push_back(&w[0]);
		}
		argv.push_back(nullptr);
		pid = fork();
		if (pid == 0) {
			dup2(toPeer[0], 0);
			dup2(fromPeer[1], 1);
			execvp("python3", argv.data());
			_exit(127);
		}
		close(toPeer[0]);
		close(fromPeer[1]);
		input = toPeer[1];
		out = fdopen(fromPeer[0], "r");
	}
	~zxPythonPeer() {
		if (input >= 0) {
			close(input);
		}
		if (out) {
			fclose(out);
		}
		if (pid > 0) {
			waitpid(pid, nullptr, 0);
		}
	}
	bool Say(const std::string &line) {
		const std::string text = line + "\n";
		return input >= 0 && write(input, text.data(), text.size()) == (ssize_t)text.size();
	}
	FILE *out = nullptr;

private:
	pid_t pid = -1;
	int input = -1;
};

#endif

/*
 * Runs the script as a child process joined by two pipes, reads the port number it prints, and
 * builds URLs from it. The destructor closes the child's input, then terminates and reaps it.
 */
#ifndef NORV_TESTS_FRAMEWORK_SUPPORT_HTTPPEER_H
#define NORV_TESTS_FRAMEWORK_SUPPORT_HTTPPEER_H

// The download tests' HTTP peer (tests/framework/download_peer.py), started once per program
// at a free port and ended with it.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

class zxHttpPeer {
public:
	zxHttpPeer() {
		int out[2], in[2];
		if (pipe2(out, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0) {
			return;
		}
		const std::string script = std::string(NORV_SOURCE_ROOT) + "tests/framework/download_peer.py";
		pid = fork();
		if (pid == 0) {
			// The copies made by dup2 lose the close-on-exec flag, so the script keeps these two
			// ends and no others.
			dup2(in[0], 0);
			dup2(out[1], 1);
			execlp("python3", "python3", script.c_str(), static_cast<char *>(nullptr));
			_exit(127);
		}
		close(in[0]);
		close(out[1]);
		toPeer = in[1];
		FILE *fromPeer = fdopen(out[0], "r");
		// Waits until the script has printed its port; 0 means it never did.
		if (!fromPeer || fscanf(fromPeer, "%d", &port) != 1) {
			port = 0;
		}
		if (fromPeer) {
			fclose(fromPeer);
		}
	}
	~zxHttpPeer() {
		if (toPeer >= 0) {
			close(toPeer);
		}
		if (pid > 0) {
			kill(pid, SIGTERM);
			waitpid(pid, nullptr, 0);
		}
	}
	std::string Url(const std::string &path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
	int port = 0;

private:
	pid_t pid = -1;
	int toPeer = -1;
};

inline const zxHttpPeer &Peer() {
	// Started by the first call and ended at program exit.
	static zxHttpPeer peer;
	return peer;
}

#endif

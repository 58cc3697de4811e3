#ifndef NORV_TESTS_DEBUGGER_SUPPORT_DEBUGGERPEER_H
#define NORV_TESTS_DEBUGGER_SUPPORT_DEBUGGERPEER_H

// The Python debugger application (tests/debugger/peer.py) as a child process: commands go to
// its standard input, and each datagram it receives comes back as one line "recv NAME fields
// raw=HEX".

#include <poll.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "tests/support/PythonPeer.h"

class zxDebuggerPeer {
public:
	bool Start() {
		process.reset(new zxPythonPeer("tests/debugger/peer.py", {}));
		if (process->out == nullptr) {
			return false;
		}
		fromPeer = fileno(process->out);
		return Next() == "ready";
	}

	// Closing its input ends the peer.
	void Stop() { process.reset(); }

	// One command; returns once the peer has sent it.
	void Command(const std::string &line) {
		if (!process || !process->Say(line)) {
			return;
		}
		waitingSent = true;
		while (waitingSent && Fill(5000)) {
		}
	}
	void Send(const std::string &fields) { Command("send " + fields); }

	// The next received message without its bytes, or "" after five seconds.
	std::string Next() {
		const std::string line = NextWithBytes();
		const size_t raw = line.find(" raw=");
		return raw == std::string::npos ? line : line.substr(0, raw);
	}
	std::string NextWithBytes() {
		for (;;) {
			const size_t end = pending.find('\n');
			if (end != std::string::npos) {
				const std::string line = pending.substr(0, end);
				pending.erase(0, end + 1);
				return line;
			}
			if (!Fill(5000)) {
				return "";
			}
		}
	}
	// The hex of the next message's bytes.
	std::string NextBytes() {
		const std::string line = NextWithBytes();
		const size_t raw = line.find(" raw=");
		return raw == std::string::npos ? "" : line.substr(raw + 5);
	}

private:
	// Reads what is there, taking out the "sent" lines; false on time-out or end.
	bool Fill(int timeoutMsec) {
		pollfd p = { fromPeer, POLLIN, 0 };
		if (poll(&p, 1, timeoutMsec) <= 0) {
			return false;
		}
		char buffer[4096];
		const ssize_t got = read(fromPeer, buffer, sizeof(buffer));
		if (got <= 0) {
			return false;
		}
		raw.append(buffer, static_cast<size_t>(got));
		size_t end;
		while ((end = raw.find('\n')) != std::string::npos) {
			const std::string line = raw.substr(0, end + 1);
			raw.erase(0, end + 1);
			if (line == "sent\n") {
				waitingSent = false;
			} else {
				pending += line;
			}
		}
		return true;
	}

	std::unique_ptr<zxPythonPeer> process;
	int fromPeer = -1;
	std::string raw;
	std::string pending;
	bool waitingSent = false;
};

#endif

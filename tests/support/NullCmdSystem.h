/*
 * Provides a command system whose calls have no effect, and a recorder built on it that overrides
 * registration alone. Registrations gather in a vector in call order, and a test turns them into
 * plain entries that can be compared with an expected table and printed when they differ.
 */
#ifndef NORV_TESTS_SUPPORT_NULLCMDSYSTEM_H
#define NORV_TESTS_SUPPORT_NULLCMDSYSTEM_H

// A command system that does nothing, for tests that record the one call they look at.

#include <ostream>
#include <string>
#include <vector>

#include "framework/CmdSystem.h"

class zxNullCmdSystem : public zxCmdSystem {
public:
	void Init() override {}
	void Shutdown() override {}
	void AddCommand(const char *, cmdFunction_t, int, const char *, argCompletion_t) override {}
	void RemoveCommand(const char *) override {}
	void RemoveFlaggedCommands(int) override {}
	void CommandCompletion(void (*)(const char *)) override {}
	void ArgCompletion(const char *, void (*)(const char *)) override {}
	// The text is dropped, not queued, so a later ExecuteCommandBuffer has nothing to run.
	void BufferCommandText(cmdExecution_t, const char *) override {}
	void ExecuteCommandBuffer() override {}
	void ArgCompletion_FolderExtension(const zxCmdArgs &, void (*)(const char *), bool, const char *, ...) override {}
	void ArgCompletion_DeclName(const zxCmdArgs &, void (*)(const char *), int) override {}
	void BufferCommandArgs(cmdExecution_t, const zxCmdArgs &) override {}
	void SetupReloadEngine(const zxCmdArgs &) override {}
	bool PostReloadEngine() override { return false; }
};

// A command as a table of the registrations expected states it.
struct zxCommandEntry {
	std::string name;
	int flags;
	std::string description;
	argCompletion_t completion;
	// The completion is compared by function address, the two strings by content.
	bool operator==(const zxCommandEntry &other) const {
		return name == other.name && flags == other.flags && description == other.description &&
			   completion == other.completion;
	}
};

// Lets a failed comparison print the entry. It shows only whether a completion is set, so entries
// that differ just in which completion they use print alike.
inline std::ostream &operator<<(std::ostream &out, const zxCommandEntry &e) {
	return out << e.name << " (flags " << e.flags << ", \"" << e.description << "\"" << (e.completion ? ", completed" : "")
			   << ")";
}

// Keeps what is registered, in order, and registers nothing.
class zxRecordingCmdSystem : public zxNullCmdSystem {
public:
	// Holds its own copies of the strings, so a caller's buffers may go away after registration.
	struct entry {
		std::string name;
		cmdFunction_t function;
		int flags;
		std::string description;
		argCompletion_t completion;
	};
	std::vector<entry> added;

	// Name and description must not be null, since they become std::string. A name registered
	// twice gives two entries, and RemoveCommand, still the empty one, takes none away.
	void AddCommand(const char *cmdName, cmdFunction_t function, int flags, const char *description,
					argCompletion_t argCompletion) override {
		added.push_back({ cmdName, function, flags, description, argCompletion });
	}
	// What was registered, without the functions.
	std::vector<zxCommandEntry> Table() const {
		std::vector<zxCommandEntry> table;
		for (const entry &e : added) {
			// Leaves the function out, so an expected table need not name the handlers.
			table.push_back({ e.name, e.flags, e.description, e.completion });
		}
		return table;
	}
};

#endif

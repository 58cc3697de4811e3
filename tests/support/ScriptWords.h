#ifndef NORV_TESTS_SUPPORT_SCRIPTWORDS_H
#define NORV_TESTS_SUPPORT_SCRIPTWORDS_H

// The scripts of the driver programs (scene_shot, sound_scene): one call a line, its words
// split at blanks; empty lines and lines from "#" are skipped.

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/Common.h"

// A line's words, split at blanks; the rest of the line after the first word for "cmd".
struct words_t {
	explicit words_t(const std::string &line) : text(line) {
		std::istringstream in(line);
		std::string w;
		while (in >> w) {
			words.push_back(w);
		}
	}
	int Argc() const { return static_cast<int>(words.size()); }
	const char *Argv(int i) const { return i < Argc() ? words[static_cast<size_t>(i)].c_str() : ""; }
	std::string Rest() const {
		const size_t first = text.find_first_not_of(" \t");
		const size_t after = text.find_first_of(" \t", first);
		const size_t rest = after == std::string::npos ? std::string::npos : text.find_first_not_of(" \t", after);
		return rest == std::string::npos ? "" : text.substr(rest);
	}
	std::string text;
	std::vector<std::string> words;
};


// Reads a script and hands each line to RunLine; a line it refuses is named on the console
// with the program, the file and the line.
class zxScriptRunner {
public:
	zxScriptRunner(const char *program, const char *path) : program(program), path(path) {}
	virtual ~zxScriptRunner() = default;

	// False when the file or one of its lines could not be read.
	bool Run() {
		std::ifstream in(path);
		if (!in) {
			common->Printf("%s: %s: cannot be read\n", program.c_str(), path.c_str());
			return false;
		}
		bool allRead = true;
		std::string line;
		for (lineNum = 1; std::getline(in, line); lineNum++) {
			const words_t args(line);
			if (args.Argc() == 0 || args.Argv(0)[0] == '#') {
				continue;
			}
			if (!RunLine(args)) {
				allRead = false;
			}
		}
		return allRead;
	}

protected:
	virtual bool RunLine(const words_t &args) = 0;

	bool Bad(const char *what) {
		common->Printf("%s: %s:%i: %s\n", program.c_str(), path.c_str(), lineNum, what);
		return false;
	}

	// The numbers of args from first; false when one is not a number.
	static bool Numbers(const words_t &args, int first, int count, float *out) {
		for (int i = 0; i < count; i++) {
			char *end = nullptr;
			const char *text = args.Argv(first + i);
			out[i] = strtof(text, &end);
			if (end == text || *end != '\0' || !std::isfinite(out[i])) {
				return false;
			}
		}
		return true;
	}

private:
	std::string program;
	std::string path;
	int lineNum = 0;
};

#endif

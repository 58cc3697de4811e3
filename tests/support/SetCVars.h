#ifndef NORV_TESTS_SUPPORT_SETCVARS_H
#define NORV_TESTS_SUPPORT_SETCVARS_H

// Variables a test sets by name and puts back when it ends, so that the next test in the
// same process starts from the values it would have met alone.

#include <string>
#include <utility>
#include <vector>

#include "framework/CVarSystem.h"

class zxSetCVars {
public:
	void Set(const char *name, const char *value) {
		bool kept = false;
		for (const auto &b : before) {
			kept = kept || b.first == name;
		}
		if (!kept) {
			before.emplace_back(name, cvarSystem->GetCVarString(name));
		}
		cvarSystem->SetCVarString(name, value);
	}

	// The values each variable had before its first Set, last set first.
	void PutBack() {
		for (auto b = before.rbegin(); b != before.rend(); ++b) {
			cvarSystem->SetCVarString(b->first.c_str(), b->second.c_str());
		}
		before.clear();
	}

private:
	std::vector<std::pair<std::string, std::string>> before;
};

#endif

#ifndef NORV_TESTS_RENDERER_IMPORTEDMODELTEST_H
#define NORV_TESTS_RENDERER_IMPORTEDMODELTEST_H

// Imported models over the headless renderer: the fixtures of scripts/make-test-models.py
// are written into the scratch game folder, and imported_model_oracle.py beside this file
// works out from the same bytes what the engine must make of them.

#include <sstream>
#include <string>
#include <vector>

#include "framework/FileSystemLocal.h"
#include "tests/renderer/ImageTestSupport.h"
#include "tests/renderer/RendererTest.h"

class zxImportedModelTest : public zxRendererTest {
protected:
	void SetUp() override {
		zxRendererTest::SetUp();
		Script("");
	}
	// The script's files below the game folder, with --bad KIND when given.
	void Script(const std::string &bad) {
		int status = 0;
		const std::string out = RunCommand("/usr/bin/python3 " NORV_SOURCE_ROOT "scripts/make-test-models.py " +
											   decls->fs.Root() + "/base" + (bad.empty() ? "" : " --bad " + bad),
										   &status);
		ASSERT_EQ(status, 0) << out;
		fileSystemLocal.ClearDirCache();
	}
	std::string Base() const { return decls->fs.Root() + "/base/"; }
	// The oracle's lines, each split into words.
	std::vector<std::vector<std::string>> Oracle(const std::string &args) const {
		int status = 0;
		const std::string text =
			RunCommand("/usr/bin/python3 " NORV_SOURCE_ROOT "tests/renderer/imported_model_oracle.py " + args, &status);
		EXPECT_EQ(status, 0) << text;
		std::vector<std::vector<std::string>> lines;
		std::istringstream in(text);
		std::string line;
		while (std::getline(in, line)) {
			std::istringstream words(line);
			lines.emplace_back();
			std::string w;
			while (words >> w) {
				lines.back().push_back(w);
			}
		}
		return lines;
	}
	static std::string Warned() {
		std::string all;
		for (const std::string &w : TestCommon().warnings) {
			all += w + "\n";
		}
		return all;
	}
};

#endif

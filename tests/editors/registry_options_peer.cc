// The option files' peer side for tests/editors/registry_options_check.py, which reads and
// writes the format on its own. NORV_OPTIONS_PEER names a folder holding "request": lines
// of "option", "recent" or "load" with hexadecimal fields. Options and recent files are
// saved and the written file copied to "saved"; "load" reads "input" and writes what came
// back to "loaded" in the same line form.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/ScratchFileSystem.h"
#include "tools/imgui/util/RegistryOptions.h"

namespace {

std::string FromHex(const std::string &hex) {
	std::string out;
	for (size_t i = 0; i + 1 < hex.size(); i += 2) {
		out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
	}
	return out;
}

std::string ToHex(const std::string &text) {
	static const char digits[] = "0123456789abcdef";
	std::string out;
	for (unsigned char c : text) {
		out += digits[c >> 4];
		out += digits[c & 15];
	}
	return out;
}

} // namespace

TEST(RegistryOptionsPeer, Request) {
	const char *folder = getenv("NORV_OPTIONS_PEER");
	if (folder == nullptr) {
		GTEST_SKIP() << "run by registry_options_check.py";
	}
	zxScratchFileSystem files;
	ImGuiTools::kqRegistryOptions options;
	options.Init("PeerOptions");
	std::ifstream request(std::string(folder) + "/request");
	ASSERT_TRUE(request.good());
	bool load = false;
	std::string line;
	while (std::getline(request, line)) {
		std::istringstream fields(line);
		std::string kind, a, b;
		fields >> kind >> a >> b;
		if (kind == "option") {
			options.SetString(FromHex(a).c_str(), FromHex(b).c_str());
		} else if (kind == "recent") {
			EXPECT_TRUE(options.AddRecentFile(FromHex(a).c_str())) << line;
		} else if (kind == "load") {
			load = true;
		}
	}
	if (!load) {
		ASSERT_TRUE(options.Save());
		std::ofstream(std::string(folder) + "/saved", std::ios::binary) << files.Saved("PeerOptions");
		return;
	}
	std::ifstream input(std::string(folder) + "/input", std::ios::binary);
	std::stringstream text;
	text << input.rdbuf();
	std::filesystem::create_directories(files.Root() + "/save/base");
	std::ofstream(files.Root() + "/save/base/PeerOptions", std::ios::binary) << text.str();
	fileSystemLocal.ClearDirCache();
	std::ofstream out(std::string(folder) + "/loaded", std::ios::binary);
	out << "loaded " << (options.Load() ? 1 : 0) << "\n";
	for (int i = 0; i < options.Values().GetNumKeyVals(); i++) {
		const zxKeyValue *kv = options.Values().GetKeyVal(i);
		out << "option " << ToHex(kv->GetKey().c_str()) << " " << ToHex(kv->GetValue().c_str()) << "\n";
	}
	for (int i = 0; i < options.GetRecentFileCount(); i++) {
		out << "recent " << ToHex(options.GetRecentFile(i).c_str()) << "\n";
	}
}

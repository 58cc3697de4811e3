#ifndef NORV_TESTS_SUPPORT_STRINGFILE_H
#define NORV_TESTS_SUPPORT_STRINGFILE_H

// A file over a string for the filters that take another file (compressors): reads serve
// the contents from the position, writes append to them. Either way round, whatever the
// mode, so that a test can write a stream and read it back through the same object.

#include <cstring>
#include <string>

#include "framework/File.h"

class zxStringFile : public zxFile {
public:
	zxStringFile() {}
	explicit zxStringFile(const std::string &contents) : data(contents) {}

	std::string name;
	std::string data;
	size_t position = 0;

	const char *GetName() override { return name.c_str(); }
	const char *GetFullPath() override { return name.c_str(); }
	int Length() override { return static_cast<int>(data.size()); }
	int Tell() override { return static_cast<int>(position); }
	int Read(void *buffer, int len) override {
		if (len <= 0 || position >= data.size()) {
			return 0;
		}
		const size_t n = std::min(data.size() - position, static_cast<size_t>(len));
		memcpy(buffer, data.data() + position, n);
		position += n;
		return static_cast<int>(n);
	}
	int Write(const void *buffer, int len) override {
		if (len <= 0) {
			return 0;
		}
		data.append(static_cast<const char *>(buffer), static_cast<size_t>(len));
		return len;
	}
};

#endif

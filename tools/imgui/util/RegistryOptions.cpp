/*
 * Keeps string options in a dictionary and recent file names in a list, and turns both into a text
 * of two braced blocks and back. The typed setters print a value into the dictionary and the
 * getters parse it again, so a missing option reads as zero, false or empty. Save writes what Text
 * builds to the file named by the base key, which Init has to set first. Load empties both stores,
 * then refills them from the same pairs of key and quoted value.
 */
#include "tools/imgui/util/RegistryOptions.h"

#include <cstdio>
#include <cstdlib>

#include "framework/Common.h"
#include "framework/FileSystem.h"
#include "zxlib/Lexer.h"
#include "zxlib/Token.h"

namespace ImGuiTools {

namespace {

// Turns the characters that would end or garble a quoted value into backslash pairs: a quote comes
// out as a backslash and a quote, a tab as a backslash and a t.
void AppendEscaped(zxStr &out, const char *value) {
	for (const char *c = value; *c; c++) {
		switch (*c) {
		case '\t':
			out += "\\t";
			break;
		case '\n':
			out += "\\n";
			break;
		case '\v':
			out += "\\v";
			break;
		case '\r':
			out += "\\r";
			break;
		case '"':
			out += "\\\"";
			break;
		case '\\':
			out += "\\\\";
			break;
		default:
			out += *c;
			break;
		}
	}
}

// Gives 0 to 15, or -1 for a character that is no hexadecimal digit. Both cases are taken, so 'b'
// and 'B' are both 11.
int HexDigit(char c) {
	if (c >= '0' && c <= '9') {
		return c - '0';
	}
	if (c >= 'a' && c <= 'f') {
		return c - 'a' + 10;
	}
	if (c >= 'A' && c <= 'F') {
		return c - 'A' + 10;
	}
	return -1;
}

} // namespace

bool RegistryOptionsKeyIsName(const char *key) {
	if (key == nullptr || key[0] == '\0' || (key[0] >= '0' && key[0] <= '9')) {
		return false;
	}
	for (const char *c = key; *c; c++) {
		const bool name = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_';
		if (!name) {
			return false;
		}
	}
	return true;
}

zxStr kqRegistryOptions::Text() const {
	zxStr text = "{\n";
	for (int i = 0; i < mValues.GetNumKeyVals(); i++) {
		const zxKeyValue *kv = mValues.GetKeyVal(i);
		// Another key would not read back as one token.
		if (!RegistryOptionsKeyIsName(kv->GetKey().c_str())) {
			continue;
		}
		text += kv->GetKey();
		text += " \"";
		AppendEscaped(text, kv->GetValue().c_str());
		text += "\"\n";
	}
	text += "}\n{\n";
	for (int i = 0; i < mRecentFiles.Num(); i++) {
		// Names go in unescaped because AddRecentFile has refused those that would need it. The
		// oldest comes first, so loading appends them in the same order.
		text += va("mru%d \"", i);
		text += mRecentFiles[i];
		text += "\"\n";
	}
	text += "}\n";
	return text;
}

bool kqRegistryOptions::Save() {
	const zxStr text = Text();
	zxFileReplacement replacement(fileSystem, mBaseKey.c_str(), "fs_savepath");
	zxFile *f = replacement.File();
	// The chain stops at the first failure, so Commit runs only once the whole text has been
	// written; a short write never replaces the old file.
	const bool saved = f != nullptr && f->Write(text.c_str(), text.Length()) == text.Length() && replacement.Commit();
	if (!saved) {
		common->Warning("Couldn't save: %s", mBaseKey.c_str());
	}
	return saved;
}

bool kqRegistryOptions::Load() {
	// Cleared before the read, so after a failed load no option or file name from earlier is left.
	mValues.Clear();
	mRecentFiles.Clear();

	void *buffer = nullptr;
	const int length = fileSystem->ReadFile(mBaseKey.c_str(), &buffer);
	if (length <= 0 || buffer == nullptr) {
		if (buffer) {
			fileSystem->FreeFile(buffer);
		}
		return false;
	}
	zxLexer src(LEXFL_NOFATALERRORS | LEXFL_NOSTRINGCONCAT | LEXFL_ALLOWMULTICHARLITERALS |
				LEXFL_ALLOWBACKSLASHSTRINGCONCAT);
	if (!src.LoadMemory(static_cast<const char *>(buffer), length, mBaseKey.c_str(), 1)) {
		fileSystem->FreeFile(buffer);
		return false;
	}

	zxToken key;
	zxToken value;
	src.ExpectTokenString("{");
	while (true) {
		if (!src.ReadToken(&key)) {
			fileSystem->FreeFile(buffer);
			return false;
		}
		if (key == "}") {
			break;
		}
		if (!src.ReadToken(&value) || value == "}") {
			fileSystem->FreeFile(buffer);
			return false;
		}
		mValues.Set(key.c_str(), value.c_str());
	}

	// An older file may lack the recent files; that is no error.
	src.ExpectTokenString("{");
	while (src.ReadToken(&key) && key != "}") {
		if (!src.ReadToken(&value) || value == "}") {
			break;
		}
		// Going through AddRecentFile keeps the size limit, the duplicate check and the refused
		// characters in force for an edited file too. The key before the name is not looked at.
		AddRecentFile(value.c_str());
	}

	fileSystem->FreeFile(buffer);
	return true;
}

void kqRegistryOptions::SetFloat(const char *name, float value) {
	mValues.Set(name, va("%f", value));
}

void kqRegistryOptions::SetLong(const char *name, long value) {
	// 5 is stored as 5.000000; atol in GetLong stops at the point and gives 5 back.
	mValues.Set(name, va("%f", static_cast<double>(value)));
}

void kqRegistryOptions::SetBool(const char *name, bool value) {
	mValues.Set(name, value ? "1" : "0");
}

void kqRegistryOptions::SetString(const char *name, const char *value) {
	mValues.Set(name, value);
}

void kqRegistryOptions::SetVec4(const char *name, zxVec4 &value) {
	mValues.Set(name, va("%f %f %f %f", value.x, value.y, value.z, value.w));
}

float kqRegistryOptions::GetFloat(const char *name) {
	return static_cast<float>(atof(mValues.GetString(name, "0")));
}

long kqRegistryOptions::GetLong(const char *name) {
	return atol(mValues.GetString(name, "0"));
}

bool kqRegistryOptions::GetBool(const char *name) {
	return atoi(mValues.GetString(name, "0")) != 0;
}

zxStr kqRegistryOptions::GetString(const char *name) {
	return mValues.GetString(name, "");
}

zxVec4 kqRegistryOptions::GetVec4(const char *name) {
	zxVec4 v(0.0f, 0.0f, 0.0f, 0.0f);
	// Reading stops at the first number that does not parse, and the components after it keep
	// their zero: "1 2" gives 1, 2, 0, 0.
	sscanf(mValues.GetString(name, "0"), "%f %f %f %f", &v.x, &v.y, &v.z, &v.w);
	return v;
}

void kqRegistryOptions::SetBinary(const char *name, const unsigned char *data, int size) {
	zxStr text;
	for (int i = 0; i < size; i++) {
		text += va("%02x", data[i]);
	}
	mValues.Set(name, text.c_str());
}

void kqRegistryOptions::GetBinary(const char *name, unsigned char *data, int size) {
	const zxStr text = mValues.GetString(name, "");
	// An odd last digit is ignored: "0aff1" has five characters, so byte 2 would need index 5 and
	// the loop ends after 10 and 255.
	for (int i = 0; i < size && 2 * i + 1 < text.Length(); i++) {
		const int high = HexDigit(text[2 * i]);
		const int low = HexDigit(text[2 * i + 1]);
		// A pair that is not hexadecimal is no byte; what the owner has stays.
		if (high < 0 || low < 0) {
			continue;
		}
		data[i] = static_cast<unsigned char>(high * 16 + low);
	}
}

bool kqRegistryOptions::AddRecentFile(const char *filename) {
	for (const char *c = filename; *c; c++) {
		if (*c == '"' || *c == '\\' || static_cast<unsigned char>(*c) < ' ') {
			return false;
		}
	}
	// A name already listed, whatever its case, is taken out first, so that appending moves it to
	// the newest place: a, b, c, d with B added becomes a, c, d, B.
	for (int i = mRecentFiles.Num() - 1; i >= 0; i--) {
		if (mRecentFiles[i].Icmp(filename) == 0) {
			mRecentFiles.RemoveIndex(i);
			break;
		}
	}
	// The oldest name sits at index 0 and is the one dropped to make room.
	while (mRecentFiles.Num() >= MAX_MRU_SIZE) {
		mRecentFiles.RemoveIndex(0);
	}
	mRecentFiles.Append(filename);
	return true;
}

zxStr kqRegistryOptions::GetRecentFile(int index) const {
	return index >= 0 && index < mRecentFiles.Num() ? mRecentFiles[index] : zxStr();
}

} // namespace ImGuiTools

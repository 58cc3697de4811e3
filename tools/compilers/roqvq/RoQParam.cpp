/*
 * Reads a parameter file into settings and a table of input lines, then turns a frame number back
 * into an image name. InitFromFile walks the keywords and hands an input block to ReadInputList,
 * which fills one table row per line and has ParseRange work out the rows that carry a range.
 * GetNextImageFilename later steps a frame counter through those rows by way of
 * GetNthInputFileName. Keywords take effect as they are read, so their order matters: the timecode
 * keyword has to come before the ranges written in that form.
 */
#include "tools/compilers/roqvq/RoQParam.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/Common.h"
#include "zxlib/Parser.h"
#include "zxlib/Token.h"

namespace {

// Frame numbers beyond this are held at it, so no count or product of them overflows.
const int64_t MAX_RANGE_NUMBER = 1000000000000000LL;

// The value of a number text as atoi reads it (sign, digits, anything else ends it), held
// within MAX_RANGE_NUMBER.
int64_t RangeNumber(const char *text) {
	const char *p = text;
	bool negative = false;
	if (*p == '-' || *p == '+') {
		negative = *p == '-';
		p++;
	}
	int64_t value = 0;
	for (; *p >= '0' && *p <= '9'; p++) {
		value = value * 10 + (*p - '0');
		// Clamping after each digit means the next step reaches at most ten times the limit plus
		// 9, which still fits in 64 bits.
		if (value > MAX_RANGE_NUMBER) {
			value = MAX_RANGE_NUMBER;
		}
	}
	return negative ? -value : value;
}

// A 30 frames-per-second timecode written as hours, minutes, seconds and frames, two digits
// each; a shorter text counts its missing pairs as 0.
int64_t TimecodeNumber(const zxStr &text) {
	int parts[4] = { 0, 0, 0, 0 };
	for (int i = 0; i < 4; i++) {
		for (int j = i * 2; j < i * 2 + 2 && j < text.Length() && text[j] >= '0' && text[j] <= '9'; j++) {
			parts[i] = parts[i] * 10 + (text[j] - '0');
		}
	}
	// An hour is 108000 frames and a minute 1800, so "01020304" gives 108000 + 3600 + 90 + 4 =
	// 111694.
	return parts[0] * 108000LL + parts[1] * 1800LL + parts[2] * 30LL + parts[3];
}

// The character at i and the digits that follow it; i moves past them.
zxStr TakeNumber(const zxStr &text, int &i) {
	zxStr out;
	if (i < text.Length()) {
		// The first character is taken whatever it is, which lets a sign through: from "-5-10"
		// this takes "-5" and leaves i on the second dash.
		out += text[i++];
		while (i < text.Length() && text[i] >= '0' && text[i] <= '9') {
			out += text[i++];
		}
	}
	return out;
}

// Past the end this yields a null character, so a range text that stops short fails the
// comparisons in ParseRange instead of being indexed out of bounds.
char CharAt(const zxStr &text, int i) {
	return i < text.Length() ? text[i] : '\0';
}

// The lexer reads a word such as "24_fps_in_30_fps_out" or "3DO" as a number and a name;
// the two together, with nothing between them, are that keyword.
bool IsNumberWord(zxParser &src, const zxToken &number, const char *word) {
	if (number.type != TOKEN_NUMBER || zxStr::Icmpn(word, number.c_str(), number.Length()) != 0) {
		return false;
	}
	zxToken rest;
	if (!src.ReadTokenOnLine(&rest)) {
		return false;
	}
	if (rest.type == TOKEN_NAME && rest.WhiteSpaceBeforeToken() == 0 && rest.Icmp(word + number.Length()) == 0) {
		return true;
	}
	// The token belongs to whatever follows the number, so it goes back for the caller's loop to
	// read.
	src.UnreadToken(&rest);
	return false;
}

} // namespace

roqParam::roqParam() {
	SetDefaults();
	ClearTables();
}

void roqParam::ClearTables() {
	memset(range, 0, sizeof(range));
	memset(padding, 0, sizeof(padding));
	memset(skipnum, 0, sizeof(skipnum));
	memset(startnum, 0, sizeof(startnum));
	memset(endnum, 0, sizeof(endnum));
	memset(numpadding, 0, sizeof(numpadding));
	memset(numfiles, 0, sizeof(numfiles));
}

// The table rows are left alone here; with field at 0 none of them can be reached. Resetting
// onFrame makes naming start again from the first frame.
void roqParam::SetDefaults() {
	outputFilename.Clear();
	numInputFiles = 0;
	soundfile.Clear();
	currentPath.Clear();
	tempFilename.Clear();
	startPal.Clear();
	endPal.Clear();
	currentFile.Clear();
	keyR = keyG = keyB = 0;
	field = 0;
	realnum = 0;
	onFrame = 0;
	firstframesize = 57344;
	normalframesize = 20000;
	jpegDefault = 85;
	scaleDown = twentyFourToThirty = encodeVideo = useTimecodeForRange = addPath = screenShots = startPalette =
		endPalette = fixedPalette = keyColor = justDelta = make3DO = makeVectors = justDeltaFlag = noAlphaAtAll =
			fullSearch = hasSound = isScaleable = false;
}

void roqParam::InitFromFile(const char *fileName) {
	zxParser src(LEXFL_NOSTRINGCONCAT | LEXFL_NOSTRINGESCAPECHARS | LEXFL_ALLOWPATHNAMES);
	SetDefaults();
	file.Clear();
	paramFileName = fileName;
	if (!src.LoadFile(fileName) || !src.IsLoaded()) {
		common->Printf("Error: can't open param file %s\n", fileName);
		return;
	}
	common->Printf("initFromFile: %s\n", fileName);

	zxToken token;
	while (src.ReadToken(&token)) {
		if (token.Icmp("input_dir") == 0) {
			src.ReadToken(&token);
			currentPath = token;
			addPath = true;
		} else if (token.Icmp("scale_down") == 0) {
			scaleDown = true;
		} else if (token.Icmp("fullsearch") == 0) {
			// Half again, held within an int for a budget the file made huge.
			const long long grown = static_cast<long long>(normalframesize) + normalframesize / 2;
			// The default 20000 becomes 30000. A normalframesize or timecode keyword further down
			// the file replaces the raised value.
			normalframesize = static_cast<int>(grown > INT_MAX ? INT_MAX : (grown < INT_MIN ? INT_MIN : grown));
			fullSearch = true;
		} else if (token.Icmp("scaleable") == 0) {
			isScaleable = true;
		} else if (token.Icmp("no_alpha") == 0) {
			noAlphaAtAll = true;
		} else if (token.Icmp("24_fps_in_30_fps_out") == 0 || IsNumberWord(src, token, "24_fps_in_30_fps_out")) {
			twentyFourToThirty = true;
		} else if (token.Icmp("video_in") == 0) {
			encodeVideo = true;
		} else if (token.Icmp("timecode") == 0) {
			useTimecodeForRange = true;
			// Both budgets are overwritten, so sizes given earlier in the file are lost and those
			// given later win.
			firstframesize = 12 * 1024;
			normalframesize = 4500;
		} else if (token.Icmp("sound") == 0) {
			src.ReadToken(&token);
			soundfile = token;
			hasSound = true;
		} else if (token.Icmp("has_sound") == 0) {
			hasSound = true;
		} else if (token.Icmp("filename") == 0) {
			src.ReadToken(&token);
			outputFilename = token;
		} else if (token.Icmp("start_palette") == 0) {
			src.ReadToken(&token);
			sprintf(startPal, "/LocalLibrary/vdxPalettes/%s", token.c_str());
			startPalette = true;
		} else if (token.Icmp("end_palette") == 0) {
			src.ReadToken(&token);
			sprintf(endPal, "/LocalLibrary/vdxPalettes/%s", token.c_str());
			endPalette = true;
		} else if (token.Icmp("fixed_palette") == 0) {
			src.ReadToken(&token);
			sprintf(startPal, "/LocalLibrary/vdxPalettes/%s", token.c_str());
			fixedPalette = true;
		} else if (token.Icmp("screenshot") == 0) {
			screenShots = true;
		} else if (token.Icmp("key_color") == 0) {
			keyR = static_cast<uint8_t>(src.ParseInt() & 0xff);
			keyG = static_cast<uint8_t>(src.ParseInt() & 0xff);
			keyB = static_cast<uint8_t>(src.ParseInt() & 0xff);
			keyColor = true;
		} else if (token.Icmp("just_delta") == 0) {
			// accepted, no effect
		} else if (token.Icmp("3DO") == 0 || IsNumberWord(src, token, "3DO")) {
			make3DO = true;
		} else if (token.Icmp("codebook") == 0) {
			makeVectors = true;
		} else if (token.Icmp("firstframesize") == 0) {
			firstframesize = src.ParseInt();
		} else if (token.Icmp("normalframesize") == 0) {
			normalframesize = src.ParseInt();
		} else if (token.Icmp("stillframequality") == 0) {
			jpegDefault = src.ParseInt();
		} else if (token.Icmp("input") == 0) {
			ReadInputList(src);
		}
	}
	if (twentyFourToThirty) {
		// Four inputs fill five output frames, so 100 inputs make 125. GetNthInputFileName maps
		// the longer count back to the inputs, and the two formulas have to stay in step.
		realnum += realnum / 4;
	}
	numInputFiles = realnum > INT_MAX ? INT_MAX : static_cast<int>(realnum);
	common->Printf("  + reading a total of %d frames in %s\n", numInputFiles, currentPath.c_str());
}

void roqParam::ReadInputList(zxParser &src) {
	// Each input block starts from empty tables, so a second block replaces the first rather than
	// adding to it.
	ClearTables();
	file.Clear();
	file.SetNum(ROQ_MAX_INPUT_LINES);
	field = 0;
	realnum = 0;

	zxToken token;
	while (src.ReadToken(&token)) {
		if (token.Icmp("end_input") == 0) {
			return;
		}
		// The tables hold a fixed number of lines; one more would be written past them.
		if (field >= ROQ_MAX_INPUT_LINES) {
			common->Error("Error: more than %d input lines in %s, line %d\n", ROQ_MAX_INPUT_LINES,
						  paramFileName.c_str(), token.line);
		}
		// Tokens join without separators: the name up to a "[", then the first bracket group.
		zxStr name = token;
		zxStr rangeText;
		bool inRange = false;
		bool ignoring = false;
		while (src.ReadTokenOnLine(&token)) {
			if (token == "[") {
				if (inRange) {
					ignoring = true;
				}
				inRange = true;
			}
			if (ignoring) {
				continue;
			}
			if (inRange) {
				rangeText += token;
			} else {
				name += token;
			}
		}
		// A line such as "img*.tga [0001-0100+2]" arrives here as the name "img*.tga" and the
		// range text "[0001-0100+2]".
		file[field] = name;
		if (rangeText.Length() > 0 && rangeText[0] == '[') {
			range[field] = 1;
			ParseRange(field, rangeText);
		} else {
			range[field] = 0;
			// A line without a range stands for exactly one frame.
			numfiles[field] = 1;
		}
		realnum += numfiles[field];
		field++;
	}
}

// Walks the text with one index, starting just after the "[". For "[0001-0100+2]" it takes "0001",
// checks the dash, takes "0100", sees the plus and takes the step 2. Without a plus the step stays
// 1 and a "]" must follow.
void roqParam::ParseRange(int line, const zxStr &text) {
	int i = 1;
	const zxStr startText = TakeNumber(text, i);
	if (CharAt(text, i) != '-') {
		common->Error("Error: invalid range on middle \n");
	}
	i++;
	const zxStr endText = TakeNumber(text, i);
	int64_t step = 1;
	if (CharAt(text, i) == '+') {
		i++;
		step = RangeNumber(TakeNumber(text, i).c_str());
	} else if (CharAt(text, i) != ']') {
		common->Error("Error: invalid range on close\n");
	}
	// The count divides by the step: a step of 0 (or below) is no range.
	if (step < 1) {
		common->Error("Error: invalid range on close\n");
	}
	if (useTimecodeForRange) {
		startnum[line] = TimecodeNumber(startText);
		endnum[line] = TimecodeNumber(endText);
	} else {
		startnum[line] = RangeNumber(startText.c_str());
		endnum[line] = RangeNumber(endText.c_str());
	}
	skipnum[line] = step;
	// The distance is taken without sign because a range may run downwards; GetNthInputFileName
	// picks the direction again from start and end.
	const int64_t span = startnum[line] > endnum[line] ? startnum[line] - endnum[line] : endnum[line] - startnum[line];
	// Both ends count: 1 to 100 by 2 spans 99, and 99 / 2 + 1 gives 50 files.
	numfiles[line] = span / step + 1;
	// A leading zero on the start number asks for padding, and that number's length sets the
	// width: "0001" pads to four digits, while a lone "0" does not pad.
	if (startText.Length() > 1 && startText[0] == '0') {
		padding[line] = true;
		numpadding[line] = startText.Length() > ROQ_MAX_PAD_DIGITS ? ROQ_MAX_PAD_DIGITS : startText.Length();
	}
}

const char *roqParam::RoqTempFilename() {
	// Directories are dropped, so "video/intro.roq" becomes "/intro.roq.temp". The returned
	// pointer refers to tempFilename, which the next call rewrites.
	const int slash = outputFilename.Last('/');
	const char *base = slash >= 0 ? outputFilename.c_str() + slash + 1 : outputFilename.c_str();
	sprintf(tempFilename, "/%s.temp", base);
	return tempFilename.c_str();
}

void roqParam::GetNthInputFileName(zxStr &name, int n) const {
	int64_t a = n < realnum ? n : realnum;
	if (twentyFourToThirty) {
		// Output frames 0 to 4 map to inputs 0, 1, 2, 3, 3, and frame 5 to input 4, so every fifth
		// frame repeats the one before it.
		a -= (a + 1) / 5;
	}
	name.Clear();
	int line = 0;
	// Finds the row that holds the frame, leaving in a the position within that row. With rows of
	// 1 and 50 files, frame 10 ends up in the second row at position 9.
	for (; line < field; line++) {
		if (a < numfiles[line]) {
			break;
		}
		a -= numfiles[line];
	}
	// A frame beyond the last row leaves the name empty.
	if (line >= field) {
		return;
	}
	if (range[line] == 0) {
		name = file[line];
		return;
	}
	const zxStr &pattern = file[line];
	const int star = pattern.Find('*');
	zxStr prefix = pattern;
	zxStr suffix;
	// A pattern without a star is all prefix.
	if (star >= 0) {
		prefix = pattern.Left(star);
		suffix = pattern.c_str() + star + 1;
	}
	// Position 9 in a range from 1 by steps of 2 gives 19; a descending range subtracts instead.
	const int64_t number = endnum[line] >= startnum[line] ? startnum[line] + a * skipnum[line]
														  : startnum[line] - a * skipnum[line];
	char digits[160];
	if (useTimecodeForRange) {
		// Splits the frame count back into the pairs TimecodeNumber read. The name gets hours and
		// minutes as a directory, then all four pairs: 111694 becomes "0102/01020304".
		const int64_t hours = number / 108000;
		const int64_t minutes = number / 1800 - hours * 60;
		const int64_t seconds = number / 30 - (number / 1800) * 60;
		const int64_t frames = number % 30;
		snprintf(digits, sizeof(digits), "%.02lld%.02lld/%.02lld%.02lld%.02lld%.02lld", static_cast<long long>(hours),
				 static_cast<long long>(minutes), static_cast<long long>(hours), static_cast<long long>(minutes),
				 static_cast<long long>(seconds), static_cast<long long>(frames));
	} else if (padding[line]) {
		char wide[64];
		// The number is first padded to the widest size allowed, then its last digits are kept: 19
		// at width 4 gives "0019". The extra byte copied below is the terminating null.
		const int len = snprintf(wide, sizeof(wide), "%0*lld", ROQ_MAX_PAD_DIGITS, static_cast<long long>(number));
		const int keep = numpadding[line] < len ? numpadding[line] : len;
		memcpy(digits, wide + len - keep, static_cast<size_t>(keep) + 1);
	} else {
		snprintf(digits, sizeof(digits), "%lld", static_cast<long long>(number));
	}
	name = prefix;
	name += digits;
	name += suffix;
}

// Each call moves on one frame, so callers check MoreFrames first. The pointer refers to
// currentFile and its text changes with the next call.
const char *roqParam::GetNextImageFilename() {
	zxStr name;
	GetNthInputFileName(name, onFrame);
	onFrame++;
	if (addPath) {
		currentFile = currentPath;
		currentFile += "/";
		currentFile += name;
	} else {
		currentFile = name;
	}
	// ReadInputList joins tokens without their spaces, so a name that contains a space is written
	// with "^" in its place.
	currentFile.Replace("^", " ");
	return currentFile.c_str();
}

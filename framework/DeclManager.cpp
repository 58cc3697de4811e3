// The declaration manager: types and folders, files cut into packed declaration texts,
// parse on first find, defaults, level-load purges, reloads by time stamp, write-back into
// the source file, and the declaration console commands.

#include "framework/DeclManagerLocal.h"

#include <cstdarg>
#include <cstring>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/DeclAF.h"
#include "framework/DeclBeam.h"
#include "framework/DeclEntityDef.h"
#include "framework/DeclFX.h"
#include "framework/DeclParse.h"
#include "framework/DeclParticle.h"
#include "framework/DeclSkin.h"
#include "framework/DeclTable.h"
#include "framework/FileSystem.h"
#include "framework/StandIns.h"
#include "zxlib/CmdArgs.h"
#include "zxlib/Lexer.h"
#include "zxlib/hashing/MD5.h"

zxDeclManagerLocal declManagerLocal;

static zxCVar decl_show("decl_show", "0", CVAR_SYSTEM, "set to 1 to print parses, 2 to also print references", 0,
						2, zxCmdSystem::ArgCompletion_Integer<0, 2>);
static zxCVar decl_warn_duplicates("decl_warn_duplicates", "0", CVAR_SYSTEM,
								   "set to 1 to print warnings about duplicated entries", 0, 1,
								   zxCmdSystem::ArgCompletion_Integer<0, 1>);

// Completion words for the list commands. ListType tests for "all" and "ever"; another word, or
// none, acts like "current". The null ends the list.
static const char *listDeclStrings[] = { "current", "all", "ever", nullptr };

// How deep default definitions may find further defaults.
static const int MAX_DEFAULT_NESTING = 100;
// Counts the MakeDefault calls now running inside one another; it goes up before the default text
// is parsed and down after it.
static int defaultNesting = 0;

// [SECTION] Text packing

namespace {

// Nodes link in two ways: next chains the sorted list while the tree is being built, children form
// the tree itself. A leaf has null children, so a walk must test symbol before it steps down.
struct huffmanNode_s {
	int symbol; // -1 for an inner node
	int frequency;
	huffmanNode_s *next;
	huffmanNode_s *children[2];
};

// A tree with 256 leaves is at most 255 levels deep, so eight 32-bit words have room for the
// longest possible code.
struct huffmanCode_s {
	unsigned int bits[8]; // bit i of the code is bit i % 32 of bits[i / 32]
	int numBits;
};

// The weights of the byte values in declaration text; capitals follow their small letters
// and every other value not named weighs 1.
unsigned int huffmanFrequencies[256];

// clang-format off
const struct {
	int symbol;
	unsigned int weight;
} namedWeights[] = {
	{ '\t', 495542 }, { ' ', 300544 }, { '\n', 217767 }, { '\r', 162142 }, { '"', 100146 }, { '_', 98578 },
	{ '{', 23069 },   { '}', 23069 },  { 'e', 369681 },  { 't', 265000 },  { 'a', 238000 },  { 'o', 218000 },
	{ 'i', 204000 },  { 'n', 196000 }, { 's', 184000 },  { 'r', 176000 },  { 'l', 117000 },  { 'd', 126000 },
	{ 'h', 88000 },   { 'c', 82000 },  { 'u', 82000 },   { 'm', 70000 },   { 'p', 56000 },   { 'f', 64000 },
	{ 'g', 58000 },   { 'b', 44000 },  { 'y', 29000 },   { 'w', 12000 },   { 'v', 28000 },   { 'k', 23000 },
	{ 'x', 15000 },   { 'j', 4400 },   { 'q', 3000 },    { 'z', 2100 },    { '0', 60000 },   { '1', 50000 },
	{ '2', 30000 },   { '3', 24000 },  { '4', 22000 },   { '5', 22000 },   { '6', 18000 },   { '7', 16000 },
	{ '8', 16000 },   { '9', 15000 },  { '/', 60000 },   { '.', 40000 },   { ',', 20000 },   { '(', 8000 },
	{ ')', 8000 },    { '-', 10000 },  { '*', 3000 },    { '=', 2000 },    { ':', 2000 },    { ';', 1000 },
	{ '#', 500 },     { '$', 100 },    { '%', 100 },     { '&', 200 },     { '\'', 300 },    { '+', 1000 },
	{ '<', 300 },     { '>', 300 },    { '?', 50 },      { '@', 50 },      { '[', 500 },     { ']', 500 },
	{ '\\', 800 },    { '^', 100 },    { '`', 10 },      { '|', 200 },     { '~', 20 },      { '!', 100 },
};
// clang-format on

// The decoding table: for every pattern of the next DECODE_BITS bits (first bit lowest), the
// node reached and the bits taken to reach it, which stop at a leaf.
const int DECODE_BITS = 12;
// With 12 bits the table has 4096 entries.
const int DECODE_SIZE = 1 << DECODE_BITS;

// Small enough for the whole table to stay in the first-level cache.
struct huffmanDecode_s {
	// An index in place of a pointer: the 511 nodes fit a short, which keeps an entry at four
	// bytes.
	short node; // index into huffmanNodes
	short length;
};

huffmanDecode_s huffmanDecode[DECODE_SIZE];

// 256 leaves and the 255 inner nodes that join them.
huffmanNode_s huffmanNodes[511];
// Also the sign that the tables are built: Huffman_Init returns at once when it is set.
huffmanNode_s *huffmanTree = nullptr;
huffmanCode_s huffmanCodes[256];
// The first 32 bits of each code, without the bits beyond its length.
unsigned int shortCodeBits[256];
// Length of the longest code, gathered by AssignCodes; Huffman_MaxCodeBytes turns it into the
// worst case for scratch buffers.
int maxHuffmanBits = 0;
// Running sums over all texts packed so far, replaced ones included; they feed the ratio that
// ListHuffmanFrequencies_f prints.
long long totalUncompressedLength = 0;
long long totalCompressedLength = 0;

// Keeps the list in rising order of frequency. A node goes in front of those with the same
// frequency, so the shape of the tree is the same on each run. The link is a pointer to a pointer,
// which lets the head be replaced like an inner element.
void InsertSorted(huffmanNode_s *&list, huffmanNode_s *node) {
	huffmanNode_s **link = &list;
	while (*link && (*link)->frequency < node->frequency) {
		link = &(*link)->next;
	}
	node->next = *link;
	*link = node;
}

// Walks the tree from the root: going to child 0 adds a 0 bit, going to child 1 adds a 1 bit, and
// a leaf stores the path as its code. The code is passed by value, so the bits set for one child
// don't leak into its sibling.
void AssignCodes(const huffmanNode_s *node, huffmanCode_s code) {
	if (node->symbol >= 0) {
		huffmanCodes[node->symbol] = code;
		if (code.numBits > maxHuffmanBits) {
			maxHuffmanBits = code.numBits;
		}
		return;
	}
	for (int bit = 0; bit < 2; bit++) {
		huffmanCode_s child = code;
		if (bit) {
			// Bit 37 of a code, for example, is bit 5 of word 1: 37 >> 5 is 1 and 37 & 31 is 5.
			child.bits[code.numBits >> 5] |= 1u << (code.numBits & 31);
		}
		child.numBits++;
		AssignCodes(node->children[bit], child);
	}
}

} // namespace

// Builds the weights, the tree, the codes and the decoding table once. The pack and unpack
// functions call it themselves, so they work before the manager's Init too. Both directions share
// this one tree; a change of weights is harmless to texts packed later but makes those already in
// memory unreadable.
void Huffman_Init() {
	if (huffmanTree) {
		return;
	}
	// A weight of at least 1 for all 256 values gives each byte a code, so text with unexpected
	// characters still packs.
	for (unsigned int &f : huffmanFrequencies) {
		f = 1;
	}
	for (const auto &w : namedWeights) {
		huffmanFrequencies[w.symbol] = w.weight;
	}
	// Capitals a tenth as often as their small letters.
	for (int c = 'A'; c <= 'Z'; c++) {
		// The added 1 keeps the weight above zero: 'z' weighs 2100, so 'Z' gets 2100 / 10 + 1 =
		// 211.
		huffmanFrequencies[c] = huffmanFrequencies[c - 'A' + 'a'] / 10 + 1;
	}
	int used = 0;
	huffmanNode_s *list = nullptr;
	for (int i = 0; i < 256; i++) {
		huffmanNode_s *leaf = &huffmanNodes[used++];
		*leaf = huffmanNode_s{ i, static_cast<int>(huffmanFrequencies[i]), nullptr, { nullptr, nullptr } };
		InsertSorted(list, leaf);
	}
	// Each round takes the two rarest nodes off the list and puts one back that joins them. From
	// 256 entries, 255 rounds leave one, the root. Rare values are joined early and so end up
	// deepest, with the longest codes.
	for (int i = 0; i < 255; i++) {
		huffmanNode_s *a = list;
		huffmanNode_s *b = a->next;
		list = b->next;
		huffmanNode_s *inner = &huffmanNodes[used++];
		*inner = huffmanNode_s{ -1, a->frequency + b->frequency, nullptr, { a, b } };
		InsertSorted(list, inner);
	}
	huffmanTree = list;
	maxHuffmanBits = 0;
	AssignCodes(huffmanTree, huffmanCode_s{});
	for (int i = 0; i < 256; i++) {
		const int n = huffmanCodes[i].numBits;
		// Shifting a 32-bit value by 32 is undefined, so codes of 32 bits or more take the whole
		// first word. For a code of 5 bits the mask is (1 << 5) - 1 = 31.
		shortCodeBits[i] = n >= 32 ? huffmanCodes[i].bits[0] : huffmanCodes[i].bits[0] & ((1u << n) - 1);
	}
	// Walks the tree for each pattern until a leaf or the table's depth is reached. A 5-bit code
	// leaves 7 bits of the pattern free, so 128 entries lead to the same leaf, all with length 5.
	// Patterns that begin a longer code hold the inner node where the walk must go on.
	for (int pattern = 0; pattern < DECODE_SIZE; pattern++) {
		const huffmanNode_s *node = huffmanTree;
		int length = 0;
		while (node->symbol < 0 && length < DECODE_BITS) {
			node = node->children[(pattern >> length) & 1];
			length++;
		}
		huffmanDecode[pattern] = huffmanDecode_s{ static_cast<short>(node - huffmanNodes), static_cast<short>(length) };
	}
}

int Huffman_MaxCodeBytes() {
	Huffman_Init();
	// Rounded up to whole bytes: a longest code of 25 bits gives 4. Text length times this is
	// enough room for any text.
	return (maxHuffmanBits + 7) / 8;
}

// Bits fill each byte from its lowest bit up.
int HuffmanCompressText(const char *text, int textLength, unsigned char *compressed, int maxCompressedSize) {
	Huffman_Init();
	unsigned long long acc = 0; // pending bits, lowest first; never more than 63
	int accBits = 0;
	int out = 0;
	// Moves the lowest bytes of acc to the output. Four bytes with room left go as one word;
	// otherwise it goes byte by byte, and bytes that don't fit are counted but not stored, which
	// is how the end of the function notices an overflow.
	auto emit = [&](int bytes) {
		if (bytes == 4 && out + 4 <= maxCompressedSize) {
			const unsigned int word = static_cast<unsigned int>(acc); // little-endian: lowest bits first
			memcpy(compressed + out, &word, 4);
			out += 4;
			acc >>= 32;
			return;
		}
		for (int b = 0; b < bytes; b++, acc >>= 8) {
			if (out < maxCompressedSize) {
				compressed[out] = static_cast<unsigned char>(acc);
			}
			out++;
		}
	};
	// At most 31 bits are pending on entry, so 32 more still fit in 64. With 30 pending and a
	// 7-bit code the sum is 37: four bytes go out and 5 bits stay.
	auto put = [&](unsigned int value, int numBits) { // numBits at most 32
		acc |= static_cast<unsigned long long>(value) << accBits;
		accBits += numBits;
		if (accBits >= 32) {
			emit(4);
			accBits -= 32;
		}
	};
	for (int i = 0; i < textLength; i++) {
		// Without the cast, a byte above 127 would give a negative index where char is signed.
		const int symbol = static_cast<unsigned char>(text[i]);
		const int numBits = huffmanCodes[symbol].numBits;
		if (numBits <= 32) {
			put(shortCodeBits[symbol], numBits);
			continue;
		}
		const huffmanCode_s &code = huffmanCodes[symbol];
		// Codes longer than 32 bits go out in words, lowest first: one of 40 bits is put as 32 and
		// then 8.
		int group = 0;
		for (; group < (numBits >> 5); group++) {
			put(code.bits[group], 32);
		}
		if (numBits & 31) {
			put(code.bits[group], numBits & 31);
		}
	}
	// The last bits take a whole byte, with zeros above them: 5 pending bits make one byte, none
	// make no byte.
	emit((accBits + 7) / 8);
	if (out > maxCompressedSize) {
		out = maxCompressedSize;
	}
	totalUncompressedLength += textLength;
	totalCompressedLength += out;
	return out;
}

// Exactly textLength characters, zero bytes included: the length is the record's, not the
// text's. Packed bytes that run out early leave the rest zero. The first DECODE_BITS bits
// of a code are looked up at once; longer codes go on down the tree from where that left.
int HuffmanDecompressText(char *text, int textLength, const unsigned char *compressed, int compressedSize) {
	Huffman_Init();
	unsigned long long buffer = 0; // the next bits, lowest first
	int bufferBits = 0;
	int nextByte = 0;
	long long consumed = 0;
	// Fills the buffer bytewise while a whole byte still fits: at 56 bits one more makes 64, at 57
	// it would lose bits.
	auto refill = [&]() {
		while (bufferBits <= 56 && nextByte < compressedSize) {
			buffer |= static_cast<unsigned long long>(compressed[nextByte++]) << bufferBits;
			bufferBits += 8;
		}
	};
	int i = 0;
	for (; i < textLength; i++) {
		// Topping up when fewer bits are left than one lookup needs means most short codes cost no
		// read of the input.
		if (bufferBits < DECODE_BITS) {
			refill();
		}
		// Past the end the buffer reads as zeros; a code must lie within the bits there are.
		const huffmanDecode_s &entry = huffmanDecode[buffer & (DECODE_SIZE - 1)];
		if (entry.length > bufferBits) {
			break;
		}
		buffer >>= entry.length;
		bufferBits -= entry.length;
		consumed += entry.length;
		// A leaf if the code was at most DECODE_BITS long, otherwise the inner node reached after
		// that many bits.
		const huffmanNode_s *node = &huffmanNodes[entry.node];
		// One bit at a time from here. Running out of input in the middle of a code leaves node on
		// an inner node, which the test after the loop takes as the end of the text.
		while (node->symbol < 0) {
			if (bufferBits == 0) {
				refill();
				if (bufferBits == 0) {
					break;
				}
			}
			node = node->children[buffer & 1];
			buffer >>= 1;
			bufferBits--;
			consumed++;
		}
		if (node->symbol < 0) {
			break;
		}
		text[i] = static_cast<char>(node->symbol);
	}
	// Clears what was not decoded and one byte more, the terminator. The caller's buffer must
	// therefore hold textLength + 1 characters, even for a length of 0.
	memset(text + i, 0, static_cast<size_t>(textLength - i) + 1);
	// The number of packed bytes used, with a partly used last byte counted whole: 17 bits are 3
	// bytes.
	return static_cast<int>((consumed + 7) >> 3);
}

static void ListHuffmanFrequencies_f(const zxCmdArgs &args) {
	Huffman_Init();
	// 1000 characters packed into 600 bytes show as 60. Before anything is packed the ratio is
	// given as 100, which avoids a division by zero.
	const int ratio = totalUncompressedLength ? static_cast<int>(100 * totalCompressedLength / totalUncompressedLength)
											  : 100;
	common->Printf("// compression ratio = %d%%\n", ratio);
	common->Printf("static int huffmanFrequencies[] = {\n");
	for (int i = 0; i < 256; i += 8) {
		const unsigned int *f = &huffmanFrequencies[i];
		common->Printf("\t0x%08x, 0x%08x, 0x%08x, 0x%08x, 0x%08x, 0x%08x, 0x%08x, 0x%08x,\n", f[0], f[1], f[2], f[3],
					   f[4], f[5], f[6], f[7]);
	}
	common->Printf("}\n");
}

// [SECTION] Declaration records

zxDeclLocal::zxDeclLocal() : name("unnamed") {
}

// Frees the packed text alone. The parsed object in self is deleted by the manager's Shutdown.
zxDeclLocal::~zxDeclLocal() {
	FreeText();
}

// A null textSource is the mark for "no text", which sends ParseLocal to the defaults, so pointer
// and lengths are reset together.
void zxDeclLocal::FreeText() {
	delete[] textSource;
	textSource = nullptr;
	textLength = 0;
	compressedLength = 0;
}

// Declarations made up for a name that no file defined share one file object, and its address
// tells them apart.
bool zxDeclLocal::IsImplicit() const {
	return sourceFile == &declManagerLocal.implicitDecls;
}

const char *zxDeclLocal::GetFileName() const {
	return sourceFile ? sourceFile->fileName.c_str() : "*invalid*";
}

// The buffer needs room for textLength + 1 characters, since the unpacking adds a terminator.
void zxDeclLocal::GetText(char *text) const {
	HuffmanDecompressText(text, textLength, textSource, compressedLength);
}

void zxDeclLocal::SetText(const char *text) {
	SetTextLocal(text, static_cast<int>(strlen(text)));
}

void zxDeclLocal::SetTextLocal(const char *text, int length) {
	FreeText();
	// The cached checksum belongs to the old text. It is dropped before the early return, so that
	// clearing the text drops it too.
	checksumValid = false;
	if (length <= 0) {
		return;
	}
	// Sized for the worst case, all characters with the longest code, so the packing can't be cut
	// short. The bytes really used are then copied to a block of their own size.
	std::vector<unsigned char> scratch(static_cast<size_t>(length) * Huffman_MaxCodeBytes());
	compressedLength = HuffmanCompressText(text, length, scratch.data(), static_cast<int>(scratch.size()));
	// At least one byte, so that a record with text has its own block and is told apart from one
	// without.
	textSource = new unsigned char[compressedLength > 0 ? compressedLength : 1];
	memcpy(textSource, scratch.data(), static_cast<size_t>(compressedLength));
	textLength = length;
}

int zxDeclLocal::GetTextChecksum() const {
	// Unpacking and hashing is done on the first request after a change of text; later calls
	// return the stored value.
	if (!checksumValid) {
		std::vector<char> text(static_cast<size_t>(textLength) + 1);
		GetText(text.data());
		checksum = static_cast<int>(MD5_BlockChecksum(text.data(), textLength));
		checksumValid = true;
	}
	return checksum;
}

// Makes the object of the declaration's class on first need, through the allocator registered for
// its type, and links it back to this record. Repeated calls keep the object, so pointers handed
// out stay valid through purges and reloads.
void zxDeclLocal::AllocateSelf() {
	if (!self) {
		self = declManagerLocal.GetDeclType(type)->allocator();
		self->base = this;
	}
}

// Fills the object from the packed text, or from a default if there is none. The object is emptied
// and refilled in place, so holders of a pointer see the new data.
void zxDeclLocal::ParseLocal() {
	AllocateSelf();
	self->FreeData();
	declManagerLocal.MediaPrint("parsing %s %s\n", declManagerLocal.GetDeclNameFromType(type), name.c_str());

	bool generatedDefaultText = false;
	if (!textSource) {
		// The class may supply a text of its own here, which is why textSource is tested again
		// below. Such a text lasts for this parse alone and is freed after it; the next parse asks
		// for it anew.
		generatedDefaultText = self->SetDefaultText();
	}

	// Declarations parsed from inside this parse print one step further in.
	declManagerLocal.indent++;
	if (!textSource) {
		MakeDefault();
	} else {
		// Parsed already, so that a find of this declaration from inside its own parse
		// returns it instead of parsing again.
		declState = DS_PARSED;
		std::vector<char> text(static_cast<size_t>(textLength) + 1);
		GetText(text.data());
		self->Parse(text.data(), textLength);
		if (generatedDefaultText) {
			FreeText();
		}
	}
	declManagerLocal.indent--;
}

// Parses the class's default definition into the object in place of the record's own text, which
// stays packed and untouched. The state is set before the parse, so a find of this same
// declaration from inside it returns the object and does not recurse.
void zxDeclLocal::MakeDefault() {
	declManagerLocal.MediaPrint("DEFAULTED\n");
	declState = DS_DEFAULTED;
	AllocateSelf();
	const char *defaultText = self->DefaultDefinition();
	// A default definition that leads to further missing declarations comes back here through
	// their finds. A chain that passes the limit is taken for an endless one and stops the program
	// before the stack runs out.
	if (++defaultNesting > MAX_DEFAULT_NESTING) {
		defaultNesting = 0;
		common->FatalError("zxDecl::MakeDefault: bad DefaultDefinition(): %s", defaultText);
	}
	self->FreeData();
	self->Parse(defaultText, static_cast<int>(strlen(defaultText)));
	defaultNesting--;
}

// Puts the object back to default data at the start of a level load. Declarations first parsed
// outside a level load are left alone, with their flags.
void zxDeclLocal::Purge() {
	if (parsedOutsideLevelLoad) {
		return;
	}
	referencedThisLevel = false;
	MakeDefault();
	// The object keeps valid default data for pointers held elsewhere; the next find
	// parses the real text again.
	declState = DS_UNPARSED;
}

// For holders of a pointer from before a purge: parses the real text into the same object if that
// has not happened since.
void zxDeclLocal::EnsureNotPurged() {
	if (declState == DS_UNPARSED) {
		ParseLocal();
	}
}

void zxDeclLocal::Reload() {
	// The implicit file is no file: there is nothing to read.
	if (!IsImplicit()) {
		sourceFile->Reload(false);
	}
}

bool zxDeclLocal::Parse(const char *text, const int textLength) {
	zxLexer src;
	Decl_StartBody(src, text, textLength, GetFileName(), GetLineNum());
	// False tells the lexer that the opening brace has been read already; the body is skipped up
	// to its matching brace.
	src.SkipBracedSection(false);
	return true;
}

size_t zxDeclLocal::Size() const {
	return sizeof(zxDecl) + name.Allocated();
}

void zxDeclLocal::List() const {
	common->Printf("%s\n", name.c_str());
}

// Compares length and time stamp with those of the last load, without reading the contents. A file
// that can't be opened counts as changed; one with no recorded size counts as unchanged.
bool zxDeclLocal::SourceFileChanged() const {
	if (sourceFile->fileSize <= 0) {
		return false;
	}
	zxFile *f = fileSystem->OpenFileRead(GetFileName());
	if (!f) {
		return true;
	}
	const int newLength = f->Length();
	const time_t newTimestamp = f->Timestamp();
	fileSystem->CloseFile(f);
	return newLength != sourceFile->fileSize || newTimestamp != sourceFile->timestamp;
}

// Swaps this declaration's stretch of the source file for its current text. It first makes sure
// that the file on disk is still the one that was loaded, because the stored offsets mean nothing
// in another; on a mismatch it warns, returns false and writes nothing.
bool zxDeclLocal::ReplaceSourceFileText() {
	common->Printf("Writing '%s' to '%s'...\n", GetName(), GetFileName());
	if (IsImplicit()) {
		common->Warning("Can't save implicit declaration %s.", GetName());
		return false;
	}
	zxDeclFile *file = sourceFile;
	const int oldFileLength = file->fileSize;
	const int newFileLength = oldFileLength - sourceTextLength + textLength;
	// Holds the old file first and the new one after the edit, so it takes the larger size. In a
	// file of 1000 bytes, a text growing from 100 to 130 gives 1030.
	std::vector<char> buffer(static_cast<size_t>(oldFileLength > newFileLength ? oldFileLength : newFileLength) + 1);

	zxFile *f = fileSystem->OpenFileRead(GetFileName());
	if (oldFileLength != 0) {
		if (!f) {
			common->Warning("Couldn't open %s for reading.", GetFileName());
			return false;
		}
		bool changed = f->Length() != oldFileLength || f->Timestamp() != file->timestamp;
		if (!changed) {
			f->Read(buffer.data(), oldFileLength);
			// Catches an edit that kept both length and time stamp. The hash is compared last,
			// since it needs the whole file read.
			changed = static_cast<int>(MD5_BlockChecksum(buffer.data(), oldFileLength)) != file->checksum;
		}
		fileSystem->CloseFile(f);
		if (changed) {
			common->Warning("The file %s has been modified outside of the engine.", GetFileName());
			return false;
		}
	} else if (f) {
		// A file the manager never read (or read empty) that now holds something would be
		// overwritten by the new text alone.
		const int length = f->Length();
		fileSystem->CloseFile(f);
		if (length > 0) {
			common->Warning("The file %s has been modified outside of the engine.", GetFileName());
			return false;
		}
	}

	// The tail after the old text moves to follow the new one. Records that no longer fit
	// the file would write outside the buffer.
	const int tailStart = sourceTextOffset + sourceTextLength;
	if (sourceTextOffset < 0 || sourceTextLength < 0 || tailStart > oldFileLength) {
		common->Warning("The file %s has been modified outside of the engine.", GetFileName());
		return false;
	}
	// The tail must move before the new text is copied in, or a longer text would overwrite its
	// start. With offset 200, old length 100 and new length 130, the 700 bytes at 300 go to 330;
	// source and target overlap, hence memmove.
	memmove(buffer.data() + sourceTextOffset + textLength, buffer.data() + tailStart,
			static_cast<size_t>(oldFileLength - tailStart));
	// Unpacked into a buffer of its own because GetText writes a terminator, which would destroy
	// the first byte of the tail just moved.
	std::vector<char> text(static_cast<size_t>(textLength) + 1);
	GetText(text.data());
	memcpy(buffer.data() + sourceTextOffset, text.data(), static_cast<size_t>(textLength));

	// Written whole beside the file and put in its place: a failed or cut-short write leaves
	// every other declaration of the file as it was.
	zxFileReplacement replacement(fileSystem, GetFileName(), "fs_devpath");
	if (!replacement.File()) {
		common->Warning("Couldn't open %s for writing.", GetFileName());
		return false;
	}
	replacement.File()->Write(buffer.data(), newFileLength);
	if (!replacement.Commit()) {
		common->Warning("Couldn't write %s.", GetFileName());
		return false;
	}

	// Size, checksum and time stamp now describe the written file, so the next save accepts it and
	// an unforced reload doesn't take it for an outside change.
	file->fileSize = newFileLength;
	file->checksum = static_cast<int>(MD5_BlockChecksum(buffer.data(), newFileLength));
	fileSystem->ReadFile(GetFileName(), nullptr, &file->timestamp);

	const int delta = textLength - sourceTextLength;
	// Declarations further down in the file move with the tail: with the text 30 bytes longer, one
	// that started at 500 now starts at 530.
	for (zxDeclLocal *decl = file->decls; decl; decl = decl->nextInFile) {
		if (decl->sourceTextOffset > sourceTextOffset) {
			decl->sourceTextOffset += delta;
		}
	}
	sourceTextLength = textLength;
	return true;
}

// [SECTION] Declaration files

int zxDeclFile::LoadAndParse() {
	// Cuts the file into declarations without parsing their bodies. Each gets a record with its
	// packed text and its place in the file, and is parsed when first found. The same code serves
	// the first load and reloads, where existing records are matched by name and updated.
	common->DPrintf("...loading '%s'\n", fileName.c_str());
	void *buffer = nullptr;
	int length = fileSystem->ReadFile(fileName.c_str(), &buffer, &timestamp);
	if (length < 0) {
		// Removed since it was listed: its declarations default as if it were empty.
		common->Warning("couldn't load %s", fileName.c_str());
		timestamp = 0;
		length = 0;
		buffer = nullptr;
	}
	const char *text = buffer ? static_cast<const char *>(buffer) : "";

	zxLexer src(DECL_LEXER_FLAGS);
	if (!src.LoadMemory(text, length, fileName.c_str(), 1)) {
		if (buffer) {
			fileSystem->FreeFile(buffer);
		}
		common->Error("Couldn't parse %s", fileName.c_str());
	}

	// The marks serve this pass: a record marked twice is a duplicate within the file, and one
	// still unmarked at the end has left the file.
	for (zxDeclLocal *decl = decls; decl; decl = decl->nextInFile) {
		decl->redefinedInReload = false;
	}
	// Kept for ReplaceSourceFileText, which compares them with the file on disk before it writes.
	checksum = static_cast<int>(MD5_BlockChecksum(text, length));
	fileSize = length;

	zxToken token;
	while (true) {
		// Taken before the first token, so the stretch of text starts right behind the previous
		// declaration and takes in the comments and blank lines in between. A save thus replaces
		// the same stretch that was read.
		const int startMarker = src.GetFileOffset();
		const int sourceLine = src.GetLineNum();

		if (!src.ReadToken(&token)) {
			break;
		}
		declType_t identifiedType = DECL_MAX_TYPES;
		for (int i = 0; i < declManagerLocal.declTypes.Num(); i++) {
			const zxDeclType *t = declManagerLocal.declTypes[i];
			if (t && t->typeName.Icmp(token.c_str()) == 0) {
				identifiedType = t->type;
				break;
			}
		}
		// The word is no type name. With a default type it is the declaration's name: in a folder
		// registered for materials, "walls/brick {" needs no "material" in front. The word goes
		// back to the lexer and is read again as the name.
		if (identifiedType == DECL_MAX_TYPES) {
			if (token == "{") {
				src.Warning("Missing decl name");
				src.SkipBracedSection(false);
				continue;
			}
			if (defaultType == DECL_MAX_TYPES) {
				src.Warning("No type");
				continue;
			}
			src.UnreadToken(&token);
			identifiedType = defaultType;
		}

		if (!src.ReadToken(&token)) {
			src.Warning("Type without definition at end of file");
			break;
		}
		if (token == "{") {
			src.Warning("Missing decl name");
			src.SkipBracedSection(false);
			continue;
		}
		// These blocks get no record. True makes the lexer read the opening brace itself, as the
		// token just read was the name.
		if (identifiedType == DECL_MODELEXPORT) {
			src.SkipBracedSection(true);
			continue;
		}
		const zxStr name = token;

		if (!src.ReadToken(&token)) {
			src.Warning("Type without definition at end of file");
			break;
		}
		if (token != "{") {
			// Reading goes on behind the unexpected token, so one broken entry costs some warnings
			// but doesn't stop the rest of the file.
			src.Warning("Expecting '{' but found '%s'", token.c_str());
			continue;
		}
		src.SkipBracedSection(false);
		// From the mark to just behind the closing brace, with type word and name included.
		const int size = src.GetFileOffset() - startMarker;

		zxDeclLocal *newDecl = declManagerLocal.FindTypeWithoutParsing(identifiedType, name.c_str(), false);
		bool reparse = false;
		if (newDecl) {
			// The first definition wins. A name whose record belongs to another file, or was
			// already met in this pass, keeps its text, and the new one is skipped.
			if (newDecl->sourceFile != this || newDecl->redefinedInReload) {
				if (decl_warn_duplicates.GetBool()) {
					src.Warning("%s '%s' previously defined at %s:%i", declManagerLocal.GetDeclNameFromType(identifiedType),
								name.c_str(), newDecl->GetFileName(), newDecl->GetLineNum());
				}
				continue;
			}
			// Declarations that had been parsed or defaulted are in use, so they are parsed again
			// below; the others wait for their first find.
			reparse = newDecl->declState != DS_UNPARSED;
		} else {
			// The new record starts out under the implicit file; setting sourceFile below brings
			// it over to this one.
			newDecl = declManagerLocal.FindTypeWithoutParsing(identifiedType, name.c_str(), true);
			newDecl->nextInFile = decls;
			decls = newDecl;
		}

		newDecl->redefinedInReload = true;
		newDecl->SetTextLocal(text + startMarker, size);
		newDecl->sourceFile = this;
		newDecl->sourceTextOffset = startMarker;
		newDecl->sourceTextLength = size;
		newDecl->sourceLine = sourceLine;
		newDecl->declState = DS_UNPARSED;
		// Refills the same object, so pointers to it held elsewhere show the edited declaration.
		if (reparse) {
			newDecl->ParseLocal();
		}
	}

	numLines = src.GetLineNum();
	src.FreeSource();
	if (buffer) {
		fileSystem->FreeFile(buffer);
	}

	// Declarations that left the file keep their records and take their defaults.
	for (zxDeclLocal *decl = decls; decl; decl = decl->nextInFile) {
		if (!decl->redefinedInReload) {
			// The defaults go into the object, which others may still point to. Without text, a
			// parse after a later purge leads to the defaults again.
			decl->MakeDefault();
			decl->FreeText();
			// An empty stretch at the end of the file: there is no old text for a save to replace.
			decl->sourceTextOffset = fileSize;
			decl->sourceTextLength = 0;
			decl->sourceLine = numLines;
		}
	}
	return checksum;
}

// Loads the file again when forced, when no time stamp is known, or when the stamp on disk
// differs. The null buffer asks for the stamp without the contents. Records whose text did not
// change are refreshed too, since the whole file is cut again.
void zxDeclFile::Reload(bool force) {
	if (!force && timestamp != 0) {
		time_t testTimeStamp;
		fileSystem->ReadFile(fileName.c_str(), nullptr, &testTimeStamp);
		if (testTimeStamp == timestamp) {
			return;
		}
	}
	LoadAndParse();
}

// [SECTION] Manager

zxDecl *(*declMaterialAllocator)() = zxDeclAllocator<zxDeclTextKeeper>;
// Init hands the current value of both allocators to RegisterDeclType, which stores it, so a
// replacement has to be assigned before Init runs.
zxDecl *(*declSoundAllocator)() = zxDeclAllocator<zxDeclTextKeeper>;

static bool DeclMaterialIsDrawnWithoutRenderer(const zxMaterial *material) {
	return true;
}

// Callers go through the pointer; as long as nothing else is assigned, each material counts as
// drawn.
bool (*declMaterialIsDrawn)(const zxMaterial *material) = DeclMaterialIsDrawnWithoutRenderer;

static void DeclMaterialReloadImagesWithoutRenderer(const zxMaterial *material, bool force) {}

void (*declMaterialReloadImages)(const zxMaterial *material, bool force) = DeclMaterialReloadImagesWithoutRenderer;

// zxMaterial derives from zxDecl alone, so the two share an address; its class is not
// visible from here (see declMaterialAllocator).
static const zxMaterial *MaterialOf(const zxDecl *decl) {
	// The step over void stands in for a normal downcast, which needs the complete class. Null
	// stays null, so a failed find passes through. This holds as long as zxDecl is the first and
	// sole base.
	return static_cast<const zxMaterial *>(static_cast<const void *>(decl));
}

// The same for the sound system's shaders (see declSoundAllocator).
static const zxSoundShader *SoundShaderOf(const zxDecl *decl) {
	return static_cast<const zxSoundShader *>(static_cast<const void *>(decl));
}

// DECL_MAX_TYPES is no real type and means here, as in LoadAndParse, that there is no default
// type.
zxDeclManagerLocal::zxDeclManagerLocal() : implicitDecls("<implicit file>", DECL_MAX_TYPES) {
}

void zxDeclManagerLocal::Init() {
	common->Printf("----- Initializing Decls -----\n");
	Huffman_Init();

	// The types come before the folders, because registering a folder cuts its files at once, and
	// type words not yet registered would be taken for names.
	RegisterDeclType("table", DECL_TABLE, zxDeclAllocator<zxDeclTable>);
	RegisterDeclType("material", DECL_MATERIAL, declMaterialAllocator);
	RegisterDeclType("skin", DECL_SKIN, zxDeclAllocator<zxDeclSkin>);
	RegisterDeclType("sound", DECL_SOUND, declSoundAllocator);
	RegisterDeclType("entityDef", DECL_ENTITYDEF, zxDeclAllocator<zxDeclEntityDef>);
	RegisterDeclType("mapDef", DECL_MAPDEF, zxDeclAllocator<zxDeclEntityDef>);
	RegisterDeclType("fx", DECL_FX, zxDeclAllocator<zxDeclFX>);
	RegisterDeclType("particle", DECL_PARTICLE, zxDeclAllocator<zxDeclParticle>);
	RegisterDeclType("articulatedFigure", DECL_AF, zxDeclAllocator<zxDeclAF>);
	RegisterDeclType("beam", DECL_BEAM, zxDeclAllocator<qvDeclBeam>);

	RegisterDeclFolder("materials", ".mtr", DECL_MATERIAL);
	RegisterDeclFolder("skins", ".skin", DECL_SKIN);
	RegisterDeclFolder("sound", ".sndshd", DECL_SOUND);
	RegisterDeclFolder("beams", ".beam", DECL_BEAM);

	cmdSystem->AddCommand("listDecls", ListDecls_f, CMD_FL_SYSTEM, "lists all decls");
	cmdSystem->AddCommand("reloadDecls", ReloadDecls_f, CMD_FL_SYSTEM, "reloads decls");
	cmdSystem->AddCommand("touch", TouchDecl_f, CMD_FL_SYSTEM, "touches a decl");

	// The list and print commands, in the order of their types.
	struct TypeCommands {
		const char *list;
		const char *listHelp;
		const char *print;
		const char *printHelp;
		cmdFunction_t listFunction;
		cmdFunction_t printFunction;
		argCompletion_t nameCompletion;
	};
	// clang-format off
#define DECL_COMMANDS(type, list, listHelp, print, printHelp)                                                      \
	{ list, listHelp, print, printHelp,                                                                            \
	  [](const zxCmdArgs &args) { declManagerLocal.ListType(args, type); },                                        \
	  [](const zxCmdArgs &args) { declManagerLocal.PrintType(args, type); },                                       \
	  zxCmdSystem::ArgCompletion_Decl<type> }
	// clang-format on
	static const TypeCommands commands[] = {
		DECL_COMMANDS(DECL_TABLE, "listTables", "lists tables", "printTable", "prints a table"),
		DECL_COMMANDS(DECL_MATERIAL, "listMaterials", "lists materials", "printMaterial", "prints a material"),
		DECL_COMMANDS(DECL_SKIN, "listSkins", "lists skins", "printSkin", "prints a skin"),
		DECL_COMMANDS(DECL_SOUND, "listSoundShaders", "lists sound shaders", "printSoundShader",
					  "prints a sound shader"),
		DECL_COMMANDS(DECL_ENTITYDEF, "listEntityDefs", "lists entity defs", "printEntityDef",
					  "prints an entity def"),
		DECL_COMMANDS(DECL_FX, "listFX", "lists FX systems", "printFX", "prints an FX system"),
		DECL_COMMANDS(DECL_PARTICLE, "listParticles", "lists particle systems", "printParticle",
					  "prints a particle system"),
		DECL_COMMANDS(DECL_AF, "listAF", "lists articulated figures", "printAF", "prints an articulated figure"),
		DECL_COMMANDS(DECL_BEAM, "listBeams", "lists ay beam particle", "printBeam", "prints a Beam"),
	};
#undef DECL_COMMANDS
	for (const TypeCommands &c : commands) {
		cmdSystem->AddCommand(c.list, c.listFunction, CMD_FL_SYSTEM, c.listHelp,
							  zxCmdSystem::ArgCompletion_String<listDeclStrings>);
	}
	for (const TypeCommands &c : commands) {
		cmdSystem->AddCommand(c.print, c.printFunction, CMD_FL_SYSTEM, c.printHelp, c.nameCompletion);
	}
	cmdSystem->AddCommand("listHuffmanFrequencies", ListHuffmanFrequencies_f, CMD_FL_SYSTEM,
						  "lists decl text character frequencies");
}

// Deletes the parsed objects before their records and the records before the files they point to.
// The type entries go last, and the level-load state returns to its start values.
void zxDeclManagerLocal::Shutdown() {
	for (int i = 0; i < DECL_MAX_TYPES; i++) {
		for (int j = 0; j < linearLists[i].Num(); j++) {
			zxDeclLocal *decl = linearLists[i][j];
			if (decl->self) {
				// Each record owns its object, but its destructor leaves it alone, so both are
				// deleted here.
				decl->self->FreeData();
				delete decl->self;
			}
			delete decl;
		}
		linearLists[i].Clear();
		hashTables[i].Free();
	}
	loadedFiles.DeleteContents(true);
	declFolders.DeleteContents(true);
	declTypes.DeleteContents(true);
	indent = 0;
	insideLevelLoad = false;
}

void zxDeclManagerLocal::Reload(bool force) {
	for (int i = 0; i < loadedFiles.Num(); i++) {
		loadedFiles[i]->Reload(force);
	}
}

// Returns declarations to the unparsed state, so that the finds of the new level parse what it
// needs and mark it as referenced.
void zxDeclManagerLocal::BeginLevelLoad() {
	// Set before the purges, because default definitions can find other declarations. Those would
	// otherwise be marked as parsed outside a level load and skip later purges.
	insideLevelLoad = true;
	for (int i = 0; i < DECL_MAX_TYPES; i++) {
		// The length is read again on each round, since a purge may add declarations to the list.
		for (int j = 0; j < linearLists[i].Num(); j++) {
			linearLists[i][j]->Purge();
		}
	}
}

void zxDeclManagerLocal::RegisterDeclType(const char *typeName, declType_t type, zxDecl *(*allocator)()) {
	if (type < 0 || type >= DECL_MAX_TYPES) {
		common->Warning("zxDeclManager::RegisterDeclType: bad type %i for '%s'", static_cast<int>(type), typeName);
		return;
	}
	if (type < declTypes.Num() && declTypes[type]) {
		common->Warning("zxDeclManager::RegisterDeclType: type '%s' already exists", typeName);
		return;
	}
	zxDeclType *declType = new zxDeclType{ typeName, type, allocator };
	// The list is indexed by type, so gaps are filled with null: registering type 3 first leaves
	// null at 0 to 2. Loops over declTypes have to test for that.
	while (declTypes.Num() <= type) {
		declTypes.Append(nullptr);
	}
	declTypes[type] = declType;
}

// Names are compared without regard to case. For a file already known, its own default type stays
// and the one passed in is ignored.
zxDeclFile *zxDeclManagerLocal::FindOrAddFile(const char *fileName, declType_t defaultType) {
	for (int i = 0; i < loadedFiles.Num(); i++) {
		if (loadedFiles[i]->fileName.Icmp(fileName) == 0) {
			return loadedFiles[i];
		}
	}
	zxDeclFile *df = new zxDeclFile(fileName, defaultType);
	loadedFiles.Append(df);
	return df;
}

void zxDeclManagerLocal::RegisterDeclFolder(const char *folder, const char *extension, declType_t defaultType) {
	int i = 0;
	for (; i < declFolders.Num(); i++) {
		if (declFolders[i]->folder.Icmp(folder) == 0 && declFolders[i]->extension.Icmp(extension) == 0) {
			break;
		}
	}
	if (i == declFolders.Num()) {
		declFolders.Append(new zxDeclFolder{ folder, extension, defaultType });
	}
	// The folder entry is added once, but the files are listed and loaded on each call, so a
	// repeated call reads them again and updates their records.
	zxFileList *fileList = fileSystem->ListFiles(folder, extension, true);
	for (int j = 0; j < fileList->GetNumFiles(); j++) {
		const zxStr fileName = zxStr(folder) + "/" + fileList->GetFile(j);
		FindOrAddFile(fileName.c_str(), defaultType)->LoadAndParse();
	}
	fileSystem->FreeFileList(fileList);
}

// Hashes the number and text checksum of each declaration, so text and order both count. Implicit
// ones are left out and take no number, as they depend on which names were asked for.
int zxDeclManagerLocal::GetChecksum() const {
	std::vector<unsigned char> pairs;
	int n = 0;
	for (int i = 0; i < DECL_MAX_TYPES; i++) {
		for (int j = 0; j < linearLists[i].Num(); j++) {
			const zxDeclLocal *decl = linearLists[i][j];
			if (decl->sourceFile == &implicitDecls) {
				continue;
			}
			for (unsigned int value : { static_cast<unsigned int>(n), static_cast<unsigned int>(decl->GetTextChecksum()) }) {
				// The bytes go in lowest first by shifting, which gives the same sum whatever the
				// byte order of the machine.
				for (int b = 0; b < 4; b++) {
					pairs.push_back(static_cast<unsigned char>(value >> (8 * b)));
				}
			}
			n++;
		}
	}
	return static_cast<int>(MD5_BlockChecksum(pairs.data(), static_cast<int>(pairs.size())));
}

// An unregistered type ends the program here, before it is used as an index into the per-type
// lists.
void zxDeclManagerLocal::CheckType(int type, const char *function) const {
	if (!GetDeclType(type)) {
		common->FatalError("zxDeclManager::%s: bad type: %i", function, type);
	}
}

const char *zxDeclManagerLocal::GetDeclNameFromType(declType_t type) const {
	CheckType(type, "GetDeclNameFromType");
	return declTypes[type]->typeName.c_str();
}

declType_t zxDeclManagerLocal::GetDeclTypeFromName(const char *typeName) const {
	for (int i = 0; i < declTypes.Num(); i++) {
		if (declTypes[i] && declTypes[i]->typeName.Icmp(typeName) == 0) {
			return declTypes[i]->type;
		}
	}
	// The value for "not found"; callers must compare with it before they use the result as an
	// index.
	return DECL_MAX_TYPES;
}

// Cut at the first dot, not the last: a canonical name then holds no dot, so making it
// canonical again changes nothing, and a name written back (a particle stage's material)
// reads back as the same declaration. Models/Gun.LWO and models\gun are both models/gun.
void zxDeclManagerLocal::MakeNameCanonical(const char *name, char *result, int maxLength) {
	int i = 0;
	// Stops one short of maxLength to leave room for the terminator, so a buffer of 1024 holds at
	// most 1023 characters of the name.
	for (; i < maxLength - 1 && name[i] && name[i] != '.'; i++) {
		char c = name[i];
		if (c == '\\') {
			c = '/';
		} else if (c >= 'A' && c <= 'Z') {
			c = static_cast<char>(c + ('a' - 'A'));
		}
		result[i] = c;
	}
	result[i] = '\0';
}

// The name must be canonical already, as it is stored and hashed as it stands.
zxDeclLocal *zxDeclManagerLocal::NewDecl(declType_t type, const char *canonicalName) {
	zxDeclLocal *decl = new zxDeclLocal;
	decl->name = canonicalName;
	decl->type = type;
	Enter(decl);
	return decl;
}

// FNV-1a over the canonical name: the key of the hash index is a plain sum, which names
// that differ only in the order of their characters share.
static unsigned int NameCheck(const char *canonicalName) {
	unsigned int h = 2166136261u;
	// The unsigned product wraps around at 32 bits by rule of the language, so long names are no
	// problem.
	for (const char *c = canonicalName; *c; c++) {
		h = (h ^ static_cast<unsigned char>(*c)) * 16777619u;
	}
	return h;
}

// Name and type must be set, since they decide the list and the key. The hash table stores the
// position in the list, so a record can't change its place there without its hash entry being
// updated.
void zxDeclManagerLocal::Enter(zxDeclLocal *decl) {
	const declType_t type = decl->type;
	decl->nameHash = zxStr::IHash(decl->name.c_str());
	decl->nameCheck = NameCheck(decl->name.c_str());
	decl->index = linearLists[type].Num();
	linearLists[type].Append(decl);
	hashTables[type].Add(decl->nameHash, decl->index);
}

// Finds a record by name, or with makeDefault adds an empty one under the implicit file. Nothing
// is parsed, no object is made and no reference is marked, so LoadAndParse and the print command
// can use it without side effects on those.
zxDeclLocal *zxDeclManagerLocal::FindTypeWithoutParsing(declType_t type, const char *name, bool makeDefault) {
	CheckType(type, "FindTypeWithoutParsing");
	char canonicalName[1024];
	MakeNameCanonical(name, canonicalName, sizeof(canonicalName));

	const int hash = zxStr::IHash(canonicalName); // the index masks it
	const unsigned int check = NameCheck(canonicalName);
	for (int i = hashTables[type].First(hash); i >= 0; i = hashTables[type].Next(i)) {
		zxDeclLocal *decl = linearLists[type][i];
		// Records with the same key share a chain. The second hash rules out most of them with one
		// integer comparison, and the name decides.
		if (decl->nameCheck == check && decl->name.Icmp(canonicalName) == 0) {
			if (decl_show.GetInteger() > 1) {
				MediaPrint("referencing %s %s\n", declTypes[type]->typeName.c_str(), name);
			}
			return decl;
		}
	}
	if (!makeDefault) {
		return nullptr;
	}
	zxDeclLocal *decl = NewDecl(type, canonicalName);
	decl->sourceFile = &implicitDecls;
	return decl;
}

const zxDecl *zxDeclManagerLocal::FindType(declType_t type, const char *name, bool makeDefault) {
	if (!name || !name[0]) {
		// A missing or empty name is looked up under this fixed one, so such callers share one
		// declaration.
		name = "_emptyName";
	}
	zxDeclLocal *decl = FindTypeWithoutParsing(type, name, makeDefault);
	if (!decl) {
		return nullptr;
	}
	decl->AllocateSelf();
	// Parsing on first use happens here. Later finds skip it until a purge or a reload makes the
	// record unparsed again.
	if (decl->declState == DS_UNPARSED) {
		decl->ParseLocal();
		// Recorded at the time of parsing; a find during a later level doesn't change it. True
		// exempts the declaration from purges.
		decl->parsedOutsideLevelLoad = !insideLevelLoad;
	}
	// WritePrecacheCommands and the listings go by these two flags. A purge clears the first but
	// not the second.
	decl->referencedThisLevel = true;
	decl->everReferenced = true;
	return decl->self;
}

const zxDecl *zxDeclManagerLocal::FindDeclWithoutParsing(declType_t type, const char *name, bool makeDefault) {
	zxDeclLocal *decl = FindTypeWithoutParsing(type, name, false);
	if (!decl) {
		return nullptr;
	}
	// The object of its class, made without parsing, so its name and text can be read.
	decl->AllocateSelf();
	return decl->self;
}

void zxDeclManagerLocal::ReloadFile(const char *filename, bool force) {
	for (int i = 0; i < loadedFiles.Num(); i++) {
		if (loadedFiles[i]->fileName.Icmp(filename) == 0) {
			loadedFiles[i]->Reload(force);
		}
	}
}

int zxDeclManagerLocal::GetNumDecls(declType_t type) {
	CheckType(type, "GetNumDecls");
	return linearLists[type].Num();
}

const zxDecl *zxDeclManagerLocal::DeclByIndex(declType_t type, int index, bool forceParse) {
	CheckType(type, "DeclByIndex");
	if (index < 0 || index >= linearLists[type].Num()) {
		common->Error("zxDeclManager::DeclByIndex: out of range");
	}
	zxDeclLocal *decl = linearLists[type][index];
	decl->AllocateSelf();
	// Unlike FindType, a parse from here marks no reference and leaves parsedOutsideLevelLoad as
	// it was, so going through a list by index doesn't make its entries count as used.
	if (forceParse && decl->declState == DS_UNPARSED) {
		decl->ParseLocal();
	}
	return decl->self;
}

void zxDeclManagerLocal::ListType(const zxCmdArgs &args, declType_t type) {
	bool all = false;
	bool ever = false;
	if (!zxStr::Icmp(args.Argv(1), "all")) {
		all = true;
	}
	if (!zxStr::Icmp(args.Argv(1), "ever")) {
		ever = true;
	}
	common->Printf("--------------------\n");
	int printed = 0;
	const int count = GetNumDecls(type);
	for (int i = 0; i < count; i++) {
		const zxDeclLocal *decl = linearLists[type][i];
		// "all" shows every record, "ever" those that are parsed or defaulted now, and the plain
		// call those of them referenced this level.
		if (!all && decl->declState == DS_UNPARSED) {
			continue;
		}
		if (!all && !ever && !decl->referencedThisLevel) {
			continue;
		}
		// The marks: "!" referenced this level but parsed outside a level load, "*" referenced
		// this level, "." referenced earlier. A "D" behind it means that default data is in use.
		if (decl->referencedThisLevel) {
			common->Printf(decl->parsedOutsideLevelLoad ? "!" : "*");
		} else if (decl->everReferenced) {
			common->Printf(".");
		} else {
			common->Printf(" ");
		}
		common->Printf(decl->declState == DS_DEFAULTED ? "D" : " ");
		common->Printf("%4i: ", decl->index);
		printed++;
		// An unparsed object holds no data of its own text, so the record's name is printed in
		// place of the class's own line.
		if (decl->declState == DS_UNPARSED || !decl->self) {
			common->Printf("%s\n", decl->GetName());
		} else {
			decl->self->List();
		}
	}
	common->Printf("--------------------\n");
	common->Printf("%i of %i %s\n", printed, count, declTypes[type]->typeName.c_str());
}

void zxDeclManagerLocal::PrintType(const zxCmdArgs &args, declType_t type) {
	if (args.Argc() < 2) {
		common->Printf("USAGE: Print<decl type> <decl name> [type specific parms]\n");
		return;
	}
	// Looked up without parsing, so the printed state is the one found and not one caused by the
	// command.
	const zxDeclLocal *decl = FindTypeWithoutParsing(type, args.Argv(1), false);
	if (!decl) {
		common->Printf("%s '%s' not found.\n", declTypes[type]->typeName.c_str(), args.Argv(1));
		return;
	}
	common->Printf("%s %s:\n", declTypes[type]->typeName.c_str(), decl->GetName());
	common->Printf("source: %s:%i\n", decl->GetFileName(), decl->sourceLine);
	common->Printf("----------\n");
	if (decl->textSource) {
		std::vector<char> text(static_cast<size_t>(decl->textLength) + 1);
		decl->GetText(text.data());
		common->Printf("%s\n", text.data());
	} else {
		common->Printf("NO SOURCE\n");
	}
	common->Printf("----------\n");
	switch (decl->declState) {
	case DS_UNPARSED: common->Printf("Unparsed.\n"); break;
	case DS_DEFAULTED: common->Printf("<DEFAULTED>\n"); break;
	case DS_PARSED: common->Printf("Parsed.\n"); break;
	}
	if (decl->referencedThisLevel) {
		common->Printf("Currently referenced this level.\n");
	} else if (decl->everReferenced) {
		common->Printf("Referenced in a previous level.\n");
	} else {
		common->Printf("Never referenced.\n");
	}
	if (decl->self) {
		decl->self->Print();
	}
}

// Adds a declaration with the class's default text to a file, which may be new. The file on disk
// is not written here; ReplaceSourceFileText does that. If the name is taken, the existing object
// is returned and the file name is ignored.
zxDecl *zxDeclManagerLocal::CreateNewDecl(declType_t type, const char *name, const char *_fileName) {
	CheckType(type, "CreateNewDecl");
	char canonicalName[1024];
	MakeNameCanonical(name, canonicalName, sizeof(canonicalName));
	zxStr fileName = _fileName;
	fileName.BackSlashesToSlashes();

	zxDeclLocal *decl = FindTypeWithoutParsing(type, canonicalName, false);
	if (decl) {
		decl->AllocateSelf();
		return decl->self;
	}

	zxDeclFile *sourceFile = FindOrAddFile(fileName.c_str(), type);

	decl = new zxDeclLocal;
	decl->name = canonicalName;
	decl->type = type;
	decl->AllocateSelf();
	// The full form with type word and name, as it would stand in a file. The object has to exist
	// by now, because its class provides the default definition.
	const zxStr header = declTypes[type]->typeName + " " + canonicalName + " " + decl->self->DefaultDefinition();
	decl->SetTextLocal(header.c_str(), header.Length());
	decl->sourceFile = sourceFile;
	// An empty stretch at the end of the file: saving cuts nothing out and appends the text there.
	decl->sourceTextOffset = sourceFile->fileSize;
	decl->sourceTextLength = 0;
	decl->sourceLine = sourceFile->numLines;
	decl->ParseLocal();

	decl->nextInFile = sourceFile->decls;
	sourceFile->decls = decl;
	Enter(decl);
	return decl->self;
}

bool zxDeclManagerLocal::RenameDecl(declType_t type, const char *oldName, const char *newName) {
	char canonicalOld[1024];
	char canonicalNew[1024];
	MakeNameCanonical(oldName, canonicalOld, sizeof(canonicalOld));
	MakeNameCanonical(newName, canonicalNew, sizeof(canonicalNew));
	zxDeclLocal *decl = FindTypeWithoutParsing(type, canonicalOld, false);
	if (!decl) {
		return false;
	}
	// Two declarations of one name would make the later one unreachable.
	const zxDeclLocal *holder = FindTypeWithoutParsing(type, canonicalNew, false);
	// A new name that differs from the old one just in case or extension finds the declaration
	// itself, which is allowed.
	if (holder && holder != decl) {
		return false;
	}
	// The old entry must be removed while nameHash still holds the old key. The position in the
	// list stays the same, so the record is added under the new key with its old index.
	hashTables[type].Remove(decl->nameHash, decl->index);
	decl->name = canonicalNew;
	decl->nameHash = zxStr::IHash(canonicalNew);
	decl->nameCheck = NameCheck(canonicalNew);
	hashTables[type].Add(decl->nameHash, decl->index);
	return true;
}

// Prints progress when decl_show is set, indented by how deep the current parse is nested. Longer
// messages are cut to the buffer.
void zxDeclManagerLocal::MediaPrint(const char *fmt, ...) {
	if (!decl_show.GetInteger()) {
		return;
	}
	for (int i = 0; i < indent; i++) {
		common->Printf("    ");
	}
	char buffer[1024];
	va_list args;
	va_start(args, fmt);
	zxStr::vsnPrintf(buffer, sizeof(buffer), fmt, args);
	va_end(args);
	buffer[sizeof(buffer) - 1] = '\0';
	// Printed through "%s", so a percent sign in a declaration name is not read as a format.
	common->Printf("%s", buffer);
}

// Writes one "touch" command for each declaration referenced this level, to the console and to the
// file. Run later, TouchDecl_f finds each of them by type and name, which parses them ahead of
// use.
void zxDeclManagerLocal::WritePrecacheCommands(zxFile *f) {
	for (int i = 0; i < declTypes.Num(); i++) {
		if (!declTypes[i]) {
			continue;
		}
		for (int j = 0; j < linearLists[i].Num(); j++) {
			const zxDeclLocal *decl = linearLists[i][j];
			if (!decl->referencedThisLevel) {
				continue;
			}
			const zxStr line = zxStr::Format("touch %s %s\n", declTypes[i]->typeName.c_str(), decl->GetName());
			common->Printf("%s", line.c_str());
			f->Printf("%s", line.c_str());
		}
	}
}

const zxMaterial *zxDeclManagerLocal::FindMaterial(const char *name, bool makeDefault) {
	return MaterialOf(FindType(DECL_MATERIAL, name, makeDefault));
}

const zxDeclSkin *zxDeclManagerLocal::FindSkin(const char *name, bool makeDefault) {
	return static_cast<const zxDeclSkin *>(FindType(DECL_SKIN, name, makeDefault));
}

const zxSoundShader *zxDeclManagerLocal::FindSound(const char *name, bool makeDefault) {
	return SoundShaderOf(FindType(DECL_SOUND, name, makeDefault));
}

const zxMaterial *zxDeclManagerLocal::MaterialByIndex(int index, bool forceParse) {
	return MaterialOf(DeclByIndex(DECL_MATERIAL, index, forceParse));
}

const zxDeclSkin *zxDeclManagerLocal::SkinByIndex(int index, bool forceParse) {
	return static_cast<const zxDeclSkin *>(DeclByIndex(DECL_SKIN, index, forceParse));
}

const zxSoundShader *zxDeclManagerLocal::SoundByIndex(int index, bool forceParse) {
	return SoundShaderOf(DeclByIndex(DECL_SOUND, index, forceParse));
}

const qvDeclBeam *zxDeclManagerLocal::FindBeam(const char *name, bool makeDefault) {
	return static_cast<const qvDeclBeam *>(FindType(DECL_BEAM, name, makeDefault));
}

const qvDeclBeam *zxDeclManagerLocal::BeamByIndex(int index, bool forceParse) {
	return static_cast<const qvDeclBeam *>(DeclByIndex(DECL_BEAM, index, forceParse));
}

// [SECTION] Commands

void zxDeclManagerLocal::ListDecls_f(const zxCmdArgs &args) {
	int totalDecls = 0;
	size_t totalStructs = 0;
	for (int i = 0; i < declManagerLocal.declTypes.Num(); i++) {
		if (!declManagerLocal.declTypes[i]) {
			continue;
		}
		const zxList<zxDeclLocal *> &list = declManagerLocal.linearLists[i];
		size_t size = 0;
		for (int j = 0; j < list.Num(); j++) {
			// The record plus its object; records not yet given an object add just their own size.
			size += list[j]->Size() + (list[j]->self ? list[j]->self->Size() : 0);
		}
		totalStructs += size;
		totalDecls += list.Num();
		common->Printf("%4ik %4i %s\n", static_cast<int>(size >> 10), list.Num(),
					   declManagerLocal.declTypes[i]->typeName.c_str());
	}
	long long totalText = 0;
	for (int i = 0; i < declManagerLocal.loadedFiles.Num(); i++) {
		totalText += declManagerLocal.loadedFiles[i]->fileSize;
	}
	common->Printf("%i total decls is %i decl files\n", totalDecls, declManagerLocal.loadedFiles.Num());
	common->Printf("%iKB in text, %iKB in structures\n", static_cast<int>(totalText >> 10),
				   static_cast<int>(totalStructs >> 10));
}

void zxDeclManagerLocal::ReloadDecls_f(const zxCmdArgs &args) {
	bool force = false;
	if (!zxStr::Icmp(args.Argv(1), "all")) {
		force = true;
		common->Printf("reloading all decl files:\n");
	} else {
		common->Printf("reloading changed decl files:\n");
	}
	// Sound is muted for the length of the reload; there may be no sound system, so the pointer is
	// tested each time.
	if (soundSystem) {
		soundSystem->SetMute(true);
	}
	declManagerLocal.Reload(force);
	if (soundSystem) {
		soundSystem->SetMute(false);
	}
}

void zxDeclManagerLocal::TouchDecl_f(const zxCmdArgs &args) {
	if (args.Argc() != 3) {
		common->Printf("usage: touch <type> <name>\n");
		common->Printf("valid types: ");
		for (int i = 0; i < declManagerLocal.declTypes.Num(); i++) {
			if (declManagerLocal.declTypes[i]) {
				common->Printf("%s ", declManagerLocal.declTypes[i]->typeName.c_str());
			}
		}
		common->Printf("\n");
		return;
	}
	const declType_t type = declManagerLocal.GetDeclTypeFromName(args.Argv(1));
	if (type == DECL_MAX_TYPES) {
		common->Printf("unknown decl type '%s'\n", args.Argv(1));
		return;
	}
	// The find itself does the work: it parses the declaration and marks it as referenced. False
	// keeps a mistyped name from adding an implicit declaration.
	if (!declManagerLocal.FindType(type, args.Argv(2), false)) {
		common->Printf("%s '%s' not found\n", declManagerLocal.declTypes[type]->typeName.c_str(), args.Argv(2));
	}
}

/*
 * Turns a list of image files into one RoQ video file and provides the console command that starts
 * the job. EncodeStream reads the parameter file, opens a temporary output, then loads each frame
 * and hands it to the codec, which decides how the cels are coded. The results come back through
 * WriteCodeBook, which stores the frame's codebook, and WriteFrame, which renumbers and writes it
 * followed by the cel codes; WriteFrame relies on that order. CloseRoQFile renames the temporary
 * file to its final name, while the destructor deletes it if the run stopped earlier. theRoQ
 * points at the active encoder for the length of one command.
 */
#include "tools/compilers/roqvq/RoQ.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "framework/Common.h"
#include "framework/File.h"
#include "framework/FileSystem.h"
#include "framework/Session.h"
#include "renderer/Image.h"
#include "tools/compilers/roqvq/Codec.h"
#include "tools/compilers/roqvq/RoQCompiler.h"
#include "tools/compilers/roqvq/RoQParam.h"
#include "zxlib/CmdArgs.h"

roq *theRoQ = nullptr;

// [SECTION] Images

NSBitmapImageRep::NSBitmapImageRep() : width(0), height(0), timestamp(0) {}

NSBitmapImageRep::NSBitmapImageRep(const char *fileName) : width(0), height(0), timestamp(0) {
	byte *pic = nullptr;
	R_LoadImage(fileName, &pic, &width, &height, &timestamp, false);
	if (pic == nullptr || width == 0 || height == 0) {
		if (pic != nullptr) {
			R_StaticFree(pic);
		}
		// Ends the command, not the program: a missing frame is the user's to fix.
		common->Error("roqvq: unable to load image %s\n", fileName);
	}
	// Four bytes per pixel are copied into bmap, so the loader's buffer can be released at once
	// and the object owns its own pixels.
	bmap.assign(pic, pic + static_cast<size_t>(width) * height * 4);
	R_StaticFree(pic);
}

NSBitmapImageRep::NSBitmapImageRep(int wide, int high)
	: bmap(static_cast<size_t>(wide) * high * 4, 0), width(wide), height(high), timestamp(0) {}

// [SECTION] The encoder

// Until a parameter file is read the settings are its defaults.
roq::roq()
	: encoder(nullptr), paramFile(new roqParam), RoQFile(nullptr), image(nullptr), numQuadCels(0), quietMode(false),
	  lastFrame(false), numberOfFrames(0), previousSize(0), dataStuff(false),
	  firstWidth(0), firstHeight(0) {
	memset(codes, 0, sizeof(codes));
}

// A file still open here means the run never reached CloseRoQFile, so the partial temporary file
// is closed and deleted. CloseRoQFile clears RoQFile, which keeps a finished file out of this
// branch.
roq::~roq() {
	if (RoQFile != nullptr) {
		fileSystem->CloseFile(RoQFile);
		RoQFile = nullptr;
		fileSystem->RemoveFile(tempOutfile.c_str());
	}
	delete image;
	delete encoder;
	delete paramFile;
}

// This and the getters below read the current paramFile, which EncodeStream replaces, so their
// answers can change at that call.
bool roq::Scaleable() const {
	return paramFile->IsScaleable();
}

bool roq::ParamNoAlpha() const {
	return paramFile->NoAlpha();
}

bool roq::SearchType() const {
	return paramFile->SearchType();
}

bool roq::HasSound() const {
	return paramFile->HasSound();
}

int roq::FirstFrameSize() const {
	return paramFile->FirstFrameSize();
}

int roq::NormalFrameSize() const {
	return paramFile->NormalFrameSize();
}

void roq::EncodeStream(const char *paramInputFile) {
	delete encoder;
	encoder = new codec;
	delete paramFile;
	paramFile = new roqParam;
	paramFile->InitFromFile(paramInputFile);
	if (paramFile->NumberOfFrames() == 0) {
		// With no frames this leaves before InitRoQFile, so no output file is created.
		return;
	}
	InitRoQFile(paramFile->RoqFilename());
	numberOfFrames = paramFile->NumberOfFrames();
	if (paramFile->NoAlpha()) {
		common->Printf("encodeStream: eluding alpha\n");
	}

	zxStr previous;
	zxStr current = paramFile->GetNextImageFilename();
	zxStr next;
	if (paramFile->MoreFrames()) {
		next = paramFile->GetNextImageFilename();
	}
	LoadAndDisplayImage(current.c_str());
	encoder->SparseEncode();

	// Three names slide along the list so that a repeat can be judged by what follows it. For the
	// names a, a, a, b, frame 1 is coded because the next name is still a, frame 2 is held because
	// b follows, and b is coded as usual.
	for (int frame = 1; frame < numberOfFrames; frame++) {
		previous = current;
		current = next;
		// At the end the last name stays next, so a run that ends the sequence is coded throughout.
		if (paramFile->MoreFrames()) {
			next = paramFile->GetNextImageFilename();
		}
		if (session != nullptr) {
			session->UpdateScreen(true);
		}
		LoadAndDisplayImage(current.c_str());
		// The last repetition of a name that another name follows is held, not coded.
		if (current == previous && !(current == next)) {
			WriteHangFrame();
		} else {
			encoder->SparseEncode();
		}
	}
	CloseRoQFile();
}

void roq::LoadAndDisplayImage(const char *fileName) {
	delete image;
	// Loading the new image can raise an error; without the null the destructor would delete the
	// old image a second time.
	image = nullptr;
	image = new NSBitmapImageRep(fileName);
	// The quantiser keeps the first frame's pictures: a frame of another size would be drawn
	// past them.
	if (firstWidth == 0) {
		// A zero width means no frame has been loaded yet, since the image constructor refuses
		// empty pictures.
		firstWidth = image->pixelsWide();
		firstHeight = image->pixelsHigh();
	} else if (image->pixelsWide() != firstWidth || image->pixelsHigh() != firstHeight) {
		common->Error("roqvq: image %s is %dx%d, the first frame was %dx%d\n", fileName, image->pixelsWide(),
					  image->pixelsHigh(), firstWidth, firstHeight);
	}
	currentFile = fileName;
	common->Printf("loadAndDisplayImage: %s\n", fileName);
	if (!quietMode) {
		common->Printf("loadAndDisplayImage: %dx%d\n", image->pixelsWide(), image->pixelsHigh());
	}
	// Both sides are rounded down to a multiple of 16, and each 16x16 block takes 21 records:
	// itself, four 8x8 cels and sixteen 4x4 cels. A 320x248 frame counts as 320x240, giving 300
	// blocks and 6300 records; its bottom 8 rows get no cel.
	numQuadCels = ((image->pixelsWide() & 0xfff0) * (image->pixelsHigh() & 0xfff0)) / (16 * 16) * 21;
}

// [SECTION] The file

void roq::Write16Word(uint16_t aWord, zxFile *stream) {
	// Low byte first whatever the host's byte order: 0x1234 is written as 34 12.
	const unsigned char bytes[2] = { static_cast<unsigned char>(aWord & 0xff), static_cast<unsigned char>(aWord >> 8) };
	stream->Write(bytes, 2);
}

void roq::Write32Word(unsigned int aWord, zxFile *stream) {
	const unsigned char bytes[4] = { static_cast<unsigned char>(aWord & 0xff), static_cast<unsigned char>(aWord >> 8),
									 static_cast<unsigned char>(aWord >> 16), static_cast<unsigned char>(aWord >> 24) };
	stream->Write(bytes, 4);
}

int roq::SizeFile(zxFile *ftosize) {
	return ftosize->Length();
}

namespace {

// Eight bytes precede each chunk's data. The size counts the data after the header, not the header
// itself.
void WriteChunkHeader(zxFile *file, int id, unsigned int size, int argument) {
	roq::Write16Word(static_cast<uint16_t>(id), file);
	roq::Write32Word(size, file);
	roq::Write16Word(static_cast<uint16_t>(argument), file);
}

// The output lands under the save path; a name that leaves it is refused.
bool SafeOutputName(const char *name) {
	// An empty name is refused too, and so is a colon anywhere, which covers drive prefixes such
	// as "c:". The test for two dots is a plain text search, so "clip..roq" is also turned down.
	return name[0] != '\0' && name[0] != '/' && name[0] != '\\' && strstr(name, "..") == nullptr &&
		   strchr(name, ':') == nullptr;
}

} // namespace

void roq::InitRoQFile(const char *roqFilename) {
	common->Printf("initRoQFile: %s\n", roqFilename);
	if (!SafeOutputName(roqFilename)) {
		common->Error("Unable to open output file %s: the name must be relative and hold no \"..\".\n", roqFilename);
	}
	roqOutfile = roqFilename;
	tempOutfile = roqOutfile + ".temp";
	RoQFile = fileSystem->OpenFileWrite(tempOutfile.c_str(), "fs_savepath");
	if (RoQFile == nullptr) {
		common->Error("Unable to open output file %s.\n", roqFilename);
	}
	WriteChunkHeader(RoQFile, ROQ_FILE, 0xffffffffu, 30);
}

// Needs a loaded image for its size, so the first WriteFrame calls it rather than InitRoQFile. The
// four 16-bit words make up the 8 bytes declared in the header.
void roq::InitRoQPatterns() {
	common->Printf("initRoQPatterns: outputting %d bytes to RoQ_INFO\n", 8);
	WriteChunkHeader(RoQFile, ROQ_INFO, 8, 0);
	Write16Word(static_cast<uint16_t>(image->pixelsWide()), RoQFile);
	Write16Word(static_cast<uint16_t>(image->pixelsHigh()), RoQFile);
	Write16Word(8, RoQFile);
	Write16Word(4, RoQFile);
}

// Keeps a copy for WriteFrame and writes nothing: which entries reach the file is known only once
// the frame's cels are examined.
void roq::WriteCodeBook(const unsigned char *codebook) {
	memcpy(codes, codebook, sizeof(codes));
}

void roq::WriteCodeBookToStream(const unsigned char *codebook, int size, uint16_t cflags) {
	// A later frame whose cels use no codebook entry, being all split, unchanged or motion copies,
	// arrives here with size 0 and gets no codebook chunk.
	if (size == 0) {
		common->Printf("writeCodeBook: false VQ DATA!!!!\n");
		return;
	}
	WriteChunkHeader(RoQFile, ROQ_QUAD_CODEBOOK, static_cast<unsigned int>(size), cflags);
	common->Printf("writeCodeBook: outputting %d bytes to RoQ_QUAD_CODEBOOK\n", size);
	RoQFile->Write(codebook, size);
}

// Works in two passes over the cels: the first finds which codebook entries they use, the second
// writes their codes with the entry numbers of the book just sent. Both passes must skip the same
// cels and treat each status alike, or a code could name an entry that was left out.
void roq::WriteFrame(quadcel *pquad) {
	bool used2[256] = {};
	bool used4[256] = {};
	for (int i = 0; i < numQuadCels; i++) {
		const quadcel &cel = pquad[i];
		if (cel.size == 0 || cel.size == 16) {
			continue;
		}
		if (cel.status == CCC) {
			for (int k = 1; k < 5; k++) {
				used2[cel.patten[k] & 0xff] = true;
			}
		} else if (cel.status == SLD || cel.status == PAT) {
			const int e = cel.patten[0] & 0xff;
			used4[e] = true;
			for (int k = 0; k < 4; k++) {
				// A 4x4 entry is four numbers of 2x2 entries, so those must be kept even when no
				// cel names them directly.
				used2[codes[ROQ_CODEBOOK4_OFFSET + e * 4 + k]] = true;
			}
		}
	}

	// Entry numbers as the codebook chunk written just before the frame has them.
	int number2[256];
	int number4[256];
	for (int e = 0; e < 256; e++) {
		number2[e] = number4[e] = e;
	}
	// The first frame sends the picture information and the whole codebook, so the entry numbers
	// stay as they are.
	if (!dataStuff) {
		dataStuff = true;
		InitRoQPatterns();
		WriteCodeBookToStream(codes, ROQ_CODEBOOK_BYTES, 0);
	} else {
		int count2 = 0;
		int count4 = 0;
		for (int e = 0; e < 256; e++) {
			if (used2[e]) {
				// Used entries are numbered in ascending order without gaps. If only 3 and 9 are
				// used they become 0 and 1, matching the order in which they are copied below.
				number2[e] = count2++;
			}
		}
		for (int e = 0; e < 256; e++) {
			if (used4[e]) {
				number4[e] = count4++;
			}
		}
		common->Printf("writeFrame: really used %d 2x2 cels\n", count2);
		common->Printf("writeFrame: really used %d 4x4 cels\n", count4);
		const int compactSize = count2 * 6 + count4 * 4;
		// The chunk argument has one byte for the 4x4 count, and 256 would carry into the 2x2
		// count: 200 * 256 + 256 reads as 201 and 0. The whole book is sent instead, and the
		// numbers must then go back to the original ones.
		if (count4 == 256 || compactSize == ROQ_CODEBOOK_BYTES) {
			for (int e = 0; e < 256; e++) {
				number2[e] = number4[e] = e;
			}
			WriteCodeBookToStream(codes, ROQ_CODEBOOK_BYTES, 0);
		} else {
			unsigned char compact[ROQ_CODEBOOK_BYTES];
			int at = 0;
			for (int e = 0; e < 256; e++) {
				if (used2[e]) {
					memcpy(compact + at, codes + e * 6, 6);
					at += 6;
				}
			}
			for (int e = 0; e < 256; e++) {
				if (used4[e]) {
					for (int k = 0; k < 4; k++) {
						// The references inside a 4x4 entry are renumbered as well. With 2x2
						// entries 3 and 9 kept, the bytes 9, 9, 3, 3 become 1, 1, 0, 0.
						compact[at++] = static_cast<unsigned char>(number2[codes[ROQ_CODEBOOK4_OFFSET + e * 4 + k]]);
					}
				}
			}
			WriteCodeBookToStream(compact, compactSize, static_cast<uint16_t>(count2 * 256 + count4));
		}
	}

	// Codes gather eight to a flag word, first cel in the top bits; each word comes before
	// the data of its cels.
	std::vector<unsigned char> body;
	std::vector<unsigned char> pending;
	unsigned int flags = 0;
	int inWord = 0;
	const auto flush = [&]() {
		// Moves a partly filled word up so its first cel still sits in the top bits. Codes 3, 2, 0
		// give 0x38, shifted by 10 to 0xE000 and stored as 00 E0.
		flags <<= 2 * (8 - inWord);
		body.push_back(static_cast<unsigned char>(flags & 0xff));
		body.push_back(static_cast<unsigned char>(flags >> 8));
		body.insert(body.end(), pending.begin(), pending.end());
		pending.clear();
		flags = 0;
		inWord = 0;
	};
	for (int i = 0; i < numQuadCels; i++) {
		const quadcel &cel = pquad[i];
		if (cel.size == 0 || cel.size == 16) {
			continue;
		}
		unsigned int code = 0;
		switch (cel.status) {
		case SPLIT:
			code = 3;
			break;
		case FCC: {
			// Each offset must fit in four bits, hence the range -8 to 7. A domain of 0x7E83 means
			// dx -2 and dy 3, which is written as 0x6B.
			const int dx = (cel.domain >> 8) - 128;
			const int dy = (cel.domain & 0xff) - 128;
			if (dx < -8 || dx > 7 || dy < -8 || dy > 7) {
				common->Error("writeFrame: FCC error %d,%d mean %d,%d at %d,%d,%d rmse %f\n", dx, dy, 0, 0, cel.xat,
							  cel.yat, cel.size, cel.rsnr);
			}
			code = 1;
			pending.push_back(static_cast<unsigned char>(((dx + 8) << 4) | (dy + 8)));
			break;
		}
		case CCC:
			// Shares code 3 with SPLIT; the cel's size tells them apart, as SPLIT belongs to 8x8
			// cels and CCC to 4x4 cels.
			code = 3;
			for (int k = 1; k < 5; k++) {
				pending.push_back(static_cast<unsigned char>(number2[cel.patten[k] & 0xff]));
			}
			break;
		case SLD:
		case PAT:
			code = 2;
			pending.push_back(static_cast<unsigned char>(number4[cel.patten[0] & 0xff]));
			break;
		case MOT:
			code = 0;
			break;
		case DEAD:
			common->Error("dead cels in picture\n");
			break;
		default:
			common->Error("writeFrame: an error occurred writing the frame\n");
		}
		flags = (flags << 2) | code;
		if (++inWord == 8) {
			flush();
		}
	}
	// A last word covering no cel closes a frame whose cels fill their words exactly.
	flush();

	// The header states the size ahead of the data, which is why the body is gathered in memory
	// first.
	WriteChunkHeader(RoQFile, ROQ_QUAD_VQ, static_cast<unsigned int>(body.size()), 0);
	common->Printf("writeFrame: outputting %d bytes to RoQ_QUAD_VQ\n", static_cast<int>(body.size()));
	RoQFile->Write(body.data(), static_cast<int>(body.size()));
	previousSize = static_cast<int>(body.size());
}

void roq::WriteHangFrame() {
	common->Printf("*******************************************************************\n");
	WriteChunkHeader(RoQFile, ROQ_QUAD_HANG, 0, 0);
}

void roq::CloseRoQFile() {
	common->Printf("closeRoQFile: closing RoQ file\n");
	fileSystem->CloseFile(RoQFile);
	RoQFile = nullptr;
	// The finished file replaces the name only now, so a failed encode leaves none.
	const zxStr from = fileSystem->RelativePathToOSPath(tempOutfile.c_str(), "fs_savepath");
	const zxStr to = fileSystem->RelativePathToOSPath(roqOutfile.c_str(), "fs_savepath");
	if (rename(from.c_str(), to.c_str()) != 0) {
		// RoQFile is already null, so the destructor will not remove the temporary file; it has to
		// happen here.
		fileSystem->RemoveFile(tempOutfile.c_str());
		common->Error("Unable to write output file %s.\n", roqOutfile.c_str());
	}
}

// [SECTION] The command

void RoQFileEncode_f(const zxCmdArgs &args) {
	// Cleared on the way out, an error included.
	struct EditorCommand {
		EditorCommand() { com_editorCMDActive = true; }
		~EditorCommand() { com_editorCMDActive = false; }
	} active;
	if (args.Argc() != 2) {
		common->Warning("Usage: roq <paramfile>\n");
		return;
	}
	struct Running {
		roq encoder;
		// The member encoder is built before this runs and destroyed after the destructor body, so
		// theRoQ never points at an encoder that is not fully alive.
		Running() { theRoQ = &encoder; }
		~Running() { theRoQ = nullptr; }
	} run;
	const auto start = std::chrono::steady_clock::now();
	run.encoder.EncodeStream(args.Argv(1));
	const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
	common->Printf("total encoding time: %i second\n", static_cast<int>(seconds.count()));
}

namespace {

class zxRoQCompilerLocal : public zxRoQCompiler {
public:
	// The leading :: picks the free function; without it the method would call itself without end.
	void RoQFileEncode_f(const zxCmdArgs &args) override { ::RoQFileEncode_f(args); }
};

zxRoQCompilerLocal roqCompilerLocal;

} // namespace

// Until this is called, roqCompiler does not point at this implementation. The object is static,
// so the pointer stays valid while the program runs.
void RoQ_InstallServices() {
	roqCompiler = &roqCompilerLocal;
}

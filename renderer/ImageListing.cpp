// The image manager's tools for people: "listImages", the memory report and the sum of the
// images in use, "combineCubeImages" (cube strips for video compression), and the build
// list of offline compression commands written out as a batch file.

#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/Common.h"
#include "framework/FileSystem.h"
#include "framework/MemInfo.h"
#include "renderer/Image.h"
#include "renderer/RenderLocal.h"

namespace {

struct imageClassificate_t {
	const char *rootPath;
	const char *desc;
	int type;
	int maxWidth;
	int maxHeight;
};

// In search order: the first root that begins a name classifies it.
const imageClassificate_t IC_Info[] = {
	{ "models/characters", "Characters", IC_NPC, 512, 512 },
	{ "models/weapons", "Weapons", IC_WEAPON, 512, 512 },
	{ "models/monsters", "Monsters", IC_MONSTER, 512, 512 },
	{ "models/mapobjects", "Model Geometry", IC_MODELGEOMETRY, 512, 512 },
	{ "models/items", "Items", IC_ITEMS, 512, 512 },
	{ "models", "Other model textures", IC_MODELSOTHER, 512, 512 },
	{ "guis/assets", "Guis", IC_GUIS, 256, 256 },
	{ "textures", "World Geometry", IC_WORLDGEOMETRY, 256, 256 },
	{ "", "Other", IC_OTHER, 256, 256 },
};
// listImages prints its class totals row by row and matches them by type, so a class without a row
// would vanish from the report.
static_assert(sizeof(IC_Info) / sizeof(IC_Info[0]) == IC_COUNT, "one row per classification");

// The size is taken once from StorageSize when the entry is made, so sorting, running sums and
// class sums work with one value. The image is borrowed from the manager's list.
struct sortedImage_t {
	zxImage *image;
	int size;
};

int ClassifyImage(const char *name) {
	for (const imageClassificate_t &row : IC_Info) {
		// Only the root's length is compared, so order decides: "models/weapons/axe" meets Weapons
		// before the broader "models", and the empty last root accepts whatever is left.
		if (zxStr::Icmpn(name, row.rootPath, static_cast<int>(strlen(row.rootPath))) == 0) {
			return row.type;
		}
	}
	return IC_OTHER;
}

const float MEGABYTE = 1024.0f * 1024.0f;

} // namespace

// Larger first; equal sizes by name.
int R_QsortImageSizes(const void *a, const void *b) {
	const sortedImage_t *ea = static_cast<const sortedImage_t *>(a);
	const sortedImage_t *eb = static_cast<const sortedImage_t *>(b);
	// Compared rather than subtracted, which could overflow. Entries equal in size and name return
	// 0, and qsort leaves their order open.
	if (ea->size > eb->size) {
		return -1;
	}
	if (ea->size < eb->size) {
		return 1;
	}
	return zxStr::Icmp(ea->image->imgName.c_str(), eb->image->imgName.c_str());
}

// [SECTION] Sums and the memory report

int zxImageManager::SumOfUsedImages() {
	int total = 0;
	for (int i = 0; i < images.Num(); i++) {
		// Partial images have records of their own in this list, so they are counted as well when
		// their frameUsed matches the current frame.
		if (images[i]->frameUsed == backEnd.frameCount) {
			total += images[i]->StorageSize();
		}
	}
	return total;
}

void zxImageManager::PrintMemInfo(MemInfo_t *mi) {
	zxFile *f = fileSystem->OpenFileWrite(va("%s_images.txt", mi->filebase.c_str()), "fs_savepath");
	// Returning here leaves imageAssetsTotal as the caller had it.
	if (f == nullptr) {
		return;
	}
	// Sorting indexes leaves the manager's own list in its order, so the report does not disturb
	// it.
	std::vector<int> order(static_cast<size_t>(images.Num()));
	for (int i = 0; i < images.Num(); i++) {
		order[i] = i;
	}
	// Largest first, by exchanges, so that equal sizes keep a fixed order.
	for (int i = 0; i + 1 < images.Num(); i++) {
		for (int j = i + 1; j < images.Num(); j++) {
			// StorageSize is asked anew at each comparison, so the work grows with the square of
			// the image count. Sizes 10, 30, 20 become 30, 10, 20 on the first pass and 30, 20, 10
			// on the second.
			if (images[order[i]]->StorageSize() < images[order[j]]->StorageSize()) {
				std::swap(order[i], order[j]);
			}
		}
	}
	int total = 0;
	for (int i = 0; i < images.Num(); i++) {
		const zxImage *image = images[order[i]];
		const int size = image->StorageSize();
		total += size;
		f->Printf("%s %3i %s\n", zxStr::FormatNumber(size).c_str(), image->refCount, image->imgName.c_str());
	}
	mi->imageAssetsTotal = total;
	f->Printf("\nTotal image bytes allocated: %s\n", zxStr::FormatNumber(total).c_str());
	fileSystem->CloseFile(f);
}

// [SECTION] listImages

void R_ListImages_f(const zxCmdArgs &args) {
	enum { LIST_ALL, UNCOMPRESSED, SORTED, PARTIAL, UNLOADED, CACHED, UNCACHED, TAGGED, DUPLICATED, TOUCHED,
		   CLASSIFY, OVERSIZED };
	static const struct {
		const char *word;
		int option;
	} words[] = {
		{ "uncompressed", UNCOMPRESSED }, { "sorted", SORTED },		{ "partial", PARTIAL },
		{ "unloaded", UNLOADED },		  { "cached", CACHED },		{ "uncached", UNCACHED },
		{ "tagged", TAGGED },			  { "duplicated", DUPLICATED }, { "touched", TOUCHED },
		{ "classify", CLASSIFY },		  { "oversized", OVERSIZED },
	};
	static const char *const header = "       -w-- -h-- filt -fmt-- wrap  size --name-------\n";

	int option = LIST_ALL;
	bool usage = args.Argc() > 2;
	if (args.Argc() == 2) {
		usage = true;
		for (const auto &w : words) {
			if (zxStr::Icmp(args.Argv(1), w.word) == 0) {
				option = w.option;
				usage = false;
				break;
			}
		}
	}
	if (usage) {
		common->Printf("usage: listImages [ sorted | partial | unloaded | cached | uncached | tagged | duplicated | "
					   "touched | classify | showOverSized ]\n");
		return;
	}
	// Classify and oversized need sortedArray filled, so they take the sorted path and print the
	// sorted listing before their own.
	const bool sorted = option == SORTED || option == CLASSIFY || option == OVERSIZED;
	const zxList<zxImage *> &images = globalImages->images;

	common->Printf("\n%s", header);
	std::vector<sortedImage_t> sortedArray;
	int totalSize = 0;
	int count = 0;
	for (int i = 0; i < images.Num(); i++) {
		zxImage *image = images[i];
		bool listed = true;
		switch (option) {
		// A record without an upload still has internalFormat 0 from its constructor and is
		// therefore listed here too.
		case UNCOMPRESSED:
			listed = !((image->internalFormat >= 0x83F0 && image->internalFormat <= 0x83F3) ||
					   image->internalFormat == 0x8E8C || image->internalFormat == 0x80E5);
			break;
		case PARTIAL: listed = image->isPartialImage; break;
		case UNLOADED: listed = image->texnum == zxImage::TEXTURE_NOT_LOADED; break;
		// Cached and uncached look at full images that have a partial companion and differ only in
		// whether the full texture is loaded.
		case CACHED:
			listed = image->partialImage != nullptr && image->texnum != zxImage::TEXTURE_NOT_LOADED;
			break;
		case UNCACHED:
			listed = image->partialImage != nullptr && image->texnum == zxImage::TEXTURE_NOT_LOADED;
			break;
		case TAGGED: listed = image->classification == 1; break;
		case DUPLICATED:
			// Looks ahead from i alone, so the last image of a name is not listed: three of one
			// name give two lines. A partial image shares its full image's name and comes later in
			// the list, which makes the full one count as a duplicate.
			listed = false;
			for (int j = i + 1; j < images.Num(); j++) {
				if (image->imgName.Icmp(images[j]->imgName.c_str()) == 0) {
					listed = true;
					break;
				}
			}
			break;
		case TOUCHED:
			// Clearing the counter while listing makes the next "touched" listing start from here.
			listed = image->bindCount != 0;
			image->bindCount = 0;
			break;
		default: break;
		}
		if (!listed) {
			continue;
		}
		const int size = image->StorageSize();
		if (sorted) {
			sortedArray.push_back(sortedImage_t{ image, size });
		} else {
			common->Printf("%4i:", i);
			image->Print();
		}
		totalSize += size;
		count++;
	}

	if (sorted) {
		// An empty vector may hand out a null pointer, which qsort is not promised to accept.
		if (!sortedArray.empty()) {
			qsort(sortedArray.data(), sortedArray.size(), sizeof(sortedImage_t), R_QsortImageSizes);
		}
		int partialSize = 0;
		for (size_t i = 0; i < sortedArray.size(); i++) {
			common->Printf("%4i:", static_cast<int>(i));
			sortedArray[i].image->Print();
			partialSize += sortedArray[i].size;
			// Ten images of one megabyte out of forty print "10.0 of 40.0 megs" after the tenth
			// line; a last group under ten gets no such line.
			if ((i + 1) % 10 == 0) {
				common->Printf("-------- %5.1f of %5.1f megs --------\n", partialSize / MEGABYTE,
							   totalSize / MEGABYTE);
			}
		}
	}

	common->Printf("%s", header);
	common->Printf(" %i images (%i total)\n", count, images.Num());
	common->Printf(" %5.1f total megabytes of images\n\n\n", totalSize / MEGABYTE);

	if (option == CLASSIFY || option == OVERSIZED) {
		// Classified once up front, because the loop below passes over the images again for each
		// row.
		std::vector<int> classOf(sortedArray.size());
		for (size_t i = 0; i < sortedArray.size(); i++) {
			classOf[i] = ClassifyImage(sortedArray[i].image->imgName.c_str());
		}
		for (const imageClassificate_t &row : IC_Info) {
			int classCount = 0;
			int classSize = 0;
			for (size_t i = 0; i < sortedArray.size(); i++) {
				if (classOf[i] == row.type) {
					classCount++;
					classSize += sortedArray[i].size;
				}
			}
			common->Printf(" Classification %s contains %i images using %5.1f megabytes\n", row.desc, classCount,
						   classSize / MEGABYTE);
			if (option != OVERSIZED) {
				continue;
			}
			common->Printf("  The following images may be oversized\n");
			for (size_t i = 0; i < sortedArray.size(); i++) {
				const zxImage *image = sortedArray[i].image;
				// Against limits of 512, an image of 1024 x 1024 is reported but one of 1024 x 512
				// is not.
				if (classOf[i] == row.type && image->uploadWidth > row.maxWidth &&
					image->uploadHeight > row.maxHeight) {
					common->Printf("    ");
					image->Print();
					common->Printf("\n");
				}
			}
		}
	}
}

// [SECTION] combineCubeImages

void R_CombineCubeImages_f(const zxCmdArgs &args) {
	if (args.Argc() != 2) {
		common->Printf("usage: combineCubeImages <baseName>\n");
		common->Printf(" combines basename[1-6][0001-9999].tga to basenameCM[0001-9999].tga\n");
		common->Printf(" 1: forward 2:right 3:back 4:left 5:up 6:down\n");
		return;
	}
	zxStr baseName = args.Argv(1);
	// Must be switched off again at the end, so the frame loop leaves by break and not by return.
	common->SetRefreshOnPrint(true);

	// Maps the order of the strip to the digits in the file names: for base "sky" and frame 1 the
	// second side is sky30001.tga.
	static const int sideDigits[6] = { 1, 3, 4, 2, 5, 6 };
	for (int frameNum = 1; frameNum < 10000; frameNum++) {
		// Null entries tell the cleanup below which sides were loaded when a frame is given up
		// halfway.
		byte *pics[6] = {};
		int width = 0;
		int height = 0;
		bool complete = true;
		for (int side = 0; side < 6; side++) {
			const zxStr name = va("%s%i%04i.tga", baseName.c_str(), sideDigits[side], frameNum);
			common->Printf("reading %s\n", name.c_str());
			int w = 0;
			int h = 0;
			R_LoadImage(name.c_str(), &pics[side], &w, &h, nullptr, true);
			if (pics[side] == nullptr) {
				common->Printf("not found.\n");
				complete = false;
				break;
			}
			// Every side is copied with one size: unequal or oblong sides would be read
			// past their ends (and the rotations need square ones).
			if (w != h || (side > 0 && (w != width || h != height))) {
				common->Printf("%s: sides must be square and of one size (%ix%i, the first %ix%i)\n", name.c_str(),
							   w, h, width, height);
				complete = false;
				break;
			}
			width = w;
			height = h;
			switch (side) {
			case 0: R_RotatePic(pics[side], width); break;
			case 1:
				R_RotatePic(pics[side], width);
				R_HorizontalFlip(pics[side], width, height);
				R_VerticalFlip(pics[side], width, height);
				break;
			case 2: R_VerticalFlip(pics[side], width, height); break;
			case 3: R_HorizontalFlip(pics[side], width, height); break;
			case 4: R_RotatePic(pics[side], width); break;
			case 5: R_RotatePic(pics[side], width); break;
			}
		}
		if (!complete) {
			for (byte *pic : pics) {
				if (pic != nullptr) {
					R_StaticFree(pic);
				}
			}
			// The first incomplete frame ends the command; strips already written stay.
			break;
		}
		// Four bytes per texel, with the sides one after the other: sides of 256 x 256 take 262144
		// bytes each and make a picture of 256 x 1536.
		const int sideBytes = width * height * 4;
		byte *combined = static_cast<byte *>(R_StaticAlloc(sideBytes * 6));
		for (int side = 0; side < 6; side++) {
			memcpy(combined + side * sideBytes, pics[side], static_cast<size_t>(sideBytes));
			R_StaticFree(pics[side]);
		}
		const zxStr outName = va("%sCM%04i.tga", baseName.c_str(), frameNum);
		common->Printf("writing %s\n", outName.c_str());
		R_WriteTGA(outName.c_str(), combined, width, height * 6, false, "fs_savepath");
		R_StaticFree(combined);
	}
	common->SetRefreshOnPrint(false);
}

// [SECTION] The build list

void zxImageManager::StartBuild() {
	// ddsHash holds indexes into ddsList, so the two have to be emptied together.
	ddsList.Clear();
	ddsHash.Free();
}

void zxImageManager::AddDDSCommand(const char *cmd) {
	if (cmd == nullptr || cmd[0] == '\0') {
		return;
	}
	// A control character from an image name would break the batch file's line; only the
	// line's own end stays.
	zxStr line = cmd;
	for (int i = 0; i < line.Length(); i++) {
		const unsigned char c = static_cast<unsigned char>(line[i]);
		if ((c < 0x20 || c == 0x7F) && !(c == '\n' && i == line.Length() - 1)) {
			line[i] = '_';
		}
	}
	// Hashed after the cleaning, from the very text that is stored, so a repeated command finds
	// its earlier entry.
	const int key = ddsHash.GenerateKey(line.c_str(), false);
	for (int i = ddsHash.First(key); i != -1; i = ddsHash.Next(i)) {
		if (ddsList[i].Icmp(line.c_str()) == 0) {
			return;
		}
	}
	ddsHash.Add(key, ddsList.Append(line));
}

void zxImageManager::FinishBuild(bool removeDups) {
	// With removeDups the commands gathered in memory are dropped and the batch file written
	// earlier is read instead; without it the gathered list is written as it stands.
	if (removeDups) {
		ddsList.Clear();
		char *buffer = nullptr;
		fileSystem->ReadFile("makedds.bat", reinterpret_cast<void **>(&buffer));
		if (buffer != nullptr) {
			zxStr rest = buffer;
			for (;;) {
				const int newline = rest.Find('\n');
				if (newline <= 0) {
					break; // no line feed, or an empty first line: the rest is dropped
				}
				// The line keeps its line feed, which the writer below does not add. With two
				// lines "ab" and "cd", newline is 2, line takes 3 characters and rest keeps the
				// other 3.
				const zxStr line = rest.Left(newline + 1);
				rest = rest.Right(rest.Length() - newline - 1);
				bool listed = false;
				for (int i = 0; i < ddsList.Num(); i++) {
					if (ddsList[i].Cmp(line.c_str()) == 0) {
						listed = true;
						break;
					}
				}
				if (!listed) {
					ddsList.Append(line);
				}
			}
			fileSystem->FreeFile(buffer);
		}
	}
	// The filtered list gets another name, so it does not replace the file it was read from.
	zxFile *batchFile = fileSystem->OpenFileWrite(removeDups ? "makedds2.bat" : "makedds.bat", "fs_savepath");
	if (batchFile != nullptr) {
		const int n = ddsList.Num();
		for (int i = 0; i < n; i++) {
			batchFile->WriteFloatString("%s", ddsList[i].c_str());
			batchFile->WriteFloatString("@echo Finished compressing %d of %d.  %.1f percent done.\n", i + 1, n,
										(static_cast<float>(i + 1) / static_cast<float>(n)) * 100.f);
		}
		fileSystem->CloseFile(batchFile);
	}
	// Emptied even when the file could not be opened, so those commands are not written by a later
	// call.
	ddsList.Clear();
	ddsHash.Free();
}

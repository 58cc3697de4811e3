// Background loads of large precompressed images over the counting OpenGL layer: the
// partial version stands in until the first bind starts the read, at most 8 reads are
// outstanding, a completed read is uploaded, the least recently bound full-size images are
// purged to stay within image_cacheMegs, and a load that cannot start or upload is dropped.
// The file system's reader is a queue the test serves.

#include <vector>

#include "renderer/Image.h"
#include "renderer/ImageDDS.h"
#include "tests/renderer/ImageTestSupport.h"
#include "tests/renderer/ImageUploadSupport.h"
#include "tests/support/CountingQgl.h"

namespace {

// Reads are kept until Serve, as if the reader thread were busy.
class zxQueueFileSystem : public zxTestFileSystem {
public:
	// Borrowed pointers to the load records inside the images. An entry must be removed before its
	// image's buffer or file is released, or Serve would use them afterwards.
	std::vector<backgroundDownload_t *> queued;
	void BackgroundDownload(backgroundDownload_t *bgl) override { queued.push_back(bgl); }
	// Does the reader's part alone: seek, read, then set completed. The flag comes last because it
	// tells the image manager that the buffer is filled. The upload waits for
	// CompleteBackgroundImageLoads.
	void Serve() {
		for (backgroundDownload_t *r : queued) {
			r->f->Seek(r->file.position, FS_SEEK_SET);
			r->f->Read(r->file.buffer, r->file.length);
			r->completed = true;
		}
		queued.clear();
	}
};

class BackgroundImageTest : public ::testing::Test {
protected:
	void SetUp() override {
		saved = fileSystem;
		fileSystem = &fs;
		TestCommon().Reset();
		// The image manager outlives each test, so its lists and counter are emptied before and
		// after.
		ResetManagerLists();
		cvars.Set("image_useCache", "1");
		cvars.Set("image_cacheMinK", "1");
		cvars.Set("image_cacheMegs", "20");
		cvars.Set("image_preload", "1");
		cvars.Set("image_usePrecompressedTextures", "1");
		cvars.Set("image_showBackgroundLoads", "1");
		// A new number gives each test new image names. With an old name ImageFromFile could hand
		// back an image from an earlier test, in whatever state that left it.
		serial++;
	}
	void TearDown() override {
		// The images stay with the manager after the test, so their textures are purged while this
		// test's driver still exists. A read that was never completed still holds its file and
		// buffer, which are released here and their pointers cleared.
		for (zxImage *image : made) {
			image->PurgeImage();
			if (image->partialImage != nullptr) {
				image->partialImage->PurgeImage();
			}
			if (image->bgl.f != nullptr) {
				fs.CloseFile(image->bgl.f);
				image->bgl.f = nullptr;
			}
			R_StaticFree(image->bgl.file.buffer);
			image->bgl.file.buffer = nullptr;
		}
		ResetManagerLists();
		cvars.Restore();
		EXPECT_EQ(fs.openFiles, 0) << "a background load kept its file open";
		// Put back last, since the files above were opened through fs and have to be closed and
		// counted there.
		fileSystem = saved;
	}
	void ResetManagerLists() {
		zxImage &sentinel = globalImages->cacheLRU;
		// The list is a ring through the sentinel. The null check covers a sentinel that isn't
		// linked yet, and next is read before the image's links are cleared.
		for (zxImage *i = sentinel.cacheUsageNext; i != nullptr && i != &sentinel;) {
			zxImage *next = i->cacheUsageNext;
			i->cacheUsageNext = i->cacheUsagePrev = nullptr;
			i = next;
		}
		// A sentinel that points to itself both ways is the empty list.
		sentinel.cacheUsageNext = sentinel.cacheUsagePrev = &sentinel;
		globalImages->backgroundImageLoads = nullptr;
		globalImages->numActiveBackgroundImageLoads = 0;
	}

	// A cached image over a 64 x 64 DXT1 file of 7 levels (2872 bytes).
	zxImage *Cached(const std::string &base) {
		const std::string name = "textures/bg" + std::to_string(serial) + "_" + base;
		// DXT1 takes 8 bytes for each 4 x 4 block, and at least one block a level: 2048 + 512 +
		// 128 + 32 + 8 + 8 + 8 = 2744, and the 128 bytes of magic and header make 2872.
		ddsSpec_t s;
		s.width = s.height = 64;
		s.flags |= DDSF_MIPMAPCOUNT;
		s.mipCount = 7;
		s.levels = 7;
		fs.AddFile("dds/" + name + ".dds", MakeDDS(s), 100);
		zxImage *image = globalImages->ImageFromFile(name.c_str(), TF_DEFAULT, true, TR_REPEAT, TD_DEFAULT);
		made.push_back(image);
		return image;
	}
	// The texture name the last glBindTexture bound.
	int64_t LastBound() {
		const std::vector<qglCall_t> binds = qgl.Calls("glBindTexture");
		// Gives -1 when nothing was bound, which no texture name of glBindTexture can equal.
		return binds.empty() ? -1 : binds.back().Int(1);
	}
	bool InCache(const zxImage *image) {
		const zxImage &sentinel = globalImages->cacheLRU;
		// Ends on coming back to the sentinel, so the ring has to be intact.
		for (const zxImage *i = sentinel.cacheUsageNext; i != &sentinel; i = i->cacheUsageNext) {
			if (i == image) {
				return true;
			}
		}
		return false;
	}
	void Complete() {
		fs.Serve();
		globalImages->CompleteBackgroundImageLoads();
	}

	zxQueueFileSystem fs;
	zxFileSystem *saved = nullptr;
	zxFakeDriver driver;
	// Refers into driver, which therefore has to be declared before it.
	zxCountingQgl &qgl = driver.qgl;
	zxCVarScope cvars;
	std::vector<zxImage *> made;
	static int serial;
};

int BackgroundImageTest::serial = 0;

TEST_F(BackgroundImageTest, FirstBindStartsTheReadAndCompletionUploads) {
	zxImage *image = Cached("a");
	ASSERT_NE(image->partialImage, nullptr);
	ASSERT_NE(image->partialImage->texnum, zxImage::TEXTURE_NOT_LOADED);
	EXPECT_EQ(image->texnum, zxImage::TEXTURE_NOT_LOADED);
	EXPECT_TRUE(image->precompressedFile);
	EXPECT_TRUE(fs.queued.empty());

	// Forgets which textures are bound, so the Bind below has to issue a glBindTexture that
	// LastBound can find.
	ResetTextureUnits();
	qgl.Clear();
	image->Bind();
	EXPECT_EQ(LastBound(), image->partialImage->texnum);
	ASSERT_EQ(fs.queued.size(), 1u);
	EXPECT_EQ(fs.queued[0]->opcode, DLTYPE_FILE);
	EXPECT_EQ(fs.queued[0]->file.length, 2872);
	EXPECT_TRUE(image->backgroundLoadInProgress);
	EXPECT_EQ(globalImages->numActiveBackgroundImageLoads, 1);
	EXPECT_TRUE(InCache(image));

	// Nothing is uploaded before the read completes.
	globalImages->CompleteBackgroundImageLoads();
	EXPECT_EQ(image->texnum, zxImage::TEXTURE_NOT_LOADED);
	EXPECT_EQ(globalImages->numActiveBackgroundImageLoads, 1);
	EXPECT_NE(TestCommon().printed.find("background Loads: 1\n"), std::string::npos);

	qgl.Clear();
	Complete();
	EXPECT_EQ(globalImages->numActiveBackgroundImageLoads, 0);
	EXPECT_EQ(globalImages->backgroundImageLoads, nullptr);
	ASSERT_NE(image->texnum, zxImage::TEXTURE_NOT_LOADED);
	// One upload for each of the 7 mip levels.
	EXPECT_EQ(qgl.Count("glCompressedTexImage2DARB"), 7);
	EXPECT_EQ(image->bgl.f, nullptr);
	EXPECT_NE(TestCommon().printed.find("R_CompleteBackgroundImageLoad: " + std::string(image->imgName.c_str())),
			  std::string::npos);
	image->Bind();
	EXPECT_EQ(LastBound(), image->texnum);
}

TEST_F(BackgroundImageTest, AtMostEightReadsAreOutstanding) {
	std::vector<zxImage *> images;
	for (int i = 0; i < 9; i++) {
		images.push_back(Cached(std::to_string(i)));
	}
	for (zxImage *image : images) {
		image->Bind();
	}
	EXPECT_EQ(fs.queued.size(), 8u);
	// The refused image is not marked as in progress, so a later bind can still start its read
	// once a place is free.
	EXPECT_FALSE(images[8]->backgroundLoadInProgress);
	// Repeated binds while the 8 places are taken must neither queue a read nor raise the counter.
	for (int i = 0; i < 9; i++) {
		images[8]->Bind();
	}
	EXPECT_EQ(fs.queued.size(), 8u);
	EXPECT_EQ(globalImages->numActiveBackgroundImageLoads, 8);
	Complete();
	images[8]->Bind();
	EXPECT_EQ(fs.queued.size(), 1u);
	Complete();
	for (zxImage *image : images) {
		EXPECT_NE(image->texnum, zxImage::TEXTURE_NOT_LOADED) << image->imgName.c_str();
	}
}

TEST_F(BackgroundImageTest, CacheMegsPurgesTheLeastRecentlyBound) {
	// Room for one 64 x 64 DXT1 texture (2730 bytes) and a half.
	cvars.Set("image_cacheMegs", "0.004");
	zxImage *a = Cached("a");
	zxImage *b = Cached("b");
	zxImage *c = Cached("c");
	a->Bind();
	Complete();
	b->Bind();
	Complete();
	ASSERT_NE(a->texnum, zxImage::TEXTURE_NOT_LOADED);
	ASSERT_NE(b->texnum, zxImage::TEXTURE_NOT_LOADED);
	EXPECT_EQ(a->StorageSize(), 2730);
	// The limit is 0.004 * 1048576, about 4194 bytes. One loaded texture of 2730 fits when b is
	// bound, but a and b together take 5460 when c is bound. Purging a, the one bound longest ago,
	// brings that back under the limit, so b stays.
	c->Bind();
	EXPECT_EQ(a->texnum, zxImage::TEXTURE_NOT_LOADED);
	EXPECT_FALSE(InCache(a));
	EXPECT_EQ(a->cacheUsageNext, nullptr);
	EXPECT_NE(b->texnum, zxImage::TEXTURE_NOT_LOADED);
	EXPECT_NE(TestCommon().printed.find("purging " + std::string(a->imgName.c_str()) + "\n"), std::string::npos);
	// The purged image is back on its partial version and reads nothing again.
	fs.queued.clear();
	// Drops c's unfinished read by hand. The queue and the manager's list let go of it first, and
	// then its buffer and file are released.
	globalImages->backgroundImageLoads = nullptr;
	globalImages->numActiveBackgroundImageLoads = 0;
	R_StaticFree(c->bgl.file.buffer);
	c->bgl.file.buffer = nullptr;
	fs.CloseFile(c->bgl.f);
	c->bgl.f = nullptr;
	qgl.Clear();
	ResetTextureUnits();
	a->Bind();
	EXPECT_EQ(LastBound(), a->partialImage->texnum);
	EXPECT_TRUE(fs.queued.empty());
}

TEST_F(BackgroundImageTest, NoCacheRoomEmptiesTheListAndStops) {
	for (const char *megs : { "0", "-5" }) {
		cvars.Set("image_cacheMegs", megs);
		// The limit is part of the name, so the second pass gets images of its own.
		zxImage *a = Cached(std::string("a") + megs);
		zxImage *b = Cached(std::string("b") + megs);
		a->Bind();
		Complete();
		b->Bind();
		EXPECT_EQ(a->texnum, zxImage::TEXTURE_NOT_LOADED) << megs;
		EXPECT_FALSE(InCache(a)) << megs;
		// At 0 a total of 0 bytes still fits, so the ring need not be empty. Below zero even that
		// is too much.
		if (megs[0] == '-') {
			// Below zero nothing ever fits: the purge runs out of images and stops.
			EXPECT_EQ(globalImages->cacheLRU.cacheUsageNext, &globalImages->cacheLRU);
			EXPECT_EQ(globalImages->cacheLRU.cacheUsagePrev, &globalImages->cacheLRU);
		}
		// The purge doesn't cancel b's read, which is still uploaded when it completes.
		Complete();
		EXPECT_NE(b->texnum, zxImage::TEXTURE_NOT_LOADED) << megs;
	}
}

TEST_F(BackgroundImageTest, LoadsThatCannotStartAreDropped) {
	struct failCase_t {
		const char *what, *warning;
		std::function<void(zxImage *)> arrange;
	};
	const failCase_t cases[] = {
		{ "not precompressed", "wasn't a precompressed file", [](zxImage *i) { i->precompressedFile = false; } },
		{ "cannot be opened", "Couldn't load", [this](zxImage *) { fs.opensLeft = 0; } },
		{ "too short", "had a bad file length",
		  [this](zxImage *i) { fs.AddFile(("dds/" + std::string(i->imgName.c_str()) + ".dds").c_str(), std::string(127, 'x'), 100); } },
	};
	int n = 0;
	for (const failCase_t &c : cases) {
		zxImage *image = Cached("fail" + std::to_string(n++));
		ASSERT_NE(image->partialImage, nullptr) << c.what;
		// The fault is arranged after the image and its partial version exist, so it is met by the
		// bind and not by the creation. The 127 bytes of the last case are one short of a DDS
		// magic and header.
		c.arrange(image);
		TestCommon().Reset();
		image->Bind();
		// Lifts the limit on opens again, so that it doesn't carry over to the second bind or the
		// next case.
		fs.opensLeft = -1;
		ASSERT_EQ(TestCommon().warnings.size(), 1u) << c.what;
		EXPECT_NE(TestCommon().warnings[0].find(c.warning), std::string::npos) << c.what;
		EXPECT_TRUE(fs.queued.empty()) << c.what;
		EXPECT_EQ(globalImages->backgroundImageLoads, nullptr) << c.what;
		EXPECT_EQ(globalImages->numActiveBackgroundImageLoads, 0) << c.what;
		EXPECT_EQ(fs.openFiles, 0) << c.what;
		// The flag stays set although no read is outstanding, and this is what keeps later binds
		// from trying, and warning, again.
		EXPECT_TRUE(image->backgroundLoadInProgress) << c.what;
		// No retry on later binds.
		image->Bind();
		EXPECT_EQ(TestCommon().warnings.size(), 1u) << c.what;
		EXPECT_EQ(image->texnum, zxImage::TEXTURE_NOT_LOADED) << c.what;
	}
}

TEST_F(BackgroundImageTest, AFailedUploadStaysOnThePartialVersion) {
	zxImage *image = Cached("bad");
	image->Bind();
	ASSERT_EQ(fs.queued.size(), 1u);
	fs.Serve();
	// Spoils the first byte of the DDS magic after the read and before the upload, so the read
	// succeeds and the upload is what fails.
	static_cast<byte *>(image->bgl.file.buffer)[0] = 'X';
	qgl.Clear();
	globalImages->CompleteBackgroundImageLoads();
	EXPECT_EQ(image->texnum, zxImage::TEXTURE_NOT_LOADED);
	// A failed upload still ends the load: its place among the 8 is given back and the buffer is
	// freed.
	EXPECT_EQ(globalImages->numActiveBackgroundImageLoads, 0);
	EXPECT_EQ(image->bgl.file.buffer, nullptr);
	EXPECT_FALSE(TestCommon().warnings.empty());
	ResetTextureUnits();
	qgl.Clear();
	image->Bind();
	EXPECT_EQ(LastBound(), image->partialImage->texnum);
	EXPECT_TRUE(fs.queued.empty());
}

} // namespace

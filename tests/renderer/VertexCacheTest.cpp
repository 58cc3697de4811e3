// The vertex cache over the counting OpenGL: frame ranges in the alternating streaming
// buffers, the overflow fallback, header and name recycling, deferred frees, the fatal
// misuses and the printed reports.

#include <cstdint>
#include <cstdio>

#include "renderer/qgl.h"
#include "tests/renderer/RendererTest.h"

namespace {

// Drives the vertex cache against an OpenGL that records its calls, then compares those calls, the
// cache's headers and its printed text. Streaming data goes into one of two buffers that swap by
// frame, while Alloc gives a static buffer to the handle passed in. Deferred frees take effect,
// and the per-frame report is printed, when NextFrame ends the frame, so tests of either allocate,
// end a frame and look again. Captured text is shared and Listed clears it, so a test resets it
// before the step whose output it compares.
class VertexCacheTest : public zxRendererTest {
protected:
	// Ends the frame as the render system does: the frame number moves on first.
	void NextFrame() {
		tr.frameCount++;
		vertexCache.EndFrame();
	}

	// The count printed on the line of List that ends with the label.
	int Listed(const char *label) {
		TestCommon().Reset();
		vertexCache.List();
		const std::string text = Printed();
		const size_t at = text.find(label);
		EXPECT_NE(at, std::string::npos) << text;
		// Backs up from the label to the start of its line, where the count stands; atoi skips the
		// blanks in front of it.
		const size_t start = text.rfind('\n', at);
		return atoi(text.c_str() + (start == std::string::npos ? 0 : start + 1));
	}

	char data[4096] = {};
};

TEST_F(VertexCacheTest, FrameRangesPackBackToBackAndAlternateBuffersByFrame) {
	vertCache_t *a = vertexCache.AllocFrameTemp(data, 1000);
	vertCache_t *b = vertexCache.AllocFrameTemp(data, 2000);
	EXPECT_EQ(a->offset, 0);
	EXPECT_EQ(b->offset, 1000);
	EXPECT_EQ(a->vbo, b->vbo);
	EXPECT_EQ(a->tag, TAG_TEMP);
	const std::vector<qglCall_t> writes = qgl.Calls("glBufferSubDataARB");
	ASSERT_EQ(writes.size(), 2u);
	const double source = static_cast<double>(reinterpret_cast<uintptr_t>(data));
	EXPECT_EQ(writes[1].args, (std::vector<double>{ GL_ARRAY_BUFFER_ARB, 1000, 2000, source }));
	const GLuint first = a->vbo;

	NextFrame();
	vertCache_t *c = vertexCache.AllocFrameTemp(data, 500);
	EXPECT_EQ(c->offset, 0);
	EXPECT_NE(c->vbo, first);
	// Two buffers take turns, so the third frame is back on the first one.
	NextFrame();
	EXPECT_EQ(vertexCache.AllocFrameTemp(data, 16)->vbo, first);
}

TEST_F(VertexCacheTest, AnOverflowingRequestGetsAStaticBufferFreedAtTheEndOfTheFrame) {
	Set(r_showVertexCache, "1");
	static char big[FRAME_MEMORY_BYTES];
	// Leaves 100 bytes in this frame's streaming buffer, so the next request, for 101, is one byte
	// too large.
	vertexCache.AllocFrameTemp(big, FRAME_MEMORY_BYTES - 100);
	EXPECT_FALSE(vertexCache.TempOverflowed());
	const int active = Listed("active static headers");
	vertCache_t *over = vertexCache.AllocFrameTemp(data, 101);
	EXPECT_TRUE(vertexCache.TempOverflowed());
	EXPECT_EQ(over->tag, TAG_USED);
	EXPECT_EQ(over->offset, 0);
	EXPECT_EQ(Listed("active static headers"), active); // on the deferred list already

	TestCommon().Reset();
	NextFrame();
	// Sizes round down to whole kB: 2048k less 100 bytes shows as 2047k, and 101 static bytes as
	// 0k. The total of 3 is the two streaming buffers of 2048k and the fallback buffer, which is
	// gone from the next frame's report.
	EXPECT_EQ(Printed(), "vertex dynamic:1=2047k(OVERFLOW), static alloc:1=0k used:0=0k total:3=4096k\n");
	EXPECT_EQ(over->tag, TAG_FREE);
	EXPECT_FALSE(vertexCache.TempOverflowed());
	TestCommon().Reset();
	NextFrame();
	EXPECT_EQ(Printed(), "vertex dynamic:0=0k, static alloc:0=0k used:0=0k total:2=4096k\n");
}

TEST_F(VertexCacheTest, HeadersAndNamesComeAThousandAndTwentyFourAtATimeAndNamesAreReused) {
	// The streaming buffers took two of the first 1024.
	EXPECT_EQ(qgl.BuffersGenerated(), 1024u);
	EXPECT_EQ(Listed("free static headers"), 1022);
	std::vector<vertCache_t *> handles(1023, nullptr);
	// These 1022 allocations use up the first batch of names; the 1023rd has to bring in the
	// second.
	for (int i = 0; i < 1022; i++) {
		vertexCache.Alloc(data, 64, &handles[i]);
	}
	EXPECT_EQ(qgl.BuffersGenerated(), 1024u);
	vertexCache.Alloc(data, 64, &handles[1022], true);
	EXPECT_EQ(qgl.BuffersGenerated(), 2048u);
	EXPECT_EQ(qgl.Calls("glBindBufferARB").back().args[0], GL_ELEMENT_ARRAY_BUFFER_ARB);
	EXPECT_EQ(qgl.Calls("glBufferDataARB").back().args[3], GL_STATIC_DRAW_ARB);

	const GLuint name = handles[5]->vbo;
	// Once the frame ends, this name is taken again ahead of the unused ones in the second batch,
	// and no buffer is deleted.
	vertexCache.Free(handles[5]);
	NextFrame();
	vertCache_t *again = nullptr;
	vertexCache.Alloc(data, 32, &again);
	EXPECT_EQ(again->vbo, name);
	EXPECT_EQ(qgl.BuffersGenerated(), 2048u);
	EXPECT_EQ(qgl.Count("glDeleteBuffersARB"), 0);
}

TEST_F(VertexCacheTest, StreamingBuffersAreStreamDrawAndStatic) {
	vertexCache.Shutdown();
	cmdSystem->RemoveCommand("listVertexCache");
	// Forgets the calls made by the fixture's own start-up, so the two uploads counted are those
	// of this Init.
	qgl.Clear();
	vertexCache.Init();
	const std::vector<qglCall_t> uploads = qgl.Calls("glBufferDataARB");
	ASSERT_EQ(uploads.size(), 2u);
	for (const qglCall_t &c : uploads) {
		// Every argument but the data, which is the cache's own scratch memory.
		ASSERT_EQ(c.args.size(), 4u);
		EXPECT_EQ((std::vector<double>{ c.args[0], c.args[1], c.args[3] }),
				  (std::vector<double>{ GL_ARRAY_BUFFER_ARB, FRAME_MEMORY_BYTES, GL_STREAM_DRAW_ARB }));
	}
}

TEST_F(VertexCacheTest, FreeingWaitsForTheEndOfTheFrameAndNeverWritesThroughTheOwner) {
	vertCache_t *handle = nullptr;
	vertexCache.Alloc(data, 100, &handle);
	vertCache_t *kept = handle;
	vertexCache.Free(handle);
	EXPECT_EQ(kept->tag, TAG_USED); // drawable until the frame ends
	// The owner forgot its handle and reused the variable: the cache must not touch it.
	vertCache_t *other = reinterpret_cast<vertCache_t *>(&handle);
	handle = other;
	NextFrame();
	EXPECT_EQ(handle, other);
	EXPECT_EQ(kept->tag, TAG_FREE);

	vertexCache.Free(nullptr);

	vertCache_t *live = nullptr;
	vertexCache.Alloc(data, 100, &live);
	// Unlike the end of a frame, PurgeAll does write through the owner's address: the handle
	// becomes null.
	vertexCache.PurgeAll();
	EXPECT_EQ(live, nullptr);
	EXPECT_EQ(Listed("active static headers"), 0);
}

TEST_F(VertexCacheTest, TouchMovesAStaticBufferToThisFrame) {
	Set(r_showVertexCache, "1");
	vertCache_t *handle = nullptr;
	vertexCache.Alloc(data, 3000, &handle);
	NextFrame();
	vertexCache.Touch(handle);
	TestCommon().Reset();
	NextFrame();
	// Nothing was allocated this frame, but the touch counts the buffer as used: 3000 bytes show
	// as 2k, and with two streaming buffers of 2048k the total is 4098k.
	EXPECT_EQ(Printed(), "vertex dynamic:0=0k, static alloc:0=0k used:1=2k total:3=4098k\n");
}

TEST_F(VertexCacheTest, MisusesAreFatal) {
	vertCache_t *temp = vertexCache.AllocFrameTemp(data, 8);
	vertCache_t *freed = nullptr;
	vertexCache.Alloc(data, 8, &freed);
	vertCache_t *freedHeader = freed;
	vertexCache.Free(freed);
	// Free alone leaves the header tagged as in use; ending the frame turns it into a freed one.
	// The streaming header is still tagged temporary after a single frame end, and no allocation
	// succeeds afterwards that could take either header over.
	NextFrame();
	vertCache_t *out = nullptr;
	const struct {
		std::function<void()> call;
		const char *message;
	} cases[] = {
		{ [&] { vertexCache.Alloc(data, 0, &out); }, "fatal: zxVertexCache::Alloc: size = 0\n" },
		{ [&] { vertexCache.AllocFrameTemp(data, -4); }, "fatal: zxVertexCache::AllocFrameTemp: size = -4\n" },
		{ [&] { vertexCache.Touch(nullptr); }, "fatal: zxVertexCache Touch: NULL pointer" },
		{ [&] { vertexCache.Touch(freedHeader); }, "fatal: zxVertexCache Touch: freed pointer" },
		{ [&] { vertexCache.Touch(temp); }, "fatal: zxVertexCache Touch: temporary pointer" },
		{ [&] { vertexCache.Free(freedHeader); }, "fatal: zxVertexCache Free: freed pointer" },
		{ [&] { vertexCache.Free(temp); }, "fatal: zxVertexCache Free: temporary pointer" },
		{ [&] { vertexCache.Position(nullptr); }, "fatal: zxVertexCache::Position: bad vertCache_t" },
		{ [&] { vertexCache.Position(freedHeader); }, "fatal: zxVertexCache::Position: bad vertCache_t" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(ErrorOf(c.call), c.message);
	}
}

TEST_F(VertexCacheTest, PositionBindsAndReportsUnderTheSetting) {
	vertCache_t *temp = vertexCache.AllocFrameTemp(data, 8);
	vertCache_t *temp2 = vertexCache.AllocFrameTemp(data, 24);
	vertCache_t *index = nullptr;
	vertexCache.Alloc(data, 12, &index, true);
	Set(r_showVertexCache, "2");
	TestCommon().Reset();
	qgl.Clear();
	// What comes back is an offset into the bound buffer in pointer form, not an address: temp2
	// follows the 8 bytes of temp, and a static buffer starts at 0, which reads as null.
	EXPECT_EQ(vertexCache.Position(temp2), reinterpret_cast<void *>(8));
	EXPECT_EQ(vertexCache.Position(index), nullptr);
	char expected[160];
	snprintf(expected, sizeof(expected), "GL_ARRAY_BUFFER_ARB = %u + 8 (24 bytes)\nGL_ARRAY_BUFFER_ARB = %u (12 bytes)\n",
			 temp->vbo, index->vbo);
	EXPECT_EQ(Printed(), expected);
	const std::vector<qglCall_t> binds = qgl.Calls("glBindBufferARB");
	ASSERT_EQ(binds.size(), 2u);
	EXPECT_EQ(binds[0].args, (std::vector<double>{ GL_ARRAY_BUFFER_ARB, static_cast<double>(temp->vbo) }));
	EXPECT_EQ(binds[1].args, (std::vector<double>{ GL_ELEMENT_ARRAY_BUFFER_ARB, static_cast<double>(index->vbo) }));
	vertexCache.UnbindIndex();
	EXPECT_EQ(qgl.Calls("glBindBufferARB").back().args, (std::vector<double>{ GL_ELEMENT_ARRAY_BUFFER_ARB, 0 }));
}

TEST_F(VertexCacheTest, ListReportsTheListsAndTheIndexBufferSetting) {
	vertCache_t *handle = nullptr;
	vertexCache.Alloc(data, 12, &handle);
	vertexCache.AllocFrameTemp(data, 12);
	// Of 1024 static headers the streaming buffers hold two and handle one, leaving 1021; one
	// streaming range leaves 1023 of the 1024 dynamic ones. The setting changes only the last
	// line.
	for (const char *setting : { "0", "1" }) {
		Set(r_useIndexBuffers, setting);
		TestCommon().Reset();
		cmdSystem->BufferCommandText(CMD_EXEC_NOW, "listVertexCache");
		EXPECT_EQ(Printed(), std::string("2 dynamic temp buffers of 2048k\n"
										 "    1 active static headers\n"
										 " 1021 free static headers\n"
										 " 1023 free dynamic headers\n"
										 "Vertex cache is in ARB_vertex_buffer_object memory (FAST).\n") +
								 (setting[0] == '1' ? "Index buffers are accelerated.\n" : "Index buffers are not used.\n"));
	}
}

} // namespace

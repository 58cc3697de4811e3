// 2D drawing to the screen, run under tests/support/with-xvfb. Per frame 4000 quads of
// 8 x 16 units in one material and colour, as console text draws them: through the GUI
// model, EndFrame and the back end (BM_GuiModelQuads) against the same quads, texture and
// state drawn with glBegin/glEnd (BM_BareImmediateQuads); both swap. And one frame range
// of the vertex cache (BM_AllocFrameTemp) against one glBufferSubDataARB of the same bytes.

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BenchWindow.h"
#include "framework/CVarSystem.h"
#include "renderer/GuiModel.h"
#include "renderer/Material.h"
#include "renderer/RenderLocal.h"
#include "renderer/qgl.h"
#include "sys/GLimp.h"
#include "sys/Sys.h"

namespace {

const int QUADS = 4000;

// A window and the renderer's 2D road over it, started once.
struct Screen {
	std::string root;
	const zxMaterial *material = nullptr;
	Screen() {
		root = zxBench::StartWindowBase("backend2dbench", "_default { { map _default } }\n"
														  "bench/text { { blend blend map _white colored } }\n");

		SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
		SDL_Init(SDL_INIT_VIDEO);
		cvarSystem->SetCVarInteger("r_swapInterval", 0);
		glimpParms_t parms = {};
		parms.width = 640;
		parms.height = 480;
		if (!GLimp_Init(parms)) {
			fprintf(stderr, "no window\n");
			exit(1);
		}
		GLimp_SetSwapInterval(0);
		const qglPointerSource_t source = reinterpret_cast<qglPointerSource_t>(GLimp_ExtensionPointer);
		QGL_FetchCore(source);
		for (const char *name : { "glActiveTextureARB", "glClientActiveTextureARB", "glBindBufferARB",
								  "glGenBuffersARB", "glBufferDataARB", "glBufferSubDataARB" }) {
			QGL_FetchExtension(source, name);
		}
		zxBench::StartRendererOnWindow();
		material = declManager->FindMaterial("bench/text");
	}
	~Screen() {
		std::error_code ec;
		std::filesystem::remove_all(root, ec);
	}
};

Screen &TheScreen() {
	static Screen screen;
	return screen;
}

float QuadX(int i) {
	return static_cast<float>((i % 80) * 8);
}
float QuadY(int i) {
	return static_cast<float>(((i / 80) % 30) * 16);
}

void BM_GuiModelQuads(benchmark::State &state) {
	Screen &s = TheScreen();
	for (auto _ : state) {
		tr.BeginFrame(640, 480);
		tr.SetColor4(1, 1, 1, 1);
		for (int i = 0; i < QUADS; i++) {
			tr.DrawStretchPic(QuadX(i), QuadY(i), 8, 16, 0, 0, 0.0625f, 0.0625f, s.material);
		}
		tr.EndFrame(nullptr, nullptr);
	}
	qglFinish();
	state.SetItemsProcessed(state.iterations() * QUADS);
}

void BM_BareImmediateQuads(benchmark::State &state) {
	Screen &s = TheScreen();
	zxImage *image = s.material->GetStage(0)->texture.image;
	for (auto _ : state) {
		qglViewport(0, 0, 640, 480);
		qglClearColor(0, 0, 0, 1);
		qglClear(GL_COLOR_BUFFER_BIT);
		qglMatrixMode(GL_PROJECTION);
		qglLoadIdentity();
		qglOrtho(0, 640, 480, 0, 0, 1);
		qglMatrixMode(GL_MODELVIEW);
		qglLoadIdentity();
		// The state the back end draws 2D in: scissor on the window, front faces culled.
		qglEnable(GL_SCISSOR_TEST);
		qglScissor(0, 0, 640, 480);
		qglEnable(GL_CULL_FACE);
		qglCullFace(GL_FRONT);
		qglDisable(GL_DEPTH_TEST);
		qglEnable(GL_BLEND);
		qglBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
		image->Bind();
		qglColor4f(1, 1, 1, 1);
		qglBegin(GL_QUADS);
		for (int i = 0; i < QUADS; i++) {
			const float x = QuadX(i), y = QuadY(i);
			qglTexCoord2f(0, 0);
			qglVertex2f(x, y);
			qglTexCoord2f(0.0625f, 0);
			qglVertex2f(x + 8, y);
			qglTexCoord2f(0.0625f, 0.0625f);
			qglVertex2f(x + 8, y + 16);
			qglTexCoord2f(0, 0.0625f);
			qglVertex2f(x, y + 16);
		}
		qglEnd();
		GLimp_SwapBuffers();
	}
	qglFinish();
	state.SetItemsProcessed(state.iterations() * QUADS);
}

// The bytes of one frame of console text: 4000 quads of 4 vertices.
std::vector<char> &FrameBytes() {
	static std::vector<char> bytes(QUADS * 4 * sizeof(zxDrawVert) / 4, 1);
	return bytes;
}

void BM_AllocFrameTemp(benchmark::State &state) {
	TheScreen();
	std::vector<char> &bytes = FrameBytes();
	int n = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(vertexCache.AllocFrameTemp(bytes.data(), static_cast<int>(bytes.size())));
		// A new frame once the streaming buffer is full, as frames would.
		if (++n == 8) {
			n = 0;
			tr.frameCount++;
			vertexCache.EndFrame();
		}
	}
	state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void BM_BufferSubData(benchmark::State &state) {
	TheScreen();
	std::vector<char> &bytes = FrameBytes();
	GLuint buffer = 0;
	qglGenBuffersARB(1, &buffer);
	qglBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
	qglBufferDataARB(GL_ARRAY_BUFFER_ARB, FRAME_MEMORY_BYTES, nullptr, GL_STREAM_DRAW_ARB);
	int n = 0;
	for (auto _ : state) {
		qglBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
		qglBufferSubDataARB(GL_ARRAY_BUFFER_ARB, static_cast<GLintptrARB>(n * bytes.size()),
							static_cast<GLsizeiptrARB>(bytes.size()), bytes.data());
		n = (n + 1) % 8;
	}
	state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

} // namespace

BENCHMARK(BM_GuiModelQuads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareImmediateQuads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllocFrameTemp);
BENCHMARK(BM_BufferSubData);
NORV_BENCH_RATIO(BM_GuiModelQuads, BM_BareImmediateQuads);
NORV_BENCH_RATIO(BM_AllocFrameTemp, BM_BufferSubData);

// GUI text: the device context's wrapping layout of N bytes of words into the GUI model
// (BM_DrawTextRect) against summing the same advances and writing the same quads into a
// std::vector (BM_PlainGlyphQuads); and registering a font family, three glyph files with
// a material per glyph (BM_RegisterFont), against reading the three files' bytes only
// (BM_ReadFontBytes). The family is the tests' made-up one, on the real file system.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchFileSystem.h"
#include "bench/BenchGuiModel.h"
#include "bench/BenchSupport.h"
#include "framework/DeclManagerLocal.h"
#include "renderer/DeviceContext.h"
#include "renderer/GuiModel.h"
#include "renderer/Image.h"
#include "renderer/RenderLocal.h"
#include "tests/renderer/FontTestSupport.h"

namespace {

const float WIDTH = 600.0f;

struct Data {
	std::string root;
	zxDeviceContext dc;
	Data() {
		std::string tmpl = (std::filesystem::temp_directory_path() / "norv-dcbench-XXXXXX").string();
		root = mkdtemp(&tmpl[0]);
		std::filesystem::create_directories(root + "/base/materials");
		std::ofstream(root + "/base/default.cfg") << "// defaults\n";
		std::ofstream(root + "/base/materials/fonts.mtr")
			<< "_default { { map _default } }\nfonts/english/page { { blend blend map _white colored } }\n";
		zxBench::WriteTestFonts(root + "/base");
		zxBench::StartFileSystem(root);
		zxImageManager::image_preload.SetBool(false); // no OpenGL: pictures stay unloaded
		declManagerLocal.Init();
		zxBench::StartGuiModelAlone();
		dc.Init();
		if (dc.ActiveFont() == nullptr || dc.ActiveFont()->maxWidthSmall == 0) {
			abort();
		}
	}
	~Data() {
		std::error_code ec;
		std::filesystem::remove_all(root, ec);
	}
};

Data &D() {
	static Data data;
	return data;
}

// Words of 2 to 9 letters between single blanks.
std::string Words(int n) {
	std::string text;
	for (int i = 0; (int)text.size() < n; i++) {
		if (!text.empty()) {
			text += ' ';
		}
		text.append(2 + i % 8, (char)('a' + i % 26));
	}
	text.resize(n);
	return text;
}

void BM_DrawTextRect(benchmark::State &state) {
	Data &d = D();
	const std::string text = Words((int)state.range(0));
	const zxVec4 white(1, 1, 1, 1);
	for (auto _ : state) {
		tr.guiModel->Clear();
		d.dc.DrawText(text.c_str(), 0.3f, zxDeviceContext::ALIGN_LEFT, white, zxRectangle(0, 0, WIDTH, 1e9f), true);
	}
	state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The same glyphs placed by the plain rule: break before a word that would pass the edge.
void BM_PlainGlyphQuads(benchmark::State &state) {
	Data &d = D();
	d.dc.SetFontByScale(0.3f);
	const fontInfo_t *font = d.dc.UseFont();
	const float useScale = 0.3f * font->glyphScale;
	const std::string text = Words((int)state.range(0));
	std::vector<zxDrawVert> verts;
	for (auto _ : state) {
		verts.clear();
		float x = 0.0f, y = 14.0f;
		for (size_t i = 0; i < text.size(); i++) {
			const glyphInfo_t &g = font->glyphs[(byte)text[i]];
			if (text[i] == ' ') {
				float word = 0.0f;
				for (size_t j = i + 1; j < text.size() && text[j] != ' '; j++) {
					word += font->glyphs[(byte)text[j]].xSkip * useScale;
				}
				if (x + word > WIDTH) {
					x = 0.0f;
					y += 19.0f;
					continue;
				}
			}
			const float top = y - g.top * useScale;
			const float w = g.imageWidth * useScale, h = g.imageHeight * useScale;
			zxDrawVert v[4];
			const float xs[4] = { x, x + w, x + w, x }, ys[4] = { top, top, top + h, top + h };
			const float ss[4] = { g.s, g.s2, g.s2, g.s }, ts[4] = { g.t, g.t, g.t2, g.t2 };
			for (int k = 0; k < 4; k++) {
				v[k].Clear();
				v[k].xyz.Set(xs[k], ys[k], 0.0f);
				v[k].st.Set(ss[k], ts[k]);
				verts.push_back(v[k]);
			}
			x += g.xSkip * useScale;
		}
		benchmark::DoNotOptimize(verts.data());
	}
	state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_RegisterFont(benchmark::State &state) {
	D();
	fontInfoEx_t *font = new fontInfoEx_t;
	for (auto _ : state) {
		if (!renderSystem->RegisterFont("fonts/english", *font)) {
			abort();
		}
	}
	delete font;
}

void BM_ReadFontBytes(benchmark::State &state) {
	D();
	std::vector<byte> bytes(FONT_FILE_BYTES);
	for (auto _ : state) {
		for (int size : { 12, 24, 48 }) {
			zxFile *f = fileSystem->OpenFileRead(va("fonts/english/fontImage_%i.dat", size));
			if (f == nullptr || f->Read(bytes.data(), FONT_FILE_BYTES) != FONT_FILE_BYTES) {
				abort();
			}
			fileSystem->CloseFile(f);
		}
		benchmark::DoNotOptimize(bytes.data());
	}
}

} // namespace

BENCHMARK(BM_DrawTextRect)->Arg(1000)->Arg(10000);
BENCHMARK(BM_PlainGlyphQuads)->Arg(1000)->Arg(10000);
BENCHMARK(BM_RegisterFont);
BENCHMARK(BM_ReadFontBytes);
NORV_BENCH_RATIO(BM_DrawTextRect / 1000, BM_PlainGlyphQuads / 1000);
NORV_BENCH_RATIO(BM_DrawTextRect / 10000, BM_PlainGlyphQuads / 10000);
NORV_BENCH_RATIO(BM_RegisterFont, BM_ReadFontBytes);

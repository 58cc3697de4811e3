// gui_shot FILE [+set name value]...
//
// Starts the engine as norv does, in a 640 x 480 window (r_mode -1 unless the command line
// sets the size), makes one device context and runs FILE one command per line; blank lines
// and lines starting with "#" are skipped. Drawing commands collect until a shot draws them,
// in order, as one frame:
//
//   font NAME                           the family NAME (registered on first use)
//   size W H                            the virtual screen's size (SetSize)
//   clip X Y W H                        pushes a clip rectangle; the first one pushed never
//                                       clips (it stands for the GUI's own screen)
//   unclip                              pops one
//   rect X Y W H R G B A                a filled rectangle
//   text X Y SCALE R G B A TEXT         one line of text, y on its baseline
//   box X Y W H SCALE WRAP ALIGN TEXT   white text laid out in the rectangle; WRAP 0 or 1,
//                                       ALIGN 0 left, 1 centre, 2 right
//   measure SCALE TEXT                  prints "measure WIDTH HEIGHT" at once, in the font
//                                       of the commands read so far
//   shot FILE                           the frame, as a TGA of the window under the save path
//
// A line it cannot read is named with the file and line on the console and skipped; the
// program then ends with status 1 after the rest of the file.

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cm/CollisionModel.h"
#include "framework/Common.h"
#include "framework/Services.h"
#include "renderer/DeviceContext.h"
#include "renderer/RenderLocal.h"
#include "renderer/RenderSystem.h"
#include "sys/Sys.h"
#include "sys/posix/Posix.h"
#include "tests/support/ShotProgram.h"

namespace {

class zxGuiShot {
public:
	explicit zxGuiShot(const char *path) : path(path) { dc.Init(); }
	~zxGuiShot() { dc.Shutdown(); }

	bool Run() {
		std::ifstream in(path);
		if (!in) {
			common->Printf("gui_shot: %s: cannot be read\n", path.c_str());
			return false;
		}
		bool allRead = true;
		std::string line;
		for (lineNum = 1; std::getline(in, line); lineNum++) {
			std::istringstream words(line);
			std::string kind;
			if (!(words >> kind) || kind[0] == '#') {
				continue;
			}
			if (!RunLine(kind, words)) {
				common->Printf("gui_shot: %s:%i: cannot read \"%s\"\n", path.c_str(), lineNum, line.c_str());
				allRead = false;
			}
		}
		return allRead;
	}

private:
	// What is left of the line after its numbers, without the blank before it.
	static std::string Rest(std::istringstream &words) {
		std::string rest;
		std::getline(words >> std::ws, rest);
		return rest;
	}

	// Runs now and again at every shot's replay.
	void Keep(const std::function<void()> &op) {
		op();
		ops.push_back(op);
	}

	bool RunLine(const std::string &kind, std::istringstream &words) {
		float x, y, w, h, scale, r, g, b, a;
		if (kind == "font") {
			std::string name;
			if (!(words >> name)) {
				return false;
			}
			Keep([this, name] { dc.SetFont(dc.FindFont(name.c_str())); });
			return true;
		}
		if (kind == "size") {
			if (!(words >> w >> h)) {
				return false;
			}
			Keep([this, w, h] { dc.SetSize(w, h); });
			return true;
		}
		if (kind == "clip") {
			if (!(words >> x >> y >> w >> h)) {
				return false;
			}
			Keep([this, x, y, w, h] { dc.PushClipRect(x, y, w, h); });
			return true;
		}
		if (kind == "unclip") {
			Keep([this] { dc.PopClipRect(); });
			return true;
		}
		if (kind == "rect") {
			if (!(words >> x >> y >> w >> h >> r >> g >> b >> a)) {
				return false;
			}
			Keep([this, x, y, w, h, r, g, b, a] { dc.DrawFilledRect(x, y, w, h, zxVec4(r, g, b, a)); });
			return true;
		}
		if (kind == "text") {
			if (!(words >> x >> y >> scale >> r >> g >> b >> a)) {
				return false;
			}
			const std::string text = Rest(words);
			Keep([this, x, y, scale, r, g, b, a, text] {
				dc.DrawText(x, y, scale, zxVec4(r, g, b, a), text.c_str(), 0, 0, 0);
			});
			return true;
		}
		if (kind == "box") {
			int wrap, align;
			if (!(words >> x >> y >> w >> h >> scale >> wrap >> align)) {
				return false;
			}
			const std::string text = Rest(words);
			Keep([this, x, y, w, h, scale, wrap, align, text] {
				dc.DrawText(text.c_str(), scale, align, zxVec4(1, 1, 1, 1), zxRectangle(x, y, w, h), wrap != 0);
			});
			return true;
		}
		if (kind == "measure") {
			if (!(words >> scale)) {
				return false;
			}
			const std::string text = Rest(words);
			common->Printf("measure %i %i\n", dc.TextWidth(text.c_str(), scale, 0), dc.TextHeight(text.c_str(), scale, 0));
			return true;
		}
		if (kind == "shot") {
			std::string file;
			if (!(words >> file)) {
				return false;
			}
			Shot(file);
			return true;
		}
		return false;
	}

	// The frame of every command so far, from the context's first state.
	void Shot(const std::string &file) {
		renderSystem->BeginFrame(glConfig.vidWidth, glConfig.vidHeight);
		while (dc.NumClipRects() > 0) {
			dc.PopClipRect();
		}
		dc.SetSize(640, 480);
		dc.SetFont(0);
		for (const std::function<void()> &op : ops) {
			op();
		}
		renderSystem->CaptureRenderToFile(file.c_str());
		renderSystem->EndFrame(nullptr, nullptr);
	}

	std::string path;
	int lineNum = 0;
	zxDeviceContext dc;
	std::vector<std::function<void()>> ops;
};

} // namespace

int main(int argc, char **argv) {
	int status = 0;
	if (!ShotProgram_Start("gui_shot", argc, argv, &status)) {
		return status;
	}
	bool allRead;
	{
		zxGuiShot shot(argv[1]);
		allRead = shot.Run();
	}
	ShotProgram_End(allRead);
}

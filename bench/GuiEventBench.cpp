// GUI events: mouse motions routed across a desktop of 500 buttons (hover changes with
// their enter and exit scripts included), against a plain loop testing the same 500
// rectangles; the time line of 500 windows with two bound variables each stepped by 16 ms,
// against the same 1 000 reads of the state dictionary.

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchFileSystem.h"
#include "bench/BenchSupport.h"
#include "framework/DeclManagerLocal.h"
#include "gui/UserInterfaceLocal.h"
#include "gui/Window.h"
#include "sys/Sys.h"
#include "zxlib/math/Rectangle.h"

namespace {

const int BUTTONS = 500;

// A 25 x 20 grid of 24 x 22 buttons.
zxRectangle ButtonRect(int i) {
	return zxRectangle(static_cast<float>((i % 25) * 25), static_cast<float>((i / 25) * 23), 24.0f, 22.0f);
}

std::string Buttons() {
	std::string out = "windowDef Desktop { rect 0, 0, 640, 480\n";
	for (int i = 0; i < BUTTONS; i++) {
		const zxRectangle r = ButtonRect(i);
		out += "windowDef b" + std::to_string(i) + " { rect " + std::to_string(static_cast<int>(r.x)) + ", " +
			   std::to_string(static_cast<int>(r.y)) + ", 24, 22 onAction { } onMouseEnter { set \"backColor\" \"1 1 1 1\"; } "
			   "onMouseExit { set \"backColor\" \"0 0 0 0\"; } }\n";
	}
	return out + "}\n";
}

std::string BoundWindows() {
	std::string out = "windowDef Desktop { rect 0, 0, 640, 480\n";
	for (int i = 0; i < BUTTONS; i++) {
		out += "windowDef w" + std::to_string(i) + " { rect 0, 0, 10, 10 onAction { } text \"gui::t" + std::to_string(i) +
			   "\" visible \"gui::v" + std::to_string(i) + "\" }\n";
	}
	return out + "}\n";
}

struct Data {
	zxBench::ScratchRoot root{ "guieventbench" };
	zxUserInterfaceLocal *buttons = nullptr;
	zxUserInterfaceLocal *bound = nullptr;
	std::vector<float> xs, ys;
	int time = 0;
	Data() {
		zxBench::StartFileSystem(root.path);
		declManagerLocal.Init();
		buttons = Load(Buttons(), "guis/buttons.gui");
		bound = Load(BoundWindows(), "guis/bound.gui");
		for (int i = 0; i < BUTTONS; i++) {
			bound->SetStateString(("t" + std::to_string(i)).c_str(), "text");
			bound->SetStateString(("v" + std::to_string(i)).c_str(), "1");
		}
		// A sweep of small steps along rows of the grid, as a hand moves the mouse: the
		// hovered button changes every few steps, now and then across a gap.
		for (int i = 0; i < 1024; i++) {
			xs.push_back(static_cast<float>((i * 3) % 640));
			ys.push_back(static_cast<float>(((i * 3) / 640 * 23 + 11) % 460));
		}
		zxBench::AtShutdown([this] {
			delete buttons;
			delete bound;
			uiManagerLocal.Shutdown();
		});
	}
	static zxUserInterfaceLocal *Load(const std::string &text, const char *name) {
		zxUserInterfaceLocal *gui = new zxUserInterfaceLocal;
		if (!gui->InitFromMemory(name, text.c_str(), static_cast<int>(text.size())) ||
			gui->GetDesktop()->children.Num() != BUTTONS) {
			abort();
		}
		gui->GetDesktop()->FixupParms();
		return gui;
	}
};

Data &D() {
	static Data data;
	return data;
}

// The desktop's motion routing, laid out once as an event lays it out.
void BM_RouteMouse(benchmark::State &state) {
	Data &d = D();
	zxWindow *desktop = d.buttons->GetDesktop();
	desktop->CalcRects(0.0f, 0.0f);
	size_t i = 0;
	for (auto _ : state) {
		d.buttons->SetCursor(d.xs[i & 1023], d.ys[i & 1023]);
		benchmark::DoNotOptimize(desktop->RouteMouseCoords(1.0f, 1.0f));
		i++;
	}
}

// A whole motion event: the desktop's preparation lays out all 500 buttons first.
void BM_MouseEvent(benchmark::State &state) {
	Data &d = D();
	sysEvent_t ev = {};
	ev.evType = SE_MOUSE;
	size_t i = 0;
	for (auto _ : state) {
		d.buttons->SetCursor(d.xs[i & 1023], d.ys[i & 1023]);
		// One time for every event: the time line runs once, the routing every time.
		benchmark::DoNotOptimize(d.buttons->HandleEvent(&ev, 1000));
		i++;
	}
}

void BM_BareHitTest(benchmark::State &state) {
	Data &d = D();
	std::vector<zxRectangle> rects;
	for (int b = 0; b < BUTTONS; b++) {
		rects.push_back(ButtonRect(b));
	}
	size_t i = 0;
	int over = -1;
	for (auto _ : state) {
		const float x = d.xs[i & 1023], y = d.ys[i & 1023];
		int hit = -1;
		for (int b = BUTTONS - 1; b >= 0; b--) {
			const zxRectangle &r = rects[static_cast<size_t>(b)];
			if (x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h) {
				hit = b;
				break;
			}
		}
		over = hit;
		benchmark::DoNotOptimize(over);
		i++;
	}
}

void BM_RunTimeEvents(benchmark::State &state) {
	Data &d = D();
	zxWindow *desktop = d.bound->GetDesktop();
	for (auto _ : state) {
		// Kept across repetitions: every step is 16 ms after the last.
		d.time += 16;
		d.bound->SetTime(d.time);
		benchmark::DoNotOptimize(desktop->RunTimeEvents(d.time));
	}
}

void BM_BareStateLookups(benchmark::State &state) {
	Data &d = D();
	std::vector<std::string> keys;
	for (int i = 0; i < BUTTONS; i++) {
		keys.push_back("t" + std::to_string(i));
		keys.push_back("v" + std::to_string(i));
	}
	const zxDict &dict = d.bound->State();
	for (auto _ : state) {
		for (const std::string &k : keys) {
			benchmark::DoNotOptimize(dict.GetString(k.c_str()));
		}
	}
}

} // namespace

BENCHMARK(BM_RouteMouse);
BENCHMARK(BM_MouseEvent);
BENCHMARK(BM_BareHitTest);
BENCHMARK(BM_RunTimeEvents);
BENCHMARK(BM_BareStateLookups);
NORV_BENCH_RATIO(BM_RouteMouse, BM_BareHitTest);
NORV_BENCH_RATIO(BM_MouseEvent, BM_BareHitTest);
NORV_BENCH_RATIO(BM_RunTimeEvents, BM_BareStateLookups);

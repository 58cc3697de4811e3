// The demo time line: the statistics file and its graph, the preview markers beside it,
// the time under the cursor and the stop time a click sets.

#include "gui/MarkerWindow.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "framework/File.h"
#include "framework/FileSystem.h"
#include "framework/KeyInput.h"
#include "gui/UserInterfaceLocal.h"
#include "renderer/DeviceContext.h"
#include "renderer/Image.h"
#include "renderer/Material.h"
#include "sys/Sys.h"
#include "zxlib/Heap.h"

namespace {

// Shows a recorded run as a graph with clickable markers along a time line. Activation reads the
// statistics, collects the markers, and uploads the graph into the background's image. Draw then
// places the markers and notes the time under the cursor, and the mouse handlers depend on both: a
// marker cannot be hit until it has been drawn once. A click becomes a stop time in the GUI state
// and, where needed, a command for the caller. Fewer than two records mean no graph and no
// markers.
const int GRAPH_PIXELS = MARKER_GRAPH_WIDTH * MARKER_GRAPH_HEIGHT;
const int STAT_RECORD_SIZE = 8;

// Times are sixtieths of a second.
const char *TimeText(int t) {
	// 5430 gives 1 minute and 90 % 60 = 30 seconds, shown as 01:30.
	return va("%.2i:%.2i", t / 3600, (t / 60) % 60);
}

bool RectHas(const zxRectangle &r, float x, float y) {
	// A rectangle without size contains nothing, so markers not yet placed by Draw cannot catch a
	// cursor at the origin.
	return !(r.w == 0.0f && r.h == 0.0f) && x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h;
}

// The graph buffer comes from Mem_Alloc, so the smart pointer has to release it through Mem_Free
// instead of delete.
struct bufferFree_t {
	void operator()(uint32_t *p) const { Mem_Free(p); }
};

} // namespace

zxMarkerWindow::zxMarkerWindow(zxDeviceContext *dc, zxUserInterfaceLocal *gui) : zxWindow(dc, gui) {
	CommonInit();
}

zxMarkerWindow::~zxMarkerWindow() {
	markerTimes.Clear();
}

void zxMarkerWindow::CommonInit() {
	numStats = 0;
	imageBuff = nullptr;
	markerMat = nullptr;
	markerStop = nullptr;
	markerColor.Zero();
	// In these three -1 means none; times and marker indices start at 0.
	currentMarker = -1;
	currentTime = -1;
	stopTime = -1;
	markerTimes.SetGranularity(16);
}

bool zxMarkerWindow::ParseInternalVar(const char *n, zxParser *src) {
	const bool mat = zxStr::Icmp(n, "markerMat") == 0;
	if (mat || zxStr::Icmp(n, "markerStop") == 0) {
		zxStr matName;
		ParseString(src, matName);
		const zxMaterial *m = declManager != nullptr ? declManager->FindMaterial(matName.c_str(), true) : nullptr;
		if (m != nullptr) {
			m->SetSort(SS_GUI);
		}
		(mat ? markerMat : markerStop) = m;
		return true;
	}
	if (zxStr::Icmp(n, "markerColor") == 0) {
		ParseVec4(src, markerColor);
		return true;
	}
	return zxWindow::ParseInternalVar(n, src);
}

// [SECTION] Statistics and graph

int zxMarkerWindow::ReadStats(zxFile *f, logStats_t *stats) {
	// The file is a four byte count, low byte first, followed by records of four 16-bit values.
	// Assembling them from bytes keeps the result independent of the machine's byte order. The
	// caller's array must have room for MARKER_MAX_STATS records.
	unsigned char head[4];
	if (f->Read(head, 4) != 4) {
		return 0;
	}
	const int32_t count = static_cast<int32_t>(static_cast<uint32_t>(head[0]) | static_cast<uint32_t>(head[1]) << 8 |
											   static_cast<uint32_t>(head[2]) << 16 | static_cast<uint32_t>(head[3]) << 24);
	// The count is the file's word: never more records than the file holds.
	const int inFile = std::max(f->Length() - 4, 0) / STAT_RECORD_SIZE;
	// A negative count becomes 0. A count of 100 in a 44 byte file becomes (44 - 4) / 8 = 5.
	const int n = std::max(0, std::min({ count, MARKER_MAX_STATS, inFile }));
	std::unique_ptr<unsigned char[]> bytes(new unsigned char[static_cast<size_t>(n) * STAT_RECORD_SIZE + 1]);
	const int got = n > 0 ? f->Read(bytes.get(), n * STAT_RECORD_SIZE) : 0;
	// After a short read only whole records count; a partial one at the end is dropped.
	const int records = std::max(got, 0) / STAT_RECORD_SIZE;
	for (int i = 0; i < records; i++) {
		int16_t fields[4];
		for (int k = 0; k < 4; k++) {
			const unsigned char *p = &bytes[i * STAT_RECORD_SIZE + k * 2];
			fields[k] = static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
			// Negative values become 0, which keeps the graph's points from falling below its
			// bottom row.
			fields[k] = std::max<int16_t>(fields[k], 0);
		}
		stats[i].health = fields[0];
		stats[i].heartRate = fields[1];
		stats[i].stamina = fields[2];
		stats[i].combat = fields[3];
	}
	return records;
}

void zxMarkerWindow::Point(int x, int y, uint32_t *buffer, uint32_t color) {
	// The flat index alone would let x wrap into the next row.
	if (x < 0 || x >= MARKER_GRAPH_WIDTH || y < 0 || y >= MARKER_GRAPH_HEIGHT) {
		common->Warning("Out of bounds on point %i : %i", x, y);
		return;
	}
	// Rows are stored from the top down while y counts up from the bottom, so y = 0 lands in the
	// last row.
	buffer[(MARKER_GRAPH_HEIGHT - 1 - y) * MARKER_GRAPH_WIDTH + x] = color;
}

// Bresenham's line: one step along the longer axis per point, with d deciding when the shorter
// axis moves too. From (0,0) to (4,2) it sets (0,0), (1,0), (2,1), (3,1) and (4,2). Both ends are
// drawn, and equal ends give one point.
void zxMarkerWindow::Line(int x1, int y1, int x2, int y2, uint32_t *buffer, uint32_t color) {
	// 64 bits keep the differences and their doubling from overflowing for far apart coordinates.
	const int64_t dx = static_cast<int64_t>(x2) - x1;
	const int64_t dy = static_cast<int64_t>(y2) - y1;
	const int sx = dx < 0 ? -1 : 1;
	const int sy = dy < 0 ? -1 : 1;
	const bool alongX = std::llabs(dx) >= std::llabs(dy);
	const int64_t major = alongX ? std::llabs(dx) : std::llabs(dy);
	const int64_t minor = alongX ? std::llabs(dy) : std::llabs(dx);
	int64_t d = 2 * minor - major;
	int64_t x = x1;
	int64_t y = y1;
	for (int64_t i = 0; i <= major; i++) {
		Point(static_cast<int>(x), static_cast<int>(y), buffer, color);
		if (d > 0) {
			d += 2 * (minor - major);
			(alongX ? y : x) += alongX ? sy : sx;
		} else {
			d += 2 * minor;
		}
		(alongX ? x : y) += alongX ? sx : sy;
	}
}

// Joins neighbouring records with four lines, one per value, spread over the full width. The
// buffer is cleared first, so too few records leave it blank.
void zxMarkerWindow::DrawGraph(const logStats_t *stats, int count, uint32_t *buffer) {
	memset(buffer, 0, GRAPH_PIXELS * sizeof(uint32_t));
	if (count < 2) {
		return;
	}
	// The check above keeps the divisor at 1 or more. Three records give a step of 255.5, so the
	// segments run from 0 to 255 and from 255 to 511.
	const float step = 511.0f / (count - 1);
	float p = 0.0f;
	for (int i = 0; i < count - 1; i++) {
		const int x0 = static_cast<int>(p);
		const int x1 = static_cast<int>(p + step);
		const logStats_t &a = stats[i];
		const logStats_t &b = stats[i + 1];
		// Each value is scaled by its own full mark, so health 50 lands at 31. Values above the
		// mark go past 63, and Point drops whatever leaves the image. Where lines cross, the one
		// drawn later covers the earlier.
		Line(x0, static_cast<int>(a.health / 100.0f * 63.0f), x1, static_cast<int>(b.health / 100.0f * 63.0f), buffer,
			 0xff0000ffu);
		Line(x0, static_cast<int>(a.heartRate / 125.0f * 63.0f), x1, static_cast<int>(b.heartRate / 125.0f * 63.0f),
			 buffer, 0xff00ff00u);
		Line(x0, static_cast<int>(a.stamina / 12.0f * 62.0f), x1, static_cast<int>(b.stamina / 12.0f * 62.0f), buffer,
			 0xffff0000u);
		Line(x0, static_cast<int>(a.combat / 100.0f * 63.0f), x1, static_cast<int>(b.combat / 100.0f * 63.0f), buffer,
			 0xff00ffffu);
		p += step;
	}
}

// Every .tga image beside the statistics file becomes a marker, and its file name is its time:
// 5430.tga stands at 01:30. A name that does not start with a number gives 0.
void zxMarkerWindow::LoadMarkers() {
	if (fileSystem == nullptr) {
		return;
	}
	zxStr folder = statData;
	folder.StripFilename();
	zxFileList *files = fileSystem->ListFiles(folder.c_str(), ".tga", false, true);
	if (files == nullptr) {
		return;
	}
	for (int i = 0; i < files->GetNumFiles(); i++) {
		markerData_t md;
		md.mat = declManager != nullptr ? declManager->FindMaterial(files->GetFile(i), true) : nullptr;
		if (md.mat != nullptr) {
			md.mat->SetSort(SS_GUI);
		}
		zxStr base = files->GetFile(i);
		base.StripPath();
		base.StripFileExtension();
		md.time = atoi(base.c_str());
		// Zero width marks the marker as not yet placed; Draw fills in the rectangle.
		md.rect = zxRectangle(0.0f, 0.0f, 0.0f, 0.0f);
		markerTimes.Append(md);
	}
	fileSystem->FreeFileList(files);
}

void zxMarkerWindow::Activate(bool activate, zxStr &act) {
	zxWindow::Activate(activate, act);
	if (!activate) {
		return;
	}
	SetDesktopVar("markerText", "text", "");
	// Freed on every way out.
	std::unique_ptr<uint32_t, bufferFree_t> buffer(static_cast<uint32_t *>(Mem_Alloc(GRAPH_PIXELS * sizeof(uint32_t))));
	// The member only borrows the buffer during this call and is cleared at the end, before the
	// smart pointer frees the memory.
	imageBuff = buffer.get();
	// Results of an earlier activation go first; otherwise markers would pile up, and a missing
	// file would leave the old record count in place.
	markerTimes.Clear();
	currentMarker = currentTime = stopTime = -1;
	statData = gui != nullptr ? gui->GetStateString("statData") : "";
	numStats = 0;
	if (statData.Length() > 0 && fileSystem != nullptr) {
		zxFile *f = fileSystem->OpenFileRead(statData.c_str());
		if (f != nullptr) {
			numStats = ReadStats(f, loggedStats);
			fileSystem->CloseFile(f);
		}
		if (numStats > 1 && background != nullptr) {
			LoadMarkers();
			DrawGraph(loggedStats, numStats, imageBuff);
			if (background->GetNumStages() > 0 && background->GetStage(0)->texture.image != nullptr) {
				background->GetStage(0)->texture.image->UploadScratch(reinterpret_cast<const byte *>(imageBuff),
																		MARKER_GRAPH_WIDTH, MARKER_GRAPH_HEIGHT);
			}
		}
	}
	imageBuff = nullptr;
}

// [SECTION] Drawing and input

int zxMarkerWindow::LoadLength() const {
	const int length = gui != nullptr ? gui->GetStateInt("loadLength") : 0;
	// Draw divides by the length, so a missing or zero value becomes 1.
	return length == 0 ? 1 : length;
}

void zxMarkerWindow::SetDesktopVar(const char *window, const char *var, const char *value) {
	// The named windows are looked up from the desktop because they need not be children of this
	// one; without a desktop the search starts here.
	zxWindow *desktop = gui != nullptr ? gui->GetDesktop() : nullptr;
	(desktop != nullptr ? desktop : this)->SetChildWinVarVal(window, var, value);
}

void zxMarkerWindow::Draw(int, float, float) {
	const float x = clientRect.x;
	const float y = clientRect.y;
	const float w = clientRect.w;
	const float h = clientRect.h;
	const float length = static_cast<float>(LoadLength());
	if (numStats > 1) {
		for (int i = 0; i < markerTimes.Num(); i++) {
			markerData_t &md = markerTimes[i];
			// Placed once and kept until the next activation. With a length of 36000 and a width
			// of 512, time 9000 lies 128 units in, and the 16 wide marker starts 8 before that.
			if (md.rect.w == 0.0f) {
				md.rect = zxRectangle(md.time / length * w + x - 8.0f, y + h - 20.0f, 16.0f, 16.0f);
			}
			if (markerMat != nullptr) {
				dc->DrawMaterial(md.rect.x, md.rect.y, md.rect.w, md.rect.h, markerMat, markerColor);
			}
		}
	}
	const float cx = gui != nullptr ? gui->CursorX() : 0.0f;
	const float cy = gui != nullptr ? gui->CursorY() : 0.0f;
	if (w > 0.0f && cx >= x && cx <= x + w && cy >= y + 10.0f && cy <= y + 10.0f + h) {
		// The value stays when the cursor leaves the strip, and a click that hits no marker uses
		// it as the stop time.
		currentTime = GUI_TruncToInt((cx - x) / w * length);
		// Near the right edge the label moves to the left of the cursor so that it stays within
		// the window.
		zxRectangle r(cx > x + w - 40.0f ? cx - 40.0f : cx, cy - 15.0f, 40.0f, 20.0f);
		dc->DrawText(TimeText(currentTime), 0.25f, 0, zxDeviceContext::colorWhite, r, false, -1);
	}
	if (stopTime >= 0 && markerStop != nullptr) {
		dc->DrawMaterial(stopTime / length * w - 16.0f + x, (h - 32.0f) / 2.0f + y, 32.0f, 32.0f, markerStop,
						 zxVec4(1.0f, 1.0f, 1.0f, 0.65f));
	}
}

void zxMarkerWindow::ShowPreview(const markerData_t *marker) {
	if (marker != nullptr) {
		SetDesktopVar("markerBackground", "background", marker->mat != nullptr ? marker->mat->GetName() : "");
		SetDesktopVar("markerBackground", "matcolor", "1 1 1 1");
		SetDesktopVar("markerBackground", "text", "");
	} else {
		SetDesktopVar("markerBackground", "matcolor", "0 0 0 0");
		SetDesktopVar("markerBackground", "text", "No Preview");
	}
}

const char *zxMarkerWindow::RouteMouseCoords(float xd, float yd) {
	const char *ret = zxWindow::RouteMouseCoords(xd, yd);
	const float cx = gui != nullptr ? gui->CursorX() : 0.0f;
	const float cy = gui != nullptr ? gui->CursorY() : 0.0f;
	for (int i = 0; i < markerTimes.Num(); i++) {
		if (RectHas(markerTimes[i].rect, cx, cy)) {
			ShowPreview(&markerTimes[i]);
			return ret;
		}
	}
	// With no marker under the cursor, the preview falls back to the one chosen by the last click,
	// if there is one.
	const bool valid = currentMarker >= 0 && currentMarker < markerTimes.Num();
	ShowPreview(valid ? &markerTimes[currentMarker] : nullptr);
	return ret;
}

const char *zxMarkerWindow::HandleEvent(const sysEvent_t *event, bool *) {
	if (event->evType != SE_KEY || event->evValue2 == 0) {
		return "";
	}
	const int key = event->evValue;
	if (key == K_MOUSE2) {
		stopTime = -1;
		SetDesktopVar("markerText", "text", "");
		if (gui != nullptr) {
			gui->SetStateInt("currentMarker", -1);
		}
		return "cmdDemoGotoMarker";
	}
	if (key == K_SPACE) {
		return "cmdDemoPauseFrame";
	}
	if (key != K_MOUSE1) {
		return "";
	}
	SetDesktopVar("markerText", "text", "");
	const float cx = gui != nullptr ? gui->CursorX() : 0.0f;
	const float cy = gui != nullptr ? gui->CursorY() : 0.0f;
	currentMarker = -1;
	for (int i = 0; i < markerTimes.Num(); i++) {
		if (RectHas(markerTimes[i].rect, cx, cy)) {
			currentMarker = i;
			break;
		}
	}
	// A hit marker gives its exact time instead of the time under the cursor. The state's
	// "currentMarker" therefore receives a time, not an index.
	stopTime = currentMarker >= 0 ? markerTimes[currentMarker].time : currentTime;
	if (gui != nullptr) {
		gui->SetStateInt("currentMarker", stopTime);
	}
	SetDesktopVar("markerText", "text", va("Marker set at %.2i:%.2i", stopTime / 3600, (stopTime / 60) % 60));
	SetDesktopVar("markerText", "visible", "1");
	ShowPreview(currentMarker >= 0 ? &markerTimes[currentMarker] : nullptr);
	// Read directly because nothing divides by it here, so a zero length stays 0.
	const int length = gui != nullptr ? gui->GetStateInt("loadLength") : 0;
	const float pct = gui != nullptr ? gui->GetStateFloat("loadPct") : 0.0f;
	// The command is needed only when the stop lies beyond length times loadPct. With 36000 and
	// 0.5 the limit is 18000: a stop at 20000 returns it, one at 9000 returns an empty answer.
	return stopTime > length * pct ? "cmdDemoGotoMarker" : "";
}

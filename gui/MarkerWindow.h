#ifndef NORV_GUI_MARKERWINDOW_H
#define NORV_GUI_MARKERWINDOW_H

// The time line of a recorded demo: a graph of four logged player statistics drawn into the
// window's background image, a marker icon per preview image beside the statistics file,
// the time under the cursor, and a stop time set by a click, answered with demo commands.

#include <cstdint>

#include "gui/Window.h"
#include "zxlib/containers/List.h"

struct logStats_t {
	int16_t health;
	int16_t heartRate;
	int16_t stamina;
	int16_t combat;
};

struct markerData_t {
	int time;
	const zxMaterial *mat;
	zxRectangle rect;
};

const int MARKER_MAX_STATS = 7200;
const int MARKER_GRAPH_WIDTH = 512;
const int MARKER_GRAPH_HEIGHT = 64;

class zxMarkerWindow : public zxWindow {
public:
	zxMarkerWindow(zxDeviceContext *dc, zxUserInterfaceLocal *gui);
	~zxMarkerWindow() override;
	size_t Allocated() override { return zxWindow::Allocated(); }
	const char *HandleEvent(const sysEvent_t *event, bool *updateVisuals) override;
	void PostParse() override { zxWindow::PostParse(); }
	void Activate(bool activate, zxStr &act) override;
	void Draw(int time, float x, float y) override;
	void MouseExit() override { zxWindow::MouseExit(); }
	void MouseEnter() override { zxWindow::MouseEnter(); }
	const char *RouteMouseCoords(float xd, float yd) override;
	bool ParseInternalVar(const char *name, zxParser *src) override;

	// Points outside the 512 x 64 image are skipped with a warning; y grows upwards.
	static void Point(int x, int y, uint32_t *buffer, uint32_t color);
	static void Line(int x1, int y1, int x2, int y2, uint32_t *buffer, uint32_t color);
	// The four statistics' lines over the whole width; the buffer is cleared first.
	static void DrawGraph(const logStats_t *stats, int count, uint32_t *buffer);
	// Reads at most MARKER_MAX_STATS records, never past the file's end; negative fields
	// become 0. Returns the number read.
	static int ReadStats(zxFile *f, logStats_t *stats);

	logStats_t loggedStats[MARKER_MAX_STATS];
	zxList<markerData_t> markerTimes;
	zxStr statData;
	int numStats;
	uint32_t *imageBuff;
	const zxMaterial *markerMat;
	const zxMaterial *markerStop;
	zxVec4 markerColor;
	int currentMarker;
	int currentTime;
	int stopTime;

private:
	void CommonInit();
	void LoadMarkers();
	// The preview of the marker (null: none) in "markerBackground".
	void ShowPreview(const markerData_t *marker);
	int LoadLength() const;
	void SetDesktopVar(const char *window, const char *var, const char *value);
};

#endif

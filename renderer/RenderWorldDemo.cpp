// The render world's player of render-demo records. It reads the render system's own
// records (crops, captures, 2D pictures and frame ends); the world's records of map loads,
// views, definitions and portal states are not written yet and read as bad tokens.

#include "framework/Common.h"
#include "framework/DemoFile.h"
#include "renderer/GuiModel.h"
#include "renderer/RenderLocal.h"
#include "renderer/RenderSystem.h"

bool zxRenderWorldLocal::ProcessDemoCommand(zxDemoFile *readDemo, renderView_t *renderView, int *demoTimeOffset) {
	if (readDemo == nullptr) {
		return false;
	}
	int dc = 0;
	if (readDemo->ReadInt(dc) != static_cast<int>(sizeof(dc))) {
		return false;
	}
	switch (dc) {
	case DC_CROP_RENDER: {
		int width = 0;
		int height = 0;
		int makePowerOfTwo = 0;
		readDemo->ReadInt(width);
		readDemo->ReadInt(height);
		readDemo->ReadInt(makePowerOfTwo);
		if (r_showDemo.GetBool()) {
			common->Printf("DC_CROP_RENDER\n");
		}
		renderSystem->CropRenderSize(width, height, makePowerOfTwo != 0, false);
		return false;
	}
	case DC_UNCROP_RENDER:
		if (r_showDemo.GetBool()) {
			common->Printf("DC_UNCROP\n");
		}
		renderSystem->UnCrop();
		return false;
	case DC_CAPTURE_RENDER: {
		// The name is copied: the demo's string table may grow while the image loads.
		const zxStr name = readDemo->ReadHashString();
		if (r_showDemo.GetBool()) {
			common->Printf("DC_CAPTURE_RENDER\n");
		}
		renderSystem->CaptureRenderToImage(name.c_str());
		return false;
	}
	case DC_END_FRAME:
		return true;
	case DC_GUI_MODEL:
		if (r_showDemo.GetBool()) {
			common->Printf("DC_GUI_MODEL\n");
		}
		tr.demoGuiModel->ReadFromDemo(readDemo);
		return false;
	default:
		common->Error("Bad token in demo stream");
	}
	return false;
}

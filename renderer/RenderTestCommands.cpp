// The renderer's test and report commands: one image or video over the screen, the
// materials that cover the most surface, images of identical pixels, reloading the material
// under the crosshair, the frame-rate benchmark, the view size, and touching a GUI.

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "framework/Session.h"
#include "framework/StandIns.h"
#include "renderer/Cinematic.h"
#include "renderer/Image.h"
#include "renderer/Material.h"
#include "renderer/RenderLocal.h"
#include "renderer/qgl.h"
#include "sys/Sys.h"

namespace {

// Drops whatever test is showing, so each test command starts clean. The video belongs to the
// command and is deleted; the image belongs to globalImages and is only let go.
void ClearTestDisplay() {
	delete tr.testVideo;
	tr.testVideo = nullptr;
	tr.testImage = nullptr;
}

// Tells whether an image can be judged by loading its name again as a flat picture. Generated
// images have no file behind them, cube maps have several, and a defaulted image doesn't show its
// own file's pixels.
bool ComparableImage(const zxImage *image) {
	return image->partialImage == nullptr && image->generatorFunction == nullptr && image->cubeFiles == CF_2D &&
		   !image->defaulted;
}

} // namespace

void R_TestImage_f(const zxCmdArgs &args) {
	// Clearing comes before the argument check, so the command without an argument switches the
	// test image off.
	ClearTestDisplay();
	if (args.Argc() != 2) {
		return;
	}
	const zxStr name = args.Argv(1);
	// A number picks an image by its index in globalImages, anything else is loaded as a file
	// name. A number outside the list leaves the display cleared.
	if (name.IsNumeric()) {
		const int n = atoi(name.c_str());
		if (n >= 0 && n < globalImages->images.Num()) {
			tr.testImage = globalImages->images[n];
		}
		return;
	}
	tr.testImage = globalImages->ImageFromFile(name.c_str(), TF_DEFAULT, false, TR_REPEAT, TD_DEFAULT, CF_2D);
}

void R_TestVideo_f(const zxCmdArgs &args) {
	ClearTestDisplay();
	if (args.Argc() < 2) {
		return;
	}
	tr.testImage = globalImages->ImageFromFile("_scratch", TF_DEFAULT, false, TR_REPEAT, TD_DEFAULT, CF_2D);
	tr.testVideo = zxCinematic::Alloc();
	tr.testVideo->InitFromFile(args.Argv(1), true);

	// Asking for the frame at time 0 shows whether the video can be played. Without a picture the
	// half-made test is taken down again, which also deletes the cinematic.
	const cinData_t cin = tr.testVideo->ImageForTime(0);
	if (cin.image == nullptr) {
		ClearTestDisplay();
		return;
	}
	common->Printf("%i x %i images\n", cin.imageWidth, cin.imageHeight);
	common->Printf("%5.1f seconds of video\n", static_cast<double>(tr.testVideo->AnimationLength()) * 0.001);
	// The view time is in milliseconds and the start time in seconds: 2500 becomes 2.5.
	tr.testVideoStartTime = static_cast<float>(tr.primaryRenderView.time) * 0.001f;

	// The sound is the optional second argument, or else the video's own name with its extension
	// changed to .wav, so intro.roq plays with intro.wav.
	zxStr wavString = args.Argv(args.Argc() >= 3 ? 2 : 1);
	wavString.StripFileExtension();
	wavString += ".wav";
	if (session->sw != nullptr) {
		session->sw->PlayShaderDirectly(wavString.c_str(), -1);
	}
}

void R_ReportSurfaceAreas_f(const zxCmdArgs &args) {
	const int count = declManager->GetNumDecls(DECL_MATERIAL);
	std::vector<const zxMaterial *> list;
	list.reserve(count);
	for (int i = 0; i < count; i++) {
		list.push_back(declManager->MaterialByIndex(i, false));
	}
	// The sort key is the whole-number surface area, with 0 for materials never referenced. Equal
	// keys fall back to the name, which keeps the order steady from run to run.
	const auto key = [](const zxMaterial *m) {
		return m->EverReferenced() ? static_cast<int>(m->GetSurfaceArea()) : 0;
	};
	std::sort(list.begin(), list.end(), [&key](const zxMaterial *a, const zxMaterial *b) {
		const int ka = key(a);
		const int kb = key(b);
		if (ka != kb) {
			return ka < kb;
		}
		return zxStr::Icmp(a->GetName(), b->GetName()) < 0;
	});
	// The list ascends, so the materials without area stand in front and are passed over; the
	// largest are printed last, nearest the console prompt.
	size_t i = 0;
	while (i < list.size() && list[i]->GetSurfaceArea() <= 0.0f) {
		i++;
	}
	for (; i < list.size(); i++) {
		// Areas are shown in blocks of 64 by 64 units: an area of 40960 prints as 10.
		common->Printf("%7i %s\n", static_cast<int>(list[i]->GetSurfaceArea() / 4096.0f), list[i]->GetName());
	}
}

// Compares each image with those before it in the list, so a pair is met once. Hash, upload size
// and name are tested first, because a full comparison loads the second image again.
void R_ReportImageDuplication_f(const zxCmdArgs &args) {
	common->Printf("Images with duplicated contents:\n");
	int count = 0;
	const zxList<zxImage *> &images = globalImages->images;
	for (int i = 0; i < images.Num(); i++) {
		const zxImage *image1 = images[i];
		if (!ComparableImage(image1)) {
			continue;
		}
		byte *data1 = nullptr;
		int w1 = 0;
		int h1 = 0;
		R_LoadImageProgram(image1->imgName.c_str(), &data1, &w1, &h1, nullptr, nullptr);
		// If the first image didn't load, data1 stays null and the inner loop doesn't run.
		for (int j = 0; j < i && data1 != nullptr; j++) {
			const zxImage *image2 = images[j];
			if (!ComparableImage(image2) || image1->imageHash != image2->imageHash ||
				image2->uploadWidth != image1->uploadWidth || image2->uploadHeight != image1->uploadHeight ||
				image1->imgName.Icmp(image2->imgName) == 0) {
				continue;
			}
			byte *data2 = nullptr;
			int w2 = 0;
			int h2 = 0;
			R_LoadImageProgram(image2->imgName.c_str(), &data2, &w2, &h2, nullptr, nullptr);
			// The sizes must agree before memcmp, which reads width times height times 4 bytes
			// from both buffers.
			const bool same = data2 != nullptr && w1 == w2 && h1 == h2 &&
							  memcmp(data1, data2, static_cast<size_t>(w1) * h1 * 4) == 0;
			if (data2 != nullptr) {
				R_StaticFree(data2);
			}
			if (same) {
				common->Printf("%s == %s\n", image1->imgName.c_str(), image2->imgName.c_str());
				session->UpdateScreen(true);
				count++;
				// One match is enough, so an image counts once however many copies precede it. The
				// break comes after data2 is freed, and data1 is freed below the loop.
				break;
			}
		}
		if (data1 != nullptr) {
			R_StaticFree(data1);
		}
	}
	common->Printf("%i / %i collisions\n", count, images.Num());
}

void R_ReloadSurface_f(const zxCmdArgs &args) {
	// Nothing has been looked at before the first 3D view.
	if (tr.primaryWorld == nullptr || tr.primaryView == nullptr) {
		common->Printf("reloadSurface: no view has been rendered\n");
		return;
	}
	const renderView_t &view = tr.primaryView->renderView;
	// The trace starts 16 units ahead of the eye and runs 1000 units further along the view's
	// forward axis.
	const zxVec3 start = view.vieworg + view.viewaxis[0] * 16.0f;
	const zxVec3 end = start + view.viewaxis[0] * 1000.0f;
	modelTrace_t mt;
	if (!tr.primaryWorld->Trace(mt, start, end, 0.0f, false, false) || mt.material == nullptr) {
		return;
	}
	common->Printf("Reloading %s\n", mt.material->GetName());
	const_cast<zxMaterial *>(mt.material)->Reload();
	mt.material->ReloadImages(false);
}

// Draws the same view for just over a second and returns the average rate. The wait for the GL
// before the clock starts keeps earlier work out of the figure, and the wait in each pass counts
// the drawing itself.
float R_RenderingFPS(const renderView_t *renderView) {
	qglFinish();
	const unsigned int start = Sys_Milliseconds();
	int count = 0;
	int elapsed = 0;
	for (;;) {
		renderSystem->BeginFrame(glConfig.vidWidth, glConfig.vidHeight);
		tr.primaryWorld->RenderScene(renderView);
		renderSystem->EndFrame(nullptr, nullptr);
		qglFinish();
		count++;
		elapsed = static_cast<int>(Sys_Milliseconds() - start);
		// Leaving only above 1000 ms also keeps the divisor from being zero. 61 frames in 1010 ms
		// give about 60.4 frames a second.
		if (elapsed > 1000) {
			break;
		}
	}
	return static_cast<float>(count) * 1000.0f / static_cast<float>(elapsed);
}

void R_Benchmark_f(const zxCmdArgs &args) {
	if (tr.primaryView == nullptr) {
		common->Printf("No primaryView for benchmarking\n");
		return;
	}
	// A copy is taken because RenderScene writes tr.primaryRenderView on each pass.
	renderView_t view = tr.primaryRenderView;
	for (int size = 100; size >= 10; size -= 10) {
		r_screenFraction.SetInteger(size);
		const float fps = R_RenderingFPS(&view);
		// The fraction applies to both width and height, so it counts twice: 640 x 480 at 50
		// percent is 307200 * 0.25 * 0.001, printed as 76.
		const int kpix = static_cast<int>(glConfig.vidWidth * glConfig.vidHeight * (size * 0.01) * (size * 0.01) * 0.001);
		common->Printf("kpix: %4i  msec:%5.1f fps:%5.1f\n", kpix, 1000.0 / fps, static_cast<double>(fps));
	}
	// The screen fraction is still 10 from the loop's last pass here; it goes back to 100 before
	// the run without a context.
	r_singleTriangle.SetBool(true);
	float fps = R_RenderingFPS(&view);
	common->Printf("single tri  msec:%5.1f fps:%5.1f\n", 1000.0 / fps, static_cast<double>(fps));
	r_singleTriangle.SetBool(false);
	r_screenFraction.SetInteger(100);

	r_skipRenderContext.SetBool(true);
	fps = R_RenderingFPS(&view);
	common->Printf("no context  msec:%5.1f fps:%5.1f\n", 1000.0 / fps, static_cast<double>(fps));
	r_skipRenderContext.SetBool(false);
}

void R_SizeUp_f(const zxCmdArgs &args) {
	const int fraction = r_screenFraction.GetInteger() + 10;
	// Steps by 10 and stops at 100, so 95 becomes 100 and not 105. R_SizeDown_f stops at 10 in the
	// same way.
	r_screenFraction.SetInteger(fraction > 100 ? 100 : fraction);
}

void R_SizeDown_f(const zxCmdArgs &args) {
	const int fraction = r_screenFraction.GetInteger() - 10;
	r_screenFraction.SetInteger(fraction < 10 ? 10 : fraction);
}

void R_TouchGui_f(const zxCmdArgs &args) {
	const char *gui = args.Argv(1);
	if (gui[0] == '\0') {
		common->Printf("USAGE: touchGui <guiName>\n");
		return;
	}
	common->Printf("touchGui %s\n", gui);
	// The screen is updated before the GUI is touched, so the printed name doesn't have to wait
	// for that work.
	session->UpdateScreen(true);
	if (uiManager != nullptr) {
		uiManager->Touch(gui);
	}
}

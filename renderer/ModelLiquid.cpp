// The liquid model: a grid of heights stepped by a damping filter at a fixed rate, stirred by
// random drops, read from a short key/value file.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "framework/FileSystem.h"
#include "renderer/Material.h"
#include "renderer/ModelProcedural.h"
#include "renderer/RenderLocal.h"
#include "zxlib/Parser.h"
#include "zxlib/Token.h"
#include "zxlib/math/Math.h"

// Simulates a rectangular sheet of liquid and gives the renderer a snapshot of it. InitFromFile
// reads the settings through ParseFile, lays out the grid and its triangles, and ends in Reset,
// which zeroes heights and clock. InstantiateDynamicModel runs Update until the model's clock has
// caught up with the view's time, then GenerateSurface blends the two latest height pages into
// vertices. page1 holds the newest heights and page2 the step before; both point into one block
// and trade places in Update. A null deformInfo means that there is nothing to draw.
zxRenderModelLiquid::zxRenderModelLiquid()
	: verts_x(32), verts_y(32), scale_x(256.0f), scale_y(256.0f), time(0), liquid_type(0), update_tics(33),
	  seed(0), shader(nullptr), deformInfo(nullptr), density(0.97f), drop_height(4.0f), drop_radius(4),
	  drop_delay(1000.0f), page1(nullptr), page2(nullptr), nextDropTime(0) {
	shader = declManager->FindMaterial("_default", false);
}

zxRenderModelLiquid::~zxRenderModelLiquid() {
	if (deformInfo != nullptr) {
		R_FreeDeformInfo(deformInfo);
	}
	verts.Clear();
	pages.Clear();
}

// [SECTION] The file

bool zxRenderModelLiquid::ParseFile(const char *fileName) {
	zxParser parser(LEXFL_ALLOWPATHNAMES | LEXFL_NOSTRINGESCAPECHARS);
	if (!parser.LoadFile(fileName)) {
		return false;
	}
	// The extent is taken before any key is read, so the keys may come in any order and a new
	// vertex count alone changes the spacing, not the size. By default it is 256 * 32 = 8192,
	// split below over 31 gaps.
	float size_x = scale_x * verts_x;
	float size_y = scale_y * verts_y;
	zxToken token;
	while (parser.ReadToken(&token)) {
		if (!token.Icmp("seed")) {
			seed = parser.ParseInt();
		} else if (!token.Icmp("size_x")) {
			size_x = parser.ParseFloat();
		} else if (!token.Icmp("size_y")) {
			size_y = parser.ParseFloat();
		} else if (!token.Icmp("verts_x") || !token.Icmp("verts_y")) {
			const bool isX = !token.Icmp("verts_x");
			const float value = parser.ParseFloat();
			// Beyond the int range truncation is undefined: such a grid is refused anyway.
			const int count = !(value >= 2.0f) ? 0 : value > 1e9f ? MAX_LIQUID_VERTS + 1 : static_cast<int>(value);
			// NaN and anything below 2 arrive here as 0. Two is the least that works, because the
			// spacing and the texture coordinates divide by the count less one.
			if (count < 2) {
				parser.Warning("Invalid # of verts.  Using default model.");
				return false;
			}
			(isX ? verts_x : verts_y) = count;
		} else if (!token.Icmp("liquid_type")) {
			liquid_type = parser.ParseInt() - 1;
			if (liquid_type < 0 || liquid_type > 2) {
				parser.Warning("Invalid liquid_type.  Using default model.");
				return false;
			}
		} else if (!token.Icmp("density")) {
			density = parser.ParseFloat();
		} else if (!token.Icmp("drop_height")) {
			drop_height = parser.ParseFloat();
		} else if (!token.Icmp("drop_radius")) {
			drop_radius = parser.ParseInt();
		} else if (!token.Icmp("drop_delay")) {
			const float ms = parser.ParseFloat() * 1000.0f;
			// Whole milliseconds; a float that large is whole already, and no integer holds it.
			drop_delay = std::isfinite(ms) ? std::trunc(ms) : 1000.0f;
		} else if (!token.Icmp("shader")) {
			parser.ReadToken(&token);
			shader = declManager->FindMaterial(token.c_str());
		} else if (!token.Icmp("update_rate")) {
			const float rate = parser.ParseFloat();
			// Written as a negated test so that NaN is refused too. The upper limit keeps
			// update_tics at 16 or more (1000 / 60, cut), and InstantiateDynamicModel divides by
			// it.
			if (!(rate > 0.0f) || rate > 60.0f) {
				parser.Warning("Invalid update_rate.  Must be between 0 and 60.  Using default model.");
				return false;
			}
			update_tics = static_cast<int>(1000.0f / rate);
		} else {
			parser.Warning("Unknown parameter '%s'.  Using default model.", token.c_str());
			return false;
		}
	}
	// Checked before the pages are taken: the grid's size comes from the file.
	if (static_cast<long long>(verts_x) * verts_y > MAX_LIQUID_VERTS) {
		parser.Warning("Too many verts (%i x %i, at most %i).  Using default model.", verts_x, verts_y,
					   MAX_LIQUID_VERTS);
		return false;
	}
	scale_x = size_x / (verts_x - 1);
	scale_y = size_y / (verts_y - 1);
	return true;
}

void zxRenderModelLiquid::InitFromFile(const char *fileName) {
	InitEmpty(fileName);
	if (deformInfo != nullptr) {
		// Loaded again: the file alone decides, as on the first load.
		R_FreeDeformInfo(deformInfo);
		deformInfo = nullptr;
		verts_x = verts_y = 32;
		scale_x = scale_y = 256.0f;
		liquid_type = 0;
		update_tics = 33;
		seed = 0;
		shader = declManager->FindMaterial("_default", false);
		density = 0.97f;
		drop_height = 4.0f;
		drop_radius = 4;
		drop_delay = 1000.0f;
		pages.Clear();
		verts.Clear();
		page1 = page2 = nullptr;
	}
	if (!ParseFile(fileName)) {
		MakeDefaultModel();
		return;
	}
	const int numVerts = verts_x * verts_y;
	pages.SetNum(2 * numVerts);
	page1 = pages.Ptr();
	page2 = page1 + numVerts;
	memset(page1, 0, sizeof(float) * 2 * numVerts);

	verts.SetNum(numVerts);
	// x, y and the texture coordinates are set once here; later steps change z alone. Over the
	// grid s runs from 0 to 1 and t from 0 down to -1.
	for (int y = 0; y < verts_y; y++) {
		for (int x = 0; x < verts_x; x++) {
			zxDrawVert &v = verts[y * verts_x + x];
			v.Clear();
			v.xyz.Set(x * scale_x, y * scale_y, 0.0f);
			v.st.Set(static_cast<float>(x) / (verts_x - 1), -static_cast<float>(y) / (verts_y - 1));
		}
	}
	zxList<glIndex_t> indexes;
	indexes.SetNum(6 * (verts_x - 1) * (verts_y - 1));
	int n = 0;
	// Two triangles for each cell, named from its corner a at the higher x and lower y. In a grid
	// 32 wide the first cell has a = 1 and gives 1, 0, 32 and 32, 33, 1.
	for (int y = 0; y < verts_y - 1; y++) {
		for (int x = 1; x < verts_x; x++) {
			const int a = y * verts_x + x;
			indexes[n++] = a;
			indexes[n++] = a - 1;
			indexes[n++] = a + verts_x - 1;
			indexes[n++] = a + verts_x - 1;
			indexes[n++] = a + verts_x;
			indexes[n++] = a;
		}
	}
	deformInfo = R_BuildDeformInfo(numVerts, verts.Ptr(), n, indexes.Ptr(), true);

	bounds[0].Set(0.0f, 0.0f, -10.0f * drop_height);
	bounds[1].Set((verts_x - 1) * scale_x, (verts_y - 1) * scale_y, 10.0f * drop_height);

	// Loaded again when the file changes.
	fileSystem->ReadFile(name.c_str(), nullptr, &timeStamp);
	reloadable = true;
	Reset();
}

// [SECTION] Simulation

void zxRenderModelLiquid::Reset() {
	const int numVerts = verts_x * verts_y;
	if (pages.Num() < 2 * numVerts) {
		return;
	}
	nextDropTime = 0;
	time = 0;
	random.SetSeed(seed);
	page1 = pages.Ptr();
	page2 = page1 + numVerts;
	memset(page1, 0, sizeof(float) * 2 * numVerts);
	for (int i = 0; i < numVerts; i++) {
		verts[i].xyz.z = 0.0f;
	}
}

// Adds a round bump to page, at a random spot when x is negative. Its height follows a quarter
// cosine: with radius 4 and height 4, a cell 2 away has dist 0.5 and gains 4 * cos(45 degrees),
// about 2.83.
void zxRenderModelLiquid::WaterDrop(int x, int y, float *page) {
	const int r = drop_radius;
	if (x < 0) {
		// A radius too wide for the grid draws nothing rather than a negative count.
		const int countX = verts_x - 2 * r - 1;
		x = 1 + r + random.RandomInt(countX > 0 ? countX : 0);
		const int countY = verts_y - 2 * r - 1;
		y = 1 + r + random.RandomInt(countY > 0 ? countY : 0);
	}
	// The window is half open and cut to columns 1 to verts_x - 2, rows likewise, so a drop leaves
	// the outermost vertices alone. Update does too, which keeps the rim at zero.
	int left = -r, top = -r, right = r, bottom = r;
	if (x - r < 1) {
		left = 1 - x;
	}
	if (y - r < 1) {
		top = 1 - y;
	}
	if (x + r >= verts_x) {
		right = verts_x - 1 - x;
	}
	if (y + r >= verts_y) {
		bottom = verts_y - 1 - y;
	}
	const double r2 = static_cast<double>(r) * r;
	for (int cy = top; cy < bottom; cy++) {
		for (int cx = left; cx < right; cx++) {
			const double d2 = static_cast<double>(cx) * cx + static_cast<double>(cy) * cy;
			if (d2 < r2) {
				const float dist = zxMath::Sqrt(static_cast<float>(d2 / r2));
				page[(y + cy) * verts_x + (x + cx)] += zxMath::Cos16(dist * zxMath::PI * 0.5f) * drop_height;
			}
		}
	}
}

// Makes one fixed step. After the swap page2 is the current state and page1 the one before it,
// which the filter overwrites with the next. A drop therefore goes into page2, where this same
// step spreads it.
void zxRenderModelLiquid::Update() {
	time += update_tics;
	float *swap = page1;
	page1 = page2;
	page2 = swap;

	// A delay from the file may lie past any time an int holds: the next drop waits there.
	const double next = static_cast<double>(time) + drop_delay;
	const int nextTime = next >= INT_MAX ? INT_MAX : (next <= INT_MIN ? INT_MIN : static_cast<int>(next));
	// After Reset the first default step has time 33 > 0 and drops at once. The next drop is then
	// set for 1033 and falls in the step at 1056.
	if (time > nextDropTime) {
		WaterDrop(-1, -1, page2);
		nextDropTime = nextTime;
	} else if (nextDropTime - drop_delay > time) {
		nextDropTime = nextTime;
	}

	// One loop per filter, over rows that do not alias, so that each vectorises.
	const int w = verts_x;
	const float d = density;
	for (int y = 1; y < verts_y - 1; y++) {
		const float *__restrict above = page2 + (y - 1) * w;
		const float *__restrict row = page2 + y * w;
		const float *__restrict below = page2 + (y + 1) * w;
		float *__restrict out = page1 + y * w;
		auto s8 = [&](int x) {
			return above[x - 1] + above[x] + above[x + 1] + row[x - 1] + row[x + 1] + below[x - 1] + below[x] +
				   below[x + 1];
		};
		// Twice the mean of nine cells less the height one step earlier, still in out: the surface
		// overshoots and makes waves. Level water at 1 in both pages becomes (2 - 1) * 0.97, so a
		// density below 1 lets it settle.
		if (liquid_type == 0) {
			for (int x = 1; x < w - 1; x++) {
				out[x] = ((s8(x) + row[x]) * (2.0f / 9.0f) - out[x]) * d;
			}
		} else if (liquid_type == 1) {
			for (int x = 1; x < w - 1; x++) {
				out[x] = (s8(x) * 0.25f - out[x]) * d;
			}
		} else {
			// A plain mean without the earlier height: bumps spread and fade but do not swing
			// back.
			for (int x = 1; x < w - 1; x++) {
				out[x] = (s8(x) + row[x]) * (1.0f / 9.0f) * d;
			}
		}
	}
}

// Presses the surface down under a box: the newest heights above the box's bottom are lowered to
// it, and the next Update spreads the dent. A zero spacing must not reach the division below.
void zxRenderModelLiquid::IntersectBounds(const zxBounds &box, float displacement) {
	if (scale_x == 0.0f || scale_y == 0.0f || page1 == nullptr) {
		return;
	}
	// Far boxes must not overflow the cell numbers.
	auto cell = [](float v, float scale) {
		const float c = v / scale;
		return c > 1e9f ? 1000000000 : c < -1e9f ? -1000000000 : static_cast<int>(c);
	};
	int left = cell(box[0].x, scale_x);
	int right = cell(box[1].x, scale_x);
	int top = cell(box[0].y, scale_y);
	int bottom = cell(box[1].y, scale_y);
	const float down = box[0].z;
	if (right < 1 || left >= verts_x || bottom < 1 || top >= verts_y) {
		return;
	}
	left = std::max(left, 1);
	top = std::max(top, 1);
	right = std::min(right, verts_x - 1);
	bottom = std::min(bottom, verts_y - 1);
	for (int y = top; y < bottom; y++) {
		for (int x = left; x < right; x++) {
			float &h = page1[y * verts_x + x];
			if (h > down) {
				h = down;
			}
		}
	}
}

// [SECTION] Per view

modelSurface_t zxRenderModelLiquid::GenerateSurface(float lerp) {
	const int numVerts = verts_x * verts_y;
	for (int i = 0; i < numVerts; i++) {
		verts[i].xyz.z = page1[i] * lerp + page2[i] * (1.0f - lerp);
	}
	srfTriangles_t *tri = R_AllocStaticTriSurf();
	R_UseDeformInfo(tri, deformInfo);
	R_AllocStaticTriSurfVerts(tri, tri->numVerts);
	SIMDProcessor->Memcpy(tri->verts, verts.Ptr(), deformInfo->numSourceVerts * static_cast<int>(sizeof(zxDrawVert)));
	// The mirrored vertices follow the source ones and are copied from them, so the sources must
	// be in place first.
	for (int i = 0; i < deformInfo->numMirroredVerts; i++) {
		tri->verts[deformInfo->numSourceVerts + i] = tri->verts[deformInfo->mirroredVerts[i]];
	}
	R_BoundTriSurf(tri);
	if (!r_useDeferredTangents.GetBool()) {
		R_DeriveTangents(tri, true);
	}
	return modelSurface_t{ 0, shader, tri };
}

zxRenderModel *zxRenderModelLiquid::InstantiateDynamicModel(const renderEntity_t *entity, const viewDef_t *view,
															 zxRenderModel *cachedModel) {
	delete cachedModel;
	if (deformInfo == nullptr) {
		return nullptr;
	}
	const int t = view != nullptr ? view->renderView.time : 0;
	// Whole steps owed. At t = 100 from time 0 with steps of 33 it is 3, time becomes 99 and lerp
	// 1/33. At t = 1000 it is 30: time jumps 25 steps to 825, five updates bring it to 990, and
	// lerp is 10/33.
	const int frames = (t - time) / update_tics;
	if (frames > 5) {
		// Long unseen: skip ahead rather than simulate the whole absence.
		time += update_tics * (frames - 5);
		for (int i = 0; i < 5; i++) {
			Update();
		}
	} else {
		for (int i = 0; i < frames; i++) {
			Update();
		}
	}
	const float lerp = static_cast<float>(t - time) / static_cast<float>(update_tics);
	const modelSurface_t surf = GenerateSurface(lerp);

	zxRenderModelStatic *model = new zxRenderModelStatic;
	model->InitEmpty("_liquid_Snapshot_");
	model->AddSurface(surf);
	model->bounds = surf.geometry->bounds;
	return model;
}

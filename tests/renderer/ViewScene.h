#ifndef NORV_TESTS_RENDERER_VIEWSCENE_H
#define NORV_TESTS_RENDERER_VIEWSCENE_H

// The scene of the view image tests (tests/renderer/fixtures/view/*.scene): the view, one
// entity's model matrix and the quads it carries. Read alike by the engine's test program
// and by the bare OpenGL reference, so both start from the very same floats. Standard C++
// only: the reference uses no engine code.

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct ViewSceneVert {
	float xyz[3];
	float st[2];
	unsigned char rgba[4];
};

struct ViewSceneQuad {
	std::string material;
	ViewSceneVert corners[4]; // top left, top right, bottom right, bottom left as seen
};

struct ViewScene {
	float origin[3];
	float axis[3][3]; // rows forward, left, up
	float fovX, fovY;
	float entityAxis[3][3];
	float entityOrigin[3];
	std::vector<ViewSceneQuad> quads;
};

// Two triangles per quad, clockwise on the screen as the engine's front faces are.
static const int viewSceneIndexes[6] = { 0, 1, 2, 0, 2, 3 };

// False with the file and line of the first bad one.
inline bool ReadViewScene(const char *path, ViewScene &scene, std::string &error) {
	std::ifstream in(path);
	if (!in) {
		error = std::string("cannot read ") + path;
		return false;
	}
	bool haveView = false, haveEntity = false;
	std::string line;
	for (int lineNum = 1; std::getline(in, line); lineNum++) {
		std::istringstream words(line);
		std::string key;
		if (!(words >> key) || key[0] == '#') {
			continue;
		}
		std::vector<float> v;
		std::string word, material;
		if (key == "quad" && !(words >> material)) {
			words.setstate(std::ios::failbit);
		}
		while (words >> word) {
			char *end = nullptr;
			v.push_back(strtof(word.c_str(), &end));
			if (*end != '\0') {
				v.clear();
				break;
			}
		}
		const size_t want = key == "view" ? 14 : key == "entity" ? 12
											 : key == "quad"     ? 7
											 : key == "colors"   ? 16
																 : 0;
		if (want == 0 || v.size() != want || (key == "colors" && scene.quads.empty())) {
			error = std::string(path) + ":" + std::to_string(lineNum) + ": bad line";
			return false;
		}
		if (key == "view") {
			for (int i = 0; i < 3; i++) {
				scene.origin[i] = v[i];
				for (int j = 0; j < 3; j++) {
					scene.axis[i][j] = v[3 + i * 3 + j];
				}
			}
			scene.fovX = v[12];
			scene.fovY = v[13];
			haveView = true;
		} else if (key == "entity") {
			for (int i = 0; i < 3; i++) {
				for (int j = 0; j < 3; j++) {
					scene.entityAxis[i][j] = v[i * 3 + j];
				}
				scene.entityOrigin[i] = v[9 + i];
			}
			haveEntity = true;
		} else if (key == "quad") {
			ViewSceneQuad q;
			q.material = material;
			const float x = v[0], left = v[1], right = v[2], top = v[3], bottom = v[4], s = v[5], t = v[6];
			const float corners[4][4] = { { left, top, 0, 0 }, { right, top, s, 0 }, { right, bottom, s, t }, { left, bottom, 0, t } };
			for (int i = 0; i < 4; i++) {
				ViewSceneVert &c = q.corners[i];
				c.xyz[0] = x;
				c.xyz[1] = corners[i][0];
				c.xyz[2] = corners[i][1];
				c.st[0] = corners[i][2];
				c.st[1] = corners[i][3];
				for (int k = 0; k < 4; k++) {
					c.rgba[k] = 255;
				}
			}
			scene.quads.push_back(q);
		} else {
			for (int i = 0; i < 16; i++) {
				if (v[i] < 0 || v[i] > 255) {
					error = std::string(path) + ":" + std::to_string(lineNum) + ": colour outside 0-255";
					return false;
				}
				scene.quads.back().corners[i / 4].rgba[i % 4] = static_cast<unsigned char>(v[i]);
			}
		}
	}
	if (!haveView || !haveEntity || scene.quads.empty()) {
		error = std::string(path) + ": needs a view, an entity and quads";
		return false;
	}
	return true;
}

#endif

// Shows the text editor widget with a 40-line C++ text in an SDL window over OpenGL 2, for a
// user (or xdotool) to type into. Escape ends it: the program writes the text to TEXT_OUT,
// the last frame to SHOT_OUT (binary PPM) and prints the geometry of the editor's cells:
//   geometry <origin x> <origin y> <advance> <line height> <cursor x> <cursor y>
// with the cursor relative to the origin. The text as shown at the start goes to START_OUT.

#include <SDL.h>
#include <SDL_opengl.h>
#include <imgui.h>
#include <imgui_impl_opengl2.h>
#include <imgui_impl_sdl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "libs/texteditor/TextEditor.h"

namespace {

std::string SampleText() {
	std::string text = "\n";  // line 1 starts empty: the user types there
	text += "// A sample of forty lines.\n#include <cstdio>\n\nstruct Point {\n\tint x = 0;\n\tfloat y = 1.5f;\n};\n\n";
	for (int i = 9; i < 40; ++i) {
		text += "int value" + std::to_string(i) + " = " + std::to_string(i * 3) + "; /* line " + std::to_string(i + 1) +
			" */\n";
	}
	text.pop_back();
	return text;
}

bool WriteFile(const char *path, const std::string &data) {
	FILE *f = std::fopen(path, "wb");
	if (f == nullptr) {
		std::fprintf(stderr, "texteditor_show: cannot write %s\n", path);
		return false;
	}
	const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
	return std::fclose(f) == 0 && ok;
}

// The back buffer of the frame just drawn, top row first.
bool WriteScreenshot(const char *path, int width, int height) {
	std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 3);
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glReadBuffer(GL_BACK);
	glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
	std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
	for (int y = height - 1; y >= 0; --y) {
		ppm.append(reinterpret_cast<const char *>(&pixels[size_t(y) * size_t(width) * 3]), size_t(width) * 3);
	}
	return WriteFile(path, ppm);
}

} // namespace

int main(int argc, char **argv) {
	if (argc != 4) {
		std::fprintf(stderr, "usage: texteditor_show START_OUT TEXT_OUT SHOT_OUT\n");
		return 2;
	}
	if (SDL_Init(SDL_INIT_VIDEO) != 0) {
		std::fprintf(stderr, "texteditor_show: %s\n", SDL_GetError());
		return 1;
	}
	SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
	SDL_Window *window = SDL_CreateWindow("texteditor_show", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 800,
		600, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
	SDL_GLContext gl = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
	if (gl == nullptr) {
		std::fprintf(stderr, "texteditor_show: %s\n", SDL_GetError());
		return 1;
	}
	SDL_GL_MakeCurrent(window, gl);
	ImGui::CreateContext();
	ImGui::GetIO().IniFilename = nullptr;
	ImGui::StyleColorsDark();
	ImGui_ImplSDL2_InitForOpenGL(window, gl);
	ImGui_ImplOpenGL2_Init();

	TextEditor editor;
	editor.SetLanguageDefinition(TextEditor::LanguageDefinition::CPlusPlus());
	editor.SetText(SampleText());
	editor.Focus();
	if (!WriteFile(argv[1], editor.GetText())) {
		return 1;
	}

	bool done = false;
	bool escape = false;
	int status = 0;
	while (!done) {
		SDL_Event event;
		while (SDL_PollEvent(&event)) {
			ImGui_ImplSDL2_ProcessEvent(&event);
			if (event.type == SDL_QUIT) {
				done = true;
			} else if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) {
				escape = true;
			}
		}
		ImGui_ImplOpenGL2_NewFrame();
		ImGui_ImplSDL2_NewFrame();
		ImGui::NewFrame();
		ImGui::SetNextWindowPos(ImVec2(0, 0));
		ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
		ImGui::Begin("Text", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
		editor.Render("editor");
		const ImVec2 origin = ImGui::GetItemRectMin();
		ImGui::End();
		ImGui::Render();
		const ImVec2 display = ImGui::GetIO().DisplaySize;
		glViewport(0, 0, int(display.x), int(display.y));
		glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
		glClear(GL_COLOR_BUFFER_BIT);
		ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
		if (escape) {
			// The advance as the widget measures it: the font's "#" and its line height.
			const ImVec2 cursor = editor.GetCursorScreenCoordinates();
			std::printf("geometry %g %g %g %g %g %g\n", origin.x, origin.y, ImGui::CalcTextSize("#").x,
				ImGui::GetFontSize(), cursor.x, cursor.y);
			std::fflush(stdout);
			if (!WriteFile(argv[2], editor.GetText()) || !WriteScreenshot(argv[3], int(display.x), int(display.y))) {
				status = 1;
			}
			done = true;
		}
		SDL_GL_SwapWindow(window);
		SDL_Delay(5);
	}

	ImGui_ImplOpenGL2_Shutdown();
	ImGui_ImplSDL2_Shutdown();
	ImGui::DestroyContext();
	SDL_GL_DeleteContext(gl);
	SDL_DestroyWindow(window);
	SDL_Quit();
	return status;
}

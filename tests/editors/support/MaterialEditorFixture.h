/*
 * Loads made-up definition and material texts as scratch files and lets a test edit them through
 * the document manager. SetUp passes the list from Files() to the running declarations, builds the
 * definition lists, then creates the manager and registers the view with it. Open() selects a
 * material by name and hands back the document that became current. Calls the manager makes to the
 * view become lines of text in arrival order, which Saw() searches, while FilePath() leads to the
 * material file on disk.
 */
#ifndef NORV_TESTS_EDITORS_SUPPORT_MATERIALEDITORFIXTURE_H
#define NORV_TESTS_EDITORS_SUPPORT_MATERIALEDITORFIXTURE_H

// The material editor's documents over a real declaration manager on scratch files: an
// attribute-definition file of each kind, a material file, and a view that records every
// notification the manager sends.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/DeclManager.h"
#include "renderer/Image.h"
#include "renderer/Material.h"
#include "tests/framework/support/DeclTestSupport.h"
#include "tests/support/CountingQgl.h"
#include "tests/support/TestHost.h"
#include "tools/imgui/materialeditor/MaterialDef.h"
#include "tools/imgui/materialeditor/MaterialDoc.h"
#include "tools/imgui/materialeditor/MaterialDocManager.h"
#include "tools/imgui/materialeditor/MaterialView.h"

// Three sections, for whole materials, stages and special map stages. The keywords surfaceparm,
// scroll and name, which the material texts below use, appear in none of them, so adding one here
// changes what those texts exercise.
inline const char *zxTestMaterialDefs() {
	return "materialprops\n{\n"
		   "\tTYPE_GROUP , General , \"General\" , \"Whole material\"\n"
		   "\tTYPE_STRING , qer_editorimage , \"Editor Image\" , \"Image in the editors\"\n"
		   "\tTYPE_STRING , description , \"Description\" , \"Text in the editors\" , 1\n"
		   "\tTYPE_BOOL , twoSided , \"Two Sided\" , \"Both sides\"\n"
		   "\tTYPE_BOOL , translucent , \"Translucent\" , \"Blended\"\n"
		   "\tTYPE_FLOAT , polygonOffset , \"Polygon Offset\" , \"Depth offset\"\n"
		   "\tTYPE_INT , spectrum , \"Spectrum\" , \"Light spectrum\"\n"
		   "}\n"
		   "stageprops\n{\n"
		   "\tTYPE_STRING , blend , \"Blend\" , \"Blend mode\"\n"
		   "\tTYPE_STRING , map , \"Map\" , \"Image program\"\n"
		   "\tTYPE_BOOL , clamp , \"Clamp\" , \"Clamped\"\n"
		   "\tTYPE_FLOAT , alphaTest , \"Alpha Test\" , \"Alpha threshold\"\n"
		   "\tTYPE_INT , privatePolygonOffset , \"Offset\" , \"Stage depth offset\"\n"
		   "}\n"
		   "specialmapstageprops\n{\n"
		   "\tTYPE_STRING , map , \"Map\" , \"Image program\"\n"
		   "}\n";
}

// Three materials: one with a keyword the definitions do not name and a special map stage.
inline const char *zxTestMaterialFile() {
	// Stage counts and names differ on purpose of position: textures/two has three ordinary stages
	// with only the middle one named, and textures/three has four, A to D, so a stage moved or
	// deleted can be told by its name.
	return "textures/one\n{\n"
		   "\tqer_editorimage\ttextures/one.tga\n"
		   "\tsurfaceparm metal\n"
		   "\t{\n"
		   "\t\tblend\tadd\n"
		   "\t\tmap\ttextures/one_add.tga\n"
		   "\t\tscroll time , 0\n"
		   "\t}\n"
		   "\tDiffuseMap textures/one_d.tga\n"
		   "}\n"
		   "\n"
		   "textures/two\n{\n"
		   "\ttwoSided\n"
		   "\t{ blend filter\n"
		   "\t\tmap textures/two.tga\n"
		   "\t}\n"
		   "\t{\n"
		   "\t\tname \"Glow\"\n"
		   "\t\tmap textures/two_glow.tga\n"
		   "\t}\n"
		   "\t{\n"
		   "\t\tmap textures/two_third.tga\n"
		   "\t}\n"
		   "}\n"
		   "\n"
		   "textures/three\n{\n"
		   "\tdescription \"Quiet stone\"\n"
		   "\t{\n"
		   "\t\tname \"A\"\n"
		   "\t}\n"
		   "\t{\n"
		   "\t\tname \"B\"\n"
		   "\t}\n"
		   "\t{\n"
		   "\t\tname \"C\"\n"
		   "\t}\n"
		   "\t{\n"
		   "\t\tname \"D\"\n"
		   "\t}\n"
		   "}\n";
}

// Every notification as one line: "<type> <material> [extra]".
class zxRecordingMaterialView : public ImGuiTools::MaterialView {
public:
	// Grows in call order and is not emptied by the fixture; each test starts with an empty list
	// because googletest builds a new fixture object for it.
	std::vector<std::string> events;

	ImGuiTools::MaterialDocManager *Manager() const { return materialDocManager; }

	void MV_OnMaterialSelectionChange(ImGuiTools::MaterialDoc *d) override { Add("select", d); }
	void MV_OnMaterialChange(ImGuiTools::MaterialDoc *d) override { Add("change", d); }
	void MV_OnMaterialApply(ImGuiTools::MaterialDoc *d) override { Add("apply", d); }
	void MV_OnMaterialSaved(ImGuiTools::MaterialDoc *d) override { Add("saved", d); }
	void MV_OnMaterialSaveFile(const char *f) override { events.push_back(std::string("savefile ") + f); }
	void MV_OnMaterialAdd(ImGuiTools::MaterialDoc *d) override { Add("add", d); }
	void MV_OnMaterialDelete(ImGuiTools::MaterialDoc *d) override { Add("delete", d); }
	void MV_OnMaterialStageAdd(ImGuiTools::MaterialDoc *d, int s) override { Add("addstage", d, std::to_string(s)); }
	void MV_OnMaterialStageDelete(ImGuiTools::MaterialDoc *d, int s) override {
		Add("delstage", d, std::to_string(s));
	}
	// Moving stage 0 of textures/three to 2 gives "movestage textures/three 0>2".
	void MV_OnMaterialStageMove(ImGuiTools::MaterialDoc *d, int f, int t) override {
		Add("movestage", d, std::to_string(f) + ">" + std::to_string(t));
	}
	// Changing blend on stage 0 of textures/one gives "attr textures/one 0:blend".
	void MV_OnMaterialAttributeChanged(ImGuiTools::MaterialDoc *d, int s, const char *a) override {
		Add("attr", d, std::to_string(s) + ":" + a);
	}
	void MV_OnMaterialNameChanged(ImGuiTools::MaterialDoc *d, const char *old) override { Add("rename", d, old); }
	void MV_OnFileReload(const char *f) override { events.push_back(std::string("reload ") + f); }

	// Matches the whole line, not a prefix: "attr textures/one" does not find "attr textures/one
	// 0:blend". Order and repeats are not checked; for those, read events directly.
	bool Saw(const std::string &event) const {
		for (const auto &e : events) {
			if (e == event) {
				return true;
			}
		}
		return false;
	}

private:
	// A null document is written as "-", so a selection of nothing reads "select -". An empty
	// extra adds no trailing space.
	void Add(const char *what, ImGuiTools::MaterialDoc *d, const std::string &extra = "") {
		std::string e = std::string(what) + " " + (d ? d->name.c_str() : "-");
		if (!extra.empty()) {
			e += " " + extra;
		}
		events.push_back(e);
	}
};

class zxMaterialEditorTest : public ::testing::Test {
protected:
	// Preloading is switched off before the images start, and the images start before the
	// declarations that may refer to them. The manager comes last, once declarations and
	// definition lists exist.
	void SetUp() override {
		zxImageManager::image_preload.SetBool(false);
		globalImages->Init();
		decls.reset(new zxRunningDecls(Files()));
		MaterialDefManager::InitializeMaterialDefLists();
		TestCommon().Reset();
		manager.reset(new ImGuiTools::MaterialDocManager);
		// The manager gets the address of a fixture member, so the view must outlive it.
		manager->RegisterMaterialView(&view);
	}
	void TearDown() override {
		// Takes things down in the reverse order of SetUp, the manager first while the view,
		// definitions and declarations still exist.
		manager.reset();
		MaterialDefManager::DestroyMaterialDefLists();
		decls.reset();
		globalImages->PurgeAllImages();
		globalImages->Shutdown();
		zxImageManager::image_preload.SetBool(true);
	}
	// Override to run a test on other files. SetUp makes the call, not the constructor, so the
	// override of a derived fixture is reached.
	virtual zxDeclFiles Files() const {
		return { { "MaterialEditorDefs.med", zxTestMaterialDefs() },
				 { "materials/test.mtr", zxTestMaterialFile() },
				 { "materials/other.mtr", "textures/other\n{\n\t{\n\t\tname \"Only\"\n\t}\n}\n" } };
	}

	static zxMaterial *Material(const char *name) {
		return const_cast<zxMaterial *>(declManager->FindMaterial(name, false));
	}
	// The document the manager keeps for the material, made current.
	ImGuiTools::MaterialDoc *Open(const char *name) {
		manager->SetSelectedMaterial(Material(name));
		return manager->GetCurrentMaterialDoc();
	}
	// Valid only between SetUp and TearDown, since it reads the root from decls.
	std::string FilePath() const { return decls->fs.Root() + "/base/materials/test.mtr"; }

	// Declared first, so it exists before SetUp starts the images and is destroyed after the other
	// members.
	zxCountingQgl qgl;
	std::unique_ptr<zxRunningDecls> decls;
	zxRecordingMaterialView view;
	std::unique_ptr<ImGuiTools::MaterialDocManager> manager;
};

#endif

#ifndef NORV_TESTS_EDITORS_SUPPORT_AFEDITORFIXTURE_H
#define NORV_TESTS_EDITORS_SUPPORT_AFEDITORFIXTURE_H

// The articulated-figure editors over a real declaration manager on scratch files, a game
// interface that records the figure calls (and can fail them) and a model whose joints it
// names.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "framework/DeclAF.h"
#include "framework/DeclManager.h"
#include "framework/GameInterface.h"
#include "renderer/ModelStatic.h"
#include "tests/editors/support/GameDeclTypes.h"
#include "tests/editors/support/HeadlessImGui.h"
#include "tests/framework/support/DeclTestSupport.h"
#include "tests/support/TestHost.h"
#include "zxlib/Lib.h"

// Bodies chest and leg; neck joins chest to itself, knee chest to leg, rail leg to the world.
inline const char *zxTestWalkerFigure() {
	return "articulatedFigure walker {\n"
		   "\tsettings {\n\t\tmodel \"walker_model\"\n\t\tcontents body\n\t\tclipMask solid\n\t}\n"
		   "\tbody \"chest\" {\n\t\tjoint \"Origin\"\n\t\tmod both\n\t\tmodel box( ( -1, -1, -1 ), ( 1, 1, 1 ) )\n"
		   "\t\torigin bonedir( \"hip\", \"neck\" )\n\t\tdensity 1\n\t}\n"
		   "\tbody \"leg\" {\n\t\tjoint \"hip\"\n\t\tmodel cone( ( -1, -1, -1 ), ( 1, 1, 1 ), 6 )\n"
		   "\t\torigin ( 0, 0, 0 )\n\t\tdensity 1\n\t}\n"
		   "\tballAndSocketJoint \"neck\" { body1 \"chest\" body2 \"chest\" anchor ( 1, 2, 3 ) }\n"
		   "\thinge \"knee\" { body1 \"chest\" body2 \"leg\" anchor joint( \"knee\" ) axis ( 0, 1, 0 ) }\n"
		   "\tslider \"rail\" { body1 \"leg\" body2 \"world\" axis ( 1, 0, 0 ) }\n"
		   "}\n";
}

// A model of named joints and no surfaces.
class zxJointedTestModel : public zxRenderModelStatic {
public:
	std::vector<std::string> jointNames;
	int NumJoints() const override { return static_cast<int>(jointNames.size()); }
	const char *GetJointName(jointHandle_t handle) const override { return jointNames[handle].c_str(); }
};

class zxAfRecordingGameEdit : public zxGameEditNone {
public:
	std::vector<std::string> spawned;
	std::vector<std::string> updated;
	const char *failWith = nullptr; // the engine error AF_UpdateEntities raises
	zxJointedTestModel model;
	std::string modelName = "walker_model";

	bool AF_SpawnEntity(const char *name) override {
		spawned.push_back(name);
		return true;
	}
	void AF_UpdateEntities(const char *name) override {
		updated.push_back(name);
		if (failWith != nullptr) {
			throw zxException(failWith);
		}
	}
	zxRenderModel *ANIM_GetModelFromName(const char *name) override {
		return modelName == name ? &model : nullptr;
	}
};

class zxAfEditorTest : public ::testing::Test {
protected:
	void SetUp() override {
		savedGameEdit = gameEdit;
		gameEdit = &edit;
		TestCommon().Reset();
		decls.reset(new zxRunningDecls(Files()));
		zxRegisterGameDeclTypes();
		declManager->RegisterDeclFolder("af", ".af", DECL_AF);
	}
	void TearDown() override {
		decls.reset();
		gameEdit = savedGameEdit;
	}
	virtual zxDeclFiles Files() const { return { { "af/walker.af", zxTestWalkerFigure() } }; }

	static zxDeclAF *Figure(const char *name) {
		return const_cast<zxDeclAF *>(static_cast<const zxDeclAF *>(declManager->FindType(DECL_AF, name, false)));
	}
	// The identifier of the item at the end of the path of identifier scopes below the window.
	static ImGuiID IdPath(ImGuiWindow *window, std::initializer_list<const char *> path) {
		ImGuiID id = window->ID;
		for (const char *p : path) {
			id = ImHashStr(p, 0, id);
		}
		return id;
	}
	// The first drag of a several-float field of that identifier.
	static ImGuiID FirstComponent(ImGuiID field) {
		const int first = 0;
		return ImHashStr("", 0, ImHashData(&first, sizeof(first), field));
	}
	static bool Has(const std::map<ImGuiID, ImVec2> &items, ImGuiID id) { return items.find(id) != items.end(); }

	zxHeadlessImGui ui;
	zxAfRecordingGameEdit edit;
	std::unique_ptr<zxRunningDecls> decls;

private:
	zxGameEdit *savedGameEdit = nullptr;
};

#endif

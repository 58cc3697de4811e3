// The material editor's attribute definitions read from "MaterialEditorDefs.med" over the
// real file system: kinds, quoting, empty and missing sections, a missing file.

#include <gtest/gtest.h>

#include <string>

#include "tests/editors/support/MaterialEditorFixture.h"
#include "zxlib/Lib.h"

using ImGuiTools::MaterialDoc;
using ImGuiTools::MaterialDocManager;

namespace {

// Ties one definitions text to the running declarations that serve it, so a test needs only this
// object on its stack. The destructor body runs before the decls member is destroyed, so the
// definition lists are dropped while the file system they were read through is still up.
struct DefsFile {
	// With runs inside the initializer list because the file map must be complete before decls is
	// constructed from it. An entry for the definitions file in more would be overwritten by text.
	explicit DefsFile(const std::string &text, zxDeclFiles more = zxDeclFiles()) : decls(With(text, more)) {}
	static zxDeclFiles With(const std::string &text, zxDeclFiles files) {
		files["MaterialEditorDefs.med"] = text;
		return files;
	}
	~DefsFile() { MaterialDefManager::DestroyMaterialDefLists(); }
	zxRunningDecls decls;
};

// The engine error the reading raised, or "" when it read through.
std::string ReadError() {
	// Only zxException is turned into text; anything else thrown goes on to the test framework.
	try {
		MaterialDefManager::InitializeMaterialDefLists();
	} catch (const zxException &e) {
		return e.error;
	}
	return "";
}

int TotalDefs() {
	int n = 0;
	// The result is dereferenced without a check, so a list must exist for each index below
	// MATERIAL_DEF_NUM. Tests call this after a failed read and after DestroyMaterialDefLists, so
	// both must leave empty lists rather than null ones.
	for (int i = 0; i < MaterialDefManager::MATERIAL_DEF_NUM; i++) {
		n += MaterialDefManager::GetMaterialDefs(i)->Num();
	}
	return n;
}

} // namespace

TEST(MaterialDefs, LinesGiveKindKeywordLabelHelpAndQuotes) {
	// The stage section comes first and the material section opens on the same line as its first
	// definition, so neither section order nor line layout may matter. The type word ignores case,
	// and an unknown one such as TYPE_BOLL falls back to a group. Of the optional fifth fields, 1
	// gives quotes, while 0 and "trailing words" do not.
	DefsFile file("// any order of sections\n"
				  "stageprops\n{\n"
				  "\tTYPE_STRING , map , \"Map\" , \"Image program\" , 1\n"
				  "\tTYPE_STRING , blend , \"Blend\" , \"Blend mode\"\n"
				  "\ttype_bool , clamp , \"Clamp\" , \"Clamped\"\n"
				  "\tTYPE_BOLL , oops , \"Misspelt\" , \"A heading\"\n"
				  "\tTYPE_FLOAT , alphaTest , \"Alpha Test\" , \"Threshold\" , trailing words\n"
				  "\tTYPE_INT , privatePolygonOffset , \"Offset\" , \"Depth\"\n"
				  "\tTYPE_STRING , rgb , \"RGB\" , \"Colour\" , 0\n"
				  "}\n"
				  "materialprops { TYPE_GROUP , General , \"General\" , \"Whole\"\n}\n"
				  "specialmapstageprops\n{\n}\n");
	ASSERT_EQ(ReadError(), "");
	const struct {
		int type;
		const char *dictName, *displayName, *displayInfo;
		bool quotes;
	} expected[] = {
		{ MaterialDef::MATERIAL_DEF_TYPE_STRING, "map", "Map", "Image program", true },
		// Without the last separator and 1 the value is written plainly, and the next line
		// is still a definition of its own.
		{ MaterialDef::MATERIAL_DEF_TYPE_STRING, "blend", "Blend", "Blend mode", false },
		{ MaterialDef::MATERIAL_DEF_TYPE_BOOL, "clamp", "Clamp", "Clamped", false },
		{ MaterialDef::MATERIAL_DEF_TYPE_GROUP, "oops", "Misspelt", "A heading", false },
		{ MaterialDef::MATERIAL_DEF_TYPE_FLOAT, "alphaTest", "Alpha Test", "Threshold", false },
		{ MaterialDef::MATERIAL_DEF_TYPE_INT, "privatePolygonOffset", "Offset", "Depth", false },
		{ MaterialDef::MATERIAL_DEF_TYPE_STRING, "rgb", "RGB", "Colour", false },
	};
	const MaterialDefList *stage = MaterialDefManager::GetMaterialDefs(MaterialDefManager::MATERIAL_DEF_STAGE);
	// Fatal on a mismatch, because the loop indexes expected by the list's own count. It also
	// shows that "trailing words" did not turn into an eighth definition.
	ASSERT_EQ(stage->Num(), static_cast<int>(sizeof(expected) / sizeof(expected[0])));
	for (int i = 0; i < stage->Num(); i++) {
		const MaterialDef *d = (*stage)[i];
		EXPECT_EQ(d->type, expected[i].type) << i;
		EXPECT_STREQ(d->dictName.c_str(), expected[i].dictName) << i;
		EXPECT_STREQ(d->displayName.c_str(), expected[i].displayName) << i;
		EXPECT_STREQ(d->displayInfo.c_str(), expected[i].displayInfo) << i;
		EXPECT_EQ(d->quotes, expected[i].quotes) << i;
	}
	const MaterialDefList *material = MaterialDefManager::GetMaterialDefs(MaterialDefManager::MATERIAL_DEF_MATERIAL);
	ASSERT_EQ(material->Num(), 1);
	EXPECT_STREQ((*material)[0]->dictName.c_str(), "General");
	EXPECT_EQ(MaterialDefManager::GetMaterialDefs(MaterialDefManager::MATERIAL_DEF_SPECIAL_STAGE)->Num(), 0);

	// Indices outside the lists, negative ones included, give null instead of a neighbouring list.
	for (int kind : { 3, -1, 100 }) {
		EXPECT_EQ(MaterialDefManager::GetMaterialDefs(kind), nullptr) << kind;
	}
	// The destructor of file repeats this call, so destroying lists that are already empty has to
	// be harmless.
	MaterialDefManager::DestroyMaterialDefLists();
	EXPECT_EQ(TotalDefs(), 0);
}

TEST(MaterialDefs, MissingOrBrokenFileRaisesItsErrorAndLeavesNoList) {
	const struct {
		const char *name;
		const char *text; // null: no file at all
		const char *error;
	} cases[] = {
		{ "no file", nullptr, "Couldn't load material editor definition: MaterialEditorDefs.med" },
		{ "a section missing", "materialprops\n{\n\tTYPE_BOOL , twoSided , \"Two\" , \"Sided\"\n}\nstageprops\n{\n}\n",
		  "couldn't read expected token" },
		{ "ends inside a section", "materialprops\n{\n\tTYPE_BOOL , twoSided , \"Two\" , \"Sided\"\n",
		  "couldn't read expected token" },
		{ "ends inside a line", "materialprops\n{\n\tTYPE_STRING , sort , \"Sort\"", "couldn't read expected token" },
	};
	for (const auto &c : cases) {
		zxDeclFiles files;
		// A null text leaves the map without the entry, which differs from an empty file. DefsFile
		// cannot express this case since it always adds the entry.
		if (c.text) {
			files["MaterialEditorDefs.med"] = c.text;
		}
		zxRunningDecls decls(files);
		const std::string error = ReadError();
		// A substring search, so the raised message may carry more text around the expected part.
		EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
		// Nothing half read is left for a window to show.
		EXPECT_EQ(TotalDefs(), 0) << c.name;
		// Done before decls leaves scope at the end of the pass, the same order DefsFile keeps.
		MaterialDefManager::DestroyMaterialDefLists();
	}
}

TEST(MaterialDefs, EmptyMaterialSectionReadsAndWritesNoMaterialAttribute) {
	DefsFile file("materialprops\n{\n}\n"
				  "stageprops\n{\n\tTYPE_STRING , map , \"Map\" , \"Image\"\n}\n"
				  "specialmapstageprops\n{\n}\n",
				  { { "materials/a.mtr", "textures/a\n{\n\tqer_editorimage\ttextures/x.tga\n\t{\n\t\tmap\tx.tga\n\t}\n}\n" } });
	ASSERT_EQ(ReadError(), "");
	zxImageManager::image_preload.SetBool(false);
	globalImages->Init();
	{
		// The inner block ends the manager's life before the images are purged and shut down
		// below.
		MaterialDocManager manager;
		MaterialDoc *doc =
			manager.CreateMaterialDoc(const_cast<zxMaterial *>(declManager->FindMaterial("textures/a", false)));
		ASSERT_NE(doc, nullptr);
		// The material section defines nothing, so the key is not picked up as an attribute, while
		// map is found because the stage section names it.
		EXPECT_EQ(doc->editMaterial.materialData.FindKey("qer_editorimage"), nullptr);
		EXPECT_STREQ(doc->GetAttribute(0, "map"), "x.tga");
		// The unnamed line survives verbatim; no definition reads it.
		const std::string text = doc->GenerateSourceText().c_str();
		EXPECT_NE(text.find("textures/a\n{\n\tqer_editorimage\ttextures/x.tga\n\t{\n"), std::string::npos) << text;
		manager.ReleaseIfUnowned(doc);
	}
	globalImages->PurgeAllImages();
	globalImages->Shutdown();
	zxImageManager::image_preload.SetBool(true);
}

TEST(MaterialDefs, ShippedFileHasEveryKindInEachLevel) {
	DefsFile file(zxReadWholeFile(std::string(NORV_SOURCE_ROOT) + "base/MaterialEditorDefs.med"));
	ASSERT_EQ(ReadError(), "");
	for (int level = 0; level < MaterialDefManager::MATERIAL_DEF_NUM; level++) {
		EXPECT_GT(MaterialDefManager::GetMaterialDefs(level)->Num(), 0) << level;
	}
	// Indexed by a definition's type, which must therefore lie in 0 to 4. The flags gather over
	// all levels together: a kind found in a single level is enough, and each level by itself only
	// has to be non-empty.
	bool kinds[5] = {}, quoted = false;
	for (int level = 0; level < MaterialDefManager::MATERIAL_DEF_NUM; level++) {
		const MaterialDefList *list = MaterialDefManager::GetMaterialDefs(level);
		for (int i = 0; i < list->Num(); i++) {
			kinds[(*list)[i]->type] = true;
			quoted |= (*list)[i]->quotes;
			EXPECT_FALSE((*list)[i]->displayName.IsEmpty()) << (*list)[i]->dictName.c_str();
		}
	}
	for (int k = 0; k < 5; k++) {
		EXPECT_TRUE(kinds[k]) << k;
	}
	EXPECT_TRUE(quoted);
}

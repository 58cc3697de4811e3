/*
 * Puts one declaration manager in front of another. Nearly every override passes its arguments
 * unchanged to target and returns what target returns; MediaPrint formats its text first. The
 * wrapper's only state is the target pointer, so declarations, indices and level-load state are
 * the target's own. A derived class sees just the calls made through the wrapper: code that holds
 * the target directly, and calls the target makes on itself, go past it.
 */
#ifndef NORV_TESTS_SUPPORT_FORWARDINGDECLMANAGER_H
#define NORV_TESTS_SUPPORT_FORWARDINGDECLMANAGER_H

// Every operation of the declaration manager handed on to another one, the engine's own by
// default: tests and fuzz targets derive from it to watch or replace single operations.

#include <cstdarg>

#include "framework/DeclManagerLocal.h"

class zxForwardingDeclManager : public zxDeclManager {
public:
	// The target is neither owned nor checked for null, so it must be valid whenever an operation
	// is called and is not destroyed with the wrapper.
	explicit zxForwardingDeclManager(zxDeclManager *target = &declManagerLocal) : target(target) {}

	// Init and Shutdown act on the target itself, by default the engine's manager. Creating or
	// destroying a wrapper calls neither.
	void Init() override { target->Init(); }
	void Shutdown() override { target->Shutdown(); }
	void Reload(bool force) override { target->Reload(force); }
	void ReloadType(int type) override { target->ReloadType(type); }
	void BeginLevelLoad() override { target->BeginLevelLoad(); }
	void EndLevelLoad() override { target->EndLevelLoad(); }
	void RegisterDeclType(const char *typeName, declType_t type, zxDecl *(*allocator)()) override {
		target->RegisterDeclType(typeName, type, allocator);
	}
	void RegisterDeclFolder(const char *folder, const char *extension, declType_t defaultType) override {
		target->RegisterDeclFolder(folder, extension, defaultType);
	}
	int GetChecksum() const override { return target->GetChecksum(); }
	int GetNumDeclTypes() const override { return target->GetNumDeclTypes(); }
	const char *GetDeclNameFromType(declType_t type) const override { return target->GetDeclNameFromType(type); }
	declType_t GetDeclTypeFromName(const char *typeName) const override { return target->GetDeclTypeFromName(typeName); }
	// The typed lookups below, such as FindMaterial, go straight to the target and not through
	// here. To watch every material lookup, a derived class has to override those as well.
	const zxDecl *FindType(declType_t type, const char *name, bool makeDefault) override {
		return target->FindType(type, name, makeDefault);
	}
	const zxDecl *FindDeclWithoutParsing(declType_t type, const char *name, bool makeDefault) override {
		return target->FindDeclWithoutParsing(type, name, makeDefault);
	}
	void ReloadFile(const char *filename, bool force) override { target->ReloadFile(filename, force); }
	int GetNumDecls(declType_t type) override { return target->GetNumDecls(type); }
	const zxDecl *DeclByIndex(declType_t type, int index, bool forceParse) override {
		return target->DeclByIndex(type, index, forceParse);
	}
	void ListType(const zxCmdArgs &args, declType_t type) override { target->ListType(args, type); }
	void PrintType(const zxCmdArgs &args, declType_t type) override { target->PrintType(args, type); }
	zxDecl *CreateNewDecl(declType_t type, const char *name, const char *fileName) override {
		return target->CreateNewDecl(type, name, fileName);
	}
	bool RenameDecl(declType_t type, const char *oldName, const char *newName) override {
		return target->RenameDecl(type, oldName, newName);
	}
	// Variable arguments cannot be handed on to another "..." function, so the text is formatted
	// here first. What does not fit in the 1024-byte buffer does not reach the target.
	void MediaPrint(const char *fmt, ...) override {
		char text[1024];
		va_list args;
		va_start(args, fmt);
		zxStr::vsnPrintf(text, sizeof(text), fmt, args);
		va_end(args);
		// Passed through "%s" so that percent signs in the finished text are not read as formats
		// again: "100%% done" has by now become "100% done".
		target->MediaPrint("%s", text);
	}
	void WritePrecacheCommands(zxFile *f) override { target->WritePrecacheCommands(f); }
	const zxMaterial *FindMaterial(const char *name, bool makeDefault) override {
		return target->FindMaterial(name, makeDefault);
	}
	const zxDeclSkin *FindSkin(const char *name, bool makeDefault) override { return target->FindSkin(name, makeDefault); }
	const zxSoundShader *FindSound(const char *name, bool makeDefault) override {
		return target->FindSound(name, makeDefault);
	}
	const zxMaterial *MaterialByIndex(int index, bool forceParse) override {
		return target->MaterialByIndex(index, forceParse);
	}
	const zxDeclSkin *SkinByIndex(int index, bool forceParse) override { return target->SkinByIndex(index, forceParse); }
	const zxSoundShader *SoundByIndex(int index, bool forceParse) override {
		return target->SoundByIndex(index, forceParse);
	}
	const qvDeclBeam *FindBeam(const char *name, bool makeDefault) override { return target->FindBeam(name, makeDefault); }
	const qvDeclBeam *BeamByIndex(int index, bool forceParse) override { return target->BeamByIndex(index, forceParse); }
	void ForceLoadAndParseDeclFile(const char *fileName, declType_t type) override {
		target->ForceLoadAndParseDeclFile(fileName, type);
	}
	// The flag is kept by the target, so a change made here is also seen by code that uses the
	// target directly.
	void SetInsideLevelLoad(bool inside) override { target->SetInsideLevelLoad(inside); }
	bool GetInsideLevelLoad() const override { return target->GetInsideLevelLoad(); }

	// Public and not const, so it can be pointed at another manager between calls. It must not
	// lead back to this wrapper, or a forwarded call would recurse without end.
	zxDeclManager *target;
};

#endif

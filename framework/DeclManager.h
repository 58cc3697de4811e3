#ifndef NORV_FRAMEWORK_DECLMANAGER_H
#define NORV_FRAMEWORK_DECLMANAGER_H

// Text declarations: the manager that reads them from their folders and finds them by type
// and name, the record every declaration has (zxDeclBase) and the object of its own class
// (zxDecl) that holds the parsed data. The game module reaches all three through their
// virtual tables, so the slot orders below are fixed: add nothing in between.

#include <cstddef>

#include "zxlib/Str.h"

class zxCmdArgs;
class zxFile;
class zxMaterial;
class zxDeclSkin;
class zxSoundShader;
class qvDeclBeam;

enum declType_t {
	DECL_TABLE = 0,
	DECL_MATERIAL,
	DECL_SKIN,
	DECL_SOUND,
	DECL_ENTITYDEF,
	DECL_MODELDEF,
	DECL_FX,
	DECL_PARTICLE,
	DECL_BEAM,
	DECL_AF,
	DECL_MODELEXPORT,
	DECL_MAPDEF,

	// The number of type slots; also the value for no type.
	DECL_MAX_TYPES = 32
};

static_assert(DECL_BEAM == 8 && DECL_AF == 9 && DECL_MAPDEF == 11, "type numbers cross the module boundary");

enum declState_t {
	DS_UNPARSED = 0, // no parsed data; the next find parses
	DS_DEFAULTED,    // holds its type's default definition
	DS_PARSED
};

// No fatal errors, no string concatenation or escapes, path names, multi-character literals
// and strings joined by a backslash.
const int DECL_LEXER_FLAGS = 6300;

class zxDecl;

// The manager's record of one declaration.
class zxDeclBase {
public:
	virtual ~zxDeclBase() {}
	virtual const char *GetName() const = 0;
	virtual declType_t GetType() const = 0;
	virtual declState_t GetState() const = 0;
	virtual bool IsImplicit() const = 0;
	virtual bool IsValid() const = 0;
	virtual void Invalidate() = 0;
	virtual void Reload() = 0;
	virtual void EnsureNotPurged() = 0;
	virtual void MarkPurgable(bool purgable) = 0;
	virtual int Index() const = 0;
	virtual int GetLineNum() const = 0;
	virtual const char *GetFileName() const = 0;
	virtual void GetText(char *text) const = 0;
	virtual int GetTextLength() const = 0;
	virtual void SetText(const char *text) = 0;
	virtual bool ReplaceSourceFileText() = 0;
	virtual bool SourceFileChanged() const = 0;
	virtual void MakeDefault() = 0;
	virtual bool EverReferenced() const = 0;
	virtual bool SetDefaultText() = 0;
	virtual const char *DefaultDefinition() const = 0;
	virtual bool Parse(const char *text, const int textLength) = 0;
	virtual void FreeData() = 0;
	virtual size_t Size() const = 0;
	virtual void List() const = 0;
	virtual void Print() const = 0;
};

// The base of every declaration class. The manager creates the object through its type's
// allocator and links it to its record; everything but the parsed data lives in the record.
class zxDecl {
public:
	virtual ~zxDecl() {}

	// May give a declaration without text a generated one; true when it did.
	virtual bool SetDefaultText() { return base->SetDefaultText(); }
	// The text parsed when the declaration is missing or made default.
	virtual const char *DefaultDefinition() const { return base->DefaultDefinition(); }
	// Builds the parsed data; a class that finds its text faulty makes itself default.
	virtual bool Parse(const char *text, const int textLength) { return base->Parse(text, textLength); }
	virtual void FreeData() { base->FreeData(); }
	virtual size_t Size() const { return base->Size(); }
	// The declaration's line of the list commands.
	virtual void List() const { base->List(); }
	virtual void Print() const { base->Print(); }

	const char *GetName() const { return base->GetName(); }
	declType_t GetType() const { return base->GetType(); }
	declState_t GetState() const { return base->GetState(); }
	bool IsImplicit() const { return base->IsImplicit(); }
	bool IsValid() const { return base->IsValid(); }
	void Invalidate() { base->Invalidate(); }
	void Reload() { base->Reload(); }
	void EnsureNotPurged() { base->EnsureNotPurged(); }
	void MarkPurgable(bool purgable) { base->MarkPurgable(purgable); }
	int Index() const { return base->Index(); }
	int GetLineNum() const { return base->GetLineNum(); }
	const char *GetFileName() const { return base->GetFileName(); }
	// The buffer must hold GetTextLength() + 1 bytes.
	void GetText(char *text) const { base->GetText(text); }
	int GetTextLength() const { return base->GetTextLength(); }
	void SetText(const char *text) { base->SetText(text); }
	bool ReplaceSourceFileText() { return base->ReplaceSourceFileText(); }
	bool SourceFileChanged() const { return base->SourceFileChanged(); }
	void MakeDefault() { base->MakeDefault(); }
	bool EverReferenced() const { return base->EverReferenced(); }

	zxDeclBase *base = nullptr;
};

// The allocator of a type: a new object of the type's class.
template<class T>
zxDecl *zxDeclAllocator() {
	return new T;
}

// The allocator the manager registers for materials. The material class lives in the
// renderer, above this library, so the renderer sets this while the program starts; a
// program without the renderer gets declarations that only keep their text.
extern zxDecl *(*declMaterialAllocator)();
// The same for sound shaders, whose class lives in the sound system (S_InstallServices).
extern zxDecl *(*declSoundAllocator)();
// Whether a material draws anything (a stage or a GUI), for the skins; set with the
// allocator. Without the renderer every material counts as drawn.
extern bool (*declMaterialIsDrawn)(const zxMaterial *material);
// Reloads a material's images (the saved-game preview changes on disk under the same name);
// set with the allocator. Without the renderer there are no images and it does nothing.
extern void (*declMaterialReloadImages)(const zxMaterial *material, bool force);

class zxDeclManager {
public:
	virtual ~zxDeclManager() {}

	virtual void Init() = 0;
	virtual void Shutdown() = 0;
	// Reloads the loaded files in load order; unchanged ones only when forced.
	virtual void Reload(bool force) = 0;
	virtual void ReloadType(int type) = 0;
	// Declarations first parsed during one level load are unparsed again at the next.
	virtual void BeginLevelLoad() = 0;
	virtual void EndLevelLoad() = 0;

	virtual void RegisterDeclType(const char *typeName, declType_t type, zxDecl *(*allocator)()) = 0;
	// Reads every file of the folder with the extension at once.
	virtual void RegisterDeclFolder(const char *folder, const char *extension, declType_t defaultType) = 0;

	// Over the text checksums of every declaration that has a file.
	virtual int GetChecksum() const = 0;
	virtual int GetNumDeclTypes() const = 0;
	virtual const char *GetDeclNameFromType(declType_t type) const = 0;
	// DECL_MAX_TYPES when no type has that name.
	virtual declType_t GetDeclTypeFromName(const char *typeName) const = 0;

	// Parses on first use; with makeDefault a missing declaration is created holding its
	// type's default definition, so the find never fails.
	virtual const zxDecl *FindType(declType_t type, const char *name, bool makeDefault = true) = 0;
	// The object, null while none was made; no parse, no creation, no reference marks.
	virtual const zxDecl *FindDeclWithoutParsing(declType_t type, const char *name, bool makeDefault = true) = 0;
	virtual void ReloadFile(const char *filename, bool force) = 0;

	virtual int GetNumDecls(declType_t type) = 0;
	virtual const zxDecl *DeclByIndex(declType_t type, int index, bool forceParse = true) = 0;

	// The bodies of the list and print commands.
	virtual void ListType(const zxCmdArgs &args, declType_t type) = 0;
	virtual void PrintType(const zxCmdArgs &args, declType_t type) = 0;

	// A declaration holding its default definition, to be appended to the file when written.
	virtual zxDecl *CreateNewDecl(declType_t type, const char *name, const char *fileName) = 0;
	virtual bool RenameDecl(declType_t type, const char *oldName, const char *newName) = 0;

	// The parse trace of decl_show, indented by the nesting of parses.
	virtual void MediaPrint(const char *fmt, ...) ZX_STR_PRINTF(2, 3) = 0;
	// "touch" lines of every declaration referenced this level.
	virtual void WritePrecacheCommands(zxFile *f) = 0;

	virtual const zxMaterial *FindMaterial(const char *name, bool makeDefault = true) = 0;
	virtual const zxDeclSkin *FindSkin(const char *name, bool makeDefault = true) = 0;
	virtual const zxSoundShader *FindSound(const char *name, bool makeDefault = true) = 0;

	virtual const zxMaterial *MaterialByIndex(int index, bool forceParse = true) = 0;
	virtual const zxDeclSkin *SkinByIndex(int index, bool forceParse = true) = 0;
	virtual const zxSoundShader *SoundByIndex(int index, bool forceParse = true) = 0;

	virtual const qvDeclBeam *FindBeam(const char *name, bool makeDefault = true) = 0;
	virtual const qvDeclBeam *BeamByIndex(int index, bool forceParse = true) = 0;

	virtual void ForceLoadAndParseDeclFile(const char *fileName, declType_t type) = 0;
	virtual void SetInsideLevelLoad(bool inside) = 0;
	virtual bool GetInsideLevelLoad() const = 0;
};

extern zxDeclManager *declManager;

#endif

#ifndef NORV_FRAMEWORK_DECLMANAGERLOCAL_H
#define NORV_FRAMEWORK_DECLMANAGERLOCAL_H

// The declaration manager's own records: types, folders, source files and the record of
// each declaration with its packed text.

#include <ctime>

#include "framework/DeclManager.h"
#include "zxlib/containers/HashIndex.h"
#include "zxlib/containers/List.h"

class zxDeclFile;

class zxDeclLocal : public zxDeclBase {
	friend class zxDeclFile;
	friend class zxDeclManagerLocal;

public:
	zxDeclLocal();
	~zxDeclLocal() override;

	const char *GetName() const override { return name.c_str(); }
	declType_t GetType() const override { return type; }
	declState_t GetState() const override { return declState; }
	bool IsImplicit() const override;
	bool IsValid() const override { return declState != DS_UNPARSED; }
	void Invalidate() override { declState = DS_UNPARSED; }
	void Reload() override;
	void EnsureNotPurged() override;
	void MarkPurgable(bool purgable) override {}
	int Index() const override { return index; }
	int GetLineNum() const override { return sourceLine; }
	const char *GetFileName() const override;
	void GetText(char *text) const override;
	int GetTextLength() const override { return textLength; }
	void SetText(const char *text) override;
	bool ReplaceSourceFileText() override;
	bool SourceFileChanged() const override;
	void MakeDefault() override;
	bool EverReferenced() const override { return everReferenced; }
	bool SetDefaultText() override { return false; }
	const char *DefaultDefinition() const override { return "{ }"; }
	bool Parse(const char *text, const int textLength) override;
	void FreeData() override {}
	size_t Size() const override;
	void List() const override;
	void Print() const override {}

	// The text checksum that GetChecksum folds in; computed on first use after a change,
	// since most texts are never asked for theirs.
	int GetTextChecksum() const;
	int GetSourceTextOffset() const { return sourceTextOffset; }
	int GetSourceTextLength() const { return sourceTextLength; }
	int GetCompressedLength() const { return compressedLength; }
	bool ReferencedThisLevel() const { return referencedThisLevel; }
	bool ParsedOutsideLevelLoad() const { return parsedOutsideLevelLoad; }
	zxDecl *Self() const { return self; }

private:
	void AllocateSelf();
	void ParseLocal();
	void Purge();
	void SetTextLocal(const char *text, int length);
	void FreeText();

	zxDecl *self = nullptr;
	zxStr name;
	unsigned char *textSource = nullptr;
	int textLength = 0;
	int compressedLength = 0;
	zxDeclFile *sourceFile = nullptr;
	int sourceTextOffset = 0;
	int sourceTextLength = 0;
	int sourceLine = 0;
	mutable int checksum = 0;
	mutable bool checksumValid = true;
	int nameHash = 0;           // the name's key in its type's hash index
	unsigned int nameCheck = 0; // a second hash of the name, compared before the names
	declType_t type = DECL_ENTITYDEF;
	declState_t declState = DS_UNPARSED;
	int index = 0;
	bool parsedOutsideLevelLoad = false;
	bool everReferenced = false;
	bool referencedThisLevel = false;
	bool redefinedInReload = false;
	zxDeclLocal *nextInFile = nullptr;
};

class zxDeclFile {
public:
	zxDeclFile() {}
	zxDeclFile(const char *fileName, declType_t defaultType) : fileName(fileName), defaultType(defaultType) {}

	// Reads and cuts the file; the file checksum.
	int LoadAndParse();
	void Reload(bool force);

	zxStr fileName;
	declType_t defaultType = DECL_MAX_TYPES;
	time_t timestamp = 0;
	int checksum = 0;
	int fileSize = 0;
	int numLines = 0;
	zxDeclLocal *decls = nullptr; // newest first, through nextInFile
};

struct zxDeclType {
	zxStr typeName;
	declType_t type;
	zxDecl *(*allocator)();
};

struct zxDeclFolder {
	zxStr folder;
	zxStr extension;
	declType_t defaultType;
};

class zxDeclManagerLocal : public zxDeclManager {
	friend class zxDeclLocal;
	friend class zxDeclFile;

public:
	zxDeclManagerLocal();

	void Init() override;
	void Shutdown() override;
	void Reload(bool force) override;
	void ReloadType(int type) override {}
	void BeginLevelLoad() override;
	void EndLevelLoad() override { insideLevelLoad = false; }
	void RegisterDeclType(const char *typeName, declType_t type, zxDecl *(*allocator)()) override;
	void RegisterDeclFolder(const char *folder, const char *extension, declType_t defaultType) override;
	int GetChecksum() const override;
	int GetNumDeclTypes() const override { return declTypes.Num(); }
	const char *GetDeclNameFromType(declType_t type) const override;
	declType_t GetDeclTypeFromName(const char *typeName) const override;
	const zxDecl *FindType(declType_t type, const char *name, bool makeDefault = true) override;
	const zxDecl *FindDeclWithoutParsing(declType_t type, const char *name, bool makeDefault = true) override;
	void ReloadFile(const char *filename, bool force) override;
	int GetNumDecls(declType_t type) override;
	const zxDecl *DeclByIndex(declType_t type, int index, bool forceParse = true) override;
	void ListType(const zxCmdArgs &args, declType_t type) override;
	void PrintType(const zxCmdArgs &args, declType_t type) override;
	zxDecl *CreateNewDecl(declType_t type, const char *name, const char *fileName) override;
	bool RenameDecl(declType_t type, const char *oldName, const char *newName) override;
	void MediaPrint(const char *fmt, ...) override ZX_STR_PRINTF(2, 3);
	void WritePrecacheCommands(zxFile *f) override;
	const zxMaterial *FindMaterial(const char *name, bool makeDefault = true) override;
	const zxDeclSkin *FindSkin(const char *name, bool makeDefault = true) override;
	const zxSoundShader *FindSound(const char *name, bool makeDefault = true) override;
	const zxMaterial *MaterialByIndex(int index, bool forceParse = true) override;
	const zxDeclSkin *SkinByIndex(int index, bool forceParse = true) override;
	const zxSoundShader *SoundByIndex(int index, bool forceParse = true) override;
	const qvDeclBeam *FindBeam(const char *name, bool makeDefault = true) override;
	const qvDeclBeam *BeamByIndex(int index, bool forceParse = true) override;
	void ForceLoadAndParseDeclFile(const char *fileName, declType_t type) override {}
	void SetInsideLevelLoad(bool inside) override { insideLevelLoad = inside; }
	bool GetInsideLevelLoad() const override { return insideLevelLoad; }

	// The record of a declaration, found or (with makeDefault) created; no parse.
	zxDeclLocal *FindTypeWithoutParsing(declType_t type, const char *name, bool makeDefault = true);
	// Lower case, slashes, cut at the last dot; at most maxLength - 1 characters.
	static void MakeNameCanonical(const char *name, char *result, int maxLength);

	const zxDeclType *GetDeclType(int type) const {
		return type >= 0 && type < declTypes.Num() ? declTypes[type] : nullptr;
	}
	int GetNumLoadedFiles() const { return loadedFiles.Num(); }
	zxDeclFile *GetLoadedFile(int i) const { return loadedFiles[i]; }
	const zxDeclFile *ImplicitFile() const { return &implicitDecls; }

private:
	// Fatal when the type is not registered.
	void CheckType(int type, const char *function) const;
	zxDeclFile *FindOrAddFile(const char *fileName, declType_t defaultType);
	// Creates and enters a new record; no file chain.
	zxDeclLocal *NewDecl(declType_t type, const char *canonicalName);
	// Appends a record to its type's list and name hash.
	void Enter(zxDeclLocal *decl);

	static void ListDecls_f(const zxCmdArgs &args);
	static void ReloadDecls_f(const zxCmdArgs &args);
	static void TouchDecl_f(const zxCmdArgs &args);

	zxList<zxDeclType *> declTypes;
	zxList<zxDeclFolder *> declFolders;
	zxList<zxDeclFile *> loadedFiles;
	zxHashIndex hashTables[DECL_MAX_TYPES];
	zxList<zxDeclLocal *> linearLists[DECL_MAX_TYPES];
	zxDeclFile implicitDecls;
	int indent = 0;
	bool insideLevelLoad = false;
};

extern zxDeclManagerLocal declManagerLocal;

// [SECTION] Text packing
// A fixed Huffman code over the byte values, built once; packed text never leaves memory.

void Huffman_Init();
// The packed size; the output must hold textLength * Huffman_MaxCodeBytes() bytes.
int HuffmanCompressText(const char *text, int textLength, unsigned char *compressed, int maxCompressedSize);
// Unpacks exactly textLength bytes (zero bytes included) and ends them with a zero byte;
// the packed bytes consumed.
int HuffmanDecompressText(char *text, int textLength, const unsigned char *compressed, int compressedSize);
// Bytes of the longest code, rounded up.
int Huffman_MaxCodeBytes();

#endif

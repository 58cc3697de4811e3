// The material tree. Three tables find nodes by quick-tree path, by material name and by
// file path, all in exact letter case; every change to a material goes through the document
// manager, and the tree follows the manager's notifications.

#include "tools/imgui/materialeditor/MaterialTreeView.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "libs/texteditor/ImGuiScanKeys.h"
#include "renderer/Material.h"
#include "tools/imgui/materialeditor/MaterialEditor.h"
#include "tools/imgui/util/ImGui_IdWidgets.h"

namespace ImGuiTools {

namespace {

// All the boxes share this one popup; messageBox says which of them it shows.
const char *const MESSAGE_POPUP = "###MaterialTreeViewPopup";

// Removes key only while it still names node, so that a later node entered under the same
// key is kept.
void RemoveIfNode(MaterialTreeNodeTable &table, const char *key, TreeNode *node) {
	if (table.Get(key) == node) {
		table.Remove(key);
	}
}

// Only A to Z: raising other bytes would turn UTF-8 lead bytes into different ones.
zxStr LowerAsciiLetters(const zxStr &text) {
	zxStr lower = text;
	for (int i = 0; i < lower.Length(); i++) {
		const char c = lower[i];
		if (c >= 'A' && c <= 'Z') {
			lower[i] = static_cast<char>(c + ('a' - 'A'));
		}
	}
	return lower;
}

bool MaterialTreeViewOnToolTipNotify(void *, TreeNode *, zxStr &) {
	return false;
}

void MaterialTreeViewOnTreeSelChanged(void *data, bool) {
	static_cast<MaterialTreeView *>(data)->OnTvnSelchanged();
}

void MaterialTreeViewOnContextMenu(void *data, TreeNode *node) {
	static_cast<MaterialTreeView *>(data)->PopupMenu(node);
}

void MaterialTreeViewOnBeginDrag(void *data, TreeNode *node) {
	static_cast<MaterialTreeView *>(data)->OnTvnBegindrag(node);
}

// A drop can add and delete nodes, which must not happen while the control is still walking them,
// so it waits for the end of the walk. The callbacks for selection and drag start change no nodes
// and run at once.
void MaterialTreeViewOnEndDrag(void *data, TreeNode *, TreeNode *target) {
	MaterialTreeView *view = static_cast<MaterialTreeView *>(data);
	view->Defer([view, target] { view->OnTvnEndDrag(target); });
}

void MaterialTreeViewOnInput(void *data, bool prepare, TreeNode *node) {
	static_cast<MaterialTreeView *>(data)->OnInput(prepare, node);
}

} // namespace

// [SECTION] The node tables

// Sixteen bytes at a time in two lanes, so that the multiplies do not wait on each other:
// the keys are long paths.
unsigned int MaterialTreeNodeTable::HashOf(const char *key, int length) {
	// The length goes into the seed because the tail below is padded with zeros: a short key and
	// the same key followed by zero bytes would otherwise hash alike.
	uint64_t a = 0x9e3779b97f4a7c15ull ^ static_cast<uint64_t>(length);
	uint64_t b = 0xc2b2ae3d27d4eb4full;
	while (length >= 16) {
		// Read through memcpy, since a key may start at any address.
		uint64_t wordA, wordB;
		memcpy(&wordA, key, sizeof(wordA));
		memcpy(&wordB, key + 8, sizeof(wordB));
		a = (a ^ wordA) * 0xff51afd7ed558ccdull;
		b = (b ^ wordB) * 0xc4ceb9fe1a85ec53ull;
		key += 16;
		length -= 16;
	}
	// A key of 29 bytes takes one round of sixteen, then this word of eight into lane a, and
	// leaves five bytes for the tail. One of 37 bytes takes two rounds and goes straight to a tail
	// of five.
	if (length >= 8) {
		uint64_t word;
		memcpy(&word, key, sizeof(word));
		a = (a ^ word) * 0xff51afd7ed558ccdull;
		key += 8;
		length -= 8;
	}
	uint64_t tail = 0;
	memcpy(&tail, key, static_cast<size_t>(length));
	b = (b ^ tail) * 0xc4ceb9fe1a85ec53ull;
	// Lane b comes in rotated, and the folds after it bring high bits down. The tables pick a slot
	// by the lowest bits of the result, so those have to depend on the whole key.
	uint64_t hash = a ^ (b >> 29) ^ (b << 35);
	hash ^= hash >> 32;
	hash *= 0xff51afd7ed558ccdull;
	hash ^= hash >> 29;
	return static_cast<unsigned int>(hash);
}

// Returns the index of the key's slot, or -1. Removed slots are passed over and the probe goes on
// behind them; an empty slot ends it. The stored hash and length are compared first, so that the
// key bytes are read just for a likely match.
int MaterialTreeNodeTable::Find(const char *key, int length, unsigned int hash) const {
	if (slots.empty()) {
		return -1;
	}
	// The number of slots is a power of two, as Grow makes it, so the mask does the work of a
	// modulo.
	const size_t mask = slots.size() - 1;
	// Never full, so the probe meets an empty slot.
	for (size_t i = hash & mask;; i = (i + 1) & mask) {
		const slot_t &slot = slots[i];
		if (slot.keyOffset == EMPTY) {
			return -1;
		}
		if (slot.keyOffset >= 0 && slot.hash == hash && slot.keyLength == length &&
			memcmp(keys.data() + slot.keyOffset, key, static_cast<size_t>(length)) == 0) {
			return static_cast<int>(i);
		}
	}
}

// For a key not in the table, with room for it.
void MaterialTreeNodeTable::Place(const char *key, int length, unsigned int hash, TreeNode *node) {
	const size_t mask = slots.size() - 1;
	size_t i = hash & mask;
	// Stops at the first slot without a live key, whether removed or empty.
	while (slots[i].keyOffset >= 0) {
		i = (i + 1) & mask;
	}
	// used counts the slots that are not empty, removed ones included, since these lengthen the
	// probes too. Taking over a removed slot therefore leaves it as it is.
	if (slots[i].keyOffset == EMPTY) {
		used++;
	}
	slot_t &slot = slots[i];
	slot.hash = hash;
	// An offset and not a pointer, because the buffer may move when later keys are appended.
	slot.keyOffset = static_cast<int>(keys.size());
	slot.keyLength = length;
	slot.node = node;
	keys.insert(keys.end(), key, key + length);
	liveBytes += static_cast<size_t>(length);
	count++;
}

// Sized for four times the keys, the removed ones dropped.
void MaterialTreeNodeTable::Grow() {
	// With 40 live keys the loop looks for at least 41 * 4 = 164 and stops at 256. Removed entries
	// do not count, so a table that has lost many keys can come out smaller than before.
	size_t size = 64;
	while (size < static_cast<size_t>(count + 1) * 4) {
		size *= 2;
	}
	std::vector<slot_t> oldSlots(size, slot_t{ 0, EMPTY, 0, nullptr });
	// After the swap slots holds the new empty table and oldSlots the entries to carry over.
	oldSlots.swap(slots);
	std::vector<char> oldKeys;
	// The old bytes move to a buffer of their own, since Place appends to keys while it reads the
	// key it was given.
	oldKeys.swap(keys);
	keys.reserve(oldKeys.size());
	count = 0;
	used = 0;
	liveBytes = 0;
	for (const slot_t &slot : oldSlots) {
		if (slot.keyOffset >= 0) {
			// The hash is taken from the old slot, so a growing table hashes no key again.
			Place(oldKeys.data() + slot.keyOffset, slot.keyLength, slot.hash, slot.node);
		}
	}
}

void MaterialTreeNodeTable::Set(const char *key, int length, TreeNode *node) {
	// A null key stands for the empty one, here as in Get and Remove.
	if (key == nullptr) {
		key = "";
		length = 0;
	}
	// Grown when half the slots are taken; the keys of removed entries go at the same time,
	// or once they make up most of the buffer.
	if (static_cast<size_t>(used + 1) * 2 > slots.size() || (keys.size() > 4096 && keys.size() > liveBytes * 2)) {
		// This has to come before the probe, because it moves the entries and changes the mask. A
		// new table with no slots gets its first 64 here. With 256 slots it runs once 128 are
		// taken: 129 * 2 is more than 256.
		Grow();
	}
	// One probe finds the key or the slot it goes in: the first removed one on the way, else
	// the empty one that ends the run.
	const unsigned int hash = HashOf(key, length);
	const size_t mask = slots.size() - 1;
	size_t freeSlot = slots.size();
	size_t i = hash & mask;
	for (;; i = (i + 1) & mask) {
		slot_t &slot = slots[i];
		if (slot.keyOffset == EMPTY) {
			break;
		}
		if (slot.keyOffset == REMOVED) {
			if (freeSlot == slots.size()) {
				freeSlot = i;
			}
		} else if (slot.hash == hash && slot.keyLength == length &&
				   memcmp(keys.data() + slot.keyOffset, key, static_cast<size_t>(length)) == 0) {
			// A known key keeps its stored bytes and its slot; just the node is replaced, so
			// neither count nor liveBytes changes.
			slot.node = node;
			return;
		}
	}
	// The probe had to go on to an empty slot before a removed one could be reused, or a key
	// standing further along the run would be entered twice.
	if (freeSlot == slots.size()) {
		freeSlot = i;
		used++;
	}
	slot_t &slot = slots[freeSlot];
	slot.hash = hash;
	slot.keyOffset = static_cast<int>(keys.size());
	slot.keyLength = length;
	slot.node = node;
	keys.insert(keys.end(), key, key + length);
	liveBytes += static_cast<size_t>(length);
	count++;
}

TreeNode *MaterialTreeNodeTable::Get(const char *key, int length) const {
	if (key == nullptr) {
		key = "";
		length = 0;
	}
	const int found = Find(key, length, HashOf(key, length));
	return found >= 0 ? slots[static_cast<size_t>(found)].node : nullptr;
}

void MaterialTreeNodeTable::Remove(const char *key) {
	if (key == nullptr) {
		key = "";
	}
	const int length = static_cast<int>(strlen(key));
	const int found = Find(key, length, HashOf(key, length));
	if (found >= 0) {
		// The key's bytes stay in the buffer until the next Grow. liveBytes is what is left
		// without them, and Set compares the two to see when the buffer is mostly waste.
		liveBytes -= static_cast<size_t>(slots[static_cast<size_t>(found)].keyLength);
		// Marked as removed, not emptied, because Find stops at an empty slot. If keys A and B
		// both hash to slot 5 and B went on to slot 6, emptying slot 5 would make B unfindable.
		// For the same reason used is not lowered.
		slots[static_cast<size_t>(found)].keyOffset = REMOVED;
		slots[static_cast<size_t>(found)].node = nullptr;
		count--;
	}
}

void MaterialTreeNodeTable::Clear() {
	// The slots stay allocated, so that a rebuild fills the table without growing it step by step
	// again. Here they can become truly empty, as no key is left behind them.
	for (slot_t &slot : slots) {
		slot.keyOffset = EMPTY;
		slot.node = nullptr;
	}
	keys.clear();
	count = 0;
	used = 0;
	liveBytes = 0;
}

// [SECTION] The view

MaterialTreeView::MaterialTreeView()
	: treeWithFile(false), renamedFolder(nullptr),
	  affectedMaterials(16), dragImage(0), bDragging(false), dragItem(nullptr), hoverItem(nullptr),
	  hoverStartTime(0), internalChange(false), messageBox(MSG_BOX_CLOSED), inTreeDraw(false) {}

MaterialTreeView::~MaterialTreeView() {
	// The tables hold bare node pointers, so they are emptied before the nodes go.
	quickTree.Clear();
	materialToTree.Clear();
	fileToTree.Clear();
	affectedMaterials.Clear();
	tree.DeleteAllItems();
}

// [SECTION] Paths and lookups

int MaterialTreeView::TypeOf(TreeNode *item) const {
	return tree.GetItemData(item);
}

TreeNode *MaterialTreeView::ParentOrRoot(TreeNode *item) const {
	// For an item without a parent the control's root stands in, so that callers can sort the
	// item's level in either case.
	TreeNode *parent = tree.GetParentItem(item);
	return parent ? parent : tree.GetRootItem();
}

zxStr MaterialTreeView::GetQuickPath(TreeNode *item) const {
	// Built from the item upwards, each label put in front: c below b below a gives "/a/b/c".
	// QuickKey drops the first slash, and "a/b/c" is the form the table holds.
	zxStr path;
	for (TreeNode *n = item; n != nullptr; n = tree.GetParentItem(n)) {
		path = zxStr("/") + n->label + path;
	}
	return path;
}

zxStr MaterialTreeView::QuickKey(TreeNode *item) const {
	const zxStr path = GetQuickPath(item);
	return path.IsEmpty() ? path : zxStr(path.c_str() + 1);
}

zxStr MaterialTreeView::GetMediaPath(TreeNode *item, int type) const {
	if (item == nullptr) {
		return "";
	}
	// The type asked for decides where the path begins. For a material or a material folder it
	// begins below the file, for the rest below the root. With "brick" in the folder "walls" of
	// the file "stone.mtr" in "materials", the material's path is "walls/brick" and the file's is
	// "materials/stone.mtr".
	const int stopType = (type == TYPE_MATERIAL_FOLDER || type == TYPE_MATERIAL) ? TYPE_FILE : TYPE_ROOT;
	// The labels from the item up, then joined downwards in one string.
	TreeNode *levels[128];
	int numLevels = 0;
	levels[numLevels++] = item;
	for (TreeNode *parent = tree.GetParentItem(item); parent != nullptr && TypeOf(parent) != stopType;
		 parent = tree.GetParentItem(parent)) {
		if (numLevels == 128) {
			// Deeper than any name: joined the slow way.
			zxStr path = GetMediaPath(parent, type);
			for (int i = numLevels - 1; i >= 0; i--) {
				path += "/";
				path += levels[i]->label;
			}
			return path;
		}
		levels[numLevels++] = parent;
	}
	// The levels were gathered from the item upwards, so the last one is the outermost and comes
	// first in the path.
	zxStr path = levels[numLevels - 1]->label;
	for (int i = numLevels - 2; i >= 0; i--) {
		path += "/";
		path += levels[i]->label;
	}
	return path;
}

// Fills out with the path of the file that holds the item. It returns false, with out empty, for a
// root or plain folder and for an item with no file above it, as in a tree built without file
// levels.
bool MaterialTreeView::GetFileName(TreeNode *item, zxStr &out) const {
	out.Clear();
	const int type = TypeOf(item);
	if (item == nullptr || (type != TYPE_FILE && type != TYPE_MATERIAL_FOLDER && type != TYPE_MATERIAL)) {
		return false;
	}
	TreeNode *file = item;
	while (file != nullptr && TypeOf(file) != TYPE_FILE) {
		file = tree.GetParentItem(file);
	}
	if (file == nullptr) {
		return false;
	}
	out = GetMediaPath(file, TYPE_FILE);
	return true;
}

TreeNode *MaterialTreeView::FindMaterialNode(const char *materialName) const {
	return materialToTree.Get(materialName);
}

TreeNode *MaterialTreeView::FindFileNode(const char *filePath) const {
	return fileToTree.Get(filePath);
}

// Takes a path as GetQuickPath writes it; null or a path without the leading "/" finds nothing.
TreeNode *MaterialTreeView::FindQuickNode(const char *quickPath) const {
	// The table keeps quick paths without their leading "/", so that a rebuild keys it with
	// the names' own text.
	return quickPath != nullptr && quickPath[0] == '/' ? quickTree.Get(quickPath + 1) : nullptr;
}

// The name a material node stands for: its folders below the file and its label.
zxStr MaterialTreeView::NameUnderParent(TreeNode *item, const zxStr &label) const {
	// The label is a parameter so that a rename can work out the new name before the node carries
	// it.
	TreeNode *parent = tree.GetParentItem(item);
	if (parent != nullptr && TypeOf(parent) == TYPE_MATERIAL_FOLDER) {
		return GetMediaPath(parent, TYPE_MATERIAL_FOLDER) + "/" + label;
	}
	return label;
}

// [SECTION] Building

TreeNode *MaterialTreeView::AddNode(const zxStr &label, TreeNode *parent, int type) {
	// The control hands back its root for an unnamed top-level item; such a name has no node.
	if (parent == nullptr && label.IsEmpty()) {
		// Callers have to expect null; InsertEntries leaves out the whole entry then.
		return nullptr;
	}
	TreeNode *node = tree.InsertItem(label, parent);
	tree.SetItemData(node, type);
	return node;
}

void MaterialTreeView::InitializeMaterialList(bool includeFile, const char *filename) {
	treeWithFile = includeFile;
	if (materialDocManager != nullptr) {
		// The folder undo records made in this class are handed node pointers, so the manager
		// drops its records before the nodes are deleted.
		materialDocManager->DropTreeNodeRecords();
	}
	tree.DeleteAllItems();
	// The tables, the gathered materials and the rename and drag state all point at nodes that are
	// now gone. They have to be cleared before the build, which looks up existing levels in
	// quickTree.
	quickTree.Clear();
	materialToTree.Clear();
	fileToTree.Clear();
	affectedMaterials.Clear();
	renamedFolder = nullptr;
	dragItem = nullptr;
	bDragging = false;
	BuildMaterialList(includeFile, filename);
	// The old selection went with the nodes; the current document's node takes its place.
	MaterialDoc *doc = materialDocManager ? materialDocManager->GetCurrentMaterialDoc() : nullptr;
	tree.SelectItem(doc ? FindMaterialNode(doc->name) : nullptr);
}

// [SECTION] Entries

// The entries of one insertion stand in one buffer, each ended by a NUL, so that a rebuild
// makes no string per material; the buffers are kept from one rebuild to the next.
void MaterialTreeView::ClearEntries() {
	entryText.clear();
	entryStarts.clear();
}

void MaterialTreeView::AppendEntry(const char *text, int length) {
	// The start is kept as an offset, since entryText may move while further entries are appended.
	entryStarts.push_back(static_cast<int>(entryText.size()));
	entryText.insert(entryText.end(), text, text + length);
	entryText.push_back('\0');
}

// With file levels "file/name|file name", else the name.
void MaterialTreeView::AppendMaterialEntry(const zxMaterial *material, bool includeFile) {
	const char *name = material->GetName();
	if (!includeFile) {
		AppendEntry(name, static_cast<int>(strlen(name)));
		return;
	}
	const char *file = material->GetFileName();
	const char *fileLabel = file;
	const char *end = file;
	// One pass finds both the end of the path and the start of its last part.
	for (; *end; end++) {
		if (*end == '/' || *end == '\\') {
			fileLabel = end + 1;
		}
	}
	entryStarts.push_back(static_cast<int>(entryText.size()));
	entryText.insert(entryText.end(), file, end);
	entryText.push_back('/');
	entryText.insert(entryText.end(), name, name + strlen(name));
	// The file "materials/stone.mtr" and the name "walls/brick" give
	// "materials/stone.mtr/walls/brick|stone.mtr". The part after the bar lets InsertEntries tell
	// which level is the file.
	entryText.push_back('|');
	entryText.insert(entryText.end(), fileLabel, end);
	entryText.push_back('\0');
}

// The entries' order ascending as zxStr::Icmp has it, found without moving them: each is
// compared as one run of folded bytes, its NUL included, each byte flipped in its top bit so
// that an unsigned byte compare orders them as Icmp's signed characters.
void MaterialTreeView::SortEntries() {
	const int count = static_cast<int>(entryStarts.size());
	sortBytes.resize(entryText.size());
	sortOrder.resize(static_cast<size_t>(count));
	// Without branches, so that the loop runs on whole vectors.
	const unsigned char *in = reinterpret_cast<const unsigned char *>(entryText.data());
	unsigned char *out = sortBytes.data();
	const size_t size = entryText.size();
	for (size_t i = 0; i < size; i++) {
		const unsigned char byte = in[i];
		// One for 'A' to 'Z', else zero: bytes below 'A' wrap round to large values and fail the
		// test as well. 'B' is 66, gains 32 to become 'b', 98, and is stored as 226. A byte of
		// 0xC3 is stored as 0x43 and so sorts before the letters, as a negative signed character
		// does.
		const unsigned char upper = static_cast<unsigned char>(static_cast<unsigned char>(byte - 'A') < 26);
		out[i] = static_cast<unsigned char>((byte + (upper << 5)) ^ 0x80);
	}
	for (int i = 0; i < count; i++) {
		sortOrder[static_cast<size_t>(i)] = i;
	}
	const unsigned char *bytes = sortBytes.data();
	const int *starts = entryStarts.data();
	const int last = count - 1;
	const int total = static_cast<int>(entryText.size());
	// Equal keys keep the list's order, as a stable sort would, without its buffer.
	std::sort(sortOrder.begin(), sortOrder.end(), [starts, bytes, last, total](int a, int b) {
		// Lengths include the NUL. The last entry has no following start, so the end of the buffer
		// bounds it.
		const int lengthA = (a == last ? total : starts[a + 1]) - starts[a];
		const int lengthB = (b == last ? total : starts[b + 1]) - starts[b];
		const size_t n = static_cast<size_t>(lengthA < lengthB ? lengthA : lengthB);
		// Comparing the shorter length is enough, because its NUL is part of the run. "ab" and
		// "abc" differ at the third byte, the NUL against 'c', which puts "ab" first. A result of
		// zero thus means names equal but for case.
		const int d = memcmp(bytes + starts[a], bytes + starts[b], n);
		return d != 0 ? d < 0 : a < b;
	});
}

void MaterialTreeView::BuildMaterialList(bool includeFile, const char *filename) {
	ClearEntries();
	const int count = declManager->GetNumDecls(DECL_MATERIAL);
	for (int i = 0; i < count; i++) {
		const zxMaterial *material = declManager->MaterialByIndex(i, false);
		if (material == nullptr) {
			continue;
		}
		// An empty file name counts as none and lets the materials of all files through.
		if (filename != nullptr && filename[0] != '\0' && zxStr::Cmp(material->GetFileName(), filename) != 0) {
			continue;
		}
		if (zxStr::Icmp(material->GetFileName(), "<implicit file>") == 0) {
			continue;
		}
		AppendMaterialEntry(material, includeFile);
	}
	// Levels already in the tree are found again by their quick path, so a build for a single file
	// extends the tree that is there.
	InsertEntries(nullptr, includeFile);
}

// With includeFile the strings are expected in the "file/name|file name" form. One without a bar
// has no file level, and its levels all become material folders.
void MaterialTreeView::AddStrList(const char *root, zxStrList *list, bool includeFile) {
	ClearEntries();
	for (int i = 0; i < list->Num(); i++) {
		AppendEntry((*list)[i].c_str(), (*list)[i].Length());
	}
	InsertEntries(root, includeFile);
}

void MaterialTreeView::InsertEntries(const char *root, bool includeFile) {
	TreeNode *base = nullptr;
	if (root != nullptr && root[0] != '\0') {
		base = AddNode(root, nullptr, TYPE_ROOT);
	}
	SortEntries();

	// The remembered prefix points into an earlier entry, which stays put meanwhile.
	const char *prefix = nullptr;
	int prefixLength = 0;
	TreeNode *current = base;
	// The material name of current's children up to their labels, so that names filed by the
	// shortcut need no walk up the tree.
	zxStr materialPrefix;
	zxStr key;
	for (const int index : sortOrder) {
		char *entry = entryText.data() + entryStarts[static_cast<size_t>(index)];
		const int entryLength = static_cast<int>(strlen(entry));
		int nameLength = entryLength;
		const char *fileLabel = "";
		int fileLabelLength = 0;
		// Says whether the walk down the levels has met the file yet. Levels before it become
		// folders and later ones material folders. An entry without a file label counts as past it
		// from the start.
		bool pastFile = true;
		if (includeFile) {
			if (const char *bar = static_cast<const char *>(memchr(entry, '|', static_cast<size_t>(entryLength)))) {
				nameLength = static_cast<int>(bar - entry);
				fileLabel = bar + 1;
				fileLabelLength = entryLength - nameLength - 1;
				pastFile = false;
			}
		}
		// Done in place and after the sort. The length stays the same, so the other entries'
		// starts still hold.
		for (int c = 0; c < nameLength; c++) {
			if (entry[c] == '\\') {
				entry[c] = '/';
			}
		}
		// Blanks at both ends are left out by narrowing the view, without moving the text.
		const char *name = entry;
		while (nameLength > 0 && name[0] == ' ') {
			name++;
			nameLength--;
		}
		while (nameLength > 0 && name[nameLength - 1] == ' ') {
			nameLength--;
		}

		// Sorted names of one folder follow each other: they go straight under the node the
		// previous one went under.
		if (prefixLength > 0) {
			const int length = prefixLength;
			// Exact bytes first: names of one folder mostly agree in case too.
			if (nameLength > length + 1 && name[length] == '/' &&
				(memcmp(name, prefix, static_cast<size_t>(length)) == 0 || zxStr::Icmpn(name, prefix, length) == 0) &&
				memchr(name + length + 1, '/', static_cast<size_t>(nameLength - length - 1)) == nullptr &&
				current != nullptr) {
				// After "stone.mtr/walls/brick" the prefix is "stone.mtr/walls", so
				// "stone.mtr/walls/rough" puts "rough" straight under the same node.
				// "stone.mtr/walls/old/red" has a further "/" behind the prefix and needs the full
				// walk below.
				const char *label = name + length + 1;
				const int labelLength = nameLength - length - 1;
				TreeNode *leaf = AddNode(zxStr(label, 0, labelLength), current, TYPE_MATERIAL);
				quickTree.Set(name, nameLength, leaf);
				// Made from the labels of the nodes, as GetMediaPath would, and not from the
				// entry's text, whose folders may differ in case from the node's.
				key = materialPrefix;
				key.Append(label, labelLength);
				materialToTree.Set(key, key.Length(), leaf);
				continue;
			}
			// The entry that ends a run leaves no prefix behind. The one after it takes the full
			// walk as well and sets a new prefix.
			prefixLength = 0;
		} else {
			// The last "/" ends the prefix. A slash in first place does not count, since there
			// would be no folder before it. The walk below ends with current at the node of this
			// prefix, which is what the shortcut relies on.
			for (int c = nameLength - 1; c > 0; c--) {
				if (name[c] == '/') {
					prefix = name;
					prefixLength = c;
					break;
				}
			}
		}

		// The quick-tree path of each level is the name up to its "/".
		current = base;
		bool skip = false;
		int start = 0;
		for (;;) {
			const char *slash = static_cast<const char *>(memchr(name + start, '/', static_cast<size_t>(nameLength - start)));
			if (slash == nullptr) {
				break;
			}
			const char *level = name + start;
			const int levelLength = static_cast<int>(slash - level);
			const int pathLength = static_cast<int>(slash - name);
			// A level that exists is reused. This keeps the materials of one folder together and
			// lets later insertions join the tree.
			TreeNode *node = quickTree.Get(name, pathLength);
			// Only the first level of that label is the file; a folder of names may share it.
			const bool isFile = !pastFile && levelLength == fileLabelLength &&
								memcmp(level, fileLabel, static_cast<size_t>(levelLength)) == 0;
			if (isFile) {
				pastFile = true;
			}
			if (node == nullptr) {
				// For "materials/stone.mtr/walls/brick|stone.mtr" the levels become "materials" as
				// a folder, "stone.mtr" as the file and "walls" as a material folder; "brick" is
				// left for the leaf.
				const int type = isFile ? TYPE_FILE : (!pastFile ? TYPE_FOLDER : TYPE_MATERIAL_FOLDER);
				node = AddNode(zxStr(level, 0, levelLength), current, type);
				// A name that begins with "/" has an empty first level, for which AddNode gives no
				// node when there is no base. The entry is then left out.
				if (node == nullptr) {
					skip = true;
					break;
				}
				quickTree.Set(name, pathLength, node);
				// Files are also entered under their path, by which MV_OnFileReload finds them.
				if (type == TYPE_FILE) {
					fileToTree.Set(GetMediaPath(node, TYPE_FILE), node);
				}
			}
			current = node;
			start = static_cast<int>(slash - name) + 1;
		}
		const char *label = name + start;
		const int labelLength = nameLength - start;
		// Unlike the levels, a leaf is added without looking for one already there. A caller that
		// enters a name again has to take the old node out first, as MV_OnMaterialNameChanged
		// does.
		TreeNode *leaf = skip ? nullptr : AddNode(zxStr(label, 0, labelLength), current, TYPE_MATERIAL);
		if (leaf == nullptr) {
			// The prefix was set before the walk, which did not reach its node, so the next entry
			// must not use it.
			prefixLength = 0;
			continue;
		}
		// Worked out once for each full walk: "walls/" below that folder, and empty straight under
		// a file or at the top.
		materialPrefix.Clear();
		if (current != nullptr && TypeOf(current) != TYPE_FILE) {
			materialPrefix = GetMediaPath(current, TYPE_MATERIAL_FOLDER);
			materialPrefix += "/";
		}
		quickTree.Set(name, nameLength, leaf);
		key = materialPrefix;
		key.Append(label, labelLength);
		materialToTree.Set(key, key.Length(), leaf);
	}
}

void MaterialTreeView::CleanLookupTrees(TreeNode *item) {
	if (item == nullptr) {
		return;
	}
	// The keys are worked out from the labels and parents as they are now, so this has to run
	// before a node is relabelled or deleted. Afterwards the old entries could no longer be found.
	RemoveIfNode(quickTree, QuickKey(item), item);
	const int type = TypeOf(item);
	if (type == TYPE_FILE) {
		RemoveIfNode(fileToTree, GetMediaPath(item, TYPE_FILE), item);
	} else if (type == TYPE_MATERIAL) {
		RemoveIfNode(materialToTree, GetMediaPath(item, TYPE_MATERIAL), item);
	}
	for (TreeNode *child = tree.GetChildItem(item); child != nullptr; child = tree.GetNextSiblingItem(child)) {
		CleanLookupTrees(child);
	}
}

void MaterialTreeView::BuildLookupTrees(TreeNode *item) {
	quickTree.Set(QuickKey(item), item);
	for (TreeNode *child = tree.GetChildItem(item); child != nullptr; child = tree.GetNextSiblingItem(child)) {
		// Goes down through material folders alone; the materials in them are entered by name in
		// RenameMaterial.
		if (TypeOf(child) == TYPE_MATERIAL_FOLDER) {
			BuildLookupTrees(child);
		}
	}
}

void MaterialTreeView::GetMaterialPaths(TreeNode *item, zxList<MaterialTreeItem_t> *list) {
	for (TreeNode *child = tree.GetChildItem(item); child != nullptr; child = tree.GetNextSiblingItem(child)) {
		if (TypeOf(child) == TYPE_MATERIAL) {
			MaterialTreeItem_t entry;
			// The name comes from the labels as they stand, so a folder rename has to collect its
			// list before it changes the folder's label.
			entry.materialName = GetMediaPath(child, TYPE_MATERIAL);
			entry.treeItem = child;
			list->Append(entry);
		} else if (TypeOf(child) == TYPE_MATERIAL_FOLDER) {
			GetMaterialPaths(child, list);
		}
	}
}

// Modified and applied materials carry no marks.
void MaterialTreeView::SetItemImage(TreeNode *, bool, bool, bool) {}

// [SECTION] Notifications

void MaterialTreeView::MV_OnMaterialChange(MaterialDoc *materialDoc) {
	if (materialDoc == nullptr || !treeWithFile || FindMaterialNode(materialDoc->name) == nullptr) {
		return;
	}
	const char *file = materialDoc->renderMaterial ? materialDoc->renderMaterial->GetFileName() : "";
	common->Printf("Filename = %s\n", file);
	if (TreeNode *fileNode = FindFileNode(file)) {
		common->Printf("Found: %d\n", fileNode->nodeNumber);
	}
}

void MaterialTreeView::MV_OnMaterialAdd(MaterialDoc *materialDoc) {
	if (materialDoc == nullptr || materialDoc->renderMaterial == nullptr) {
		return;
	}
	ClearEntries();
	AppendMaterialEntry(materialDoc->renderMaterial, treeWithFile);
	InsertEntries(nullptr, treeWithFile);
	if (TreeNode *node = FindMaterialNode(materialDoc->name)) {
		// Sorts the level the new node stands on; the levels above it keep their order.
		tree.SortChildren(ParentOrRoot(node));
	}
	MV_OnMaterialChange(materialDoc);
}

void MaterialTreeView::MV_OnMaterialDelete(MaterialDoc *materialDoc) {
	if (materialDoc == nullptr) {
		return;
	}
	TreeNode *node = FindMaterialNode(materialDoc->name);
	if (node == nullptr) {
		return;
	}
	// The quick path goes too: a later name walking through it must not find a deleted node.
	CleanLookupTrees(node);
	// The drag would otherwise end on a node that no longer exists.
	if (dragItem == node) {
		dragItem = nullptr;
		bDragging = false;
	}
	tree.DeleteItem(node);
}

void MaterialTreeView::MV_OnMaterialNameChanged(MaterialDoc *materialDoc, const char *oldName) {
	// While this view renames a material itself, it moves the node and its table entries on its
	// own. Following the notification as well would add a second node for the same material.
	if (internalChange || materialDoc == nullptr) {
		return;
	}
	if (TreeNode *node = FindMaterialNode(oldName)) {
		// The node is replaced and not relabelled, because the new name may belong in another
		// folder.
		CleanLookupTrees(node);
		tree.DeleteItem(node);
	}
	MV_OnMaterialAdd(materialDoc);
}

void MaterialTreeView::MV_OnFileReload(const char *filename) {
	// The name may belong to a node about to go.
	const zxStr file = filename ? filename : "";
	if (TreeNode *node = FindFileNode(file)) {
		if (materialDocManager != nullptr) {
			// As in InitializeMaterialList, records that may hold pointers to these nodes go
			// before the nodes do.
			materialDocManager->DropTreeNodeRecords();
		}
		CleanLookupTrees(node);
		tree.DeleteItem(node);
	}
	// Inserts this file's materials again. The folders above the file were not deleted and are
	// found by their quick path.
	BuildMaterialList(treeWithFile, file);
	if (TreeNode *node = FindFileNode(file)) {
		tree.SortChildren(ParentOrRoot(node));
	}
}

// [SECTION] Selection, clipboard and the main frame's questions

void MaterialTreeView::OnTvnSelchanged() {
	if (materialDocManager == nullptr) {
		return;
	}
	TreeNode *item = tree.GetSelectedItem();
	// Copy, cut, delete, apply and save work on the manager's current document and not on the
	// node, so a change of the selection has to be passed on. Anything but a material clears the
	// manager's selection.
	if (item != nullptr && TypeOf(item) == TYPE_MATERIAL) {
		const zxStr name = GetMediaPath(item, TYPE_MATERIAL);
		materialDocManager->SetSelectedMaterial(const_cast<zxMaterial *>(declManager->FindMaterial(name, true)));
	} else {
		materialDocManager->SetSelectedMaterial(nullptr);
	}
}

bool MaterialTreeView::CanCopy() {
	TreeNode *item = tree.GetSelectedItem();
	return item != nullptr && TypeOf(item) == TYPE_MATERIAL;
}

bool MaterialTreeView::CanCut() {
	return CanCopy();
}

bool MaterialTreeView::CanDelete() {
	TreeNode *item = tree.GetSelectedItem();
	return item != nullptr && (TypeOf(item) == TYPE_MATERIAL || TypeOf(item) == TYPE_MATERIAL_FOLDER);
}

bool MaterialTreeView::CanRename() {
	return CanDelete();
}

bool MaterialTreeView::CanPaste() {
	return materialDocManager != nullptr && materialDocManager->IsCopyMaterial();
}

bool MaterialTreeView::CanSaveFile() {
	zxStr file;
	TreeNode *item = tree.GetSelectedItem();
	// The order matters: GetFileName fills in the name that IsFileModified is then asked about.
	return item != nullptr && materialDocManager != nullptr && GetFileName(item, file) &&
		   materialDocManager->IsFileModified(file);
}

zxStr MaterialTreeView::GetSaveFilename() {
	zxStr file;
	// The result stays empty when the selection lies in no file.
	GetFileName(tree.GetSelectedItem(), file);
	return file;
}

void MaterialTreeView::OnCopy() {
	if (CanCopy() && materialDocManager) {
		materialDocManager->CopyMaterial(materialDocManager->GetCurrentMaterialDoc(), false);
	}
}

void MaterialTreeView::OnCut() {
	if (CanCut() && materialDocManager) {
		// The flag marks a cut, so that the paste moves the material; OnTvnEndDrag uses it in the
		// same way.
		materialDocManager->CopyMaterial(materialDocManager->GetCurrentMaterialDoc(), true);
	}
}

zxStr MaterialTreeView::PasteName(TreeNode *target) const {
	zxStr name;
	// Takes the target's folders and the last part of the copied name: "walls/brick" pasted into
	// "floors/old" asks for "floors/old/brick", and directly into a file for "brick". The manager
	// then settles a name not yet in use. The target has to be a file or a material folder.
	if (TypeOf(target) != TYPE_FILE) {
		name = GetMediaPath(target, TYPE_MATERIAL_FOLDER) + "/";
	}
	zxStr copied;
	materialDocManager->GetCopyMaterialName().ExtractFileName(copied);
	return materialDocManager->GetUniqueMaterialName(name + copied);
}

void MaterialTreeView::OnPaste() {
	TreeNode *item = tree.GetSelectedItem();
	if (item == nullptr || materialDocManager == nullptr || TypeOf(item) == TYPE_ROOT ||
		TypeOf(item) == TYPE_FOLDER || !materialDocManager->IsCopyMaterial()) {
		return;
	}
	// Pasting on a material means beside it, in its folder or file.
	TreeNode *target = TypeOf(item) == TYPE_MATERIAL ? tree.GetParentItem(item) : item;
	zxStr file;
	if (!GetFileName(target, file)) {
		return;
	}
	materialDocManager->PasteMaterial(PasteName(target), file);
}

void MaterialTreeView::OnDeleteMaterial() {
	TreeNode *item = tree.GetSelectedItem();
	if (item == nullptr) {
		return;
	}
	// This just asks; the deletion itself is done by OnDeleteMaterialAccepted once the box is
	// answered with "Yes".
	if (TypeOf(item) == TYPE_MATERIAL_FOLDER) {
		OpenMessageBox(MSG_BOX_DELETE_FOLDER);
	} else if (TypeOf(item) == TYPE_MATERIAL) {
		OpenMessageBox(MSG_BOX_DELETE_MATERIAL);
	}
}

void MaterialTreeView::OnRenameMaterial() {
	TreeNode *item = tree.GetSelectedItem();
	if (item != nullptr && (TypeOf(item) == TYPE_MATERIAL || TypeOf(item) == TYPE_MATERIAL_FOLDER)) {
		// The box starts with the present label. Its edited text goes to OnTvnEndlabeledit.
		newName = item->label;
		OpenMessageBox(MSG_BOX_RENAME_MATERIAL);
	}
}

void MaterialTreeView::OnDeleteMaterialAccepted() {
	TreeNode *item = tree.GetSelectedItem();
	if (item == nullptr || materialDocManager == nullptr) {
		return;
	}
	if (TypeOf(item) == TYPE_MATERIAL_FOLDER) {
		DeleteFolder(item, true);
	} else if (TypeOf(item) == TYPE_MATERIAL) {
		// The manager deletes the material, and the node goes when MV_OnMaterialDelete is called.
		// A folder has no document of its own, so DeleteFolder removes that node itself.
		if (MaterialDoc *doc = materialDocManager->GetCurrentMaterialDoc()) {
			materialDocManager->DeleteMaterial(doc, true);
		}
	}
}

// [SECTION] Apply, save, reload

void MaterialTreeView::OnApplyMaterial() {
	if (materialDocManager && materialDocManager->GetCurrentMaterialDoc()) {
		materialDocManager->ApplyMaterial(materialDocManager->GetCurrentMaterialDoc());
	}
}

void MaterialTreeView::OnApplyFile() {
	zxStr file;
	if (materialDocManager && GetFileName(tree.GetSelectedItem(), file)) {
		materialDocManager->ApplyFile(file);
	}
}

void MaterialTreeView::OnApplyAll() {
	if (materialDocManager) {
		materialDocManager->ApplyAll();
	}
}

void MaterialTreeView::OnSaveMaterial() {
	if (materialDocManager && materialDocManager->GetCurrentMaterialDoc()) {
		materialDocManager->SaveMaterial(materialDocManager->GetCurrentMaterialDoc());
	}
}

void MaterialTreeView::OnSaveFile() {
	zxStr file;
	if (materialDocManager && GetFileName(tree.GetSelectedItem(), file)) {
		materialDocManager->SaveFile(file);
	}
}

void MaterialTreeView::OnSaveAll() {
	if (materialDocManager) {
		materialDocManager->SaveAllMaterials();
	}
}

bool MaterialTreeView::SelectedFileToReload(zxStr &file) const {
	TreeNode *item = tree.GetSelectedItem();
	const int type = TypeOf(item);
	return item != nullptr && materialDocManager != nullptr &&
		   (type == TYPE_FILE || type == TYPE_MATERIAL_FOLDER || type == TYPE_MATERIAL) && GetFileName(item, file);
}

void MaterialTreeView::OnReloadFile() {
	zxStr file;
	if (!SelectedFileToReload(file)) {
		return;
	}
	// Reloading would lose unsaved changes, so a modified file is asked about first and reloaded
	// from OnReloadFileAccepted.
	if (materialDocManager->IsFileModified(file)) {
		OpenMessageBox(MSG_BOX_RELOAD_MODIFIED_FILE);
	} else {
		materialDocManager->ReloadFile(file);
	}
}

void MaterialTreeView::OnReloadFileAccepted() {
	zxStr file;
	if (SelectedFileToReload(file)) {
		materialDocManager->ReloadFile(file);
	}
}

// [SECTION] Adding

void MaterialTreeView::OnAddMaterial() {
	TreeNode *item = tree.GetSelectedItem();
	if (item == nullptr || materialDocManager == nullptr) {
		return;
	}
	TreeNode *file = item;
	while (file != nullptr && TypeOf(file) != TYPE_FILE) {
		file = tree.GetParentItem(file);
	}
	if (file == nullptr) {
		return;
	}
	zxStr prefix;
	// The new material goes into a selected folder or beside a selected material; with the file
	// itself selected it stands directly below the file and has no prefix.
	if (TypeOf(item) == TYPE_MATERIAL_FOLDER) {
		prefix = GetMediaPath(item, TYPE_MATERIAL_FOLDER);
	} else if (TypeOf(item) == TYPE_MATERIAL) {
		TreeNode *parent = tree.GetParentItem(item);
		if (parent != nullptr && TypeOf(parent) == TYPE_MATERIAL_FOLDER) {
			prefix = GetMediaPath(parent, TYPE_MATERIAL_FOLDER);
		}
	}
	zxStr name;
	// Takes the first free number: if "walls/newmaterial1" and "walls/newmaterial2" exist, the
	// name is "walls/newmaterial3". The whole declaration manager is asked and not just this file,
	// as a material's name does not include its file.
	for (int n = 1;; n++) {
		name = prefix.IsEmpty() ? zxStr(va("newmaterial%d", n)) : zxStr(va("%s/newmaterial%d", prefix.c_str(), n));
		if (declManager->FindMaterial(name, false) == nullptr) {
			break;
		}
	}
	materialDocManager->AddMaterial(name, GetMediaPath(file, TYPE_FILE), nullptr, true);
}

void MaterialTreeView::OnAddFolder() {
	TreeNode *item = tree.GetSelectedItem();
	if (item == nullptr || materialDocManager == nullptr) {
		return;
	}
	TreeNode *parent = TypeOf(item) == TYPE_MATERIAL ? tree.GetParentItem(item) : item;
	TreeNode *children = parent ? parent : tree.GetRootItem();
	zxStr name;
	for (int n = 1;; n++) {
		name = va("newfolder%d", n);
		bool taken = false;
		for (TreeNode *c = tree.GetChildItem(children); c != nullptr && !taken; c = tree.GetNextSiblingItem(c)) {
			// A name that differs just in case counts as taken.
			taken = c->label.Icmp(name) == 0;
		}
		if (!taken) {
			break;
		}
	}
	// The folder exists in the tree alone until a material is put into it. A rebuild starts from
	// the materials and would not bring an empty folder back.
	TreeNode *node = AddFolder(name, parent);
	materialDocManager->AddMaterialUndoModifier(new AddMaterialFolderModifier(materialDocManager, name, this, node, parent),
												true);
}

TreeNode *MaterialTreeView::AddFolder(const char *name, TreeNode *parent) {
	TreeNode *node = AddNode(name, parent, TYPE_MATERIAL_FOLDER);
	if (node == nullptr) {
		return nullptr;
	}
	tree.SortChildren(parent ? parent : tree.GetRootItem());
	// With this entry a later material whose name runs through the folder finds it, instead of
	// getting a second folder of that name.
	quickTree.Set(QuickKey(node), node);
	return node;
}

// [SECTION] Renaming

bool MaterialTreeView::OnTvnBeginlabeledit(TreeNode *item) {
	return item != nullptr && (TypeOf(item) == TYPE_MATERIAL_FOLDER || TypeOf(item) == TYPE_MATERIAL);
}

bool MaterialTreeView::OnTvnEndlabeledit(TreeNode *item, zxStr text) {
	if (item == nullptr || text.IsEmpty() || materialDocManager == nullptr) {
		return false;
	}
	text = LowerAsciiLetters(text);

	if (TypeOf(item) == TYPE_MATERIAL) {
		const zxStr name = NameUnderParent(item, text);
		// Checked before anything is changed, so that a clash needs no undoing here.
		if (declManager->FindMaterial(name, false) != nullptr) {
			OpenMessageBox(MSG_BOX_UNABLE_TO_RENAME_MATERIAL);
			return false;
		}
		const zxStr oldName = GetMediaPath(item, TYPE_MATERIAL);
		// The node's material, which a click has made the current document.
		MaterialDoc *doc = materialDocManager->CreateMaterialDoc(oldName);
		if (doc == nullptr) {
			return false;
		}
		const zxStr oldLabel = item->label;
		// Both old entries go while the node still has its old label, from which the quick key is
		// worked out.
		RemoveIfNode(quickTree, QuickKey(item), item);
		RemoveIfNode(materialToTree, oldName, item);
		tree.SetItemText(item, text);
		// Keeps MV_OnMaterialNameChanged from acting on this rename.
		internalChange = true;
		const bool renamed = doc->SetMaterialName(name, true);
		internalChange = false;
		if (!renamed) {
			// With the old label back, the two entries made below come out under the old keys
			// again, so one piece of code serves both outcomes.
			tree.SetItemText(item, oldLabel);
			materialDocManager->ReleaseIfUnowned(doc);
		}
		// The quick path follows the label, so that no later name walks into a stale entry.
		quickTree.Set(QuickKey(item), item);
		materialToTree.Set(GetMediaPath(item, TYPE_MATERIAL), item);
		if (!renamed) {
			return false;
		}
		// Remembered although it may be a material, since OnRenameMaterialComplete sorts the level
		// this node stands on.
		renamedFolder = item;
		tree.SortChildren(ParentOrRoot(item));
		return true;
	}

	if (TypeOf(item) == TYPE_MATERIAL_FOLDER) {
		const zxStr oldLabel = item->label;
		// There is no clash check for the folder as a whole; RenameMaterial settles that for each
		// material. The old label was copied before, for the undo record.
		RenameFolder(item, text);
		materialDocManager->AddMaterialUndoModifier(
			new RenameMaterialFolderModifier(materialDocManager, text, this, item, oldLabel), true);
		return true;
	}
	return false;
}

void MaterialTreeView::RenameFolder(TreeNode *item, const char *name) {
	if (item == nullptr) {
		return;
	}
	// The order is fixed: the table entries and the old material names both depend on the old
	// label, so they are dealt with before the text changes. OnRenameFolderComplete then works
	// from the new one.
	CleanLookupTrees(item);
	renamedFolder = item;
	affectedMaterials.Clear();
	GetMaterialPaths(item, &affectedMaterials);
	tree.SetItemText(item, name);
	OnRenameFolderComplete();
}

void MaterialTreeView::OnRenameFolderComplete() {
	if (renamedFolder == nullptr) {
		return;
	}
	BuildLookupTrees(renamedFolder);
	for (int i = 0; i < affectedMaterials.Num(); i++) {
		// Each recorded old name is turned into the name the node now stands for. When "walls"
		// becomes "bricks", "walls/old/red" becomes "bricks/old/red".
		RenameMaterial(affectedMaterials[i].treeItem, affectedMaterials[i].materialName);
	}
	tree.SortChildren(ParentOrRoot(renamedFolder));
}

void MaterialTreeView::OnRenameMaterialComplete() {
	if (renamedFolder != nullptr) {
		tree.SortChildren(ParentOrRoot(renamedFolder));
	}
}

void MaterialTreeView::RenameMaterial(TreeNode *item, const char *originalName) {
	if (materialDocManager == nullptr) {
		return;
	}
	MaterialDoc *doc =
		materialDocManager->CreateMaterialDoc(const_cast<zxMaterial *>(declManager->FindMaterial(originalName, true)));
	RemoveIfNode(materialToTree, originalName, item);
	const zxStr name = NameUnderParent(item, item->label);
	if (doc == nullptr) {
		return;
	}
	// The node has its new place already, so the notification must not add another.
	internalChange = true;
	const bool renamed = doc->SetMaterialName(name, false);
	internalChange = false;
	if (renamed) {
		materialToTree.Set(name, item);
	} else {
		// Another material holds the name: the node stays findable under the one it kept.
		materialToTree.Set(originalName, item);
		materialDocManager->ReleaseIfUnowned(doc);
	}
}

// [SECTION] Deleting

void MaterialTreeView::DeleteFolder(TreeNode *item, bool addUndo) {
	if (item == nullptr || materialDocManager == nullptr) {
		return;
	}
	// The names are gathered before the first deletion, because deleting a material can take its
	// node out of the tree while it would still be walked.
	zxList<MaterialTreeItem_t> materials;
	GetMaterialPaths(item, &materials);
	zxStrList names;
	for (int i = 0; i < materials.Num(); i++) {
		names.Append(materials[i].materialName);
		MaterialDoc *doc = materialDocManager->CreateMaterialDoc(
			const_cast<zxMaterial *>(declManager->FindMaterial(materials[i].materialName, true)));
		if (doc != nullptr) {
			materialDocManager->DeleteMaterial(doc, false);
		}
	}
	// The record needs the folder's label and parent, so it is made while the node still exists.
	if (addUndo) {
		materialDocManager->AddMaterialUndoModifier(
			new DeleteMaterialFolderModifier(materialDocManager, item->label, this, tree.GetParentItem(item), &names),
			true);
	}
	// Takes out what the deletions above left in the tables, such as the folders themselves,
	// before their nodes go.
	CleanLookupTrees(item);
	if (renamedFolder == item) {
		renamedFolder = nullptr;
	}
	tree.DeleteItem(item);
}

// [SECTION] Dragging

void MaterialTreeView::OnTvnBegindrag(TreeNode *item) {
	if (item == nullptr) {
		return;
	}
	// The drop moves the current document, so the dragged node must be the one it follows.
	if (item != tree.GetSelectedItem()) {
		tree.SelectItem(item);
		OnTvnSelchanged();
	}
	// Dragging a folder or a file selects it but starts no move.
	if (TypeOf(item) == TYPE_MATERIAL) {
		dragItem = item;
		bDragging = true;
		dragImage = item->imageId;
	}
}

void MaterialTreeView::OnTvnEndDrag(TreeNode *target) {
	if (!bDragging) {
		return;
	}
	// Lowered before the other checks, so that a drop that leads nowhere ends the drag too.
	bDragging = false;
	if (target == nullptr || dragItem == nullptr || materialDocManager == nullptr) {
		return;
	}
	// Dropping on a material means dropping into the folder or file that holds it.
	if (TypeOf(target) == TYPE_MATERIAL) {
		target = tree.GetParentItem(target);
	}
	// Under its present parent the material is already in place, and a root or plain folder stands
	// above the files and takes no materials.
	if (target == nullptr || target == tree.GetParentItem(dragItem) || TypeOf(target) == TYPE_ROOT ||
		TypeOf(target) == TYPE_FOLDER) {
		return;
	}
	zxStr file;
	if (!GetFileName(target, file)) {
		return;
	}
	MaterialDoc *doc = materialDocManager->GetCurrentMaterialDoc();
	if (doc == nullptr) {
		return;
	}
	zxStr dragFile;
	GetFileName(dragItem, dragFile);
	// Within one file the material moves; into another it is copied.
	materialDocManager->CopyMaterial(doc, dragFile.Icmp(file) == 0);
	materialDocManager->PasteMaterial(PasteName(target), file);
}

// [SECTION] Searching

TreeNode *MaterialTreeView::GetNextSeachItem(TreeNode *item, bool stayInFile) {
	if (item == nullptr) {
		return nullptr;
	}
	// Goes through the tree from the top down: children first, then the next sibling, then the
	// next sibling of the nearest ancestor that has one. In a file with a folder A holding b and
	// c, followed by d, the order is A, b, c, d. With stayInFile the climb ends at the file, so d
	// is followed by null.
	if (TreeNode *child = tree.GetChildItem(item)) {
		return child;
	}
	if (TreeNode *sibling = tree.GetNextSiblingItem(item)) {
		return sibling;
	}
	for (TreeNode *parent = tree.GetParentItem(item); parent != nullptr; parent = tree.GetParentItem(parent)) {
		if (stayInFile && TypeOf(parent) == TYPE_FILE) {
			return nullptr;
		}
		if (TreeNode *sibling = tree.GetNextSiblingItem(parent)) {
			return sibling;
		}
	}
	return nullptr;
}

bool MaterialTreeView::FindNextMaterial(MaterialSearchData_t *searchData) {
	if (searchData == nullptr || materialDocManager == nullptr) {
		return false;
	}
	TreeNode *item = tree.GetSelectedItem();
	if (item == nullptr) {
		item = tree.GetRootItem();
	}
	if (item == nullptr) {
		return false;
	}
	// A scope of zero keeps the search within the selected file, so there has to be a file to
	// start from.
	const bool stayInFile = searchData->searchScope == 0;
	if (stayInFile && (item == tree.GetRootItem() || TypeOf(item) == TYPE_ROOT || TypeOf(item) == TYPE_FOLDER)) {
		return false;
	}
	// Starts behind the selection, and a hit becomes the selection, so repeated calls move from
	// hit to hit. The search does not start over at the top when it reaches the end.
	for (item = GetNextSeachItem(item, stayInFile); item != nullptr; item = GetNextSeachItem(item, stayInFile)) {
		bool found = zxStr::FindText(item->label, searchData->searchText, false) != -1;
		// The label is tried first; the material's content is searched just when the label does
		// not match and the search is not limited to names.
		if (!found && TypeOf(item) == TYPE_MATERIAL && searchData->nameOnly == 0) {
			found = materialDocManager->FindMaterial(GetMediaPath(item, TYPE_MATERIAL), searchData, false);
		}
		if (found) {
			tree.SelectItem(item);
			OnTvnSelchanged();
			return true;
		}
	}
	return false;
}

// [SECTION] Drawing, the context menu and keys

void MaterialTreeView::Defer(std::function<void()> action) {
	// Outside the walk the action runs at once, so callers need not know where they were called
	// from.
	if (inTreeDraw) {
		deferred.push_back(std::move(action));
	} else {
		action();
	}
}

void MaterialTreeView::PopupMenu(TreeNode *item) {
	if (item == nullptr || materialDocManager == nullptr) {
		return;
	}
	// Opening on a node makes it the selection, as a click would; not under an open box.
	if (messageBox == MSG_BOX_CLOSED && ImGui::IsMouseReleased(ImGuiMouseButton_Right) &&
		ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByPopup)) {
		tree.SelectItem(item);
		OnTvnSelchanged();
	}
	// Belongs to the last item drawn, as does the hover test above, so this has to be called right
	// after the node's own item.
	if (!ImGui::BeginPopupContextItem()) {
		return;
	}
	MaterialDocManager *manager = materialDocManager;
	MaterialDoc *doc = manager->GetCurrentMaterialDoc();
	const int type = TypeOf(item);
	const bool isMaterial = type == TYPE_MATERIAL;
	const bool isFolderOrMaterial = isMaterial || type == TYPE_MATERIAL_FOLDER;
	const bool inFile = isFolderOrMaterial || type == TYPE_FILE;
	zxStr file;
	const bool hasFile = GetFileName(item, file);
	const ImGuiIO &io = ImGui::GetIO();

	// One action per frame; the popup closes after it.
	bool acted = false;
	auto entry = [&acted](const char *label, bool enabled, bool shortcut = false) {
		ImGui::BeginDisabled(!enabled);
		const bool pressed = ImGui::Button(label);
		ImGui::EndDisabled();
		// Each entry is drawn even after one has acted, so the menu keeps its shape. A shortcut
		// counts just while its entry is enabled.
		if (acted || !enabled || !(pressed || shortcut)) {
			return false;
		}
		acted = true;
		return true;
	};

	if (entry("Apply Material", doc && doc->applyWaiting)) {
		Defer([this] { OnApplyMaterial(); });
	}
	if (entry("Apply File", hasFile && manager->DoesFileNeedApply(file))) {
		// The file name is captured by value, since the action runs after this function has
		// returned.
		Defer([manager, file] { manager->ApplyFile(file); });
	}
	if (entry("Apply All", manager->DoesAnyNeedApply())) {
		Defer([this] { OnApplyAll(); });
	}
	ImGui::Separator();
	if (entry("Save Material", doc && doc->modified)) {
		Defer([this] { OnSaveMaterial(); });
	}
	if (entry("Save File", hasFile && manager->IsFileModified(file))) {
		Defer([manager, file] { manager->SaveFile(file); });
	}
	if (entry("Save All", manager->IsAnyModified())) {
		Defer([this] { OnSaveAll(); });
	}
	ImGui::Separator();
	// The open menu has the focus, so OnInput does not take these keys; the menu tests them
	// itself.
	if (entry("Cut", isMaterial, io.KeyCtrl && ImGuiScanKeyPressed(SDL_SCANCODE_X, false))) {
		Defer([this] { OnCut(); });
	}
	if (entry("Copy", isMaterial, io.KeyCtrl && ImGuiScanKeyPressed(SDL_SCANCODE_C, false))) {
		Defer([this] { OnCopy(); });
	}
	if (entry("Paste", inFile && manager->IsCopyMaterial(), io.KeyCtrl && ImGuiScanKeyPressed(SDL_SCANCODE_V, false))) {
		Defer([this] { OnPaste(); });
	}
	if (entry("Delete", isFolderOrMaterial, ImGuiScanKeyPressed(SDL_SCANCODE_DELETE, false))) {
		// Opening a box changes no nodes and need not wait for the end of the walk.
		OpenMessageBox(isMaterial ? MSG_BOX_DELETE_MATERIAL : MSG_BOX_DELETE_FOLDER);
	}
	ImGui::Separator();
	if (entry("Add Material", inFile)) {
		Defer([this] { OnAddMaterial(); });
	}
	if (entry("Add Folder", inFile)) {
		Defer([this] { OnAddFolder(); });
	}
	if (entry("Rename", isFolderOrMaterial)) {
		newName = item->label;
		OpenMessageBox(MSG_BOX_RENAME_MATERIAL);
	}
	ImGui::Separator();
	if (entry("Reload", inFile)) {
		Defer([this] { OnReloadFile(); });
	}
	if (acted) {
		ImGui::CloseCurrentPopup();
	}
	ImGui::EndPopup();
}

void MaterialTreeView::OnInput(bool prepare, TreeNode *) {
	// This ImGui has no key ownership for items: the keys count only while the tree's own
	// window has the focus.
	if (prepare || materialDocManager == nullptr || !ImGui::IsWindowFocused()) {
		return;
	}
	TreeNode *item = tree.GetSelectedItem();
	if (item == nullptr) {
		return;
	}
	const int type = TypeOf(item);
	const ImGuiIO &io = ImGui::GetIO();
	if (io.KeyCtrl && ImGuiScanKeyPressed(SDL_SCANCODE_C, false) && type == TYPE_MATERIAL) {
		Defer([this] { OnCopy(); });
	}
	if (io.KeyCtrl && ImGuiScanKeyPressed(SDL_SCANCODE_V, false) && materialDocManager->IsCopyMaterial()) {
		// No test of the type here: OnPaste itself turns down a root or a plain folder.
		Defer([this] { OnPaste(); });
	}
	if (io.KeyCtrl && ImGuiScanKeyPressed(SDL_SCANCODE_X, false) && type == TYPE_MATERIAL) {
		Defer([this] { OnCut(); });
	}
	if (ImGuiScanKeyPressed(SDL_SCANCODE_F2, true) && (type == TYPE_MATERIAL || type == TYPE_MATERIAL_FOLDER)) {
		newName = item->label;
		OpenMessageBox(MSG_BOX_RENAME_MATERIAL);
	}
	if (ImGuiScanKeyPressed(SDL_SCANCODE_DELETE, true)) {
		if (type == TYPE_MATERIAL_FOLDER) {
			OpenMessageBox(MSG_BOX_DELETE_FOLDER);
		} else if (type == TYPE_MATERIAL) {
			OpenMessageBox(MSG_BOX_DELETE_MATERIAL);
		}
	}
}

void MaterialTreeView::DrawMessageBox() {
	// The popup is opened here and not where a box is asked for, because ImGui works out a popup's
	// id from the window it is opened in. The requests come from within the tree's window and its
	// menu, while the popup is begun in this one.
	if (messageBox != MSG_BOX_CLOSED && !ImGui::IsPopupOpen(MESSAGE_POPUP)) {
		ImGui::OpenPopup(MESSAGE_POPUP);
	}
	if (!ImGui::BeginPopupModal(MESSAGE_POPUP, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
		return;
	}
	const int box = messageBox;
	bool yes = false;
	// If the box was closed elsewhere while the popup still stands, the popup is closed as well.
	bool close = box == MSG_BOX_CLOSED;
	switch (box) {
	case MSG_BOX_UNABLE_TO_RENAME_MATERIAL:
		ImGui::TextUnformatted("Error");
		ImGui::TextUnformatted("Unable to rename material because it conflicts with another material");
		break;
	case MSG_BOX_DELETE_FOLDER:
		ImGui::TextUnformatted("Are you sure?");
		ImGui::TextUnformatted("Are you sure you want to delete this folder?");
		break;
	case MSG_BOX_DELETE_MATERIAL:
		ImGui::TextUnformatted("Are you sure?");
		ImGui::TextUnformatted("Are you sure you want to delete this material?");
		break;
	case MSG_BOX_RELOAD_MODIFIED_FILE:
		ImGui::TextUnformatted("Are you sure?");
		ImGui::TextUnformatted("The file has been modified. Are you sure you want to reload this file?");
		break;
	case MSG_BOX_RENAME_MATERIAL:
		ImGui::TextUnformatted("Please provide a new name");
		ImGui::InputTextStr("Name", &newName);
		break;
	default:
		close = true;
		break;
	}
	if (!close) {
		if (box == MSG_BOX_UNABLE_TO_RENAME_MATERIAL) {
			close = ImGui::Button("OK");
		} else {
			yes = ImGui::Button("Yes");
			// The button stands first in the expression, so that "No" is still drawn in the frame
			// in which "Yes" is pressed.
			close = ImGui::Button("No") || yes;
		}
	}
	if (close) {
		// Cleared before the answer is carried out. A rename that clashes opens the next box from
		// within OnTvnEndlabeledit, and clearing the state afterwards would lose it; box keeps the
		// kind of the one just answered.
		messageBox = MSG_BOX_CLOSED;
		ImGui::CloseCurrentPopup();
	}
	ImGui::EndPopup();
	if (!yes) {
		return;
	}
	switch (box) {
	case MSG_BOX_DELETE_FOLDER:
	case MSG_BOX_DELETE_MATERIAL: OnDeleteMaterialAccepted(); break;
	case MSG_BOX_RELOAD_MODIFIED_FILE: OnReloadFileAccepted(); break;
	case MSG_BOX_RENAME_MATERIAL: OnTvnEndlabeledit(tree.GetSelectedItem(), newName); break;
	default: break;
	}
}

bool MaterialTreeView::Draw(const ImVec2 &size) {
	// Comes before the walk, so that an accepted deletion or rename can change the nodes directly.
	DrawMessageBox();
	ImGui::BeginChild("###MaterialTreeView", size, true);
	inTreeDraw = true;
	tree.Draw(MaterialTreeViewOnToolTipNotify, MaterialTreeViewOnTreeSelChanged, MaterialTreeViewOnContextMenu,
			  MaterialTreeViewOnBeginDrag, MaterialTreeViewOnEndDrag, MaterialTreeViewOnInput, this);
	inTreeDraw = false;
	// Run once the walk over the nodes is over: they may delete or add nodes.
	std::vector<std::function<void()>> actions;
	// Leaves deferred empty for the next frame. The flag is already down, so an action that itself
	// calls Defer has its work done at once.
	actions.swap(deferred);
	for (const auto &action : actions) {
		action();
	}
	// Asked before EndChild, while the tree's own window is still the current one.
	if (ImGui::IsWindowFocused()) {
		MaterialEditorSetActiveWindow(ME_WINDOW_TREE);
	}
	ImGui::EndChild();
	return false;
}

} // namespace ImGuiTools

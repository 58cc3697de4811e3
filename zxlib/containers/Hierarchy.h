#ifndef NORV_ZXLIB_CONTAINERS_HIERARCHY_H
#define NORV_ZXLIB_CONTAINERS_HIERARCHY_H

// zxHierarchy: intrusive tree node embedded in its owner. Children form a singly linked
// chain from the parent's first child; the getters answer with owners, not nodes.

#include "zxlib/Lib.h"

template<class type>
class zxHierarchy {
public:
	zxHierarchy();
	~zxHierarchy();

	void SetOwner(type *object) { owner = object; }
	type *Owner() const { return owner; }
	void ParentTo(zxHierarchy &node);
	void MakeSiblingAfter(zxHierarchy &node);
	bool ParentedBy(const zxHierarchy &node) const;
	void RemoveFromParent();
	void RemoveFromHierarchy();

	type *GetParent() const { return parent ? parent->owner : nullptr; }
	type *GetChild() const { return child ? child->owner : nullptr; }
	type *GetSibling() const { return sibling ? sibling->owner : nullptr; }
	type *GetPriorSibling() const;
	type *GetNext() const;
	type *GetNextLeaf() const;

private:
	zxHierarchy *parent;
	zxHierarchy *sibling;
	zxHierarchy *child;
	type *owner;

	zxHierarchy *GetPriorSiblingNode() const;
	// Linking under or beside a node of one's own subtree would close a loop.
	bool WouldLoop(const zxHierarchy &node) const { return &node == this || node.ParentedBy(*this); }
};

template<class type>
inline zxHierarchy<type>::zxHierarchy() : parent(nullptr), sibling(nullptr), child(nullptr), owner(nullptr) {
}

// A node going away leaves no links to itself behind: its children move to its parent.
template<class type>
inline zxHierarchy<type>::~zxHierarchy() {
	RemoveFromHierarchy();
}

template<class type>
inline bool zxHierarchy<type>::ParentedBy(const zxHierarchy &node) const {
	for (const zxHierarchy *p = parent; p; p = p->parent) {
		if (p == &node) {
			return true;
		}
	}
	return false;
}

template<class type>
inline void zxHierarchy<type>::ParentTo(zxHierarchy &node) {
	if (WouldLoop(node)) {
		return;
	}
	RemoveFromParent();
	parent = &node;
	sibling = node.child;
	node.child = this;
}

template<class type>
inline void zxHierarchy<type>::MakeSiblingAfter(zxHierarchy &node) {
	if (WouldLoop(node)) {
		return;
	}
	RemoveFromParent();
	parent = node.parent;
	sibling = node.sibling;
	node.sibling = this;
}

template<class type>
inline void zxHierarchy<type>::RemoveFromParent() {
	if (parent) {
		zxHierarchy *prev = GetPriorSiblingNode();
		if (prev) {
			prev->sibling = sibling;
		} else {
			parent->child = sibling;
		}
	}
	parent = nullptr;
	sibling = nullptr;
}

template<class type>
inline void zxHierarchy<type>::RemoveFromHierarchy() {
	zxHierarchy *parentNode = parent;
	RemoveFromParent();
	if (parentNode) {
		while (child) {
			zxHierarchy *node = child;
			node->RemoveFromParent();
			node->ParentTo(*parentNode);
		}
	} else {
		while (child) {
			child->RemoveFromParent();
		}
	}
}

// Null for a first child or a root; a node missing from its parent's chain means the
// links are broken.
template<class type>
inline zxHierarchy<type> *zxHierarchy<type>::GetPriorSiblingNode() const {
	if (!parent || parent->child == this) {
		return nullptr;
	}
	for (zxHierarchy *node = parent->child; node; node = node->sibling) {
		if (node->sibling == this) {
			return node;
		}
	}
	zxLib::Error("zxHierarchy::GetPriorSibling: could not find node in parent's list of children");
	return nullptr;
}

template<class type>
inline type *zxHierarchy<type>::GetPriorSibling() const {
	zxHierarchy *prior = GetPriorSiblingNode();
	return prior ? prior->owner : nullptr;
}

// Depth-first order: first child, else the next sibling of the nearest node that has one.
template<class type>
inline type *zxHierarchy<type>::GetNext() const {
	if (child) {
		return child->owner;
	}
	const zxHierarchy *node = this;
	while (node && !node->sibling) {
		node = node->parent;
	}
	return node ? node->sibling->owner : nullptr;
}

// The next leaf in depth-first order.
template<class type>
inline type *zxHierarchy<type>::GetNextLeaf() const {
	const zxHierarchy *node;
	if (child) {
		node = child;
	} else {
		node = this;
		while (node && !node->sibling) {
			node = node->parent;
		}
		if (!node) {
			return nullptr;
		}
		node = node->sibling;
	}
	while (node->child) {
		node = node->child;
	}
	return node->owner;
}

#endif

#ifndef NORV_ZXLIB_PROCNODES_H
#define NORV_ZXLIB_PROCNODES_H

// The area tree of a map's render file, as its readers check it. The compiler writes the
// nodes in pre-order: a child node (above 0) comes after its parent and below the count, so
// no walk of a checked tree loops or leaves it; its depth bounds the recursive walks.

#include <memory>

#include "zxlib/Lexer.h"

const int MAX_PROC_NODE_DEPTH = 1024;

// Reads the two children of node nodeNum of count into children; a child node out of
// order is a lexer error of the reader who.
inline void ParseProcNodeChildren(zxLexer *src, int nodeNum, int count, int children[2], const char *who) {
	for (int c = 0; c < 2; c++) {
		children[c] = src->ParseInt();
	}
	for (int c = 0; c < 2; c++) {
		if (children[c] > 0 && (children[c] <= nodeNum || children[c] >= count)) {
			src->Error("%s: node %d has bad child %d", who, nodeNum, children[c]);
		}
	}
}

// A lexer error of the reader who when checked nodes nest deeper than MAX_PROC_NODE_DEPTH.
template<class node_t>
void CheckProcNodeDepth(zxLexer *src, const node_t *nodes, int count, const char *who) {
	// Children come after their parents, so depths are known from the end backwards.
	std::unique_ptr<int[]> depth(new int[count > 0 ? count : 1]());
	for (int i = count - 1; i >= 0; i--) {
		int d = 1;
		for (int c = 0; c < 2; c++) {
			const int child = nodes[i].children[c];
			if (child > 0 && depth[child] + 1 > d) {
				d = depth[child] + 1;
			}
		}
		depth[i] = d;
		if (d > MAX_PROC_NODE_DEPTH) {
			src->Error("%s: nodes nested deeper than %d", who, MAX_PROC_NODE_DEPTH);
		}
	}
}

#endif

/*
 * Formats a rectangle as text for printing; a ninth call overwrites the first result.
 */
#include "zxlib/math/Rectangle.h"

#include <cstdio>

const char *zxRectangle::String() const {
	static char buffers[8][48];
	static int index = 0;
	char *s = buffers[index];
	index = (index + 1) & 7;
	snprintf(s, sizeof(buffers[0]), "%.2f %.2f %.2f %.2f", x, y, w, h);
	return s;
}

// Lookup tables.

#include "framework/DeclTable.h"

#include <cmath>

#include "framework/DeclParse.h"
#include "zxlib/Lexer.h"

size_t zxDeclTable::Size() const {
	return sizeof(zxDeclTable) + static_cast<size_t>(values.NumAllocated()) * 4;
}

void zxDeclTable::FreeData() {
	snap = false;
	clamp = false;
	values.Clear();
}

bool zxDeclTable::Parse(const char *text, const int textLength) {
	zxLexer src;
	zxToken token;
	Decl_StartBody(src, *this, text, textLength);

	snap = false;
	clamp = false;
	values.Clear();

	while (src.ReadToken(&token)) {
		if (token == "}") {
			break;
		}
		if (token.Icmp("snap") == 0) {
			snap = true;
		} else if (token.Icmp("clamp") == 0) {
			clamp = true;
		} else if (token == "{") {
			while (true) {
				bool errorFlag = false;
				const float v = src.ParseFloat(&errorFlag);
				if (errorFlag) {
					// The lexer has reported the token that is no number.
					MakeDefault();
					return false;
				}
				values.Append(v);
				if (!src.ReadToken(&token)) {
					token = "";
				}
				if (token == "}") {
					break;
				}
				if (token == ",") {
					continue;
				}
				src.Warning("expected comma or brace");
				MakeDefault();
				return false;
			}
		} else {
			src.Warning("unknown token '%s'", token.c_str());
			MakeDefault();
			return false;
		}
	}

	// The copy of the first value makes the step from the last value to the first a plain
	// interpolation. A table without values stays empty: there is no first value to copy.
	if (values.Num()) {
		values.Append(values[0]);
	}
	return true;
}

float zxDeclTable::TableLookup(float index) const {
	const int domain = values.Num() - 1;
	if (domain <= 1) {
		return 1.0f;
	}
	if (!std::isfinite(index)) {
		index = 0.0f;
	}
	int iIndex;
	float iFrac;
	if (clamp) {
		index *= (domain - 1);
		if (index >= domain - 1) {
			return values[domain - 1];
		} else if (index <= 0) {
			return values[0];
		}
		iIndex = static_cast<int>(index);
		iFrac = index - iIndex;
	} else {
		// Reduced into one period first, so that no position is too large for an int.
		double position = static_cast<double>(index) * domain;
		position -= domain * std::floor(position / domain);
		iIndex = static_cast<int>(position);
		iFrac = static_cast<float>(position - iIndex);
		iIndex %= domain;
	}
	if (snap) {
		return values[iIndex];
	}
	return values[iIndex] * (1.0f - iFrac) + values[iIndex + 1] * iFrac;
}

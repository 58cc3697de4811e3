#include "zxlib/Token.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// Single precision, then toward zero with the low 32 bits kept; values past the 64-bit
// range (and NaN) have no defined conversion and give 0.
static unsigned int TruncateToUnsigned(double value) {
	float f = static_cast<float>(value);
	if (!(f > -9.2e18f && f < 9.2e18f)) {
		return 0;
	}
	return static_cast<unsigned int>(static_cast<uint64_t>(static_cast<int64_t>(f)));
}

static double DoubleFromBits(uint64_t bits) {
	double d;
	memcpy(&d, &bits, sizeof(d));
	return d;
}

// Steps over the "0", "0x" or "0b" prefix without passing the terminator.
static const char *SkipPrefix(const char *p, int n) {
	while (n-- > 0 && *p) {
		p++;
	}
	return p;
}

// The value of a decimal float's text: digits, an optional fraction and an optional
// exponent.
double zxToken::DecimalFloatValue(const char *p) {
	// Up to 15 leading digits every step of the double sum below is an exact integer, so
	// they are summed as an integer and converted once, with the same result.
	uint64_t whole = 0;
	for (int digits = 0; digits < 15 && *p >= '0' && *p <= '9'; digits++, p++) {
		whole = whole * 10 + static_cast<uint64_t>(*p - '0');
	}
	double fv = static_cast<double>(whole);
	while (*p && *p != '.' && *p != 'e') {
		fv = fv * 10.0 + static_cast<double>(*p - '0');
		p++;
	}
	if (*p == '.') {
		p++;
		for (double m = 0.1; *p && *p != 'e'; p++) {
			fv = fv + static_cast<double>(*p - '0') * m;
			m *= 0.1;
		}
	}
	if (*p == 'e') {
		bool div = false;
		p++;
		if (*p == '-') {
			div = true;
			p++;
		} else if (*p == '+') {
			p++;
		}
		// Any exponent past 1000 already gives infinity or zero: stop counting there
		// so a long run of digits neither overflows nor loops for ages. A special
		// form ("1.#e...") may bring other characters here, which count below zero:
		// stop there too.
		int pow = 0;
		for (; *p; p++) {
			if (pow < 1000 && pow > -1000) {
				pow = pow * 10 + (*p - '0');
			}
		}
		if (pow > 1000) {
			pow = 1000;
		}
		double m = 1.0;
		for (int i = 0; i < pow; i++) {
			m *= 10.0;
		}
		if (div) {
			fv /= m;
		} else {
			fv *= m;
		}
	}
	return fv;
}

unsigned int zxToken::DecimalIntValue(const char *p) {
	unsigned int iv = 0;
	while (*p) {
		iv = iv * 10 + static_cast<unsigned int>(*p - '0');
		p++;
	}
	return iv;
}

void zxToken::NumberValue() {
	const char *p = c_str();
	// Kept in locals: stores into the token could alias its own text and hold every digit
	// up behind a reload.
	double fv = 0;
	unsigned int iv = 0;

	if (subtype & NUMBER_FLOAT) {
		if (subtype & NUMBER_INFINITE) {
			fv = HUGE_VAL;
			iv = 0xFFFFFFFFu;
		} else if (subtype & NUMBER_INDEFINITE) {
			fv = DoubleFromBits(0xFFF8000000000000ull);
		} else if (subtype & NUMBER_NAN) {
			fv = DoubleFromBits(0x7FF8000000000000ull);
		} else {
			fv = DecimalFloatValue(p);
			iv = TruncateToUnsigned(fv);
		}
	} else if (subtype & NUMBER_DECIMAL) {
		iv = DecimalIntValue(p);
		fv = iv;
	} else if (subtype & NUMBER_IPADDRESS) {
		// Each dot-separated group counts as three digits.
		int c = 0;
		while (*p && *p != ':') {
			if (*p == '.') {
				while (c < 3) {
					iv = iv * 10;
					c++;
				}
				c = 0;
			} else {
				iv = iv * 10 + static_cast<unsigned int>(*p - '0');
				c++;
			}
			p++;
		}
		while (c < 3) {
			iv = iv * 10;
			c++;
		}
		fv = iv;
	} else if (subtype & NUMBER_OCTAL) {
		p = SkipPrefix(p, 1);
		while (*p) {
			iv = (iv << 3) + static_cast<unsigned int>(*p - '0');
			p++;
		}
		fv = iv;
	} else if (subtype & NUMBER_HEX) {
		p = SkipPrefix(p, 2);
		while (*p) {
			unsigned int d;
			if (*p >= 'a' && *p <= 'f') {
				d = static_cast<unsigned int>(*p - 'a' + 10);
			} else if (*p >= 'A' && *p <= 'F') {
				d = static_cast<unsigned int>(*p - 'A' + 10);
			} else {
				d = static_cast<unsigned int>(*p - '0');
			}
			iv = (iv << 4) + d;
			p++;
		}
		fv = iv;
	} else if (subtype & NUMBER_BINARY) {
		p = SkipPrefix(p, 2);
		while (*p) {
			iv = (iv << 1) + static_cast<unsigned int>(*p - '0');
			p++;
		}
		fv = iv;
	}
	floatvalue = fv;
	intvalue = iv;
	subtype |= NUMBER_VALUESVALID;
}

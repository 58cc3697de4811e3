#ifndef NORV_TESTS_SUPPORT_TINYTGA_H
#define NORV_TESTS_SUPPORT_TINYTGA_H

// A 2 x 2 uncompressed 32-bit Targa file of one grey, rows from the top: the smallest image
// file the loaders take, for tests that need an image to exist rather than its pixels.

#include <string>

inline std::string zxTga2x2(unsigned char shade) {
	std::string f(18, '\0');
	f[2] = 2;
	f[12] = 2;
	f[14] = 2;
	f[16] = 32;
	f[17] = 0x20;
	for (int i = 0; i < 4; i++) {
		f += std::string{ static_cast<char>(shade), static_cast<char>(shade), static_cast<char>(shade),
						  static_cast<char>(255) };
	}
	return f;
}

#endif

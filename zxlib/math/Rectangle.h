#ifndef NORV_ZXLIB_MATH_RECTANGLE_H
#define NORV_ZXLIB_MATH_RECTANGLE_H

// An axis-aligned rectangle of the 2D screen: origin at the top left, y downwards.
class zxRectangle {
public:
	zxRectangle() : x(0.0f), y(0.0f), w(0.0f), h(0.0f) {}
	zxRectangle(float ix, float iy, float iw, float ih) : x(ix), y(iy), w(iw), h(ih) {}

	float Bottom() const { return y + h; }
	float Right() const { return x + w; }
	// "x y w h" with two decimals, in one of 8 rotating buffers.
	const char *String() const;

	float x;
	float y;
	float w;
	float h;
};

#endif

#ifndef NORV_TESTS_RENDERER_LWOGRID_H
#define NORV_TESTS_RENDERER_LWOGRID_H

// The triangles of a square grid of side x side points, two to a cell in cell order, as the
// LightWave tests and benchmarks write them: emit(a, b, c) with the corners' point numbers.
template <typename Emit>
void LWOGridTriangles(int side, Emit emit) {
	for (int y = 0; y + 1 < side; y++) {
		for (int x = 0; x + 1 < side; x++) {
			const int a = y * side + x, b = a + 1, c = a + side, d = c + 1;
			emit(a, b, d);
			emit(a, d, c);
		}
	}
}

#endif

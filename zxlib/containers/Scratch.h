#ifndef NORV_ZXLIB_CONTAINERS_SCRATCH_H
#define NORV_ZXLIB_CONTAINERS_SCRATCH_H

// Per-call working arrays sized by counts that may come from files: on the stack up to N
// entries, on the heap beyond, so a large count cannot overflow a thread's stack.
template<class T, int N>
class zxScratch {
public:
	explicit zxScratch(const int n) : ptr(n > N ? new T[n] : local) {}
	~zxScratch() {
		if (ptr != local) {
			delete[] ptr;
		}
	}
	zxScratch(const zxScratch &) = delete;
	zxScratch &operator=(const zxScratch &) = delete;

	T &operator[](const int i) { return ptr[i]; }
	const T &operator[](const int i) const { return ptr[i]; }
	T *Ptr() { return ptr; }
	const T *Ptr() const { return ptr; }
	bool OnHeap() const { return ptr != local; }

private:
	T local[N];
	T *ptr;
};

#endif

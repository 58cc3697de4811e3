#include "tools/compilers/roqvq/Codec.h"

#include "framework/Common.h"

codec::codec() {
	common->Printf("init: initing.....\n");
}

codec::~codec() {
	common->Printf("codec: resetting\n");
}

void codec::SparseEncode() {
	common->Error("roq: frame coding is not built yet\n");
}

#ifndef NORV_ZXLIB_HASHING_MD4_H
#define NORV_ZXLIB_HASHING_MD4_H

// MD4 message digest (RFC 1320) and its 32-bit folded block form.

struct MD4_CTX {
	unsigned int state[4];
	unsigned int count[2]; // bits hashed so far, low word first
	unsigned char buffer[64];
};

void MD4_Init(MD4_CTX *context);
void MD4_Update(MD4_CTX *context, const unsigned char *input, unsigned int inputLen);
void MD4_Final(MD4_CTX *context, unsigned char digest[16]);
unsigned int MD4_BlockChecksum(const void *data, int length);

#endif

#ifndef NORV_ZXLIB_HASHING_MD5_H
#define NORV_ZXLIB_HASHING_MD5_H

// MD5 message digest (RFC 1321) and its 32-bit folded block form.

struct MD5_CTX {
	unsigned int state[4];
	unsigned int bits[2]; // bits hashed so far, low word first
	unsigned char in[64];
};

void MD5_Init(MD5_CTX *ctx);
void MD5_Update(MD5_CTX *ctx, const unsigned char *input, unsigned int len);
void MD5_Final(MD5_CTX *ctx, unsigned char digest[16]);
unsigned int MD5_BlockChecksum(const void *data, int length);

#endif

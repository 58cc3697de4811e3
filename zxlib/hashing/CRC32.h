#ifndef NORV_ZXLIB_HASHING_CRC32_H
#define NORV_ZXLIB_HASHING_CRC32_H

// Reflected CRC-32 (polynomial 0xEDB88320, as in zip and PNG), incremental and block forms.

void CRC32_InitChecksum(unsigned int &crcvalue);
void CRC32_Update(unsigned int &crcvalue, const unsigned char data);
void CRC32_UpdateChecksum(unsigned int &crcvalue, const void *data, int length);
void CRC32_FinishChecksum(unsigned int &crcvalue);
unsigned int CRC32_BlockChecksum(const void *data, int length);

#endif

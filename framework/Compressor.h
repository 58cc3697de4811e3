#ifndef NORV_FRAMEWORK_COMPRESSOR_H
#define NORV_FRAMEWORK_COMPRESSOR_H

// Compressors: files that filter another file. Bound for compressing, every Write puts
// compressed data into the underlying file; bound for decompressing, every Read takes
// compressed data from it. Demo files and network messages are stored in these formats,
// so every stream is fixed bit for bit. All codecs but the pass-through pack bits from the
// least significant bit of each byte up. Word lengths run from 1 to 8 bits.

#include "framework/File.h"
#include "zxlib/containers/HashIndex.h"

typedef unsigned char byte;

class zxCompressor : public zxFile {
public:
	// Binds the underlying file (not owned), the direction and the bits per word, and
	// starts a new stream.
	virtual void Init(zxFile *f, bool compress, int wordLength) = 0;
	// Puts out everything still held, the last byte padded with zero bits.
	virtual void FinishCompress() = 0;
	// Percent saved.
	virtual float GetCompressionRatio() const = 0;

	static zxCompressor *AllocNoCompression();
	static zxCompressor *AllocBitStream();
	static zxCompressor *AllocRunLength();
	static zxCompressor *AllocRunLength_ZeroBased();
	static zxCompressor *AllocHuffman();
	static zxCompressor *AllocArithmetic();
	static zxCompressor *AllocLZSS();
	static zxCompressor *AllocLZSS_WordAligned();
	static zxCompressor *AllocLZW();
};

// The data itself; also supplies the file operations, forwarded to the underlying file.
class zxCompressor_None : public zxCompressor {
public:
	zxCompressor_None();

	void Init(zxFile *f, bool compress, int wordLength) override;
	void FinishCompress() override;
	float GetCompressionRatio() const override;

	const char *GetName() override;
	const char *GetFullPath() override;
	int Read(void *outData, int outLength) override;
	int Write(const void *inData, int inLength) override;
	int Length() override;
	time_t Timestamp() override;
	int Tell() override;
	void ForceFlush() override;
	void Flush() override;
	int Seek(long offset, fsOrigin_t origin) override;

protected:
	zxFile *file;
	bool compress;
};

// Bit packing shared by the codecs below; as a codec of its own it copies bytes through.
class zxCompressor_BitStream : public zxCompressor_None {
public:
	zxCompressor_BitStream() { memset(buffer + BUFFER_SIZE, 0, BUFFER_PADDING); }

	void Init(zxFile *f, bool compress, int wordLength) override;
	void FinishCompress() override;
	float GetCompressionRatio() const override;

	int Write(const void *inData, int inLength) override;
	int Read(void *outData, int outLength) override;

protected:
	static const int BUFFER_SIZE = 65536;
	// Past the data: a window may be loaded at any byte of it.
	static const int BUFFER_PADDING = 8;

	byte buffer[BUFFER_SIZE + BUFFER_PADDING];
	int wordLength;

	// Read side: readByte bytes begun, readBit bits taken of the last one (0: none open).
	int readTotalBytes;
	int readLength;
	int readByte;
	int readBit;
	const byte *readData;

	// Write side, counted the same way.
	int writeTotalBytes;
	int writeLength;
	int writeByte;
	int writeBit;
	byte *writeData;

	// Set once a refill of the input buffer found the end of the underlying file.
	bool readEnded;

	void InitCompress(const void *inData, const int inLength);
	void InitDecompress(void *outData, int outLength);
	// The direction checks of Write and Read, then the Init above; false on misuse.
	bool StartWrite(const void *inData, int inLength);
	bool StartRead(void *outData, int outLength);
	void WriteBits(int value, int numBits);
	int ReadBits(int numBits);
	void UnreadBits(int numBits);
	// The number of equal leading bits, at most maxBits.
	int Compare(const byte *src1, int bitPtr1, const byte *src2, int bitPtr2, int maxBits) const;

	// Bits of the read side not yet taken.
	int ReadBitsLeft() const;
	// The caller's output buffer holds all it can.
	bool WriteFull() const;
	// Empties the input buffer and marks the end of data, so that later reads give zero
	// bits without asking the underlying file again.
	void EndInput();
	void DecodeRuns(int escape, bool zeroBased);
	// One word of a run-length stream, or one run, a word at a time.
	void DecodeRunStep(int escape, bool zeroBased);
	// One word or one zero run of the zero-based encoder, a word at a time.
	void EncodeZeroRunStep();

	// Bit positions of the two sides, counted from the start of readData and writeData;
	// setting one counts the bytes begun or given back.
	int ReadPosition() const { return readByte * 8 - (readBit ? 8 - readBit : 0); }
	int WritePosition() const { return writeByte * 8 - (writeBit ? 8 - writeBit : 0); }
	void SetReadPosition(int bits);
	void SetWritePosition(int bits);
};

// Runs of any word, escaped by the all-ones word.
class zxCompressor_RunLength : public zxCompressor_BitStream {
public:
	void Init(zxFile *f, bool compress, int wordLength) override;
	int Write(const void *inData, int inLength) override;
	int Read(void *outData, int outLength) override;

private:
	int runLengthCode;
};

// Runs of zero words only: a zero word is always followed by its run length.
class zxCompressor_RunLength_ZeroBased : public zxCompressor_BitStream {
public:
	int Write(const void *inData, int inLength) override;
	int Read(void *outData, int outLength) override;

private:
	// Whole 64-bit windows of words of W bits while the input and the output have room
	// for them; the word-at-a-time steps go on from where they stop.
	template <int W>
	void EncodeWindows();
	template <int W>
	void DecodeWindows();
	// The same loops for processors with BMI2.
	template <int W>
	void EncodeWindowsBMI2();
	template <int W>
	void DecodeWindowsBMI2();
	// Words of 3 bits with BMI2: a window's output gathered by PEXT.
	void EncodeWindowsPDEP3();
};

// A 16-bit integer arithmetic coder with an adaptive byte model, restarted every 16384
// bytes.
class zxCompressor_Arithmetic : public zxCompressor_BitStream {
public:
	void Init(zxFile *f, bool compress, int wordLength) override;
	void FinishCompress() override;
	int Write(const void *inData, int inLength) override;
	int Read(void *outData, int outLength) override;

private:
	struct acProbs_t {
		unsigned int low;
		unsigned int high;
	};

	static const int RESTART_BYTES = 16384;

	acProbs_t probabilities[256];
	int symbolBuffer;
	int symbolBit;
	unsigned short low;
	unsigned short high;
	unsigned short code;
	unsigned int underflowBits;
	unsigned int scale;

	void InitProbabilities();
	void UpdateProbabilities(int symbol);
	void Restart(bool compressing, bool first);
	void EncodeSymbol(int symbol);
	int DecodeSymbol();
	void WriteOverflowBits();
};

// LZ77 over a window of earlier words of the same 65535-byte block.
class zxCompressor_LZSS : public zxCompressor_BitStream {
public:
	void Init(zxFile *f, bool compress, int wordLength) override;
	void FinishCompress() override;
	int Write(const void *inData, int inLength) override;
	int Read(void *outData, int outLength) override;

protected:
	static const int BLOCK_SIZE = 65535;

	int offsetBits;
	int lengthBits;
	int minMatchWords;
	// Codes of whole words: a length word first (0 for a literal), then the distance.
	bool wordAligned;

	byte block[BLOCK_SIZE];
	int blockSize;
	int blockIndex;

	int hashTable[1024];
	int hashNext[BLOCK_SIZE * 8];

	virtual void CompressBlock();
	virtual void DecompressBlock();

	// The best earlier match for the words at wordPos, 0 when none reaches minMatchWords.
	int FindMatch(int wordPos, int numWords, int &distance) const;
	void AddToHash(int wordPos, int word);
	int GetWordFromBlock(int wordPos) const;
	void PutWordToBlock(int wordPos, int word);
	// Copies count words from distance back; false when the code reaches before the block.
	bool CopyMatch(int wordPos, int distance, int count, int numWords);
};

// LZSS with codes of whole words: a length word first (0 for a literal), then the
// distance in two words.
class zxCompressor_LZSS_WordAligned : public zxCompressor_LZSS {
public:
	void Init(zxFile *f, bool compress, int wordLength) override;
};

// LZW with 9- to 12-bit codes; the dictionary is reset when it is full.
class zxCompressor_LZW : public zxCompressor_BitStream {
public:
	zxCompressor_LZW();

	void Init(zxFile *f, bool compress, int wordLength) override;
	void FinishCompress() override;
	int Write(const void *inData, int inLength) override;
	int Read(void *outData, int outLength) override;

private:
	static const int BLOCK_SIZE = 32767;
	static const int DICT_SIZE = 4096;

	struct lzwEntry_t {
		int k;
		int w;
	};

	lzwEntry_t dictionary[DICT_SIZE];
	zxHashIndex index;

	int nextCode;
	int codeBits;

	byte block[BLOCK_SIZE];
	int blockSize;
	int blockIndex;

	int w;
	int oldCode;

	void ClearDictionary();
	int Lookup(int w, int k) const;
	// Adds (w, k) and widens or resets; true when the dictionary was reset.
	bool AddToDictionary(int w, int k);
	// Puts the string of code at the end of block; returns its first byte.
	int WriteChain(int code);
	void DecompressBlock();
};

// Adaptive Huffman coding of bytes: both sides grow the same tree, so none is stored.
class zxCompressor_Huffman : public zxCompressor_None {
public:
	zxCompressor_Huffman() {}

	void Init(zxFile *f, bool compress, int wordLength) override;
	void FinishCompress() override;
	float GetCompressionRatio() const override;

	int Write(const void *inData, int inLength) override;
	int Read(void *outData, int outLength) override;

private:
	static const int HMAX = 256;
	static const int INTERNAL_NODE = HMAX + 1;
	static const int NODE_COUNT = 768;

	struct huffmanNode_t {
		huffmanNode_t *left;
		huffmanNode_t *right;
		huffmanNode_t *parent;
		huffmanNode_t *next;
		huffmanNode_t *prev;
		huffmanNode_t **head;
		int weight;
		int symbol;
	};

	byte seq[65536];
	int bloc;
	int blocMax;
	int blocIn;
	int blocNode;
	int blocPtrs;

	int compressedSize;
	int unCompressedSize;

	huffmanNode_t *tree;
	huffmanNode_t *lhead;
	huffmanNode_t *ltail;
	huffmanNode_t *loc[HMAX + 1];
	huffmanNode_t **freelist;

	huffmanNode_t nodeList[NODE_COUNT];
	huffmanNode_t *nodePtrs[NODE_COUNT];

	void AddRef(byte ch);
	void Increment(huffmanNode_t *node);
	void Transmit(int ch);
	void SendPathToNode(const huffmanNode_t *node);
	void SwapTree(huffmanNode_t *node1, huffmanNode_t *node2);
	void SwapList(huffmanNode_t *node1, huffmanNode_t *node2);
	huffmanNode_t **GetSlot();
	void FreeSlot(huffmanNode_t **slot);
	void PutBit(int bit);
	// Reads the next 64 KB of the stream when the bit position has entered it.
	void LoadWindow();
	int GetBit();
	int Receive();
};

#endif

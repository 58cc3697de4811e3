// Audio capture beside a video: while it runs the world is not mixed by the sound system
// but block by block as game time passes, through the software mixer, into one raw file of
// 16-bit samples per speaker; stereo captures are joined into a wave file at the end.

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/Common.h"
#include "framework/FileSystem.h"
#include "sound/SoundLocal.h"

namespace {
const char *const stereoNames[2] = { "channel_left.raw", "channel_right.raw" };
const char *const surroundNames[6] = { "channel_51_left.raw",   "channel_51_right.raw",	   "channel_51_center.raw",
									   "channel_51_lfe.raw",	"channel_51_backleft.raw", "channel_51_backright.raw" };
// The wave file's data is copied through buffers of this many bytes.
const int COPY_BYTES = 64 * 1024;

// The wave header of 16-bit stereo at 44.1 kHz over dataSize bytes of frames.
void WriteWaveHeader(zxFile *f, int dataSize) {
	f->Write("RIFF", 4);
	f->WriteInt(36 + dataSize);
	f->Write("WAVE", 4);
	f->Write("fmt ", 4);
	f->WriteInt(16);
	f->WriteUnsignedShort(1);
	f->WriteUnsignedShort(2);
	f->WriteInt(PRIMARYFREQ);
	f->WriteInt(PRIMARYFREQ * 4);
	f->WriteUnsignedShort(4);
	f->WriteUnsignedShort(16);
	f->Write("data", 4);
	f->WriteInt(dataSize);
}

// Closes whatever files of the join are still open when it ends, also by an error.
struct zxOpenFiles {
	zxFile *wave = nullptr;
	zxFile *left = nullptr;
	zxFile *right = nullptr;
	~zxOpenFiles() {
		for (zxFile *f : { wave, left, right }) {
			if (f) {
				fileSystem->CloseFile(f);
			}
		}
	}
};

// Unmutes the sound system when the capture's close ends, also by an error.
struct zxUnmute {
	~zxUnmute() { soundSystemLocal.SetMute(false); }
};
} // namespace

void zxSoundWorldLocal::AVIOpen(const char *path, const char *name) {
	// A second open ends the first capture rather than losing its files.
	AVIClose();
	aviDemoPath = path;
	aviDemoName = name;
	lastAVI44kHz = game44kHz - game44kHz % MIXBUFFER_SAMPLES;
	aviSpeakers = zxSoundSystemLocal::s_numberOfSpeakers.GetInteger() == 6 ? 6 : 2;
	const char *const *names = aviSpeakers == 6 ? surroundNames : stereoNames;
	for (int i = 0; i < aviSpeakers; i++) {
		const zxStr file = aviDemoPath + names[i];
		fpa[i] = fileSystem->OpenFileWrite(file.c_str(), "fs_savepath");
		if (!fpa[i]) {
			common->Warning("zxSoundWorldLocal::AVIOpen: Couldn't write %s", file.c_str());
			for (zxFile *&f : fpa) {
				if (f) {
					fileSystem->CloseFile(f);
					f = nullptr;
				}
			}
			return;
		}
	}
	soundSystemLocal.SetMute(true);
}

void zxSoundWorldLocal::AVIUpdate() {
	// The speaker count of the open files, whatever the setting says now.
	const int numSpeakers = aviSpeakers;
	alignas(16) float mix[6 * MIXBUFFER_SAMPLES];
	memset(mix, 0, sizeof(float) * numSpeakers * MIXBUFFER_SAMPLES);
	MixLoop(lastAVI44kHz, numSpeakers, mix);
	float speaker[MIXBUFFER_SAMPLES];
	short values[MIXBUFFER_SAMPLES];
	for (int i = 0; i < numSpeakers; i++) {
		for (int j = 0; j < MIXBUFFER_SAMPLES; j++) {
			speaker[j] = mix[j * numSpeakers + i];
		}
		Snd_ToShorts(speaker, values, MIXBUFFER_SAMPLES);
		if (fpa[i]) {
			fpa[i]->Write(values, sizeof(values));
		}
	}
	lastAVI44kHz += MIXBUFFER_SAMPLES;
}

void zxSoundWorldLocal::AVIClose() {
	if (!IsCapturing()) {
		return;
	}
	const zxUnmute unmute;
	game44kHz += MIXBUFFER_SAMPLES;
	if (static_cast<long long>(game44kHz) - lastAVI44kHz >= MIXBUFFER_SAMPLES) {
		AVIUpdate();
	}
	game44kHz -= MIXBUFFER_SAMPLES;
	for (zxFile *&f : fpa) {
		if (f) {
			fileSystem->CloseFile(f);
			f = nullptr;
		}
	}
	if (aviSpeakers != 2) {
		return;
	}
	zxOpenFiles files;
	const zxStr waveName = aviDemoPath + aviDemoName + ".wav";
	files.wave = fileSystem->OpenFileWrite(waveName.c_str(), "fs_savepath");
	if (!files.wave) {
		common->Error("Couldn't write %s", waveName.c_str());
	}
	const zxStr rightName = aviDemoPath + stereoNames[1];
	const zxStr leftName = aviDemoPath + stereoNames[0];
	files.right = fileSystem->OpenFileRead(rightName.c_str());
	if (!files.right) {
		common->Error("Couldn't open %s", rightName.c_str());
	}
	files.left = fileSystem->OpenFileRead(leftName.c_str());
	if (!files.left) {
		common->Error("Couldn't open %s", leftName.c_str());
	}
	const int rightBytes = files.right->Length();
	WriteWaveHeader(files.wave, rightBytes * 2);
	if (rightBytes > 1) {
		std::vector<unsigned char> left(COPY_BYTES), right(COPY_BYTES), frames(2 * COPY_BYTES);
		// Whole samples only: an odd last byte has no partner.
		for (int done = 0; done + 2 <= rightBytes;) {
			const int n = std::min(COPY_BYTES, (rightBytes - done) & ~1);
			const int l = files.left->Read(left.data(), n);
			const int r = files.right->Read(right.data(), n);
			if (l < n) {
				memset(left.data() + std::max(0, l), 0, n - std::max(0, l));
			}
			if (r < n) {
				memset(right.data() + std::max(0, r), 0, n - std::max(0, r));
			}
			for (int k = 0; k < n; k += 2) {
				memcpy(&frames[2 * k], &left[k], 2);
				memcpy(&frames[2 * k + 2], &right[k], 2);
			}
			files.wave->Write(frames.data(), 2 * n);
			done += n;
		}
	}
	fileSystem->CloseFile(files.wave);
	fileSystem->CloseFile(files.left);
	fileSystem->CloseFile(files.right);
	files.wave = files.left = files.right = nullptr;
	fileSystem->RemoveFile(rightName.c_str());
	fileSystem->RemoveFile(leftName.c_str());
}

// A sound world's record in a saved game (and as the state command of a demo), and the
// sound commands of a demo stream: written by the emitter calls while a demo records,
// carried out one at a time when it plays.

#include <climits>

#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "framework/DemoFile.h"
#include "framework/Session.h"
#include "sound/SoundLocal.h"

namespace {
// The first save-game version with the slow-motion fields.
const int SAVEGAME_VERSION_SLOWMO = 17;
// The most emitters a record may name; a real world holds a few hundred.
const int MAX_SAVED_EMITTERS = 65536;

// Reads a record field by field; the first short read ends the load with an error naming
// the file, so no field is ever used unread.
class zxRecordReader {
public:
	// The file is borrowed, not owned. The reader keeps no position of its own, so readers made on
	// the same file by nested calls carry on from where the last read stopped.
	explicit zxRecordReader(zxFile *f) : f(f) {}

	// Each read passes the bytes it got and the bytes it needs: 4 for an int or float, 1 for a
	// bool, 12 for a vector and 36 for a matrix.
	void Need(int got, int want) const {
		if (got != want) {
			common->Error("zxSoundWorldLocal::ReadFromSaveGame: %s ends inside the sound world", f->GetName());
		}
	}
	int Int() const {
		int v = 0;
		Need(f->ReadInt(v), 4);
		return v;
	}
	float Float() const {
		float v = 0.0f;
		Need(f->ReadFloat(v), 4);
		return v;
	}
	bool Bool() const {
		bool v = false;
		Need(f->ReadBool(v), 1);
		return v;
	}
	zxVec3 Vec3() const {
		zxVec3 v(0.0f, 0.0f, 0.0f);
		Need(f->ReadVec3(v), 12);
		return v;
	}
	zxMat3 Mat3() const {
		zxMat3 m;
		m.Identity();
		Need(f->ReadMat3(m), 36);
		return m;
	}
	// A length within the bytes left (when the file knows them) and the string limit.
	zxStr String() const {
		// A string is a 4-byte length followed by that many characters. The length is checked
		// before the buffer is made, so bad data cannot ask for a negative or huge size.
		const int len = Int();
		if (len < 0 || len > FS_MAX_READ_STRING || (KnowsLength() && len > BytesLeft())) {
			common->Error("zxSoundWorldLocal::ReadFromSaveGame: %s holds a bad string length %d", f->GetName(), len);
		}
		zxStr s;
		// Fill gives the string its final length first, so the read can go straight into its
		// buffer. A zero length skips the read and returns an empty string.
		s.Fill(' ', len);
		if (len > 0) {
			Need(f->Read(&s[0], len), len);
		}
		return s;
	}
	// A length of zero or less counts as unknown; String and ReadFromSaveGame then rely on their
	// fixed limits alone.
	bool KnowsLength() const { return f->Length() > 0; }
	int BytesLeft() const { return f->Length() - f->Tell(); }

private:
	zxFile *f;
};

// Moves a saved 44 kHz time onto the present clock. The sum is made in 64 bits because it can pass
// the int range: 2147483000 plus 1000 is 2147484000, above INT_MAX.
int ShiftTime(int time, long long offset) {
	return Snd_ClampToInt(static_cast<double>(static_cast<long long>(time) + offset));
}
} // namespace

// Six 4-byte fields, 24 bytes in all, in the order ReadFromSaveGameSoundShaderParams takes them,
// so the two must change together. subIndex is not stored.
void Snd_WriteDemoParms(zxFile *demo, const soundShaderParms_t &parms) {
	demo->WriteFloat(parms.minDistance);
	demo->WriteFloat(parms.maxDistance);
	demo->WriteFloat(parms.volume);
	demo->WriteFloat(parms.shakes);
	demo->WriteInt(parms.soundShaderFlags);
	demo->WriteInt(parms.soundClass);
}

// [SECTION] The save record

void zxSoundWorldLocal::WriteToSaveGameSoundShaderParams(zxFile *saveGame, soundShaderParms_t *params) {
	Snd_WriteDemoParms(saveGame, *params);
}

// Sets the six stored fields and leaves the rest of params as the caller had them, so
// ProcessDemoCommand zeroes its own parms before passing them here.
void zxSoundWorldLocal::ReadFromSaveGameSoundShaderParams(zxFile *saveGame, soundShaderParms_t *params) {
	const zxRecordReader in(saveGame);
	params->minDistance = in.Float();
	params->maxDistance = in.Float();
	params->volume = in.Float();
	params->shakes = in.Float();
	params->soundShaderFlags = in.Int();
	params->soundClass = in.Int();
}

// The record has no field names or sizes, so order and widths must match
// ReadFromSaveGameSoundChannel exactly.
void zxSoundWorldLocal::WriteToSaveGameSoundChannel(zxFile *saveGame, zxSoundChannel *ch) {
	saveGame->WriteBool(ch->triggerState);
	// Three bytes pad the one-byte bool to four; the reader skips the same three.
	saveGame->WriteUnsignedChar(0);
	saveGame->WriteUnsignedChar(0);
	saveGame->WriteUnsignedChar(0);
	saveGame->WriteInt(ch->trigger44kHzTime);
	saveGame->WriteInt(ch->triggerGame44kHzTime);
	WriteToSaveGameSoundShaderParams(saveGame, &ch->parms);
	// Where the lead-in, shader and decoder pointers stand: they are named after the emitter.
	saveGame->WriteInt(0);
	saveGame->WriteInt(ch->triggerChannel);
	saveGame->WriteInt(0);
	saveGame->WriteInt(0);
	saveGame->WriteFloat(ch->diversity);
	saveGame->WriteFloat(ch->lastVolume);
	for (const float v : ch->lastV) {
		saveGame->WriteFloat(v);
	}
	saveGame->WriteInt(ch->channelFade.fadeStart44kHz);
	saveGame->WriteInt(ch->channelFade.fadeEnd44kHz);
	saveGame->WriteFloat(ch->channelFade.fadeStartVolume);
	saveGame->WriteFloat(ch->channelFade.fadeEndVolume);
}

// Loads the plain values and leaves the channel with no shader, lead-in or decoder.
// ReadFromSaveGame attaches those afterwards to the channels in its name list and shifts their
// times, which are still on the saved clock here.
void zxSoundWorldLocal::ReadFromSaveGameSoundChannel(zxFile *saveGame, zxSoundChannel *ch) {
	const zxRecordReader in(saveGame);
	ch->triggerState = in.Bool();
	for (int i = 0; i < 3; i++) {
		unsigned char pad = 0;
		in.Need(saveGame->ReadUnsignedChar(pad), 1);
	}
	ch->trigger44kHzTime = in.Int();
	ch->triggerGame44kHzTime = in.Int();
	ReadFromSaveGameSoundShaderParams(saveGame, &ch->parms);
	// The value is dropped but the read must stay: without it triggerChannel would receive the
	// placeholder zero.
	in.Int();
	ch->leadinSample = nullptr;
	ch->triggerChannel = in.Int();
	in.Int();
	ch->soundShader = nullptr;
	in.Int();
	// An old decoder goes back through Free before the pointer is cleared, or it would be lost.
	if (ch->decoder) {
		zxSampleDecoder::Free(ch->decoder);
		ch->decoder = nullptr;
	}
	ch->diversity = in.Float();
	ch->lastVolume = in.Float();
	for (float &v : ch->lastV) {
		v = in.Float();
	}
	ch->channelFade.fadeStart44kHz = in.Int();
	ch->channelFade.fadeEnd44kHz = in.Int();
	ch->channelFade.fadeStartVolume = in.Float();
	ch->channelFade.fadeEndVolume = in.Float();
}

// Writes the listener and clock, the emitter count, one entry per slot from 1 up, then the
// slow-motion fields. Slot 0 is counted but has no entry: with four slots the count is 4 and three
// entries follow.
void zxSoundWorldLocal::WriteToSaveGame(zxFile *savefile) {
	savefile->WriteVec3(listenerQU);
	savefile->WriteMat3(listenerAxis);
	savefile->WriteInt(listenerPrivateId);
	savefile->WriteInt(gameMsec);
	savefile->WriteInt(game44kHz);
	// A paused world keeps its pause time, so its sounds go on from where they stopped.
	savefile->WriteInt(pause44kHz >= 1 ? pause44kHz : soundSystemLocal.GetCurrent44kHzTime());
	savefile->WriteInt(emitters.Num());
	for (int i = 1; i < emitters.Num(); i++) {
		zxSoundEmitterLocal *e = emitters[i];
		// An empty or dying slot still gets a marker, so the emitters after it keep their numbers.
		if (!e || e->removeStatus != REMOVE_STATUS_ALIVE) {
			savefile->WriteInt(-1);
			continue;
		}
		savefile->WriteInt(i);
		savefile->WriteVec3(e->origin);
		savefile->WriteInt(e->listenerId);
		WriteToSaveGameSoundShaderParams(savefile, &e->parms);
		savefile->WriteFloat(e->amplitude);
		savefile->WriteInt(e->ampTime);
		for (zxSoundChannel &chan : e->channels) {
			WriteToSaveGameSoundChannel(savefile, &chan);
		}
		savefile->WriteFloat(e->distance);
		savefile->WriteBool(e->hasShakes);
		savefile->WriteInt(e->lastValidPortalArea);
		savefile->WriteFloat(e->maxDistance);
		savefile->WriteBool(e->playing);
		savefile->WriteFloat(e->realDistance);
		savefile->WriteInt(e->removeStatus);
		savefile->WriteVec3(e->spatializedOrigin);
		// The names form a second list, ended by -1. With channels 0 and 2 in use it reads 0,
		// shader, sample, 2, shader, sample, -1.
		for (int j = 0; j < SOUND_MAX_CHANNELS; j++) {
			const zxSoundChannel &chan = e->channels[j];
			if (chan.triggerState && chan.soundShader && chan.leadinSample) {
				savefile->WriteInt(j);
				savefile->WriteString(chan.soundShader->GetName());
				savefile->WriteString(chan.leadinSample->name.c_str());
			}
		}
		savefile->WriteInt(-1);
	}
	savefile->WriteBool(slowmoActive);
	// These are raw bytes rather than a WriteFloat, and the load reads them the same way; change
	// both sides or neither.
	savefile->Write(&slowmoSpeed, sizeof(slowmoSpeed));
	savefile->WriteBool(enviroSuitActive);
}

// Replaces the world's emitters with the saved ones and leaves the world paused at the current
// time. The caller must call UnPause afterwards, as the SCMD_STATE command does.
void zxSoundWorldLocal::ReadFromSaveGame(zxFile *savefile) {
	const zxRecordReader in(savefile);
	ClearAllSoundEmitters();
	const zxVec3 origin = in.Vec3();
	const zxMat3 axis = in.Mat3();
	const int listenerId = in.Int();
	const int gameTime = in.Int();
	game44kHz = in.Int();
	const int savedTime = in.Int();
	const int now = soundSystemLocal.GetCurrent44kHzTime();
	// The distance between the two clocks. Saved at 5000 and loaded at 90000, the offset is 85000,
	// so a sound triggered at 4000 moves to 89000 and is still 1000 samples old.
	const long long offset = static_cast<long long>(now) - savedTime;
	pause44kHz = now;
	// The world is paused now: the listener is placed again after UnPause.
	PlaceListener(origin, axis, listenerId, gameTime, "Undefined");

	const int count = in.Int();
	// Every emitter after the placeholder takes at least its 4-byte marker.
	if (count < 1 || count > MAX_SAVED_EMITTERS || (in.KnowsLength() && count - 1 > in.BytesLeft() / 4)) {
		common->Error("zxSoundWorldLocal::ReadFromSaveGame: %s holds a bad emitter count %d", savefile->GetName(),
					  count);
	}
	// The list grows as the records are read, so a stream whose length is unknown (a demo)
	// makes no more emitters than it holds records for.
	const auto growTo = [this](int n) {
		// ProcessDemoCommand already holds the sound lock around the whole load, so the lock must
		// allow the same thread to take it again here.
		zxSoundLock lock;
		while (emitters.Num() < n) {
			zxSoundEmitterLocal *e = new zxSoundEmitterLocal();
			e->index = emitters.Num();
			e->soundWorld = this;
			emitters.Append(e);
		}
	};
	for (int i = 1; i < count; i++) {
		const int index = in.Int();
		// Growing comes before the marker test, so a slot marked -1 still gets an emitter object
		// and later numbers stay in step with the list.
		growTo(i + 1);
		if (index == -1) {
			continue;
		}
		// The number is already implied by the position; a different one shows that reading has
		// lost its place in the record.
		if (index != i) {
			common->Error("zxSoundWorldLocal::ReadFromSaveGame: index mismatch");
		}
		zxSoundEmitterLocal *e = emitters[i];
		e->removeStatus = REMOVE_STATUS_ALIVE;
		e->playing = true;
		e->origin = in.Vec3();
		e->listenerId = in.Int();
		ReadFromSaveGameSoundShaderParams(savefile, &e->parms);
		e->amplitude = in.Float();
		e->ampTime = in.Int();
		for (zxSoundChannel &chan : e->channels) {
			ReadFromSaveGameSoundChannel(savefile, &chan);
		}
		e->distance = in.Float();
		e->hasShakes = in.Bool();
		e->lastValidPortalArea = in.Int();
		e->maxDistance = in.Float();
		e->playing = in.Bool();
		e->realDistance = in.Float();
		const int status = in.Int();
		// Checked before the cast, so removeStatus cannot take a value outside the enum's range.
		if (status < REMOVE_STATUS_INVALID || status > REMOVE_STATUS_SAMPLEFINISHED) {
			common->Error("zxSoundWorldLocal::ReadFromSaveGame: %s holds a bad remove status %d", savefile->GetName(),
						  status);
		}
		e->removeStatus = static_cast<removeStatus_t>(status);
		e->spatializedOrigin = in.Vec3();
		for (int j = in.Int(); j >= 0; j = in.Int()) {
			if (j >= SOUND_MAX_CHANNELS) {
				common->Error("zxSoundWorldLocal::ReadFromSaveGame: channel > SOUND_MAX_CHANNELS");
			}
			zxSoundChannel &chan = e->channels[j];
			const zxStr shaderName = in.String();
			const zxStr sampleName = in.String();
			// The channel read above left the decoder null, so a channel that resumes gets a new
			// one here.
			if (!chan.decoder) {
				chan.decoder = zxSampleDecoder::Alloc();
			}
			chan.soundShader = declManager->FindSound(shaderName.c_str(), true);
			chan.leadinSample =
				soundSystemLocal.soundCache ? soundSystemLocal.soundCache->FindSound(sampleName, false) : nullptr;
			chan.trigger44kHzTime = ShiftTime(chan.trigger44kHzTime, offset);
			chan.triggered = chan.triggerState;
			chan.resumeAtPosition = chan.triggerState;
			// Streaming goes on from the current play position.
			const long long position = (static_cast<long long>(now) - chan.trigger44kHzTime + 7) & ~7LL;
			chan.openalStreamingOffset = static_cast<ALuint>(position > 0 && position <= INT_MAX ? position : 0);
			// A fade start of 0 stays 0; shifting it would make a channel without a fade look as
			// if it had one.
			if (chan.channelFade.fadeStart44kHz != 0) {
				chan.channelFade.fadeStart44kHz = ShiftTime(chan.channelFade.fadeStart44kHz, offset);
				chan.channelFade.fadeEnd44kHz = ShiftTime(chan.channelFade.fadeEnd44kHz, offset);
			}
		}
	}
	// Matters when count is 1: the loop above does not run, yet slot 0 must exist.
	growTo(count);
	// Older saves end the sound record before these fields, so reading them would eat bytes that
	// belong to whatever comes next.
	if (session && session->GetSaveGameVersion() < SAVEGAME_VERSION_SLOWMO) {
		slowmoActive = false;
		slowmoSpeed = 0.0f;
		enviroSuitActive = false;
		return;
	}
	slowmoActive = in.Bool();
	in.Need(savefile->Read(&slowmoSpeed, sizeof(slowmoSpeed)), sizeof(slowmoSpeed));
	enviroSuitActive = in.Bool();
}

// [SECTION] Demos

zxDemoFile *zxSoundWorldLocal::DemoRecord(int command) const {
	// Null means no demo is recording. Otherwise the caller gets the demo with the command header
	// written and must add that command's fields in the order ProcessDemoCommand reads them.
	if (!writeDemo) {
		return nullptr;
	}
	writeDemo->WriteInt(DS_SOUND);
	writeDemo->WriteInt(command);
	return writeDemo;
}

void zxSoundWorldLocal::StartWritingDemo(zxDemoFile *demo) {
	// Set before DemoRecord, which tests it. A null demo therefore ends recording and writes no
	// state.
	writeDemo = demo;
	if (DemoRecord(SCMD_STATE)) {
		WriteToSaveGame(demo);
	}
}

// Starts at the command number, so the caller must already have read the DS_SOUND marker that
// DemoRecord puts before it.
void zxSoundWorldLocal::ProcessDemoCommand(zxDemoFile *demo) {
	if (!demo) {
		return;
	}
	int code = 0;
	// The unsigned cast turns a negative code into a large number, so one comparison rejects both
	// ends of the range.
	if (demo->ReadInt(code) != 4 || static_cast<unsigned>(code) > SCMD_FADE) {
		return;
	}
	const zxRecordReader in(demo);
	switch (code) {
	case SCMD_STATE: {
		{
			zxSoundLock lock;
			ReadFromSaveGame(demo);
		}
		// The load leaves the world paused, and playback needs it running.
		UnPause();
		break;
	}
	case SCMD_PLACE_LISTENER: {
		// Fields go into locals first because C++ does not fix the order in which call arguments
		// are evaluated, and the stream must be read in order.
		const zxVec3 origin = in.Vec3();
		const zxMat3 axis = in.Mat3();
		const int listenerId = in.Int();
		const int gameTime = in.Int();
		PlaceListener(origin, axis, listenerId, gameTime, "");
		break;
	}
	case SCMD_ALLOC_EMITTER: {
		const int index = in.Int();
		// A new number may only extend the list by one. With 5 slots, 1 to 4 reuse an emitter, 5
		// appends one and 6 is an error.
		if (index < 1 || index > emitters.Num()) {
			common->Error("zxSoundWorldLocal::ProcessDemoCommand: bad emitter number");
		}
		if (index == emitters.Num()) {
			zxSoundLock lock;
			emitters.Append(new zxSoundEmitterLocal());
		}
		zxSoundEmitterLocal *e = emitters[index];
		// Clear comes first so that it cannot undo the status, world and index set below.
		e->Clear();
		e->removeStatus = REMOVE_STATUS_ALIVE;
		e->soundWorld = this;
		e->index = index;
		break;
	}
	default: {
		const int index = in.Int();
		// Emitter 0 is never handed out; a command naming it, or none, is bad data.
		if (index < 1) {
			common->Error("zxSoundWorldLocal::ProcessDemoCommand: bad emitter number");
		}
		zxSoundEmitter *e = EmitterForIndex(index);
		if (!e) {
			common->Error("zxSoundWorldLocal::ProcessDemoCommand: bad emitter number");
		}
		// The fields a record does not carry are left to the shader and the emitter.
		soundShaderParms_t parms = {};
		switch (code) {
		case SCMD_FREE:
			e->Free(in.Int() != 0);
			break;
		case SCMD_UPDATE: {
			const zxVec3 origin = in.Vec3();
			const int listenerId = in.Int();
			ReadFromSaveGameSoundShaderParams(demo, &parms);
			e->UpdateEmitter(origin, listenerId, &parms);
			break;
		}
		case SCMD_START: {
			// The name is kept in a string of its own before the demo is read further, and a null
			// result becomes an empty name.
			const char *read = demo->ReadHashString();
			const zxStr name = read ? read : "";
			const int channel = in.Int();
			const float diversity = in.Float();
			const int shaderFlags = in.Int();
			e->StartSound(declManager->FindSound(name.c_str(), true), channel, diversity, shaderFlags, true);
			break;
		}
		case SCMD_MODIFY: {
			const int channel = in.Int();
			ReadFromSaveGameSoundShaderParams(demo, &parms);
			e->ModifySound(channel, &parms);
			break;
		}
		case SCMD_STOP:
			e->StopSound(in.Int());
			break;
		case SCMD_FADE: {
			const int channel = in.Int();
			const float to = in.Float();
			const float over = in.Float();
			e->FadeSound(channel, to, over);
			break;
		}
		}
		break;
	}
	}
}

// Subtitles: the table of the shaders' timed lines, the queue of lines due now that the
// mixing side fills after each mix, and its hand-over to the session's subtitle GUI once a
// session frame.

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/SessionLocal.h"
#include "sound/SoundLocal.h"
#include "sys/Sys.h"
#include "zxlib/LangDict.h"

namespace {
void ShowOnSession(const zxList<zxStr> &lines) {
	sessLocal.ShowSubtitle(lines);
}
void HideOnSession() {
	sessLocal.HideSubtitle();
}

bool SubtitlesOn() {
	return cvarSystem->GetCVarBool("g_subtitles");
}

// Holds critical section 3, the subtitle queues' lock, while it lives.
class zxSubtitleLock {
public:
	zxSubtitleLock() { Sys_EnterCriticalSection(CRITICAL_SECTION_THREE); }
	~zxSubtitleLock() { Sys_LeaveCriticalSection(CRITICAL_SECTION_THREE); }
};
} // namespace

// SF_ShowSubtitle reaches the display only through these two pointers and calls them unchecked, so
// neither may be set to null.
void (*Snd_ShowSubtitle)(const zxList<zxStr> &lines) = ShowOnSession;
void (*Snd_HideSubtitle)() = HideOnSession;

// At the program's end no thread mixes, and the locks may be gone already.
zxSoundSystemLocal::~zxSoundSystemLocal() {
	// Both queues hold bare pointers to lines that FreeSubtitles deletes, so they are emptied
	// first.
	sb_subtitleQueue.Clear();
	sf_subtitleQueue.Clear();
	FreeSubtitles();
}

// Matches the name without regard to case and appends an empty list when none is found, so a new
// name also gets a usable index. Lists are only ever appended, which keeps earlier indexes good
// until FreeSubtitles.
int zxSoundSystemLocal::GetSubtitleIndex(const char *soundName) {
	for (int i = 0; i < soundSubtitleList.Num(); i++) {
		if (!soundSubtitleList[i]->soundName.Icmp(soundName)) {
			return i;
		}
	}
	soundSubtitleList_s *list = new soundSubtitleList_s;
	list->soundName = soundName;
	list->subList.SetGranularity(16);
	return soundSubtitleList.Append(list);
}

void zxSoundSystemLocal::SetSubtitleData(int subIndex, int subNum, const char *subText, float subTime, int subChannel) {
	soundSubtitleList_s *list = GetSubtitleList(subIndex);
	if (!list) {
		return;
	}
	const zxLangDict *dict = common->GetLanguageDict();
	const char *text = dict ? dict->GetString(subText) : subText;
	if (soundSubtitle_s *line = GetSubtitle(subIndex, subNum)) {
		// A shader parsed again changes the line in place: queued references stay good.
		line->subTime = subTime;
		line->subText = text;
		return;
	}
	soundSubtitle_s *line = new soundSubtitle_s;
	line->subText = text;
	line->subText.Replace("<PROFANITY>", "");
	line->subText.Replace("</PROFANITY>", "");
	line->subTime = subTime;
	line->subChannel = subChannel;
	// Nothing sorts the lines. SB_AppendSubtitle takes their order as rising subTime, so they must
	// be added in that order.
	list->subList.Append(line);
}

// The number is compared with each line's subChannel, not with its position in the list.
soundSubtitle_s *zxSoundSystemLocal::GetSubtitle(int subIndex, int subNum) {
	soundSubtitleList_s *list = GetSubtitleList(subIndex);
	if (!list) {
		return nullptr;
	}
	for (soundSubtitle_s *line : list->subList) {
		if (line->subChannel == subNum) {
			return line;
		}
	}
	return nullptr;
}

soundSubtitleList_s *zxSoundSystemLocal::GetSubtitleList(int subIndex) {
	if (subIndex < 0 || subIndex >= soundSubtitleList.Num()) {
		return nullptr;
	}
	return soundSubtitleList[subIndex];
}

// Dropping the changed flag as well means the next SF_ShowSubtitle sees no news and leaves the
// display as it is.
void zxSoundSystemLocal::ClearSubtitleQueues() {
	zxSubtitleLock lock;
	sb_subtitleQueue.Clear();
	sf_subtitleQueue.Clear();
	sfb_subtitleChanged = false;
}

// The table owns its lists and each list owns its lines. Queued pointers are not touched here, so
// the queues have to be cleared before this runs.
void zxSoundSystemLocal::FreeSubtitles() {
	for (soundSubtitleList_s *list : soundSubtitleList) {
		list->subList.DeleteContents(true);
		delete list;
	}
	soundSubtitleList.Clear();
}

// Compares addresses, so a line shared by several playing channels is queued once.
bool zxSoundSystemLocal::SB_ContainsSubtitle(const soundSubtitle_s *sub) const {
	for (const sb_soundSubtitle_s &queued : sb_subtitleQueue) {
		if (queued.subtitle == sub) {
			return true;
		}
	}
	return false;
}

void zxSoundSystemLocal::SB_SetupSubtitle() {
	zxSoundWorldLocal *world = PlayingWorld();
	if (!world || !SubtitlesOn()) {
		return;
	}
	const int single = s_singleEmitter.GetInteger();
	const int count = world->emitters.Num();
	// With 20 emitters, a setting of 5 visits emitter 5 alone, while 0 or 20 falls back to
	// emitters 1 to 19. Slot 0 is skipped either way.
	const bool one = single > 0 && single < count;
	for (int i = one ? single : 1; i < (one ? single + 1 : count); i++) {
		const zxSoundEmitterLocal *emitter = world->emitters[i];
		if (!emitter || !emitter->playing) {
			continue;
		}
		for (const zxSoundChannel &chan : emitter->channels) {
			if (chan.triggerState && chan.lastVolume >= SND_EPSILON) {
				SB_AppendSubtitle(&chan);
			}
		}
	}
}

// Queues at most one line per call, and returns true only when it did.
bool zxSoundSystemLocal::SB_AppendSubtitle(const zxSoundChannel *chan) {
	const soundSubtitleList_s *list = chan->soundShader ? GetSubtitleList(chan->parms.subIndex) : nullptr;
	if (!list || chan->trigger44kHzTime < 0 || list->subList.Num() == 0 || !chan->leadinSample) {
		return false;
	}
	// Dividing by 44 gives roughly milliseconds: a trigger at 4400 and a present time of 48400
	// become 100 and 1100, so played is 1.0 second. SFB_HandleSubtitle divides the same way, which
	// keeps endTime comparable with its clock.
	const int start = chan->trigger44kHzTime / 44;
	const int now = GetCurrent44kHzTime() / 44;
	const float played = static_cast<float>(static_cast<long long>(now) - start) / 1000.0f;
	int length = chan->leadinSample->LengthIn44kHzSamples();
	// The length counts the samples of both stereo channels, so half of it gives the playing time.
	if (chan->leadinSample->objectInfo.nChannels == 2) {
		length /= 2;
	}
	const float total = static_cast<float>(length) / static_cast<float>(PRIMARYFREQ);
	const int lines = list->subList.Num();
	for (int k = 0; k < lines; k++) {
		const soundSubtitle_s *line = list->subList[k];
		// A line runs until the next one starts, and the last until the sample ends. With lines at
		// 0, 2 and 5 seconds and 2.5 played, the first is past, the second is queued, and a start
		// of 100 gives it an endTime of 5100.
		if (played < line->subTime) {
			return false;
		}
		const bool last = k == lines - 1;
		const float until = last ? total : list->subList[k + 1]->subTime;
		if (played > until || SB_ContainsSubtitle(line)) {
			continue;
		}
		sb_soundSubtitle_s entry;
		entry.subIndex = chan->parms.subIndex;
		entry.subNum = line->subChannel;
		entry.subtitle = line;
		entry.endTime = last ? static_cast<int>(total * 1000.0f) + start
							 : static_cast<int>(1000.0f * until + static_cast<float>(start));
		SFB_HandleSubtitle(true, &entry);
		return true;
	}
	return false;
}

// One entry point for both sides, under one lock. The back end passes an entry to queue it, or
// null to drop expired ones; the front end passes false to collect the current set, and gets false
// if nothing changed.
bool zxSoundSystemLocal::SFB_HandleSubtitle(bool fromBackEnd, const sb_soundSubtitle_s *data) {
	zxSubtitleLock lock;
	if (fromBackEnd) {
		if (data) {
			sb_subtitleQueue.Append(*data);
			sfb_subtitleChanged = true;
			return true;
		}
		const int now = GetCurrent44kHzTime() / 44;
		for (int i = 0; i < sb_subtitleQueue.Num();) {
			// Removal moves the next entry into this slot, so the index advances only when an
			// entry is kept.
			if (sb_subtitleQueue[i].endTime <= now) {
				sb_subtitleQueue.RemoveIndex(i);
				sfb_subtitleChanged = true;
			} else {
				i++;
			}
		}
		return sfb_subtitleChanged;
	}
	if (!sfb_subtitleChanged) {
		return false;
	}
	sf_subtitleQueue.Clear();
	for (const sb_soundSubtitle_s &queued : sb_subtitleQueue) {
		sf_subtitleQueue.Append(queued.subtitle);
	}
	// Cleared under the same lock as the copy, so a change queued afterwards raises the flag again
	// and is not lost.
	sfb_subtitleChanged = false;
	return true;
}

void zxSoundSystemLocal::SF_ShowSubtitle() {
	if (!SFB_HandleSubtitle(false, nullptr)) {
		return;
	}
	// Tested before the setting is read, so an emptied queue still takes the display down after
	// subtitles are switched off.
	if (sf_subtitleQueue.Num() == 0) {
		Snd_HideSubtitle();
		return;
	}
	if (!SubtitlesOn()) {
		return;
	}
	zxList<zxStr> lines;
	for (const soundSubtitle_s *line : sf_subtitleQueue) {
		lines.Append(line->subText);
	}
	Snd_ShowSubtitle(lines);
}

// A null or empty name lists every sound, and the totals count only what was listed. Printed
// numbers start at 1, one above the index GetSubtitleIndex returns.
void zxSoundSystemLocal::ListSubtitles(const char *soundName) const {
	if (soundSubtitleList.Num() == 0) {
		common->Printf("No subtitle yet.\n");
		return;
	}
	int sounds = 0;
	int lines = 0;
	for (int i = 0; i < soundSubtitleList.Num(); i++) {
		const soundSubtitleList_s *list = soundSubtitleList[i];
		if (soundName && soundName[0] && list->soundName.Icmp(soundName)) {
			continue;
		}
		common->Printf("%5d: %s\n", i + 1, list->soundName.c_str());
		for (int k = 0; k < list->subList.Num(); k++) {
			const soundSubtitle_s *line = list->subList[k];
			common->Printf("\t%3d: %3d %4.3f %s\n", k + 1, line->subChannel, line->subTime, line->subText.c_str());
		}
		sounds++;
		lines += list->subList.Num();
	}
	common->Printf("%5d current total sounds with subtitle\n", sounds);
	common->Printf("%5d current total subtitles\n", lines);
}

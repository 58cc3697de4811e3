// The file system's background thread: block reads of disk files for the image loader and
// HTTP downloads through libcurl's easy interface, served one at a time from a queue under
// critical section 0, newest request first. The owner of a request polls its atomic fields
// and reads the rest once completed is set, which is always the last store.

#include "framework/FileSystemLocal.h"

#include <algorithm>
#include <climits>

// The progress callback with double arguments is the one the download records were made
// for; libcurl 7.88 still serves it, only marks it deprecated.
#define CURL_DISABLE_DEPRECATION
#include <curl/curl.h>

#include "framework/Common.h"
#include "sys/Sys.h"

namespace {

// One HTTP transfer as the libcurl callbacks see it.
struct curlTransfer_t {
	backgroundDownload_t *bgl;
	FILE *fp;           // the disk file's stream, or null
	long long received; // bytes handed to the write callback so far
	long long maxBytes;
	bool tooBig;
	const std::atomic<bool> *exit;
};

int WholeBytes(double bytes) {
	if (!(bytes > 0.0)) {
		return 0;
	}
	return bytes >= (double)INT_MAX ? INT_MAX : (int)bytes;
}

size_t CurlWriteFunction(void *ptr, size_t size, size_t nmemb, void *stream) {
	curlTransfer_t *t = static_cast<curlTransfer_t *>(stream);
	const size_t len = size * nmemb;
	// CURLOPT_MAXFILESIZE_LARGE sees only a length the server announces; a server that
	// sends none is stopped here.
	if (t->received + (long long)len > t->maxBytes) {
		t->tooBig = true;
		return 0;
	}
	t->received += (long long)len;
	zxFile *f = t->bgl->f;
	if (!f) {
		return len;
	}
	if (t->fp) {
		return fwrite(ptr, 1, len, t->fp);
	}
	// Not a disk file: its own Write, which takes ints.
	return len <= (size_t)INT_MAX ? (size_t)std::max(f->Write(ptr, (int)len), 0) : 0;
}

int CurlProgressFunction(void *clientp, double dltotal, double dlnow, double ultotal, double ulnow) {
	curlTransfer_t *t = static_cast<curlTransfer_t *>(clientp);
	// Shutdown waits for this thread, so a stalled server must not keep it.
	if (t->bgl->url.status.load() == DL_ABORTING || t->exit->load()) {
		return 1;
	}
	t->bgl->url.dltotal = WholeBytes(dltotal);
	t->bgl->url.dlnow = WholeBytes(dlnow);
	return 0;
}

// Sets options in order; the first that fails is kept and the rest are left out.
struct curlOptions_t {
	CURL *curl;
	CURLcode ret;

	template<class type> curlOptions_t &Set(CURLoption option, type value) {
		if (ret == CURLE_OK) {
			ret = curl_easy_setopt(curl, option, value);
		}
		return *this;
	}
};

int ClampToInt(long long n) {
	if (n < 0) {
		return 0;
	}
	return n > INT_MAX ? INT_MAX : (int)n;
}

// Disk files only: the thread reads the stream directly, so the file object's read count,
// which the main thread owns, is left alone.
void ReadBlock(backgroundDownload_t *bgl) {
	zxFile_Permanent *disk = static_cast<zxFile_Permanent *>(bgl->f);
	FILE *fp = disk ? disk->GetFilePtr() : nullptr;
	if (fp && bgl->file.buffer && bgl->file.length > 0 && bgl->file.position >= 0 &&
		fseek(fp, bgl->file.position, SEEK_SET) == 0) {
		const size_t items = fread(bgl->file.buffer, (size_t)bgl->file.length, 1, fp);
		(void)items; // the caller checks its buffer
	}
}

void DownloadURL(backgroundDownload_t *bgl, long long maxBytes, long lowSpeedTime, const std::atomic<bool> &exit) {
	urlDownload_t &url = bgl->url;
	url.dlerror[0] = '\0';
	CURL *curl = curl_easy_init();
	if (!curl) {
		url.dlstatus = CURLE_FAILED_INIT;
		url.status = DL_FAILED;
		return;
	}
	zxFile_Permanent *disk = dynamic_cast<zxFile_Permanent *>(bgl->f);
	curlTransfer_t t = { bgl, disk ? disk->GetFilePtr() : nullptr, 0, maxBytes, false, &exit };
	char errorBuffer[CURL_ERROR_SIZE] = {};

	curlOptions_t options = { curl, CURLE_OK };
	options.Set(CURLOPT_ERRORBUFFER, errorBuffer)
		.Set(CURLOPT_URL, url.url.c_str())
		.Set(CURLOPT_FAILONERROR, 1L)
		.Set(CURLOPT_WRITEFUNCTION, CurlWriteFunction)
		.Set(CURLOPT_WRITEDATA, &t)
		.Set(CURLOPT_NOPROGRESS, 0L)
		.Set(CURLOPT_PROGRESSFUNCTION, CurlProgressFunction)
		.Set(CURLOPT_PROGRESSDATA, &t)
		// The URL comes from a game server: plain web transfers only, redirects included,
		// of a bounded size, and no signals in a threaded program.
		.Set(CURLOPT_NOSIGNAL, 1L)
		.Set(CURLOPT_PROTOCOLS_STR, "http,https")
		.Set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https")
		// Not following a redirect would store the redirect's own page as the file.
		.Set(CURLOPT_FOLLOWLOCATION, 1L)
		.Set(CURLOPT_MAXREDIRS, 5L)
		.Set(CURLOPT_MAXFILESIZE_LARGE, (curl_off_t)maxBytes)
		.Set(CURLOPT_LOW_SPEED_LIMIT, 1L)
		.Set(CURLOPT_LOW_SPEED_TIME, lowSpeedTime);
	CURLcode ret = options.ret;
	if (ret != CURLE_OK) {
		curl_easy_cleanup(curl);
		url.dlstatus = ret;
		url.status = DL_FAILED;
		return;
	}

	url.dltotal = 0;
	url.dlnow = 0;
	// A cancel that came while the request was queued stays: the first progress call ends it.
	dlStatus_t queued = url.status.load();
	if (queued != DL_ABORTING) {
		url.status.compare_exchange_strong(queued, DL_INPROGRESS);
	}
	ret = curl_easy_perform(curl);
	if (t.tooBig) {
		ret = CURLE_FILESIZE_EXCEEDED;
		errorBuffer[0] = '\0';
	}
	if (ret == CURLE_OK) {
		// The last progress call may come before the last bytes.
		curl_off_t total = -1;
		if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total) == CURLE_OK && total >= 0) {
			url.dltotal = ClampToInt(total);
		}
		url.dlnow = ClampToInt(t.received);
		url.status = DL_DONE;
	} else {
		const char *text = errorBuffer[0] ? errorBuffer : curl_easy_strerror(ret);
		Sys_Printf("curl_easy_perform failed: %s\n", text);
		zxStr::Copynz(url.dlerror, text, sizeof(url.dlerror));
		url.dlstatus = ret;
		url.status = DL_FAILED;
	}
	curl_easy_cleanup(curl);
}

} // namespace

void zxFileSystemLocal::BackgroundDownload(backgroundDownload_t *bgl) {
	if (bgl->opcode == DLTYPE_FILE && !dynamic_cast<zxFile_Permanent *>(bgl->f)) {
		// An archive entry or a memory file has no stream to share: read it here and now.
		if (bgl->f) {
			bgl->f->Seek(bgl->file.position, FS_SEEK_SET);
			bgl->f->Read(bgl->file.buffer, bgl->file.length);
		}
		bgl->completed = true;
		return;
	}
	Sys_EnterCriticalSection();
	bgl->next = backgroundDownloads;
	backgroundDownloads = bgl;
	Sys_LeaveCriticalSection();
	Sys_TriggerEvent();
}

int zxFileSystemLocal::BackgroundDownloadThread(void *parms) {
	const std::atomic<bool> &exit = *static_cast<const std::atomic<bool> *>(parms);
	zxFileSystemLocal &fs = fileSystemLocal;
	while (!exit.load()) {
		Sys_EnterCriticalSection();
		backgroundDownload_t *bgl = fs.backgroundDownloads;
		if (!bgl) {
			Sys_LeaveCriticalSection();
			Sys_WaitForEvent();
			continue;
		}
		fs.backgroundDownloads = bgl->next;
		const long long maxBytes = fs.downloadMaxBytes;
		const long lowSpeedTime = fs.downloadLowSpeedTime;
		Sys_LeaveCriticalSection();
		bgl->next = nullptr;

		if (bgl->opcode == DLTYPE_FILE) {
			ReadBlock(bgl);
		} else {
			DownloadURL(bgl, maxBytes, lowSpeedTime, exit);
		}
		bgl->completed = true;
	}
	return 0;
}

void zxFileSystemLocal::StartBackgroundDownloadThread() {
	if (backgroundThread.threadHandle) {
		common->Printf("background thread already running\n");
		return;
	}
	// libcurl's global start-up is not safe beside other threads: once, before any runs.
	if (!curlStarted) {
		if (curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {
			curlStarted = true;
		} else {
			common->Warning("curl_global_init failed: HTTP downloads will fail");
		}
	}
	Sys_CreateThread(BackgroundDownloadThread, &backgroundThread_exit, backgroundThread, "backgroundDownload");
}

void zxFileSystemLocal::StopBackgroundDownloadThread(bool reloading) {
	if (backgroundThread.threadHandle) {
		backgroundThread_exit = true;
		Sys_TriggerEvent();
		Sys_DestroyThread(backgroundThread);
		backgroundThread_exit = false;
	}
	if (!reloading && curlStarted) {
		curl_global_cleanup();
		curlStarted = false;
	}
}

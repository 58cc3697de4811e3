// The thin operating-system layer under the engine: file and folder queries, shared
// libraries, starting other processes, leaving the process, memory and clipboard queries,
// and the platform start-up and shutdown hooks.
//
// [SECTION] Files and folders
// [SECTION] Shared libraries
// [SECTION] Processes
// [SECTION] Leaving the process
// [SECTION] Memory, disk and clipboard
// [SECTION] Start-up and shutdown
//
// No process is ever started through a shell: programs and their arguments go to exec as
// a vector, so no text given here is interpreted by a shell.

#include <SDL.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/File.h"
#include "framework/FileSystem.h"
#include "sys/SysLocal.h"
#include "sys/posix/Posix.h"
#include "zxlib/Str.h"
#include "zxlib/containers/StrList.h"

static zxCVar com_pid("com_pid", "0", CVAR_SYSTEM | CVAR_INTEGER | CVAR_STATIC | CVAR_INIT, "process id");

// [SECTION] Files and folders

void Sys_Mkdir(const char *path) {
	mkdir(path, 0777);
}

bool Sys_IsFile(const char *path) {
	struct stat st;
	return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool Sys_IsDirectory(const char *path) {
	struct stat st;
	return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

const char *Posix_Cwd() {
	static char cwd[4096];
	if (!getcwd(cwd, sizeof(cwd) - 1)) {
		cwd[0] = '\0';
	}
	cwd[sizeof(cwd) - 1] = '\0';
	return cwd;
}

int Sys_ListFiles(const char *directory, const char *extension, zxStrList &list) {
	list.Clear();
	const bool debug = cvarSystem->GetCVarBool("fs_debug");
	if (!extension) {
		extension = "";
	}
	const bool dirsOnly = strcmp(extension, "/") == 0;

	DIR *fdir = opendir(directory);
	if (!fdir) {
		if (debug) {
			common->Printf("Sys_ListFiles: opendir %s failed\n", directory);
		}
		return -1;
	}

	zxStr fullPath;
	zxStr entryExtension;
	while (struct dirent *d = readdir(fdir)) {
		char search[4096];
		snprintf(search, sizeof(search), "%s/%s", directory, d->d_name);
		struct stat st;
		if (stat(search, &st) == -1) {
			continue;
		}
		if (dirsOnly) {
			if (!S_ISDIR(st.st_mode)) {
				continue;
			}
		} else {
			if (extension[0]) {
				fullPath = search;
				fullPath.ExtractFileExtension(entryExtension);
				// Extensions come with their leading dot, which is not compared.
				if (zxStr::Icmp(entryExtension.c_str(), extension + 1) != 0) {
					continue;
				}
			}
			if (S_ISDIR(st.st_mode)) {
				continue;
			}
		}
		list.Append(zxStr(d->d_name));
	}
	closedir(fdir);

	if (debug) {
		common->Printf("Sys_ListFiles: %d entries in %s\n", list.Num(), directory);
	}
	return list.Num();
}

time_t Sys_FileTimeStamp(FILE *fp) {
	struct stat st;
	if (fstat(fileno(fp), &st) != 0) {
		return 0;
	}
	return st.st_mtim.tv_sec;
}

static bool SyncFileData(const char *path, long long expectedLength) {
	const int fd = open(path, O_RDONLY | O_CLOEXEC);
	if (fd < 0) {
		return false;
	}
	struct stat st;
	bool synced = fstat(fd, &st) == 0 && st.st_size == expectedLength;
	while (synced && fsync(fd) != 0) {
		synced = errno == EINTR;
	}
	close(fd);
	return synced;
}

bool Sys_ReplaceFile(const char *fromOSPath, const char *toOSPath, long long expectedLength) {
	if (!SyncFileData(fromOSPath, expectedLength) || rename(fromOSPath, toOSPath) != 0) {
		unlink(fromOSPath);
		return false;
	}
	const char *slash = strrchr(toOSPath, '/');
	zxStr folder = slash ? toOSPath : ".";
	if (slash) {
		folder.CapLength(slash == toOSPath ? 1 : static_cast<int>(slash - toOSPath));
	}
	const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd < 0) {
		return false;
	}
	int synced;
	while ((synced = fsync(fd)) != 0 && errno == EINTR) {
	}
	// Some file systems cannot flush a folder; the rename is all they offer.
	const bool flushed = synced == 0 || errno == EINVAL;
	close(fd);
	return flushed;
}

// [SECTION] Shared libraries

uintptr_t Sys_DLL_Load(const char *path) {
	void *handle = dlopen(path, RTLD_NOW);
	if (handle) {
		return (uintptr_t)handle;
	}
	// dlerror does not tell a missing file from a broken one: look for it to say which.
	const char *why = dlerror();
	int fd = open(path, O_RDONLY);
	if (fd < 0) {
		if (errno != ENOENT) {
			common->Warning("Failed to load lib '%s'! Reason: %s ( %s )\n", path, why ? why : "", strerror(errno));
		}
		return 0;
	}
	close(fd);
	common->Warning("Failed to load lib '%s' even though it exists and is readable! Reason: %s\n", path, why ? why : "");
	return 0;
}

void *Sys_DLL_GetProcAddress(uintptr_t handle, const char *sym) {
	dlerror();
	void *address = dlsym((void *)handle, sym);
	if (const char *error = dlerror()) {
		Sys_Printf("dlsym '%s' failed: %s\n", sym, error);
	}
	return address;
}

void Sys_DLL_Unload(uintptr_t handle) {
	// 0 is the failed load's handle; dlclose would crash on it.
	if (handle) {
		dlclose((void *)handle);
	}
}

// [SECTION] Processes

namespace {

const int MAX_PROCESS_TEXT = 1024;

// A program and its arguments as NUL-separated words in one fixed buffer, so that it can
// be kept until the exit and handed to exec without allocating after fork.
struct processArgs_t {
	char words[MAX_PROCESS_TEXT];
	int length;       // bytes of words in use
	int numWords;     // 0: nothing to start
	bool commandLine; // started like a command line: detached, "system" messages
	bool searchPath;  // the program is looked up in PATH, as a command's would be
};

bool AddWord(processArgs_t &args, const char *word, int len) {
	if (args.length + len + 1 > MAX_PROCESS_TEXT) {
		return false;
	}
	memcpy(args.words + args.length, word, len);
	args.length += len;
	args.words[args.length++] = '\0';
	args.numWords++;
	return true;
}

// A text with a space is a command line: it is split at its blanks (nothing else of it is
// interpreted). Any other text names an executable file. Text past 1023 characters is cut.
void ArgsFromText(processArgs_t &args, const char *exeName) {
	char text[MAX_PROCESS_TEXT];
	zxStr::Copynz(text, exeName ? exeName : "", sizeof(text));
	args = processArgs_t();
	if (!strchr(text, ' ')) {
		if (text[0]) {
			AddWord(args, text, (int)strlen(text));
		}
		return;
	}
	args.commandLine = true;
	args.searchPath = true;
	for (const char *p = text; *p;) {
		while (*p == ' ' || *p == '\t') {
			p++;
		}
		const char *start = p;
		while (*p && *p != ' ' && *p != '\t') {
			p++;
		}
		if (p > start) {
			AddWord(args, start, (int)(p - start));
		}
	}
}

// Fills argv (numWords + 1 entries) with pointers into args.
void ArgsVector(const processArgs_t &args, char **argv) {
	const char *p = args.words;
	for (int i = 0; i < args.numWords; i++) {
		argv[i] = const_cast<char *>(p);
		p += strlen(p) + 1;
	}
	argv[args.numWords] = nullptr;
}

// The words joined by blanks, for messages.
void ArgsText(const processArgs_t &args, char *out, int size) {
	out[0] = '\0';
	const char *p = args.words;
	for (int i = 0; i < args.numWords; i++) {
		if (i > 0) {
			zxStr::Append(out, size, " ");
		}
		zxStr::Append(out, size, p);
		p += strlen(p) + 1;
	}
}

// Only async-signal-safe calls between fork and exec: another thread may hold stdio's
// locks at the moment of the fork.
void WriteChild(const char *text) {
	size_t len = strlen(text);
	while (len > 0) {
		ssize_t n = write(STDOUT_FILENO, text, len);
		if (n <= 0) {
			if (n < 0 && errno == EINTR) {
				continue;
			}
			return;
		}
		text += n;
		len -= (size_t)n;
	}
}

void ExecChild(char **argv, bool searchPath, const char *failure) {
	if (searchPath) {
		execvp(argv[0], argv);
	} else {
		execv(argv[0], argv);
	}
	const char *why = strerror(errno);
	WriteChild(failure);
	WriteChild(why);
	WriteChild("\n");
	_exit(127);
}

// Starts the program in a grandchild and reaps the child at once: the program is adopted
// by init and never lingers as a zombie of the engine.
void SpawnDetached(char **argv, bool searchPath, const char *failure) {
	Posix_FlushConsoleOutput();
	pid_t pid = fork();
	if (pid < 0) {
		printf("fork failed: %s\n", strerror(errno));
		return;
	}
	if (pid == 0) {
		if (fork() == 0) {
			ExecChild(argv, searchPath, failure);
		}
		_exit(0);
	}
	while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
	}
}

// dofork false means the process is on its way out with exitStatus. A zero status may be
// handed to the started program by replacing the process; any other status must reach the
// parent, so the program is started beside the exiting process instead.
void StartProcessArgs(const processArgs_t &args, bool dofork, int exitStatus) {
	if (args.numWords == 0) {
		return;
	}
	char *argv[MAX_PROCESS_TEXT / 2 + 1];
	ArgsVector(args, argv);
	char text[MAX_PROCESS_TEXT];
	ArgsText(args, text, sizeof(text));

	if (args.commandLine) {
		printf("system %s\n", text);
		SpawnDetached(argv, args.searchPath, "system failed: ");
		if (!dofork) {
			sleep(1);
			Posix_FlushConsoleOutput();
			_exit(exitStatus);
		}
		return;
	}

	struct stat st;
	if (stat(argv[0], &st) == -1) {
		printf("stat %s failed: %s\n", argv[0], strerror(errno));
	} else if (chmod(argv[0], st.st_mode | S_IXUSR) == -1) {
		printf("cmod +x %s failed: %s\n", argv[0], strerror(errno));
	}
	printf("execl %s\n", argv[0]);
	if (dofork || exitStatus != 0) {
		SpawnDetached(argv, false, "execl failed: ");
		return;
	}
	Posix_FlushConsoleOutput();
	execv(argv[0], argv);
	printf("execl failed: %s\n", strerror(errno));
	Posix_FlushConsoleOutput();
	_exit(exitStatus);
}

processArgs_t exit_spawn;
int set_exit = 0;
bool quit_spamguard = false;

void StartOrQueueProcess(const processArgs_t &args, bool quit) {
	char text[MAX_PROCESS_TEXT];
	ArgsText(args, text, sizeof(text));
	if (quit) {
		common->DPrintf("Sys_StartProcess %s (delaying until final exit)\n", text);
		exit_spawn = args;
		cmdSystem->BufferCommandText(CMD_EXEC_APPEND, "quit\n");
		return;
	}
	common->DPrintf("Sys_StartProcess %s\n", text);
	StartProcessArgs(args, true, 0);
}

} // namespace

void Sys_DoStartProcess(const char *exeName, bool dofork) {
	processArgs_t args;
	ArgsFromText(args, exeName);
	StartProcessArgs(args, dofork, 0);
}

void zxSysLocal::StartProcess(const char *exeName, bool quit) {
	processArgs_t args;
	ArgsFromText(args, exeName);
	StartOrQueueProcess(args, quit);
}

void zxSysLocal::OpenURL(const char *url, bool quit) {
	if (quit_spamguard) {
		common->DPrintf("Sys_OpenURL: already in a doexit sequence, ignoring %s\n", url);
		return;
	}
	common->Printf("Open URL: %s\n", url);

	// The script comes from the base path only: the save path is writable by anything the
	// engine downloads or saves, and a script placed there must not be run.
	char script[4096];
	script[0] = '\0';
	const char *basePath = cvarSystem->GetCVarString("fs_basepath");
	if (basePath[0] && fileSystem) {
		zxStr::Copynz(script, fileSystem->BuildOSPath(basePath, "", "openurl.sh"), sizeof(script));
		if (zxFile *f = fileSystem->OpenExplicitFileRead(script)) {
			fileSystem->CloseFile(f);
		} else {
			script[0] = '\0';
		}
	}
	processArgs_t args = processArgs_t();
	args.commandLine = true;
	if (!script[0]) {
		common->Printf("Can't find URL script 'openurl.sh' in basepath\n");
		common->Printf("OpenURL '%s' failed\n", url);
		return;
	}
	// The address is the script's one argument, taken literally whatever it holds.
	if (!AddWord(args, script, (int)strlen(script)) || !AddWord(args, url, (int)strlen(url))) {
		common->Printf("OpenURL '%s' failed\n", url);
		return;
	}
	if (quit) {
		quit_spamguard = true;
	}
	common->Printf("URL script: %s\n", script);
	StartOrQueueProcess(args, quit);
}

// [SECTION] Leaving the process

void Posix_SetExit(int ret) {
	set_exit = ret;
}

void Posix_SetExitSpawn(const char *exeName) {
	ArgsFromText(exit_spawn, exeName);
}

void Posix_Exit(int ret) {
	Posix_ShutdownConsoleInput();
	const int status = set_exit != 0 ? set_exit : ret;
	if (exit_spawn.numWords > 0) {
		StartProcessArgs(exit_spawn, false, status);
	}
	Posix_CloseConsoleLog();
	exit(status);
}

void Sys_Quit() {
	Posix_Exit(0);
}

// [SECTION] Memory, disk and clipboard

void Sys_KeepLargeBlocks() {
	// 32 MB is the largest mapping threshold the C library accepts on 64-bit; twice it for
	// the trim is the ratio the library itself keeps when it moves the threshold.
	const int largest = 32 << 20;
	mallopt(M_MMAP_THRESHOLD, largest);
	mallopt(M_TRIM_THRESHOLD, 2 * largest);
}

int Sys_GetSystemRam() {
	long pages = sysconf(_SC_PHYS_PAGES);
	if (pages == -1) {
		common->Printf("GetSystemRam: sysconf _SC_PHYS_PAGES failed\n");
		return 512;
	}
	long pageSize = sysconf(_SC_PAGESIZE);
	if (pageSize == -1) {
		common->Printf("GetSystemRam: sysconf _SC_PAGE_SIZE failed\n");
		return 512;
	}
	int mb = (int)((double)pages * (double)pageSize / (1024.0 * 1024.0));
	// Round to a multiple of 16, nearest.
	return (mb + 8) & ~15;
}

int Sys_GetDriveFreeSpace(const char *path) {
	struct statvfs st;
	if (statvfs(path, &st) != 0) {
		common->Printf("Sys_GetDriveFreeSpace: statvfs '%s' failed: %s\n", path, strerror(errno));
		return 0;
	}
	// Space an unprivileged user may fill, in megabytes.
	unsigned long long mb = (unsigned long long)st.f_bavail * st.f_frsize >> 20;
	return mb > (unsigned long long)INT_MAX ? INT_MAX : (int)mb;
}

void Sys_SetPhysicalWorkMemory(int minBytes, int maxBytes) {
	common->DPrintf("TODO: Sys_SetPhysicalWorkMemory\n");
}

bool Sys_LockMemory(void *ptr, int bytes) {
	return true;
}

bool Sys_UnlockMemory(void *ptr, int bytes) {
	return true;
}

char *Sys_GetClipboardData() {
	return SDL_GetClipboardText();
}

void Sys_FreeClipboardData(char *data) {
	SDL_free(data);
}

void Sys_SetClipboardData(const char *string) {
	SDL_SetClipboardText(string);
}

void Sys_ShowConsole(int visLevel, bool quitOnClose) {
}

// [SECTION] Start-up and shutdown

void Posix_OpenStandardDescriptors() {
	for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; fd++) {
		if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
			continue;
		}
		// The ones below are open by now, so this is the number open gives.
		open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
	}
}

void Sys_Init() {
	if (Posix_ConsoleLogIsOpen()) {
		common->Printf("Logging console output to %s/qconsolelog.txt\n", Posix_GetSavePath());
	}
	Posix_InitConsoleInput();
	com_pid.SetInteger(getpid());
	common->Printf("pid: %d\n", com_pid.GetInteger());
	common->Printf("%d MB System Memory\n", Sys_GetSystemRam());
}

void Sys_Shutdown() {
	Posix_ClearConsoleHistory();
}

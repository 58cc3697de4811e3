"""Signals that end a program give the terminal back as it was found and leave the console log
complete; closed standard descriptors and a symbolic link in place of the log take nothing
that is not theirs."""

import fcntl
import os
import signal
import subprocess
import time
import unittest

import programs_support as support
from programs_support import ScratchFolder, run_as_user, user_command
from terminal_test import Terminal

BANNER = "\n\nLooks like Norv 1.5.4 - Pre release 2 crashed with signal SIGSEGV (11) - sorry!\n"
# Signals whose default action ends the process (SIGUSR1 is the child's own ping).
QUIT_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGUSR2, signal.SIGALRM,
                signal.SIGXCPU, signal.SIGRTMIN)


def log_path(data):
    return os.path.join(data, "norv06", "qconsolelog.txt")


def read(path):
    with open(path) as f:
        return f.read()


def ended_by(returncode, sig):
    # As root the wrappers of user_command stay in between and pass the signal on as the
    # shell's exit status.
    return returncode in (-sig, 128 + sig)


def wait_for_log(data, text, timeout=60):
    """Waits for text in the console log; returns the log."""
    deadline = time.monotonic() + timeout
    while True:
        log = read(log_path(data)) if os.path.exists(log_path(data)) else ""
        if text in log:
            return log
        if time.monotonic() > deadline:
            raise AssertionError("%r not logged; log so far:\n%s" % (text, log))
        time.sleep(0.1)


def child_signals(ignored):
    """Dispositions for the child: the quit signals as a shell leaves them, ignored or not."""
    def set_dispositions():
        for sig in QUIT_SIGNALS:
            signal.signal(sig, signal.SIG_IGN if sig in ignored else signal.SIG_DFL)
    return set_dispositions


class PtyProgram(Terminal):
    """The child with a pseudo-terminal as standard input, output and error. The test keeps
    the terminal's side open, so that its modes and file flags can be read after the child
    has gone."""

    def __init__(self, data_home, mode, ignored=(), program=None, stdout=None):
        self.fd, self.slave = os.openpty()
        cmd = user_command(program or [support.ARGS.child, mode], env={"XDG_DATA_HOME": data_home, "TERM": "xterm"})
        self.process = subprocess.Popen(cmd, stdin=self.slave, stdout=stdout or self.slave, stderr=self.slave,
                                        start_new_session=True, preexec_fn=child_signals(ignored))
        self.output = ""
        self.seen = 0

    def start(self):
        """Waits for terminal support; returns the engine's process id."""
        self.expect("terminal support enabled ( use +set in_tty 0 to disable )\r\n")
        self.expect("pid: ")
        return int(self.expect("\r\n"))

    def modes(self):
        """(echo, line mode, non-blocking) of the terminal as stty and the file flags show them."""
        stty = subprocess.run(["stty", "-a"], stdin=self.slave, capture_output=True, text=True, check=True)
        words = stty.stdout.replace(";", " ").split()
        nonblocking = bool(fcntl.fcntl(self.slave, fcntl.F_GETFL) & os.O_NONBLOCK)
        return ("echo" in words, "icanon" in words, nonblocking)

    def wait(self):
        # Read on while waiting: a full terminal would hold the child's last prints.
        while self.process.poll() is None:
            self.read_some(0.2)
        while self.read_some(0):
            pass
        return self.process.returncode

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        os.close(self.fd)
        os.close(self.slave)


RAW = (False, False, True)
GIVEN_BACK = (True, True, False)


class TerminalGivenBackTest(unittest.TestCase):
    def test_a_quit_signal_restores_the_terminal_and_keeps_the_last_line_logged(self):
        for sig in QUIT_SIGNALS:
            with self.subTest(signal=sig.name), ScratchFolder() as data:
                program = PtyProgram(data, "console")
                try:
                    engine = program.start()
                    self.assertEqual(program.modes(), RAW)
                    self.assertEqual(program.enter_line("last words"), "last words")
                    # The line reaches the log as it is printed, not when a buffer fills.
                    wait_for_log(data, "\nline: [last words]\n")
                    os.kill(engine, sig)
                    status = program.wait()
                    self.assertTrue(ended_by(status, sig), status)
                    self.assertEqual(program.modes(), GIVEN_BACK)
                    self.assertTrue(read(log_path(data)).endswith("\nline: [last words]\n"), read(log_path(data)))
                finally:
                    program.close()

    def test_a_crash_restores_the_terminal(self):
        for mode, sig in (("segv", signal.SIGSEGV), ("bus", signal.SIGBUS), ("sys", signal.SIGSYS),
                          ("assert", signal.SIGTRAP)):
            with self.subTest(mode=mode), ScratchFolder() as data:
                program = PtyProgram(data, mode)
                try:
                    program.start()
                    status = program.wait()
                    self.assertTrue(ended_by(status, sig), status)
                    self.assertEqual(program.modes(), GIVEN_BACK)
                    banner = BANNER.replace("SIGSEGV (11)", "%s (%d)" % (sig.name, sig))
                    self.assertIn(banner.replace("\n", "\r\n"), program.output)
                    self.assertIn(banner, read(log_path(data)))
                finally:
                    program.close()

    def test_a_closed_pipe_on_standard_output_restores_the_terminal(self):
        # "norvded | head -2" typed at a terminal: the reader is gone by a later print.
        with ScratchFolder() as data:
            program = PtyProgram(data, None, program=[support.ARGS.norvded], stdout=subprocess.PIPE)
            try:
                head = program.process.stdout
                line = "start"
                while line and "terminal support enabled" not in line:
                    line = head.readline().decode("latin-1")
                self.assertTrue(line, program.output)
                self.assertEqual(program.modes(), RAW)
                head.close()
                # What is typed is echoed to standard output, if the start-up has not printed there yet.
                program.type("echo after\r")
                status = program.wait()
                self.assertTrue(ended_by(status, signal.SIGPIPE), status)
                self.assertEqual(program.modes(), GIVEN_BACK)
            finally:
                program.close()

    def test_signals_ignored_from_the_start_stay_ignored(self):
        with ScratchFolder() as data:
            program = PtyProgram(data, "console", ignored=(signal.SIGHUP, signal.SIGINT, signal.SIGUSR2))
            try:
                engine = program.start()
                for sig in (signal.SIGHUP, signal.SIGINT, signal.SIGUSR2):
                    os.kill(engine, sig)
                # A signal that ends the process has done so by the time kill returns.
                self.assertEqual(program.enter_line("still here"), "still here")
                program.type("quit\r")
                self.assertEqual(program.wait(), 0)
                self.assertEqual(program.modes(), GIVEN_BACK)
            finally:
                program.close()


class ClosedDescriptorsTest(unittest.TestCase):
    def start(self, data, mode, closed):
        # Closed by the last step before the child, as a shell's "<&-" would: the wrappers of
        # user_command would fill them with files of their own.
        closing = 'exec "$0" "$@" ' + " ".join("%d>&-" % fd for fd in closed)
        cmd = user_command(["/bin/sh", "-c", closing, support.ARGS.child, mode], env={"XDG_DATA_HOME": data})
        return subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                preexec_fn=child_signals(()))

    def test_closed_descriptors_get_dev_null_and_the_log_its_own(self):
        for closed in ((0,), (1,), (2,), (0, 1, 2)):
            with self.subTest(closed=closed), ScratchFolder() as data:
                process = self.start(data, "console", closed)
                try:
                    log = wait_for_log(data, "System Memory\n")
                    engine = int(log.split("\npid: ", 1)[1].split("\n", 1)[0])
                    os.kill(engine, signal.SIGUSR1)
                    wait_for_log(data, "pong\n")
                    for fd in closed:
                        self.assertEqual(os.readlink("/proc/%d/fd/%d" % (engine, fd)), "/dev/null")
                    os.kill(engine, signal.SIGTERM)
                    self.assertTrue(ended_by(process.wait(timeout=120), signal.SIGTERM))
                finally:
                    if process.poll() is None:
                        process.kill()
                        process.wait()
                lines = read(log_path(data)).splitlines()
                # Written once each (a print written twice would follow itself; the start-up
                # repeats some texts by design, never back to back), and standard input read as
                # empty, not from the log.
                doubled = [a for a, b in zip(lines, lines[1:]) if a == b and a]
                self.assertEqual(doubled, [], lines)
                self.assertEqual(lines[-1], "pong")
                self.assertFalse([l for l in lines if l.startswith("read failed")], lines)

    def test_a_crash_report_with_standard_output_closed_is_logged_once(self):
        with ScratchFolder() as data:
            process = self.start(data, "segv", (1,))
            self.assertTrue(ended_by(process.wait(timeout=120), signal.SIGSEGV))
            log = read(log_path(data))
            self.assertEqual(log.count(BANNER), 1, log)
            self.assertEqual(log.count("\npid: "), 1, log)


class OutputToFileTest(unittest.TestCase):
    def test_a_quit_signal_keeps_the_lines_printed_to_a_file(self):
        # Standard output to a file is block-buffered unless the program says otherwise, and
        # the end a quit signal brings flushes nothing: "norv >log" ended by kill.
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig.name), ScratchFolder() as data:
                output = os.path.join(data, "stdout.txt")
                with open(output, "w") as out:
                    process = subprocess.Popen(
                        user_command([support.ARGS.child, "console"], env={"XDG_DATA_HOME": data}),
                        stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL,
                        preexec_fn=child_signals(()))
                try:
                    log = wait_for_log(data, "System Memory\n")
                    engine = int(log.split("\npid: ", 1)[1].split("\n", 1)[0])
                    os.kill(engine, signal.SIGUSR1)
                    wait_for_log(data, "pong\n")
                    os.kill(engine, sig)
                    self.assertTrue(ended_by(process.wait(timeout=120), sig))
                finally:
                    if process.poll() is None:
                        process.kill()
                        process.wait()
                printed = read(output)
                self.assertIn("\npid: %d\n" % engine, printed)
                self.assertTrue(printed.endswith("\npong\n"), printed)


class LogLinkTest(unittest.TestCase):
    def test_a_dangling_link_in_place_of_the_log_is_not_followed(self):
        with ScratchFolder() as scratch:
            data = os.path.join(scratch, "data")
            save = os.path.join(data, "norv06")
            os.makedirs(save)
            os.chmod(data, 0o777)
            os.chmod(save, 0o777)
            outside = os.path.join(scratch, "outside.txt")
            link = os.path.join(save, "qconsolelog.txt")
            os.symlink(outside, link)
            result = run_as_user([support.ARGS.norvded, "+quit"], env={"XDG_DATA_HOME": data})
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertFalse(os.path.lexists(outside))
            self.assertTrue(os.path.islink(link))
            # The program runs on without a log, as when the log cannot be opened.
            warning = "WARNING: Couldn't open/create '%s', error was: 40 (Too many levels of symbolic links)\n" % link
            self.assertTrue(result.stdout.startswith(warning), result.stdout)
            self.assertNotIn("Logging console output", result.stdout)
            self.assertRegex(result.stdout, r"\npid: \d+\n")


if __name__ == "__main__":
    support.main()

"""The terminal console, typed into through a pseudo-terminal, also when started in or sent to
the background, and standard input given as a pipe."""

import os
import pty
import select
import signal
import subprocess
import termios
import time
import unittest

import programs_support as support
from programs_support import ScratchFolder, user_command

UP, DOWN, LEFT, RIGHT = "\x1b[A", "\x1b[B", "\x1b[D", "\x1b[C"
HOME, END, DELETE = "\x1b[1~", "\x1b[4~", "\x1b[3~"


def run_as_job(cmd, foreground):
    """Runs in the pseudo-terminal's session leader, as a shell would: starts cmd in a process
    group of its own, in the foreground or the background of the terminal. SIGUSR1 then sends
    it to the background, SIGUSR2 brings it back. Ends with cmd's exit status."""
    try:
        signal.signal(signal.SIGTTOU, signal.SIG_IGN)  # handing the terminal over
        pid = os.fork()
        if pid == 0:
            os.setpgid(0, 0)
            if foreground:
                os.tcsetpgrp(0, os.getpgrp())
            # SIGTTOU stays ignored and SIGTTIN is too: the wrappers of user_command share
            # the group and would be stopped by the engine's terminal signals. The engine
            # installs handlers of its own.
            signal.signal(signal.SIGTTIN, signal.SIG_IGN)
            os.execv(cmd[0], cmd)
        try:
            os.setpgid(pid, pid)
        except OSError:  # the child has already exec'd, after making the group itself
            pass
        signal.signal(signal.SIGUSR1, lambda *_: os.tcsetpgrp(0, os.getpgrp()))
        signal.signal(signal.SIGUSR2, lambda *_: os.tcsetpgrp(0, pid))
        _, status = os.waitpid(pid, 0)
        os._exit(os.waitstatus_to_exitcode(status) & 0xff)
    finally:
        os._exit(99)


class Terminal:
    """The child on a pseudo-terminal: type into it and wait for its output. With a job
    ("foreground" or "background") it runs under job control, as started from a shell."""

    def __init__(self, data_home, term="xterm", mode="console", job=None, program=None):
        cmd = user_command(program or [support.ARGS.child, mode], env={"XDG_DATA_HOME": data_home, "TERM": term})
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            if job:
                run_as_job(cmd, job == "foreground")
            os.execv(cmd[0], cmd)
        self.output = ""
        self.seen = 0

    def type(self, text):
        os.write(self.fd, text.encode("latin-1"))

    def read_some(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return False
        try:
            chunk = os.read(self.fd, 4096)
        except OSError:  # the child has gone
            return False
        if not chunk:
            return False
        self.output += chunk.decode("latin-1")
        return True

    def expect(self, text, timeout=30):
        """Waits for text after what earlier expects consumed; returns the output before it."""
        deadline = time.monotonic() + timeout
        while True:
            at = self.output.find(text, self.seen)
            if at >= 0:
                before = self.output[self.seen:at]
                self.seen = at + len(text)
                return before
            left = deadline - time.monotonic()
            if left <= 0 or not self.read_some(left):
                raise AssertionError("%r not printed; output so far:\n%s" % (text, self.output))

    def enter_line(self, keys):
        """Types keys and Enter; returns the line the program read."""
        self.type(keys + "\r")
        self.expect("line: [")
        return self.expect("]\r\n")

    def wait(self):
        while self.read_some(5):
            pass
        _, status = os.waitpid(self.pid, 0)
        return status

    def close(self):
        try:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        except (ProcessLookupError, ChildProcessError):
            pass
        os.close(self.fd)


class TerminalTest(unittest.TestCase):
    def setUp(self):
        self.scratch = ScratchFolder()
        self.term = Terminal(self.scratch.__enter__())
        self.term.expect("terminal support enabled ( use +set in_tty 0 to disable )\r\n")

    def tearDown(self):
        self.term.close()
        self.scratch.__exit__(None, None, None)

    def test_line_editing(self):
        cases = [
            ("abc\x01x", "xabc"),                         # Ctrl-A, then type at the start
            ("ac" + LEFT + "b", "abc"),
            ("abd\x7fc", "abc"),                          # backspace
            ("abd\x08c", "abc"),
            ("abXc" + LEFT + LEFT + DELETE, "abc"),
            ("bc" + HOME + "a" + END + "d", "abcd"),
            ("bc\x1bOHa\x1bOFd", "abcd"),
            ("ab" + LEFT + LEFT + RIGHT + RIGHT + "c", "abc"),
            ("bc\x01a\x05d", "abcd"),                     # Ctrl-A, Ctrl-E
            ("", ""),
        ]
        for keys, line in cases:
            with self.subTest(keys=keys):
                self.assertEqual(self.term.enter_line(keys), line)

    def test_history(self):
        for word in ("one", "two", "three", "four", "five"):
            self.assertEqual(self.term.enter_line(word), word)
        self.assertEqual(self.term.enter_line(UP * 3), "three")
        # Down from the fresh line goes to the oldest.
        self.assertEqual(self.term.enter_line(DOWN), "one")
        # Up past the oldest comes back to the line being typed.
        self.assertEqual(self.term.enter_line("zz" + UP * 8 + "y"), "zzy")
        self.assertEqual(self.term.enter_line(UP + UP + DOWN), "zzy")

    def test_tab_completes_on_the_terminal_line(self):
        # One name: completed, with a space for its arguments.
        self.assertEqual(self.term.enter_line("testSI\t"), "testSIMD ")
        # Several: their common part, then each listed, variables with their values.
        self.term.type("com_show\t")
        self.term.expect("]com_show\r\n")
        self.term.expect('    com_showFPS = "0"\r\n')
        self.assertEqual(self.term.enter_line(""), "com_show")

    def test_history_keeps_the_last_64_lines(self):
        for i in range(65):
            self.assertEqual(self.term.enter_line("l%d" % i), "l%d" % i)
        # l0 is gone; every recalled line is stored again as the newest.
        self.assertEqual(self.term.enter_line(DOWN), "l1")
        self.assertEqual(self.term.enter_line(UP), "l1")
        self.assertEqual(self.term.enter_line(DOWN), "l3")

    def test_unknown_sequences_are_dropped(self):
        cases = [
            ("\x1b[5~", "dropping sequence: '27' '91' '53' '126' '121' \r\n"),   # page up
            ("\x1b[3x", "dropping sequence: '27' '91' '51' '120''121' \r\n"),
            ("\x1b[1z", "dropping sequence: '27' '91' '49' '122' '121' \r\n"),
            ("\x1bOZ", "dropping sequence: '27' '79' '90' '121' \r\n"),
            ("\x1bq", "dropping sequence: '27' '113' '121' \r\n"),
            ("\x02", "dropping sequence: '2' '121' \r\n"),
        ]
        for keys, message in cases:
            with self.subTest(keys=keys):
                # The "y" after the sequence is pending with it: printed, not typed.
                self.term.type("keep" + keys + "y")
                self.term.expect(message)
                self.assertEqual(self.term.enter_line(""), "keep")

    def test_quit_restores_the_terminal(self):
        self.term.type("quit\r")
        self.term.expect("shutdown terminal support")
        status = self.term.wait()
        self.assertTrue(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, status)
        # The newline that ends a typed line is logged like any print.
        with open(os.path.join(self.scratch.path, "norv06", "qconsolelog.txt")) as f:
            # The render system's shutdown lines come between.
            self.assertRegex(f.read(), r"\n\nline: \[quit\]\n(zxRenderSystem::Shutdown\(\)\n"
                                       r"Shutting down OpenGL subsystem\n)?shutdown terminal support\n")


class JobControlTest(unittest.TestCase):
    def test_started_in_the_background(self):
        with ScratchFolder() as data:
            terminal = Terminal(data, mode="start", job="background")
            try:
                before = terminal.expect("Running in background, disabling terminal support.\r\n")
                terminal.expect("in_tty: 0\r\n")
                self.assertNotIn("terminal support enabled", before)
                status = terminal.wait()
                self.assertTrue(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, status)
            finally:
                terminal.close()

    def test_sent_to_the_background(self):
        with ScratchFolder() as data:
            terminal = Terminal(data, job="foreground")
            engine = None
            try:
                terminal.expect("terminal support enabled ( use +set in_tty 0 to disable )\r\n")
                # The pid line follows the terminal's; it may not have been read yet.
                terminal.expect("pid: ")
                engine = int(terminal.expect("\r\n"))
                self.assertEqual(termios.tcgetattr(terminal.fd)[3] & (termios.ICANON | termios.ECHO), 0)
                os.kill(terminal.pid, signal.SIGUSR1)
                terminal.expect("Sent to background, disabling terminal support.\r\n")
                # The frames go on; by the next answer the terminal is given back as it was
                # found (the notice itself comes first).
                os.kill(engine, signal.SIGUSR1)
                terminal.expect("pong\r\n")
                attributes = termios.tcgetattr(terminal.fd)
                self.assertEqual(attributes[3] & (termios.ICANON | termios.ECHO), termios.ICANON | termios.ECHO)
                # Back in the foreground, lines are read as from a pipe.
                os.kill(terminal.pid, signal.SIGUSR2)
                terminal.type("quit\n")
                terminal.expect("line: [quit]\r\n")
                status = terminal.wait()
                self.assertTrue(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, status)
                engine = None
            finally:
                if engine is not None:
                    try:
                        os.kill(engine, signal.SIGKILL)
                    except ProcessLookupError:
                        pass
                terminal.close()


class TerminalTypeTest(unittest.TestCase):
    def test_unknown_terminal_types_are_warned_about(self):
        for term, warned in (("xterm-256color", False), ("screen", False), ("linux", False), ("dumb", True)):
            with self.subTest(term=term), ScratchFolder() as data:
                terminal = Terminal(data, term)
                try:
                    before = terminal.expect("terminal support enabled")
                    warning = "WARNING: terminal type '%s' is unknown. terminal support may not work correctly" % term
                    self.assertEqual(warning in before, warned, before)
                finally:
                    terminal.close()


class CommandLineTest(unittest.TestCase):
    def test_set_in_tty_on_the_command_line_turns_terminal_support_off(self):
        with ScratchFolder() as data:
            terminal = Terminal(data, program=[support.ARGS.norvded, "+set", "in_tty", "0", "+quit"])
            try:
                terminal.expect("terminal support disabled\r\n")
                status = terminal.wait()
                self.assertTrue(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, status)
                self.assertNotIn("terminal support enabled", terminal.output)
            finally:
                terminal.close()


class PipeInputTest(unittest.TestCase):
    def test_lines_are_read_whole(self):
        # Written in pieces, so that lines arrive split over several reads.
        pieces = ["hello\nwor", "ld\n" + "x" * 200, "x" * 100 + "\nafter\n", "y" * 255 + "\n", "qu", "it"]
        with ScratchFolder() as data:
            child = subprocess.Popen(user_command([support.ARGS.child, "console"], env={"XDG_DATA_HOME": data}),
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
            for piece in pieces:
                child.stdin.write(piece)
                child.stdin.flush()
                time.sleep(0.2)
            out, _ = child.communicate(timeout=120)
        self.assertEqual(child.returncode, 0)
        self.assertIn("terminal support disabled: stdin is not a tty\n", out)
        lines = [l for l in out.splitlines() if l.startswith("line: ") or l.startswith("read overflow")]
        self.assertEqual(lines, [
            "line: [hello]",
            "line: [world]",
            "read overflow: dropping a line of more than 255 characters",
            "line: [after]",
            "line: [%s]" % ("y" * 255),
            "line: [quit]",  # the last line, ended by the end of the input
        ])


if __name__ == "__main__":
    support.main()

"""Runs a command of the tools and condenses its output for the terminal
(tools/setup-env). Exits with the command's status.

    python tools/tool_output.py pip -- COMMAND ...
    python tools/tool_output.py build --log FILE --title TEXT -- COMMAND ...
    python tools/tool_output.py ctest --log FILE --title TEXT -- COMMAND ...

Both modes leave out pip's warnings about index locations of the pip
configuration that do not exist ("WARNING: Location '<url>' is ignored: it is
neither a file nor a directory.", one per package pip looks up) and say in
one line per index that they did; every other line of pip mode is shown.

Build mode takes the output of `pip install -v` of the project (scikit-build-
core running CMake and ninja) or of `cmake --build`, and shows

- the title, once, before the first line it shows: a build with nothing to
  do shows nothing;
- ninja's progress ("[n/N] description"): on a terminal one line rewritten
  in place, else a line at every tenth of the build's steps (every step of a
  build of at most ten), shown when the next step's line comes;
- what a build step printed (the compiler's warnings and errors), after the
  step's line, and CMake's warnings;
- of a step that failed, ninja's FAILED: line and the step's command, and
  what the step itself printed last, after the account of the failure (so
  that a build stopped by the generator ends with its refusal); CMake's
  errors (a failed configure) last too, after the account of the failure;
- at the end, when the build succeeded, the last step's line with the count
  of the steps built (N/N: ninja leaves out of its count the steps that a
  step's unchanged outputs made needless, after it has counted them; on a
  terminal it takes the place of the line rewritten in place), and how many
  steps were built in how long.

Everything else (pip's and scikit-build-core's account, CMake's configure
lines, the installation of the wheel) goes to the log file only, which holds
the whole output. When the command fails, the lines after the last one shown
(at most LAST_LINES: pip's and scikit-build-core's account of the failure)
are shown, with the log's name. A line longer than LONG_LINE characters
(ninja's FAILED: line names every output of the step) is shown cut there,
with its length and the log's name, where it is whole.

Ctest mode takes the output of `ctest --output-on-failure` and shows one
line, the title with ctest's result and time, when every test passed. When one
fails it shows, as they come, the output of every failing test (GoogleTest's:
the assertion, its file:line and message) and ctest's list of the failed
tests, then the title with the result and the name of the log (FILE, which
ctest writes: Testing/Temporary/LastTest.log of the tree, the output of every
test).
"""
import collections
import os
import re
import shutil
import subprocess
import sys
import threading
import time

LAST_LINES = 40
LONG_LINE = 400

# pip's warning about an index location that does not exist; the index is
# the location without its last part (the package's page).
MISSING_LOCATION = re.compile(r"WARNING: Location '(.*)/[^/']+/?' is ignored: it is neither a file nor a directory\.")
# ninja's status line (pip -v indents the lines of the build backend).
PROGRESS = re.compile(r"\s*\[(\d+)/(\d+)\] (.*)")
# CMake's diagnostics: a block that runs to CMake's next status line.
CMAKE_DIAGNOSTIC = re.compile(r"\s*CMake (Error|Warning|Deprecation Warning)\b")


class MissingIndexes:
    """Counts pip's warnings about missing index locations, per index."""

    def __init__(self):
        self.count = collections.Counter()

    def take(self, line):
        """True when line is such a warning (counted)."""
        m = MISSING_LOCATION.fullmatch(line.strip())
        if m:
            self.count[m[1]] += 1
        return bool(m)

    def summary(self):
        return ["pip: the index %s of the pip configuration does not exist (%d warning%s about it left out)"
                % (index, n, "" if n == 1 else "s") for index, n in self.count.items()]


def step_line(n, total, what):
    return "  [%*d/%d] %s" % (len(str(total)), n, total, what)


class BuildView:
    """What build mode shows of the lines it is given; write(text) puts text
    on the terminal (a line, or the progress line when tty)."""

    def __init__(self, title, write, tty, width=80, clock=time.monotonic, log="the build's log"):
        self.title, self.write, self.tty, self.width, self.clock, self.log = title, write, tty, width, clock, log
        self.indexes = MissingIndexes()
        self.titled = False
        self.steps = 0            # build steps done (ninja's n of its last line)
        self.shown_tenth = -1     # the last tenth of the build shown (not tty)
        self.in_step_output = False
        self.in_cmake_block = False
        self.in_cmake_error = False  # the CMake block is an error
        self.cmake_errors = []    # the lines of CMake's errors, shown last (finish)
        self.status_on_screen = False
        self.pending = None       # the last step's line, when not shown for good
        self.pending_due = False  # whether it is to be shown (not tty): at a tenth of the build
        self.last_step = None     # the description of ninja's last step
        self.shown_step = None    # the last step's line shown
        self.unshown = collections.deque(maxlen=LAST_LINES)
        self.command_next = False  # the next line is the command of a step that failed
        self.held = None          # the lines a failed step prints, while it prints them
        self.failed = []          # [(description, lines held)] of the steps that failed
        self.start = clock()

    def _title(self):
        if not self.titled:
            self.titled = True
            self._show(self.title)

    def _cut(self, text):
        if len(text) <= LONG_LINE:
            return text
        return "%s ... [cut: %d characters; the whole line is in %s]" % (text[:LONG_LINE], len(text), self.log)

    def _show(self, text):
        self._title()
        if self.status_on_screen:
            self.write("\r\033[K")
            self.status_on_screen = False
        self.write(self._cut(text) + "\n")
        self.unshown.clear()
        self.pending = None

    def _show_step(self, text):
        self._show(text)
        self.shown_step = text

    def _progress(self, n, total, what):
        self.steps = max(self.steps, n)
        if n == 0:
            return  # ninja's checks before the build (globbed directories)
        self.last_step = what
        text = step_line(n, total, what)
        if self.tty:
            self._title()
            self.write("\r\033[K" + text[:max(self.width - 1, 20)])
            self.status_on_screen = True
            self.pending = text
            return
        # a step's line is shown when the next one comes, or at the end with
        # the count of the steps built
        if self.pending is not None and self.pending_due:
            self._show_step(self.pending)
        tenth = 10 * n // total if total else 10
        self.pending_due = total <= 10 or tenth > self.shown_tenth
        if self.pending_due:
            self.shown_tenth = tenth
        self.pending = text

    def line(self, raw):
        """Takes one line of the command's output."""
        text = raw.rstrip("\n")
        if self.indexes.take(text):
            return
        m = PROGRESS.fullmatch(text)
        if m:
            self.in_step_output, self.in_cmake_block, self.in_cmake_error = True, False, False
            self.command_next, self.held = False, None
            self._progress(int(m[1]), int(m[2]), m[3])
            return
        body = text[2:] if text.startswith("  ") else text
        if body.startswith(("***", "-- ")):
            # scikit-build-core's account, or CMake's status lines: what a
            # step printed and CMake's diagnostic blocks end here
            self.in_step_output = self.in_cmake_block = self.in_cmake_error = False
            self.command_next, self.held = False, None
        elif CMAKE_DIAGNOSTIC.match(body):
            self.in_step_output, self.in_cmake_block = False, True
            self.in_cmake_error = CMAKE_DIAGNOSTIC.match(body)[1] == "Error"
            if self.in_cmake_error:
                self.unshown.clear()  # what follows is the account of the failure
        if body.startswith("ninja: no work to do"):
            shown = False
        else:
            shown = self.in_step_output or self.in_cmake_block
        if not shown:
            self.unshown.append(text)
            return
        if self.in_cmake_error:
            self.cmake_errors.append(body)  # shown last (finish)
            return
        if self.in_step_output:
            if self.held is not None and not body.startswith("ninja: "):
                self.held.append(body)  # shown last (finish)
                return
            self.held = None
            if self.pending:
                self._show_step(self.pending)  # the step that printed it
        self._show(body)
        # ninja's lines of a failed step: FAILED: and its outputs, the
        # command, then what the command printed
        if self.in_step_output and body.startswith("FAILED: "):
            self.command_next = True
        elif self.command_next:
            self.command_next, self.held = False, []
            self.failed.append((self.last_step, self.held))

    def finish(self, status, log):
        if self.status_on_screen:
            self.write("\r\033[K")
            self.status_on_screen = False
        tail = list(self.unshown)
        if self.steps > 0:
            final = step_line(self.steps, self.steps, self.last_step)
            if status == 0 and self.shown_step != final:
                self._show_step(final)
            elif status != 0 and self.pending is not None and self.pending_due:
                self._show_step(self.pending)
        for line in self.indexes.summary():
            self._show(line)
        if status != 0:
            self._show("the build failed (status %d); its whole output is in %s%s"
                       % (status, log, ", which ends:" if tail else ""))
            for line in tail:
                self.write(self._cut(line) + "\n")
        elif self.steps > 0:
            seconds = int(round(self.clock() - self.start))
            self._show("  done: %d build step%s in %s" % (self.steps, "" if self.steps == 1 else "s",
                                                    "%d min %02d s" % divmod(seconds, 60) if seconds >= 60
                                                    else "%d s" % seconds))
        if self.cmake_errors:
            self._show("the errors of CMake's configure:")
            for line in self.cmake_errors:
                self._show(line)
        for step, lines in self.failed:
            if lines:
                self._show("what the failed step%s printed:" % (" (%s)" % step if step else ""))
                for line in lines:
                    self._show(line)


# ctest's lines that a passing run shows nothing of: the project, a test
# started or passed, blank lines; its result ("67% tests passed, 1 tests
# failed out of 3", or "100% tests passed out of 398"), its time and its last
# lines, which the title's line says in their place.
CTEST_QUIET = re.compile(r"\s*(Test project |Start\s+\d+: |\d+/\d+ Test\s+#\d+: .*\bPassed\s+[\d.]+ sec$|$)"
                         r"|Errors while running CTest|Output from these tests are in: |Use \"--rerun-failed ")
CTEST_RESULT = re.compile(r"\d+% tests passed\b.*")
CTEST_TIME = re.compile(r"Total Test time \(real\) =\s*([\d.]+) sec")


class CtestView:
    """What ctest mode shows of the lines it is given; write(text) puts text
    on the terminal."""

    def __init__(self, title, write):
        self.title, self.write = title, write
        self.result = self.seconds = None

    def line(self, raw):
        text = raw.rstrip("\n")
        result, seconds = CTEST_RESULT.fullmatch(text), CTEST_TIME.fullmatch(text)
        if result:
            self.result = text
        elif seconds:
            self.seconds = seconds[1]
        elif not CTEST_QUIET.match(text):
            self.write(text + "\n")

    def finish(self, status, log):
        result = ": " + self.result if self.result else ""
        if self.seconds is not None:
            result += " in %s s" % self.seconds
        if status == 0:
            self.write("%s%s\n" % (self.title, result))
        else:
            self.write("%s%s (status %d); the output of every test is in %s\n" % (self.title, result, status, log))


def run(command, take, timeout=None):
    """Runs command with its standard output and error merged, handing every
    line to take; returns its status. A command still running after timeout
    seconds (None: no limit) is killed."""
    proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                            text=True, errors="replace", bufsize=1)
    timer = threading.Timer(timeout, proc.kill) if timeout is not None else None
    with proc:
        if timer:
            timer.start()
        try:
            for line in proc.stdout:
                take(line)
        finally:
            if timer:
                timer.cancel()
    return proc.returncode


def pip_mode(command, timeout=None):
    indexes = MissingIndexes()

    def take(line):
        if not indexes.take(line):
            sys.stdout.write(line)
            sys.stdout.flush()

    status = run(command, take, timeout)
    for line in indexes.summary():
        print(line)
    return status


def build_mode(command, log, title):
    os.makedirs(os.path.dirname(os.path.abspath(log)), exist_ok=True)
    tty = sys.stdout.isatty()

    def write(text):
        sys.stdout.write(text)
        sys.stdout.flush()

    view = BuildView(title, write, tty, shutil.get_terminal_size().columns, log=log)
    with open(log, "w") as f:
        def take(line):
            f.write(line)
            view.line(line)

        status = run(command, take)
    view.finish(status, log)
    return status


def ctest_mode(command, log, title):
    def write(text):
        sys.stdout.write(text)
        sys.stdout.flush()

    view = CtestView(title, write)
    status = run(command, view.line)
    view.finish(status, log)
    return status


def main(argv):
    import usage  # beside this file
    parser = usage.parser(__doc__)
    modes = parser.add_subparsers(dest="mode", metavar="<mode>", required=True)
    for name, what in (("pip", "pip's output"), ("build", "a build's output"), ("ctest", "ctest's output")):
        options = "" if name == "pip" else " --log FILE --title TEXT"
        mode = modes.add_parser(name, help=what, usage="%(prog)s" + options + " -- COMMAND ...")
        if options:
            mode.add_argument("--log", required=True, metavar="FILE", help="the log of the whole output")
            mode.add_argument("--title", required=True, metavar="TEXT", help="what is built or tested")
        mode.add_argument("command", nargs="+", metavar="COMMAND", help="the command run, with its arguments")
    args = parser.parse_args(argv)
    if args.mode == "pip":
        return pip_mode(args.command)
    return (build_mode if args.mode == "build" else ctest_mode)(args.command, args.log, args.title)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

"""Batches of the malformed-input harness forked from a prepared process.

A batch is what `fuzz_worker.py <kind> <module> [<routine>] <prefix>` runs.
Starting an interpreter for each and importing NumPy and _zelkor in it costs
more than many batches themselves; a server does that once, then forks a
child per batch that runs exactly what the command would (fuzz_worker's
main, in a session and process group of its own, standard input from
/dev/null, standard output and error to the batch's file, in the batch's
folder, with ZK_FUZZ_ALLOWED as the batch gives it).  The server itself runs
no batch and calls no routine, so every child starts from the library's
untouched state, and it forks only while it runs a single thread.

Protocol, on a Unix socket of the abstract namespace (the name without its
first NUL on the command line): a client connects and
sends one JSON line {"argv": [...], "allowed": pattern or null, "cwd": dir,
"output": file}; the server answers {"pid": pid} once the child runs, then
{"status": waitpid status} once it has reaped it (or {"error": text}).  The
server ends, killing the groups of the children still running, when its
standard input (the pipe its client holds) reaches its end or its parent
changes: at the end of the pytest session, or when the pytest process dies.

Run as a script (by BatchServer below), it serves on the socket <name> the
batches of <worker.py> (default: fuzz_worker.py beside it), whose main(argv)
runs one.
"""
import json
import os
import select
import signal
import socket
import subprocess
import sys
import threading
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
WORKER = os.path.join(HERE, "fuzz_worker.py")
REQUEST_BYTES = 1 << 16   # the longest request line
REQUEST_SECONDS = 10      # the most the server waits for a connected client's request
LINGER_SECONDS = 10       # the most a client waits for a status after killing a group, or for a server to end
MAX_READS = 1000          # reads of one reply line


# ---------------------------------------------------------------- the server

def threads_running():
    return len(os.listdir("/proc/self/task"))


def _run_batch(worker, request, sockets, fds):
    """The child: runs the batch as the command would, and ends."""
    code = 1
    try:
        os.setsid()
        for s in sockets:
            s.close()
        for fd in fds:
            os.close(fd)
        null = os.open(os.devnull, os.O_RDONLY)
        out = os.open(request["output"], os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        os.dup2(null, 0)
        os.dup2(out, 1)
        os.dup2(out, 2)
        os.close(null)
        os.close(out)
        os.chdir(request["cwd"])
        if request.get("allowed"):
            os.environ["ZK_FUZZ_ALLOWED"] = request["allowed"]
        else:
            os.environ.pop("ZK_FUZZ_ALLOWED", None)
        sys.argv = [worker.__file__] + list(request["argv"])
        try:
            code = worker.main(sys.argv)
        except SystemExit as e:
            code = e.code
        if code is None:
            code = 0
        elif not isinstance(code, int):
            print(code, file=sys.stderr)
            code = 1
    except BaseException:
        traceback.print_exc()
        code = 1
    finally:
        try:
            sys.stdout.flush()
            sys.stderr.flush()
        finally:
            os._exit(code & 0xFF)


def _send(conn, message):
    """Sends one reply line; a client that went away is no fault of the server."""
    try:
        conn.sendall(json.dumps(message).encode() + b"\n")
        return True
    except OSError:
        return False


def _request(conn):
    conn.settimeout(REQUEST_SECONDS)
    data = b""
    while b"\n" not in data and len(data) < REQUEST_BYTES:
        chunk = conn.recv(REQUEST_BYTES)
        if not chunk:
            break
        data += chunk
    return json.loads(data.partition(b"\n")[0])


class _Children:
    """The running children: {pidfd: (pid, connection)}."""

    def __init__(self):
        self.running = {}

    def sockets(self):
        return [conn for _, conn in self.running.values()]

    def reap(self, pidfd):
        pid, conn = self.running.pop(pidfd)
        _, status = os.waitpid(pid, 0)
        os.close(pidfd)
        _send(conn, {"status": status})
        conn.close()

    def end(self):
        # the group of each child, and the child itself: in the moment after
        # the fork, before its setsid, it leads no group (unreaped, its
        # process ID is no other process's)
        for pidfd, (pid, conn) in list(self.running.items()):
            for kill in (os.killpg, os.kill):
                try:
                    kill(pid, signal.SIGKILL)
                except OSError:
                    pass
            self.reap(pidfd)


def serve(address, worker_path):
    sys.path.insert(0, os.path.dirname(worker_path))
    worker = __import__(os.path.splitext(os.path.basename(worker_path))[0])
    import _zelkor  # noqa: F401  (imported, nothing called: the children start from its untouched state)
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(address)
    listener.listen(64)
    parent = os.getppid()
    os.write(1, b"ready\n")
    os.dup2(2, 1)  # the pipe of "ready" closed; the server's own output goes to its log
    children = _Children()
    try:
        # until the client closes the pipe or dies; the parent is looked at every second
        while True:
            if os.getppid() != parent:
                return
            ready, _, _ = select.select([0, listener] + list(children.running), [], [], 1.0)
            if 0 in ready and not os.read(0, 4096):
                return
            for pidfd in [r for r in ready if isinstance(r, int) and r in children.running]:
                children.reap(pidfd)
            if listener in ready:
                _accept(worker, listener, children)
    finally:
        children.end()


def _accept(worker, listener, children):
    conn, _ = listener.accept()
    try:
        request = _request(conn)
    except (OSError, ValueError) as e:
        _send(conn, {"error": "no request: %s" % e})
        conn.close()
        return
    threads = threads_running()
    if threads != 1:
        _send(conn, {"error": "the batch server runs %d threads: a child forked now could find a lock "
                              "held by a thread it does not have" % threads})
        conn.close()
        return
    sys.stdout.flush()
    sys.stderr.flush()
    try:
        pid = os.fork()
    except OSError as e:
        _send(conn, {"error": "fork: %s" % e})
        conn.close()
        return
    if pid == 0:
        _run_batch(worker, request, [listener, conn] + children.sockets(), list(children.running))
    children.running[os.pidfd_open(pid)] = (pid, conn)
    _send(conn, {"pid": pid})


# ---------------------------------------------------------------- the client

class ServerDied(Exception):
    pass


def _reply(sock, buffer, deadline):
    """(the next reply line, decoded; the bytes after it); socket.timeout at
    the deadline, ServerDied when the server closes the connection first."""
    for _ in range(MAX_READS):
        if b"\n" in buffer:
            line, _, rest = buffer.partition(b"\n")
            return json.loads(line), rest
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            raise socket.timeout("no reply in time")
        sock.settimeout(remaining)
        chunk = sock.recv(4096)
        if not chunk:
            raise ServerDied("the batch server closed the connection")
        buffer += chunk
    raise ServerDied("a reply longer than %d reads" % MAX_READS)


def returncode(status):
    """The status of waitpid as subprocess gives it: -signal, or the exit status."""
    return -os.WTERMSIG(status) if os.WIFSIGNALED(status) else os.WEXITSTATUS(status)


class BatchServer:
    """The client of one server (one environment): starts it on first use,
    and again after it died; run() may be called from many threads."""

    def __init__(self, env, cwd, log, worker=WORKER):
        self._env, self._cwd, self._log, self._worker = env, cwd, log, worker
        self._lock = threading.Lock()
        self._proc = self._address = None
        self._started = 0

    def _start(self, deadline):
        """The running server's (process, address), started if need be."""
        if not self._lock.acquire(timeout=max(0.0, deadline - time.monotonic())):
            raise socket.timeout("the batch server is still starting")
        try:
            if self._proc is not None and self._proc.poll() is None:
                return self._proc, self._address
            self._started += 1
            # a name of the abstract namespace ("\0" first: no file, no length limit of a path)
            address = "\0zelkor-batches-%d-%d-%d-%s" % (os.getpid(), id(self), self._started, os.urandom(4).hex())
            with open(self._log, "ab") as log:
                proc = subprocess.Popen([sys.executable, os.path.join(HERE, "batch_server.py"), address[1:],
                                         self._worker], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=log, cwd=self._cwd, env=self._env, start_new_session=True)
            ready, _, _ = select.select([proc.stdout], [], [], max(0.0, deadline - time.monotonic()))
            started = bool(ready) and proc.stdout.readline() == b"ready\n"
            proc.stdout.close()
            if not started:
                self._stop(proc)
                raise ServerDied("the batch server did not start")
            self._proc, self._address = proc, address
            return proc, address
        finally:
            self._lock.release()

    def _stop(self, proc):
        """Ends a server: its input closed, then killed if it lingers."""
        try:
            proc.stdin.close()
        except OSError:
            pass
        try:
            proc.wait(timeout=LINGER_SECONDS)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait(timeout=LINGER_SECONDS)

    def _discard(self, proc):
        """Ends a server found dead or unusable, unless another thread already
        started a new one."""
        with self._lock:
            if self._proc is proc:
                self._stop(proc)
                self._proc = None

    def pid(self):
        """The process ID of the server started last (None before the first)."""
        return None if self._proc is None else self._proc.pid

    def log_tail(self):
        try:
            with open(self._log, "rb") as f:
                return f.read()[-3000:].decode("latin-1")
        except OSError:
            return ""

    def run(self, argv, allowed, output, timeout):
        """Runs one batch: ("status", returncode), ("timeout", None) after its
        group was killed, or ("failed", text) when the server could not run it."""
        deadline = time.monotonic() + timeout
        try:
            proc, address = self._start(deadline)
        except (OSError, ServerDied) as e:
            return "failed", "%s\n%s" % (e, self.log_tail())
        pid = None
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as sock:
            try:
                sock.settimeout(max(0.001, deadline - time.monotonic()))
                sock.connect(address)
                sock.sendall(json.dumps({"argv": argv, "allowed": allowed, "cwd": self._cwd,
                                         "output": output}).encode() + b"\n")
                started, rest = _reply(sock, b"", deadline)
                if "pid" not in started:
                    return "failed", started.get("error", repr(started))
                pid = started["pid"]
                try:
                    ended, _ = _reply(sock, rest, deadline)
                except socket.timeout:
                    _kill_group(pid)
                    try:
                        _reply(sock, rest, time.monotonic() + LINGER_SECONDS)  # the server reaped it
                    except (OSError, ServerDied, ValueError):
                        self._discard(proc)
                    return "timeout", None
                return "status", returncode(ended["status"])
            except (OSError, ServerDied, ValueError, KeyError) as e:
                if pid is not None:
                    _kill_group(pid)
                self._discard(proc)
                return "failed", "the batch server ended (%s: %s)\n%s" % (type(e).__name__, e, self.log_tail())

    def close(self):
        with self._lock:
            if self._proc is not None:
                self._stop(self._proc)
                self._proc = None


def _kill_group(pid):
    try:
        os.killpg(pid, signal.SIGKILL)
    except OSError:
        pass


if __name__ == "__main__":
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
    import usage
    _parser = usage.parser(__doc__)
    _parser.add_argument("name", metavar="<name>", help="the socket's name, without its first NUL")
    _parser.add_argument("worker", nargs="?", default=WORKER, metavar="<worker.py>",
                         help="the script whose main(argv) runs a batch (default: fuzz_worker.py)")
    _args = _parser.parse_args()
    serve("\0" + _args.name, _args.worker)
